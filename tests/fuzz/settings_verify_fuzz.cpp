// Fuzzes the settings verification reader: a whole file compared with a controller's
// manufacturing defaults, PCI identity and OEM record, with every message it prints.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "CpMgmt/CmdPro/AdVrfyCp.h"
#include "util/CtPrint.h"

namespace {
std::string settingsPath;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CtPrint::getInstance()->setFlags(0);
    settingsPath = "/tmp/settings_verify_fuzz_" + std::to_string(getpid()) + ".txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(settingsPath.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    // Records filled from the input's first bytes, so matches and differences both occur.
    uint8_t mfc[MFC_DEFAULTS_BYTES], pci[PCI_DATA_BYTES], oem[OEM_INFO_SIZE];
    for (size_t i = 0; i < sizeof mfc; ++i) mfc[i] = size ? data[i % size] : 0;
    for (size_t i = 0; i < sizeof pci; ++i) pci[i] = size ? data[(i + 3) % size] : 0;
    for (size_t i = 0; i < sizeof oem; ++i) oem[i] = size ? data[(i + 7) % size] : 0;
    verifySettingsLines(settingsPath.c_str(), mfc, pci, oem, mfcLayoutLevel(mfc));
    return 0;
}
