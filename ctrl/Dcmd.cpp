/*
 * Builds a request object on the stack, runs it through the controller, and hands back the status
 * and, if asked, the mailbox words. The read helpers zero the caller's buffer and then go through
 * the same send path.
 */
#include "ctrl/Dcmd.h"

#include <cstring>

#include "ctrl/Controller.h"
#include "ctrl/CtrlInfoRecord.h"
#include "ctrl/DpParams.h"

namespace {

int run(Controller* controller, DcmdOzmDpParams& p, uint32_t* mboxOut) {
    int st = controller->processCommand(&p);
    // The words are copied out whatever the status, so read `st` first.
    if (mboxOut) {
        mboxOut[0] = p.getMbox0();
        mboxOut[1] = p.getMbox1();
        mboxOut[2] = p.getMbox2();
    }
    return st;
}

}  // namespace

int sendDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length, uint32_t mbox0, uint32_t mbox1,
             uint32_t mbox2) {
    return sendDcmd(controller, opcode, buffer, length, mbox0, mbox1, mbox2, DcmdOptions());
}

int sendDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length, uint32_t mbox0, uint32_t mbox1,
             uint32_t mbox2, const DcmdOptions& options) {
    if (options.ownRules) {
        DcmdOzmDpPrvParams p(opcode, mbox0, mbox1, mbox2, buffer, length, 0, 0);
        return run(controller, p, options.mboxOut);
    }
    DcmdOzmDpParams p(opcode, mbox0, mbox1, mbox2, buffer, length, 0, 0);
    return run(controller, p, options.mboxOut);
}

int readDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length, uint32_t mbox0, uint32_t mbox1,
             uint32_t mbox2) {
    if (buffer && length) memset(buffer, 0, length);
    return sendDcmd(controller, opcode, buffer, length, mbox0, mbox1, mbox2);
}

int readControllerInfo(Controller* controller, ControllerInfo* out) {
    int st = readDcmd(controller, OPC_CTRL_INFO_GET, out, sizeof *out);
    // Zeroed a second time because a failed transfer may already have written part of the record.
    if (st != 0) memset(out, 0, sizeof *out);
    return st;
}
