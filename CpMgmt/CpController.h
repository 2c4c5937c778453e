// One parsed command bound to one controller (or to none, for help and version).
#pragma once
#include "ctrl/Controller.h"
#include "cli/ParsedObject.h"
#include "TokenIds.h"

class CommandProcessor;

class CpController {
public:
    // Owns `record`; `controller` stays with the dispatcher.
    CpController(Controller* controller, ParsedObject* record);
    virtual unsigned short getType();
    // 0 success, -1 failure found here, or the status of a failed step or of
    // the processor, passed up unchanged.
    virtual int execute();
    virtual Controller* getController();
    virtual ~CpController();

    bool isComplete();
    // The processor's CommandProcessor::foundNothing (false before one ran).
    bool foundNothing() const;

private:
    bool checkController(int& status);

    Controller* controller_;
    ParsedObject* record_;
    CommandProcessor* processor_;
};

// Command token ids that run without the controller checks.
constexpr unsigned short kCmdAdpFwFlash = TOKEN_ADPFWFLASH;
constexpr unsigned short kCmdAdpNvram = TOKEN_ADPNVRAM;
