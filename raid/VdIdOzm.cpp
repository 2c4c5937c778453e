/*
 * Builds virtual-drive ids and compares them by target id alone, ignoring the sequence number.
 */
#include "raid/VdIdOzm.h"

VdIdOzm::VdIdOzm(uint8_t, uint16_t targetIdArg, uint16_t sequence)
    : VdId((uint8_t)targetIdArg), targetId(targetIdArg), sequence_(sequence) {}

bool VdIdOzm::equals(RaidElementId* other) {
    VdIdOzm* o = dynamic_cast<VdIdOzm*>(other);
    return o && o->targetId == targetId;
}
