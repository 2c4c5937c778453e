// Tarnix: one command per run; the run status becomes the exit code.
#include "CpControllerMgmt.h"
#include "CtMessage.h"
#include "ErrorStrings.h"
#include "PravikManager.h"

int main(int argc, char** argv) {
    PravikCleaner cleaner;
    if (argc <= 1) {
        printError(0x0001);
        printMessage(0x80002, 1);
        return 1;
    }
    apstring text;
    for (int i = 1; i < argc; ++i) {
        text += argv[i];
        text += ' ';
    }
    PravikManager* manager = PravikManager::getInstance();
    if (!manager) {
        printMessage(0x80002, 1);
        return 1;
    }
    int r = manager->run(text);
    return finishCommand(r, isCountCommand(PravikManager::commandToken()));
}
