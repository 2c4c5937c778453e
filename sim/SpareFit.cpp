// The spare that fits a lost row best (sim/SpareFit.h).
#include "sim/SpareFit.h"

namespace simspare {
namespace {

// 0 for a spare with affinity to the lost drive's enclosure, else 1.
int affinityRank(const sim::Json& drive, const sim::Json* spare, uint16_t enclosure) {
    const bool near = spare && spare->value("affinity", false) && enclosure != kNoEnclosure &&
                      drive.value("enclosureId", kNoEnclosure) == enclosure;
    return near ? 0 : 1;
}

}  // namespace

bool fitsBetter(const sim::Json& a, const sim::Json* aSpare, const sim::Json& b, const sim::Json* bSpare,
                uint16_t enclosure) {
    const int ra = affinityRank(a, aSpare, enclosure), rb = affinityRank(b, bSpare, enclosure);
    if (ra != rb) return ra < rb;
    return a.value("coercedBlocks", uint64_t(0)) < b.value("coercedBlocks", uint64_t(0));
}

}  // namespace simspare
