// One direct command sent to a controller: the common case of a request built,
// run through Controller::processCommand and dropped.
#pragma once
#include <cstdint>

class Controller;
struct ControllerInfo;

// What a request may need beyond opcode, mailbox and buffer; the defaults are the
// common case.
struct DcmdOptions {
    // The length and direction rules of the few opcodes that have their own
    // (DcmdOzmDpPrvParams) instead of the opcode table's.
    bool ownRules = false;
    // When set, receives the three mailbox words as the controller returned them.
    uint32_t* mboxOut = nullptr;
};

// Sends `opcode` with the three mailbox words and `buffer`; `length` 0 sends the
// length the opcode table gives. The firmware's status (0: done), or the access
// layer's.
int sendDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length = 0, uint32_t mbox0 = 0,
             uint32_t mbox1 = 0, uint32_t mbox2 = 0);

// As sendDcmd, with `options`.
int sendDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length, uint32_t mbox0, uint32_t mbox1,
             uint32_t mbox2, const DcmdOptions& options);

// As sendDcmd, into `buffer` zeroed over `length` bytes first, so that a failed
// read leaves no stale bytes behind.
int readDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length, uint32_t mbox0 = 0,
             uint32_t mbox1 = 0, uint32_t mbox2 = 0);

// Reads the controller information record into `out`, zeroed first; a failed read
// leaves it all zeros. The firmware's status (0: done), or the access layer's.
int readControllerInfo(Controller* controller, ControllerInfo* out);
