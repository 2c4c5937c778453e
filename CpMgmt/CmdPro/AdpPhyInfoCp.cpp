/*
 * Reads the controller's PHY list and prints the SAS address, id, attached-device type and link
 * speed of the one PHY the user chose. process fetches the whole list into the member buffer,
 * checks the chosen number against it, and decodes a single entry by byte offset. The two static
 * text functions turn the entry's raw codes into words and touch no member state.
 */
#include "CpMgmt/CmdPro/AdpPhyInfoCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "raid/AdapterDataOzm.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "raid/OzmData.h"
#include "parsers/PhyInfo.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"
#include "util/Bytes.h"

namespace {
CpRegistration<AdpPhyInfoCp> adpPhyInfoCpRegistration;

// Entry fields.
enum { ENTRY_SAS_ADDRESS = 0, ENTRY_PHY_ID = 8, ENTRY_DEVICE = 12, ENTRY_TARGET = 13, ENTRY_RATE = 14 };

}  // namespace

CommandProcessor* AdpPhyInfoCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpPhyInfoCp : nullptr;
}

ArrayList<unsigned short>* AdpPhyInfoCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PHYINFO}); }

AdpPhyInfoCp::AdpPhyInfoCp() { memset(phyList_, 0, sizeof phyList_); }

// Expects the code already shifted down by the caller. Code 3 has no text and falls to "Not In
// Range", like anything above 4.
const char* AdpPhyInfoCp::linkSpeedText(uint8_t rateCode) {
    switch (rateCode) {
    case 0: return "No limit ";
    case 1: return "1.5Gb/s ";
    case 2: return "3.0Gb/s ";
    case 4: return "6.0Gb/s ";
    default: return "Not In Range ";
    }
}

// The low three bits decide first, then bits 3 to 7 from the lowest up, then the target byte. So
// 0x09 gives "End Device", 0x18 gives "SATA Device" although bit 4 is set too, and no known bit
// gives an empty string.
const char* AdpPhyInfoCp::deviceTypeText(uint8_t deviceBits, uint8_t targetBits) {
    switch (deviceBits & 0x07) {
    case 1: return "End Device";
    case 2: return "Edge Expander";
    case 3: return "Fanout Expander";
    default: break;
    }
    static const char* const kBitNames[] = {"SATA Device", "SMP Initiator", "STP Initiator", "SSP Initiator",
                                            "SMP Target"};
    for (int bit = 3; bit <= 7; ++bit)
        if (deviceBits & (1u << bit)) return kBitNames[bit - 3];
    if (targetBits & 0x01) return "STP Target";
    if (targetBits & 0x02) return "SSP Target";
    return "";
}

int AdpPhyInfoCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    AdpPhyInfoParsedObject* po = static_cast<AdpPhyInfoParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpPhyInfoParsedObject *");
        return -1;
    }
    memset(phyList_, 0, sizeof phyList_);
    int st = sendDcmd(controller, OPC_PHY_LIST_GET, phyList_, PHY_LIST_SIZE);
    if (st != 0) {
        printMessage(kMsgPhyReadFailed, adapter);
        return st;
    }
    unsigned phy = po->getPhyNumber();
    // Only the list's sixteen entries exist, whatever count the firmware reports.
    if (phy >= rdU32(phyList_) || phy >= PHY_LIST_ROOM) {
        printMessage(kMsgText, "Phy No. ");
        printMessage(kMsgNumber, static_cast<int>(phy));
        printMessage(kMsgText, " is Invalid");
        printMessage(kMsgNewline);
        return -1;
    }
    // Entries follow the header back to back, so the checked PHY number is a plain index.
    const uint8_t* entry = phyList_ + PHY_LIST_HEADER + PHY_ENTRY_SIZE * phy;
    printMessage(kMsgPhyHeader, static_cast<int>(phy));
    printMessage(kMsgPhySasAddress, static_cast<unsigned long long>(rdU64(entry + ENTRY_SAS_ADDRESS)));
    printMessage(kMsgPhyIdAndType, static_cast<int>(entry[ENTRY_PHY_ID]),
                 deviceTypeText(entry[ENTRY_DEVICE], entry[ENTRY_TARGET]));
    char line[80];
    // The rate code sits in the upper six bits of its byte: 0x08 shifted by two is 2, shown as
    // 3.0Gb/s.
    snprintf(line, sizeof line, "    Link Speed is : %s \n",
             linkSpeedText(static_cast<uint8_t>(entry[ENTRY_RATE] >> 2)));
    printMessage(kMsgText, line);
    return 0;
}
