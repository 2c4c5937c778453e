// Operating-system version, processor and physical memory of the host.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

struct OsVersion {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    std::string servicePack;
};

struct ProcessorInfo {
    uint16_t level;
    uint16_t revision;  // model in the high byte
};

void osGetVersion(OsVersion* out);
void osGetProcessor(ProcessorInfo* out);
uint64_t osTotalPhysicalMemory();

}  // namespace plat
