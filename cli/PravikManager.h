// Runs one command line from text to run status, and turns the run status into
// the exit code.
#pragma once
#include "util/CppStr.h"
#include "cli/Scanner.h"

class PravikManager {
public:
    static PravikManager* getInstance();
    virtual ~PravikManager();

    // 0 success, -1 a failure found by the tool, any other value a count or
    // status passed up by the dispatcher. `secrets`: the parts of the text that
    // came from arguments holding keys or pass phrases.
    int run(const apstring& text, const SecretSpans* secrets = nullptr);

    // Command token id of the command the last run parsed, 0 before that.
    static unsigned short commandToken();

private:
    PravikManager() = default;
};

// Built first in main; on every way out it releases the supported-controller
// list before the process-wide objects go.
class PravikCleaner {
public:
    PravikCleaner() = default;
    virtual ~PravikCleaner();
};

// Prints the firmware error description when one is due and the exit-code line,
// and answers the process exit status (0 to 255).
int finishCommand(int runStatus, bool isCount);

// The exit status the process can carry for a value printed on the exit-code line.
int exitStatusFor(int value, bool isCount);
