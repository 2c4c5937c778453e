// Fuzzes the configuration save-file reader: the whole-file check, then the
// re-mapping of an accepted record (on a buffer of exactly the record's size, so
// any walk past it is caught).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raid/ConfigSaveFile.h"

namespace {
// Drives with odd device ids are present; even ids above 100 fail their spin-up.
class FakeDrives : public CfgSaveDriveMap {
public:
    int sequenceOf(uint16_t deviceId, uint16_t* sequence) override {
        if (!(deviceId & 1)) return -1;
        *sequence = static_cast<uint16_t>(deviceId ^ 0x5A5A);
        return 0;
    }
    int spinUp(uint16_t deviceId) override { return deviceId > 100 && (deviceId & 2) ? 85 : 0; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (cfgSaveCheckImage(data, size) != 0) return 0;
    ConfigSaveHeader header;
    memcpy(&header, data, sizeof header);
    std::vector<uint8_t> record(data + sizeof header, data + sizeof header + header.recordSize);
    FakeDrives drives;
    cfgSaveRemap(record.data(), drives);
    return 0;
}
