#include "raid/VdIdOzm.h"

VdIdOzm::VdIdOzm(uint8_t, uint16_t targetId, uint16_t sequence)
    : VdId((uint8_t)targetId), targetId(targetId), sequence(sequence) {}

bool VdIdOzm::equals(RaidElementId* other) {
    VdIdOzm* o = dynamic_cast<VdIdOzm*>(other);
    return o && o->targetId == targetId;
}
