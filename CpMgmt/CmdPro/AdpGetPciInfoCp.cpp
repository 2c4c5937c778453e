/*
 * Asks the controller for its PCI location and prints the bus, device and function numbers in
 * hexadecimal under a heading. The member buffer is zeroed before the request, filled by
 * getPciInfo and then read through a DriverPciInfo view. A failed request prints a short notice
 * and returns its status before the heading is reached.
 */
#include "CpMgmt/CmdPro/AdpGetPciInfoCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/OzmData.h"
#include "raid/DriverRecords.h"
#include "TokenIds.h"

namespace {
CpRegistration<AdpGetPciInfoCp> adpGetPciInfoCpRegistration;

void printLine(const char* text) {
    printMessage(kMsgText, text);
    printMessage(kMsgNewline);
}
}  // namespace

CommandProcessor* AdpGetPciInfoCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpGetPciInfoCp : nullptr;
}

ArrayList<unsigned short>* AdpGetPciInfoCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPGETPCIINFO});
}

AdpGetPciInfoCp::AdpGetPciInfoCp() { memset(pciInfo_, 0, sizeof pciInfo_); }

int AdpGetPciInfoCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    memset(pciInfo_, 0, sizeof pciInfo_);
    int st = controller->getPciInfo(pciInfo_);
    if (st != 0) {
        printMessage(kMsgText, "Unable to get PCI Information : ");
        return st;
    }
    char line[256];
    // The record is used for nothing but the adapter number, so a null one is accepted and the
    // heading shows 0.
    snprintf(line, sizeof line, "PCI information for Controller %d", record ? record->getAdapter() : 0);
    printLine(line);
    printLine("--------------------------------");
    const DriverPciInfo& pci = recordAt<DriverPciInfo>(pciInfo_);
    snprintf(line, sizeof line, "Bus Number      : %x", pci.bus);
    printLine(line);
    snprintf(line, sizeof line, "Device Number   : %x", pci.device);
    printLine(line);
    snprintf(line, sizeof line, "Function Number : %x", pci.function);
    printLine(line);
    printMessage(kMsgNewline);
    return 0;
}
