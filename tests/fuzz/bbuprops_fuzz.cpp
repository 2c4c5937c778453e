// Fuzzes the battery properties file reader: any bytes as the file, every kind of
// pack it may be applied to. The reader must never read or write past its line
// buffer, and it changes only the fields its keys name, to values the pack accepts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CpMgmt/CmdPro/AdBbuCp.h"
#include "util/CtPrint.h"
#include "util/FileIO.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing reaches the screen or a log file.
    CtPrint::getInstance()->setFlags(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the pack: type, transparent learn, mode support.
    BbuPropertyLimits limits = {static_cast<uint8_t>(data[0] & 7), static_cast<uint8_t>((data[0] >> 3) & 1),
                                static_cast<uint8_t>((data[0] >> 4) & 1)};
    ++data;
    --size;
    // fmemopen needs a buffer of at least one byte it may own.
    char* copy = static_cast<char*>(malloc(size ? size : 1));
    if (copy == nullptr) return 0;
    if (size) memcpy(copy, data, size);
    FILE* stream = fmemopen(copy, size ? size : 1, "r");
    if (stream == nullptr) {
        free(copy);
        return 0;
    }
    if (size == 0) fgetc(stream);  // an empty file
    FileHandle* file = new FileHandleLibStdC(stream);

    BbuProperties properties;
    memset(&properties, 0xA5, sizeof properties);
    BbuProperties before = properties;
    bool applied = false;
    int result = readBbuPropertiesFile(file, &properties, limits, 0, &applied);
    if (result == 0 && !applied && memcmp(&before, &properties, sizeof properties) != 0) abort();
    uint8_t mode = properties.autoLearnMode, bbuMode = properties.bbuMode;
    if (mode != before.autoLearnMode && (mode > 2 || (mode == 2 && limits.transparentLearn))) abort();
    if (bbuMode != before.bbuMode && (limits.batteryType != 5 || !limits.bbuModeSupported || bbuMode == 0)) abort();
    if (memcmp(properties.reserved, before.reserved, sizeof before.reserved) != 0 ||
        properties.autoLearnPeriod != before.autoLearnPeriod || properties.nextLearnTime != before.nextLearnTime)
        abort();
    FileIO::getInstance()->close(file);
    free(copy);
    return 0;
}
