// Firmware terminal log processor: shows or clears the log and sets or shows whether the
// battery keeps its memory.
#include "CpMgmt/CmdPro/AdTtyLogCp.h"

#include <cstring>
#include <new>

#include "parsers/AdpTtyLog.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "raid/OzmData.h"
#include "raid/TermLog.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"

namespace {
// Prints the firmware log block by block, or carries out a single log or battery setting command.
// The action number from the parsed record decides: process handles 1, the log reading, itself and
// passes the others to runAction, which uses the number as an index into kOpcodes.
CpRegistration<AdpTTYLogCp> adpTtyLogCpRegistration;
// Indexed by action number, so the order must match the switch in runAction. Slot 1 is a filler,
// as that action has no single command here.
const uint32_t kOpcodes[] = {OPC_TERM_LOG_CLEAR, 0, OPC_TTY_BBU_ON, OPC_TTY_BBU_OFF, OPC_TTY_BBU_OFF_TEMP,
                             OPC_TTY_BBU_GET};
const uint16_t kBlock = 1024;
const uint32_t kBlockText = 1016;
const char* const kTtyStates[] = {"OFF", "ON", "temporarily off for this boot"};

}  // namespace

CommandProcessor* AdpTTYLogCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpTTYLogCp : nullptr;
}

ArrayList<unsigned short>* AdpTTYLogCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPTERMLOG}); }

int AdpTTYLogCp::readLogBlock(uint16_t length, uint32_t offset, uint8_t* buffer, CpController* cp) {
    return sendDcmd(cp->getController(), OPC_TERM_LOG_READ, buffer, length, offset);
}

int AdpTTYLogCp::runAction(CpController* cp, uint8_t action) {
    int adapter = adapterNumber(cp);
    // Must come before the table lookup: it keeps the index within the six entries and off the
    // empty slot 1.
    if (action > 5 || action == 1) return -1;
    uint8_t setting = 0;
    // Only action 5 reads something back, one byte; the others send no data.
    int st = sendDcmd(cp->getController(), kOpcodes[action], action == 5 ? &setting : nullptr);
    if (st != 0) {
        printMessage(kMsgFailedSendingCommandAdapter, adapter);
        return st;
    }
    switch (action) {
    case 0: printMessage(kMsgFirmwareTermlogClearedAdapter, adapter); break;
    case 2: printMessage(kMsgBatterySetTtyHistory, "ON", adapter); break;
    case 3: printMessage(kMsgBatterySetTtyHistory, "OFF", adapter); break;
    case 4: printMessage(kMsgBatterySetTtyHistory, "temporarily off for this boot", adapter); break;
    // Only action 5 gets here. The bound keeps the index inside the three state names, so a
    // setting of 3 prints as Unknown.
    default: printMessage(kMsgBatteryTtyHistoryAdapter, setting <= 2 ? kTtyStates[setting] : "Unknown", adapter); break;
    }
    return 0;
}

int AdpTTYLogCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    AdpTTYLogPo* po = static_cast<AdpTTYLogPo*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpTTYLogPo *");
        return -1;
    }
    if (po->getAction() != 1) return runAction(cp, po->getAction());
    // Four bytes more than a read asks for; they stay zero, so text filling the block is still
    // terminated.
    uint8_t* block = new (std::nothrow) uint8_t[kBlock + 4];
    if (!block) return -1;
    printMessage(kMsgTermLogHeader, adapter);
    uint32_t offset = 0;
    int result = 0;
    for (;;) {
        memset(block, 0, kBlock + 4);
        int st = readLogBlock(kBlock, offset, block, cp);
        if (st != 0) {
            printMessage(kMsgTermLogError);
            result = st;
            break;
        }
        printMessage(kMsgText, termLogText(block));
        uint32_t count = recordAt<TermLogHeader>(block).count;
        // A block short of 1016 bytes is the last. A log of 2500 bytes comes as 1016, 1016 and
        // 468, read at offsets 0, 1016 and 2032; one of exactly 1016 takes a second read that
        // yields nothing.
        if (count < kBlockText) break;
        offset += count;
    }
    delete[] block;
    return result;
}
