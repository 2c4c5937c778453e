// The configuration as the state holds it (sim/ConfigState.h).
#include "sim/ConfigState.h"

namespace simcfg {
namespace {

// The result points into `config`, so it lasts only as long as that list is unchanged. Null means
// no array has this number; virtualDrives then counts the span as empty.
const sim::Json* findArray(const sim::Json& config, uint16_t ref) {
    for (const auto& a : arr(config, "arrays"))
        if (a.value("ref", -1) == ref) return &a;
    return nullptr;
}

}  // namespace

// Blocks left for data on one span of `n` drives. With 4 drives of 100 blocks, level 0 gives 400,
// levels 1 and 17 give 200, level 5 gives 300 and level 6 gives 200.
uint64_t userSize(uint8_t level, uint8_t n, uint64_t perDrive) {
    switch (level) {
    case 0: return n * perDrive;
    case 1:
    case 17: return n * perDrive / 2;
    // Without the guard, an empty span would multiply by -1, which wraps to a huge unsigned size.
    case 5: return n > 1 ? (n - 1) * perDrive : 0;
    case 6: return n > 2 ? (n - 2) * perDrive : 0;
    default: return 0;
    }
}

const sim::Json& arr(const sim::Json& j, const char* key) {
    // Static, because a reference to it is returned. Callers can loop over a missing or mistyped
    // list without checking first.
    static const sim::Json empty = sim::Json::array();
    if (!j.is_object()) return empty;
    auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : empty;
}

// Repairs while it reads: a missing or mistyped "config" or list is replaced by an empty one in
// the state itself. Code that must leave the state alone uses configIn.
sim::Json& configOf(sim::Json& c) {
    if (!c.contains("config") || !c["config"].is_object()) c["config"] = sim::Json::object();
    sim::Json& cfg = c["config"];
    for (const char* k : {"arrays", "virtualDrives", "spares"})
        if (!cfg.contains(k) || !cfg[k].is_array()) cfg[k] = sim::Json::array();
    return cfg;
}

const sim::Json& configIn(const sim::Json& c) {
    static const sim::Json none = sim::Json::object();
    auto cfg = c.find("config");
    return cfg != c.end() && cfg->is_object() ? *cfg : none;
}

// Looks at array rows only; a drive that is just a spare gives null, though isConfigured says true
// for it.
sim::Json* arrayOf(sim::Json& controller, uint16_t deviceId) {
    if (!controller.contains("config") || !controller["config"].contains("arrays")) return nullptr;
    for (auto& a : controller["config"]["arrays"])
        for (const auto& m : a.value("drives", sim::Json::array()))
            if (m == deviceId) return &a;
    return nullptr;
}

sim::Json* findVirtualDrive(sim::Json& controller, uint8_t targetId) {
    auto cfg = controller.find("config");
    if (cfg == controller.end() || !cfg->is_object()) return nullptr;
    auto vds = cfg->find("virtualDrives");
    if (vds == cfg->end() || !vds->is_array()) return nullptr;
    for (sim::Json& v : *vds) {
        auto k = v.find("targetId");
        // Compared at 64 bits, so a stored 256 does not narrow to 0 and match target 0.
        if (k != v.end() && k->is_number_integer() && k->get<int64_t>() == int64_t(targetId)) return &v;
    }
    return nullptr;
}

bool virtualDriveExists(const sim::Json& controller, uint16_t targetId) {
    auto cfg = controller.find("config");
    if (cfg == controller.end() || !cfg->contains("virtualDrives")) return false;
    // A virtual drive without a "targetId" reads as -1, which no unsigned 16-bit id equals.
    for (const sim::Json& vd : (*cfg)["virtualDrives"])
        if (vd.value("targetId", -1) == targetId) return true;
    return false;
}

Limits limitsOf(const sim::Json& c) {
    const sim::Json info = c.value("info", sim::Json::object());
    // The values fill Limits by position, so their order must stay that of its fields. Each one
    // missing from "info" gets its own default.
    return Limits{info.value("maxArms", 32u),     info.value("maxSpans", 8u),        info.value("maxArrays", 128u),
                  info.value("maxLds", 64u),      info.value("maxLdsPerArray", 16u), info.value("minStripCode", 3u),
                  info.value("maxStripCode", 11u)};
}

uint64_t cacheBlocks(sim::Json& controller) {
    uint64_t blocks = 0;
    const auto cfg = controller.find("config");
    if (cfg == controller.end()) return 0;
    // Goes through virtualDrives because the size is derived there: it is the user size over all
    // spans, not the blocks taken per drive.
    for (const Vd& v : virtualDrives(controller, *cfg))
        if (v.json.value("lumidex", false)) blocks += v.size;
    return blocks;
}

bool isConfigured(const sim::Json& config, uint16_t deviceId) {
    for (const auto& a : arr(config, "arrays"))
        for (const auto& id : arr(a, "drives"))
            if (id.get<uint16_t>() == deviceId) return true;
    for (const auto& s : arr(config, "spares"))
        if (s.value("deviceId", -1) == deviceId) return true;
    return false;
}

uint64_t arraySize(sim::Json& controller, const sim::Json& array) {
    // A recorded size wins over the members' present sizes, so swapping a drive does not change
    // it.
    if (array.contains("sizeBlocks")) return array["sizeBlocks"].get<uint64_t>();
    return smallestMember(controller, array);
}

uint64_t smallestMember(sim::Json& controller, const sim::Json& array) {
    uint64_t smallest = 0;
    for (const auto& id : arr(array, "drives")) {
        sim::Json* d = sim::findDrive(controller, id.get<uint16_t>());
        // A row whose drive is not found has no say in the size; when none is found the result is
        // 0.
        if (!d) continue;
        uint64_t s = d->value("coercedBlocks", uint64_t(0));
        if (smallest == 0 || s < smallest) smallest = s;
    }
    return smallest;
}

int spareRecord(uint16_t deviceId, uint8_t flags, const std::vector<uint16_t>& arrays, sim::Json& out) {
    // Bit 0 asks for a dedicated spare, which needs at least one array. On refusal `out` is left
    // untouched.
    if (arrays.size() > 16 || ((flags & 1) && arrays.empty())) return sim::kStInvalidParameter;
    sim::Json to = sim::Json::array();
    for (uint16_t ref : arrays) to.push_back(ref);
    out = sim::Json{{"deviceId", deviceId},
                    {"dedicatedTo", to},
                    {"revertible", (flags & 2) != 0},
                    {"affinity", (flags & 4) != 0}};
    return sim::kStOk;
}

// Decided by the list alone; the record holds no separate flag for it.
bool dedicatedSpare(const sim::Json& spare) { return !arr(spare, "dedicatedTo").empty(); }

// Gives the array its identity on first use and keeps it from then on. With "libraryId" 7 and
// "nextArrayGuid" 3 the array becomes "7-3" and the counter moves to 4, so the next array gets
// another one.
std::string guidOf(sim::Json& c, sim::Json& array) {
    if (!array.contains("guid")) {
        const uint32_t n = c.value("nextArrayGuid", 1u);
        c["nextArrayGuid"] = n + 1;
        array["guid"] = std::to_string(c.value("libraryId", 0u)) + "-" + std::to_string(n);
    }
    return array["guid"].get<std::string>();
}

// Pairs the spare with the guids of its arrays, since an array number can be taken by a later
// array. May write new guids into the state; numbers that match no array are dropped.
sim::Json spareNamed(sim::Json& c, const sim::Json& spare) {
    sim::Json arrays = sim::Json::array();
    for (const sim::Json& ref : arr(spare, "dedicatedTo"))
        for (sim::Json& a : configOf(c)["arrays"])
            if (a.value("ref", -1) == ref) arrays.push_back(guidOf(c, a));
    return sim::Json{{"spare", spare}, {"arrays", std::move(arrays)}};
}

// The way back from spareNamed: guids become the numbers those arrays have now, and arrays that
// are gone fall out of the list.
sim::Json spareRead(const sim::Json& c, const sim::Json& named) {
    sim::Json spare = named.value("spare", sim::Json::object());
    if (!dedicatedSpare(spare)) return spare;
    sim::Json refs = sim::Json::array();
    for (const sim::Json& guid : arr(named, "arrays"))
        for (const sim::Json& a : arr(configIn(c), "arrays"))
            if (a.value("guid", sim::Json()) == guid) refs.push_back(a.value("ref", sim::Json()));
    // Null rather than an empty list, which dedicatedSpare would take for a spare that is not
    // dedicated.
    if (refs.empty()) return sim::Json();
    spare["dedicatedTo"] = std::move(refs);
    return spare;
}

// Works out each virtual drive's place and size in list order. The order matters, as a default
// start depends on the drives already in `out`.
std::vector<Vd> virtualDrives(sim::Json& controller, const sim::Json& config) {
    std::vector<Vd> out;
    for (const auto& v : arr(config, "virtualDrives")) {
        Vd vd;
        vd.json = v;
        vd.targetId = v.value("targetId", 0);
        vd.sequence = v.value("sequence", 1);
        vd.level = v.value("raidLevel", 0);
        vd.drivesPerSpan = 0;
        vd.size = 0;
        for (const auto& r : arr(v, "arrays")) {
            uint16_t ref = r.get<uint16_t>();
            const sim::Json* a = findArray(config, ref);
            uint64_t asize = a ? arraySize(controller, *a) : 0;
            uint8_t n = a ? static_cast<uint8_t>(arr(*a, "drives").size()) : 0;
            if (vd.drivesPerSpan == 0) vd.drivesPerSpan = n;
            // Default start: after the spans of earlier virtual drives on this array.
            uint64_t start = 0;
            // Takes the furthest end on this array: after spans ending at 100 and 250 the start is
            // 250, and gaps before that are not filled.
            for (const Vd& before : out)
                for (const Span& s : before.spans)
                    if (s.arrayRef == ref && s.start + s.blocks > start) start = s.start + s.blocks;
            // A recorded start replaces the derived one, and applies to every span of the virtual
            // drive.
            if (v.contains("start")) start = v["start"].get<uint64_t>();
            // Without a recorded length the span takes the rest of the array: size 1000 and start
            // 400 give 600. A start at or past the end gives 0 instead of wrapping.
            uint64_t blocks = v.contains("blocksPerDrive") ? v["blocksPerDrive"].get<uint64_t>()
                                                           : (asize > start ? asize - start : 0);
            vd.spans.push_back(Span{ref, start, blocks});
            vd.size += userSize(vd.level, n, blocks);
        }
        out.push_back(vd);
    }
    return out;
}

}  // namespace simcfg
