// Host version, processor and memory of the simulated Windows system: the
// "host" object of the system state, e.g.
//   "host": {"version": [5, 2, 3790], "servicePack": "Service Pack 2",
//            "processorLevel": 6, "processorRevision": 3851, "physicalMemory": 2147483648}
#include "platform/osinfo.h"

#include <unistd.h>

#include "platform/linux/simstate.h"

namespace plat {

namespace {

// The state's "host" object; false (and an empty one) when the state is refused.
bool host(nlohmann::json& h) {
    nlohmann::json state;
    h = nlohmann::json::object();
    if (simLoad(state) != 0) return false;
    auto it = state.find("host");
    if (it != state.end() && it->is_object()) h = *it;
    return true;
}

}  // namespace

void osGetVersion(OsVersion* out) {
    nlohmann::json h;
    if (!host(h)) {  // a refused state: no version
        *out = OsVersion{};
        return;
    }
    nlohmann::json v = h.value("version", nlohmann::json::array({6, 1, 7601}));
    out->major = v.size() > 0 ? v[0].get<uint32_t>() : 0;
    out->minor = v.size() > 1 ? v[1].get<uint32_t>() : 0;
    out->build = v.size() > 2 ? v[2].get<uint32_t>() : 0;
    out->servicePack = h.value("servicePack", std::string("Service Pack 1"));
}

void osGetProcessor(ProcessorInfo* out) {
    nlohmann::json h;
    if (!host(h)) {
        *out = ProcessorInfo{};
        return;
    }
    out->level = h.value("processorLevel", uint16_t(6));
    out->revision = h.value("processorRevision", uint16_t(0x1A05));
}

uint64_t osTotalPhysicalMemory() {
    nlohmann::json h;
    if (!host(h)) return 0;
    if (h.contains("physicalMemory")) return h["physicalMemory"].get<uint64_t>();
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

}  // namespace plat
