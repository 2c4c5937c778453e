/*
 * Decides from the battery's type and firmware status bits, and from a drive's progress record if
 * there is one, whether write-back can take effect, and names the first obstacle found.
 */
#include "raid/WriteBack.h"

#include "raid/BbuRecords.h"
#include "raid/LdRecords.h"

bool writeBackPossible(const BbuStatus& battery, const LdProgress* progress, MessageCode* why) {
    uint32_t fw = battery.fwStatus;
    // A requested learn cycle does not count while BBU_FW_PERIODIC_LEARN_REQUIRED is also set.
    bool learning = (fw & BBU_FW_LEARN_ACTIVE) ||
                    ((fw & BBU_FW_LEARN_REQUESTED) && !(fw & BBU_FW_PERIODIC_LEARN_REQUIRED)) ||
                    (fw & BBU_FW_DISCHARGING) || (fw & BBU_FW_VOLTAGE_LOW);
    // The order ranks the messages: with both the replace and low-capacity bits set,
    // kMsgReplaceBattery is given. On true, `why` stays unwritten.
    if (battery.batteryType == BBU_TYPE_NONE) *why = kMsgNoBattery;
    else if (fw & BBU_FW_REPLACE_PACK) *why = kMsgReplaceBattery;
    else if (fw & BBU_FW_CAPACITY_LOW) *why = kMsgLowCapacity;
    else if (battery.batteryType != BBU_TYPE_BBU && learning) *why = kMsgLearnActive;
    else if (progress && (progress->running & LD_OP_RECONSTRUCTION)) *why = kMsgReconstruction;
    else return true;
    return false;
}
