// Fuzzes the adapter settings-file reader: lines read through the fixed buffer,
// split by both readers, looked up in the key table and stored into a record; then
// the whole file applied to a record as the settings command does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "CpMgmt/CmdPro/AdStHvnCp.h"
#include "util/CtPrint.h"
#include "raid/MfcDefaults.h"

namespace {
std::string settingsPath;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CtPrint::getInstance()->setFlags(0);
    settingsPath = "/tmp/settings_fuzz_" + std::to_string(getpid()) + ".txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(settingsPath.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    uint8_t record[MFC_DEFAULTS_BYTES];
    memset(record, 0, sizeof record);
    record[MFC_LAYOUT_LEVEL] = size > 0 ? data[0] : 0;
    SettingsFile file;
    if (!file.open(settingsPath.c_str())) return 0;
    string line;
    while (file.readLine(&line)) {
        for (SettingsReaderMode mode : {SETTINGS_APPLY, SETTINGS_VERIFY}) {
            string key, value;
            if (!splitSettingsLine(line.c_str(), mode, &key, &value)) continue;
            const MfcKey* k = findMfcKey(key.c_str(), mfcLayoutLevel(record), mode == SETTINGS_APPLY);
            if (k) {
                mfcStore(record, *k, value.c_str(), 3, 11);
                mfcFieldValue(record, *k);
            }
            uint64_t address = 0;
            parseSasAddressText(value.c_str(), &address);
        }
    }
    uint8_t applied[MFC_DEFAULTS_BYTES];
    memset(applied, 0, sizeof applied);
    applied[MFC_LAYOUT_LEVEL] = size > 1 ? data[1] : 0;
    string badKey;
    applySettingsLines(settingsPath.c_str(), applied, 3, 11, &badKey);
    return 0;
}
