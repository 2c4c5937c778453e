// PHY link speed processor: limits the link speed of one of the controller's PHYs.
#include "CpMgmt/CmdPro/PhySpeedCp.h"

#include <cstring>
#include <new>

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "parsers/PhyLinkSpeed.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"
#include "ctrl/CtrlInfoRecord.h"

namespace {
CpRegistration<AdpPhySetLinkSpeedCp> adpPhySetLinkSpeedCpRegistration;
const uint8_t kSpeed12G = 8;

// The accepted codes have gaps, so each one is compared by itself: 3 and 5 fall between valid
// codes and are refused.
bool knownSpeed(uint8_t s) { return s == 0 || s == 1 || s == 2 || s == 4 || s == kSpeed12G; }
}  // namespace

CommandProcessor* AdpPhySetLinkSpeedCp::create(unsigned short oemId) {
    // Null can mean a nonzero OEM id or a failed allocation, because the nothrow form reports lack
    // of memory that way too.
    return oemId == 0 ? new (std::nothrow) AdpPhySetLinkSpeedCp : nullptr;
}

ArrayList<unsigned short>* AdpPhySetLinkSpeedCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PHYSETLINKSPEED});
}

int AdpPhySetLinkSpeedCp::sendSetLinkSpeed(uint32_t opcode, void* buffer, uint8_t phy, uint8_t speed,
                                           CpController* cp) {
    // The widening casts keep both bytes in one 32-bit word: PHY 3 at speed 8 gives 3 | 0x800 =
    // 0x803.
    return sendDcmd(cp->getController(), opcode, buffer, 0,
                    static_cast<uint32_t>(phy) | (static_cast<uint32_t>(speed) << 8));
}

int AdpPhySetLinkSpeedCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    AdpPhySetLinkSpeedParsedObject* po = static_cast<AdpPhySetLinkSpeedParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpPhySetLinkSpeedParsedObject *");
        return -1;
    }
    uint8_t phy = po->getPhy(), speed = po->getSpeed();
    // Tested before the controller information is read, so an invalid speed ends the command
    // without that request.
    if (!knownSpeed(speed)) {
        printMessage(kMsgText, "Phy-Link-Speed can have only 5 values(0,1,2,4 and 8).\n");
        return -1;
    }
    ControllerInfo info;
    int st = readControllerInfo(controller, &info);
    bool fastest = (info.deviceInterface & 0x20) != 0;
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "Controller information");
        return st;
    }
    // Code 8 is the one speed that depends on the controller: bit 0x20 of its device interface
    // must be set. The codes 0, 1, 2 and 4 go on without this test.
    if (speed == kSpeed12G && !fastest) {
        printMessage(kMsgText, " Requested Phy-Link-Speed is not supported on this controller\n");
        return -1;
    }
    st = sendSetLinkSpeed(OPC_PHY_SET_LINK_SPEED, nullptr, phy, speed, cp);
    if (st != 0) printMessage(kMsgPhyReadFailed, adapter);
    return st;
}
