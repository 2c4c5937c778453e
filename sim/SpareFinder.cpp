// The one spare finder (sim/SpareFinder.h).
#include "sim/SpareFinder.h"

#include <cstdint>
#include <vector>

#include "sim/ConfigState.h"
#include "sim/CtrlProperties.h"
#include "sim/DriveState.h"
#include "sim/OpsTable.h"
#include "sim/RowRule.h"

namespace simcfg {
namespace {

// A spare that may serve the array, and what kind it is.
enum class Kind { kDedicated, kGlobal, kEmergency };
struct Candidate {
    Kind kind;
    SpareChoice choice;
};

bool emergencySparesOn(const sim::Json& c) {
    uint8_t props[simctrl::kPropertiesSize];
    simctrl::encodeProperties(c.value("properties", sim::Json::object()), props);
    return (props[34] & 0x08) != 0;
}

std::vector<Candidate> candidates(sim::Json& c, const sim::Json& array, SpareKinds kinds) {
    std::vector<Candidate> out;
    const int ref = array.value("ref", -1);
    const sim::Json& spares = arr(configIn(c), "spares");
    for (size_t k = 0; k < spares.size(); ++k) {
        const sim::Json& to = arr(spares[k], "dedicatedTo");
        bool dedicated = false;
        for (const auto& r : to) dedicated = dedicated || (r.is_number_integer() && r.get<int>() == ref);
        if (!dedicated && !to.empty()) continue;
        const int id = spares[k].value("deviceId", -1);
        sim::Json* d = simpd::driveById(c, id);
        if (!d || d->value("state", 0) != simpd::kHotSpare || simops::driveBusy(c, id) ||
            mayTakeRow(c, array, *d) != sim::kStOk)
            continue;
        out.push_back({dedicated ? Kind::kDedicated : Kind::kGlobal, {d, static_cast<long>(k)}});
    }
    if (kinds != SpareKinds::kHotOrEmergency || !emergencySparesOn(c) || !c.contains("drives")) return out;
    const sim::Json& cfg = configIn(c);
    for (sim::Json& d : c["drives"]) {
        const int id = d.value("deviceId", 0xFFFF);
        if (d.value("state", 0) != simpd::kUnconfiguredGood || d.contains("onDisk") ||
            isConfigured(cfg, static_cast<uint16_t>(id)) || mayTakeRow(c, array, d) != sim::kStOk)
            continue;
        out.push_back({Kind::kEmergency, {&d, -1}});
    }
    return out;
}

}  // namespace

SpareChoice findSpare(sim::Json& c, const sim::Json& array, SpareKinds kinds) {
    const std::vector<Candidate> all = candidates(c, array, kinds);
    // The choice among the candidates.
    for (Kind kind : {Kind::kDedicated, Kind::kGlobal, Kind::kEmergency})
        for (const Candidate& k : all)
            if (k.kind == kind) return k.choice;
    return SpareChoice();
}

}  // namespace simcfg
