// One direct command sent to a controller: the common case of a request built,
// run through Controller::processCommand and dropped.
#pragma once
#include <cstdint>

class Controller;

// Sends `opcode` with the three mailbox words and `buffer`; `length` 0 sends the
// length the opcode table gives. The firmware's status (0: done), or the access
// layer's.
int sendDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length = 0, uint32_t mbox0 = 0,
             uint32_t mbox1 = 0, uint32_t mbox2 = 0);

// As sendDcmd, into `buffer` zeroed over `length` bytes first, so that a failed
// read leaves no stale bytes behind.
int readDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length, uint32_t mbox0 = 0,
             uint32_t mbox1 = 0, uint32_t mbox2 = 0);
