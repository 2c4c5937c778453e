// The span rule (sim/SpanRule.h).
#include "sim/SpanRule.h"

#include <vector>

#include "sim/ConfigState.h"
#include "sim/DriveState.h"

namespace simpd {
namespace {

// A row with this value names no drive and counts as lost without a lookup.
constexpr uint16_t kNoSpanDrive = 0xFFFF;

}  // namespace

int spanState(const sim::Json& controller, const sim::Json& array, int level) {
    auto drives = array.find("drives");
    // Without a member list nothing can be counted as lost, so the span reads as optimal, as it
    // does with an empty list.
    if (drives == array.end() || !drives->is_array()) return 3;
    std::vector<bool> lost;
    for (const auto& m : *drives) {
        // The range check comes before the narrowing to 16 bits: 65537 would otherwise look up
        // drive 1.
        const sim::Json* d = m.is_number_integer() && m.get<int>() >= 0 && m.get<int>() < kNoSpanDrive
                                 ? sim::findDrive(const_cast<sim::Json&>(controller), m.get<uint16_t>())
                                 : nullptr;
        // Any state but online counts as lost, also for a drive that is present. Row order is kept
        // because mirrors are paired by position.
        lost.push_back(!d || d->value("state", 0) != kOnline);
    }
    size_t down = 0;
    for (bool l : lost) down += l;
    if (down == 0) return 3;
    // With four rows, losing rows 1 and 2 leaves a copy in both pairs (2), while losing rows 2 and
    // 3 gives 0. A last row without a partner is lost alone.
    switch (level) {
    case 1:
    case 17:
        // Mirror sets by pairs: a pair that lost both copies loses the span.
        for (size_t i = 0; i < lost.size(); i += 2)
            if (lost[i] && (i + 1 >= lost.size() || lost[i + 1])) return 0;
        return 2;
    case 5: return down > 1 ? 0 : 2;
    case 6: return down > 2 ? 0 : down == 2 ? 2 : 1;
    default: return 0;
    }
}

bool rebuildable(const sim::Json& controller, const sim::Json& array) {
    const int ref = array.value("ref", -1);
    auto cfg = controller.find("config");
    if (cfg == controller.end() || !cfg->is_object()) return true;
    auto vds = cfg->find("virtualDrives");
    if (vds == cfg->end() || !vds->is_array()) return true;
    // A virtual drive on the array that lost any span lost its data: nothing is rebuilt for it.
    for (const auto& v : *vds) {
        const sim::Json& spans = simcfg::arr(v, "arrays");
        bool on = false;
        for (const auto& r : spans) on = on || r == ref;
        if (!on) continue;
        // The stored flag outlasts the drive states: members that are back online do not make the
        // array rebuildable again.
        if (v.value("dataLost", false)) return false;
        // Every span is judged, not only this array: a virtual drive on arrays 0 and 1 bars array
        // 0 while array 1 is offline.
        for (const auto& r : spans)
            for (const auto& a : simcfg::arr(*cfg, "arrays"))
                if (a.value("ref", -1) == r && spanState(controller, a, v.value("raidLevel", 0)) == 0) return false;
    }
    return true;
}

}  // namespace simpd
