#include "ctrl/Dcmd.h"

#include <cstring>

#include "ctrl/Controller.h"
#include "ctrl/DpParams.h"

int sendDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length, uint32_t mbox0, uint32_t mbox1,
             uint32_t mbox2) {
    DcmdOzmDpParams p(opcode, mbox0, mbox1, mbox2, buffer, length, 0, 0);
    return controller->processCommand(&p);
}

int readDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length, uint32_t mbox0, uint32_t mbox1,
             uint32_t mbox2) {
    if (buffer && length) memset(buffer, 0, length);
    return sendDcmd(controller, opcode, buffer, length, mbox0, mbox1, mbox2);
}
