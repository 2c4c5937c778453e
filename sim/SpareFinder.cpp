// The one spare finder (sim/SpareFinder.h).
#include "sim/SpareFinder.h"

#include <algorithm>
#include <cstdint>
#include <set>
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
// The drive pointer leads into the controller's own JSON, so adding or removing drives can
// invalidate it. The index is the position in the "spares" list, or -1 for an emergency spare,
// which has no entry there.
struct Candidate {
    Kind kind;
    SpareChoice choice;
};

// The switch is read from the encoded property bytes, so a controller without "properties" gets
// whatever encodeProperties makes of an empty object.
bool emergencySparesOn(const sim::Json& c) {
    uint8_t props[simctrl::kPropertiesSize];
    simctrl::encodeProperties(c.value("properties", sim::Json::object()), props);
    return (props[34] & 0x08) != 0;
}

// Gathers the drives that may take a row of the array, in state order and unranked; findSpare does
// the choosing.
std::vector<Candidate> candidates(sim::Json& c, const sim::Json& array, SpareKinds kinds) {
    std::vector<Candidate> out;
    const int ref = array.value("ref", -1);
    const sim::Json& spares = arr(configIn(c), "spares");
    for (size_t k = 0; k < spares.size(); ++k) {
        const sim::Json& to = arr(spares[k], "dedicatedTo");
        bool dedicated = false;
        for (const auto& r : to) dedicated = dedicated || (r.is_number_integer() && r.get<int>() == ref);
        // An empty "dedicatedTo" makes a spare global; one dedicated only to other arrays is
        // passed over.
        if (!dedicated && !to.empty()) continue;
        const int id = spares[k].value("deviceId", -1);
        sim::Json* d = simpd::driveById(c, id);
        if (!d || d->value("state", 0) != simpd::kHotSpare || simops::driveBusy(c, id) ||
            mayTakeRow(c, array, *d) != sim::kStOk)
            continue;
        out.push_back({dedicated ? Kind::kDedicated : Kind::kGlobal, {d, static_cast<long>(k)}});
    }
    // The check for "drives" also keeps the non-const c["drives"] below from adding a null member
    // to the state.
    if (kinds != SpareKinds::kHotOrEmergency || !emergencySparesOn(c) || !c.contains("drives")) return out;
    const sim::Json& cfg = configIn(c);
    for (sim::Json& d : c["drives"]) {
        const int id = d.value("deviceId", 0xFFFF);
        // An emergency spare must be wholly unclaimed: unconfigured good, without "onDisk" and not
        // in the configuration.
        if (d.value("state", 0) != simpd::kUnconfiguredGood || d.contains("onDisk") ||
            isConfigured(cfg, static_cast<uint16_t>(id)) || mayTakeRow(c, array, d) != sim::kStOk)
            continue;
        out.push_back({Kind::kEmergency, {&d, -1}});
    }
    return out;
}

// Whether the candidate is a hot spare with affinity to the row's enclosure.
bool near(const sim::Json& c, const Candidate& k, uint16_t enclosure) {
    // Emergency candidates have index -1 and must leave here, before the index is used on the
    // "spares" list.
    if (k.choice.spare < 0 || enclosure == kNoEnclosure) return false;
    const sim::Json& spare = arr(configIn(c), "spares")[static_cast<size_t>(k.choice.spare)];
    return spare.value("affinity", false) && k.choice.drive->value("enclosureId", kNoEnclosure) == enclosure;
}

// Whether candidate `a` fits the row better than `b`, of the same kind.
bool fitsBetter(const sim::Json& c, const Candidate& a, const Candidate& b, uint16_t enclosure) {
    const bool na = near(c, a, enclosure), nb = near(c, b, enclosure);
    // Affinity outweighs size. Otherwise the smallest drive wins, which keeps larger ones for
    // arrays that need them; on equal sizes neither is better, so the earlier candidate stays.
    if (na != nb) return na;
    return a.choice.drive->value("coercedBlocks", uint64_t(0)) < b.choice.drive->value("coercedBlocks", uint64_t(0));
}

}  // namespace

bool smartFlagged(const sim::Json& drive) { return drive.value("predictiveFailures", 0u) > 0; }

// Ranks by health, then kind, then fit. Since health is the outer loop, a clean emergency spare is
// taken before a flagged dedicated one.
SpareChoice findSpare(sim::Json& c, const sim::Json& array, SpareKinds kinds, uint16_t enclosure) {
    const std::vector<Candidate> all = candidates(c, array, kinds);
    // The choice among the candidates: the clean drives first, a flagged one only when none is left.
    for (bool flagged : {false, true}) {
        // This kind of request would rather get no spare than a flagged one.
        if (flagged && kinds == SpareKinds::kCleanHotSpares) break;
        for (Kind kind : {Kind::kDedicated, Kind::kGlobal, Kind::kEmergency}) {
            const Candidate* best = nullptr;
            for (const Candidate& k : all)
                if (k.kind == kind && smartFlagged(*k.choice.drive) == flagged &&
                    (!best || fitsBetter(c, k, *best, enclosure)))
                    best = &k;
            if (best) return best->choice;
        }
    }
    // With no candidate left the caller gets a default-constructed choice.
    return SpareChoice();
}

// Gives the refs of the arrays the spare is dedicated to but cannot cover. A global spare, or one
// whose drive is not found, gives an empty set.
std::set<uint16_t> unservedArrays(sim::Json& c, const sim::Json& spare) {
    std::set<uint16_t> out;
    const sim::Json* d = sim::findDrive(c, spare.value("deviceId", uint16_t(0xFFFF)));
    if (!d) return out;
    const sim::Json& cfg = configIn(c);
    const sim::Json& to = arr(spare, "dedicatedTo");
    for (const auto& array : arr(cfg, "arrays")) {
        const int ref = array.value("ref", -1);
        if (std::find(to.begin(), to.end(), sim::Json(ref)) == to.end()) continue;
        // What concerns the drive alone (its state, its work) is not the array's to judge.
        const int why = mayCover(c, array, firstLevelOn(arr(cfg, "virtualDrives"), ref), *d);
        // Only these three answers count against the array; any other refusal leaves it out of the
        // set.
        if (why == sim::kStInvalidParameter || why == sim::kStNoCapacity || why == sim::kStPlainDrive)
            out.insert(static_cast<uint16_t>(ref));
    }
    return out;
}

}  // namespace simcfg
