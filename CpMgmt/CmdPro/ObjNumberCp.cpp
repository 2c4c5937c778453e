/*
 * Answers two count commands: the token picks virtual or physical drives, the RaidManager of the
 * processor's controller supplies the number, and process() prints it and returns it. Zero is thus
 * a valid count, while a missing manager or a failed query gives -1 after a message.
 */
#include "CpMgmt/CmdPro/ObjNumberCp.h"
#include "CpMgmt/CpController.h"
#include "parsers/ObjNumber.h"
#include "raid/RaidManager.h"
#include <new>

CommandProcessor* ObjNumberCp::create(unsigned short oemId) {
    // Built on the first call and kept for later ones; if the allocation fails it stays null and
    // the next call tries again.
    static ArrayList<unsigned short>* oemIds = nullptr;
    if (!oemIds) {
        oemIds = new (std::nothrow) ArrayList<unsigned short>(2);
        if (!oemIds) return nullptr;
        oemIds->add(0);
    }
    for (unsigned char i = 0; i < oemIds->count(); ++i)
        if (oemIds->get(i) == oemId) return new (std::nothrow) ObjNumberCp();
    return nullptr;
}

ArrayList<unsigned short>* ObjNumberCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_LDGETNUM, TOKEN_PDGETNUM});
}

int ObjNumberCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    unsigned short token = record->getCommandToken();
    RaidManager* rm = RaidManager::getInstance(controller);
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    if (token == TOKEN_LDGETNUM) {
        uint8_t count = 0;
        if (rm->getVdCount(&count) != 0) {
            printMessage(kMsgVdCount, adapter);
            return -1;
        }
        printMessage(kMsgNumberVirtualDrivesConfigured, adapter, (int)count);
        return count;
    }
    // Drive counts are 16 bits wide, virtual drive counts 8.
    if (token == TOKEN_PDGETNUM) {
        uint16_t count = 0;
        if (rm->getPdCount(&count) != 0) {
            printMessage(kMsgAdapterFailedGetPd, adapter);
            return -1;
        }
        printMessage(kMsgNumberPhysicalDrivesAdapter, adapter, (int)count);
        return count;
    }
    // The 0 returned here is not a count: the token was neither.
    printMessage(kMsgText, "ObjNumberCp called incorrectly...");
    return 0;
}

static CpRegistration<ObjNumberCp> objNumberCpRegistration;
