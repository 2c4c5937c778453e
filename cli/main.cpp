// Tarnix: one command per run; the run status becomes the exit code.
#include "CpControllerMgmt.h"
#include "CtMessage.h"
#include "ErrorStrings.h"
#include "PravikManager.h"
#include "platform/tool/ToolOs.h"

#include <cstring>
#include <strings.h>

namespace {

// Zeroes the words that follow a key or pass-phrase keyword, so the process's
// argument area does not keep them once the command text is built.
void wipeSecretArguments(int argc, char** argv) {
    static const char* const kSecretWords[] = {"SecurityKey", "Passphrase", "OldSecurityKey", "OldPassphrase"};
    for (int i = 1; i + 1 < argc; ++i) {
        const char* word = argv[i][0] == '-' ? argv[i] + 1 : argv[i];
        for (const char* secret : kSecretWords) {
            if (strcasecmp(word, secret) != 0) continue;
            for (volatile char* p = argv[i + 1]; *p; ++p) *p = '\0';
            break;
        }
    }
}

void wipeText(apstring& text) {
    volatile char* p = const_cast<char*>(text.c_str());
    for (int k = 0; k < text.capacity(); ++k) p[k] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    toolos::prepareStandardOutput();
    PravikCleaner cleaner;
    if (argc <= 1) {
        printError(0x0001);
        printMessage(0x80002, 1);
        return 1;
    }
    // Built in one buffer so no partial copy of a key is left behind by growing.
    size_t size = 1;
    for (int i = 1; i < argc; ++i) size += strlen(argv[i]) + 1;
    char* joined = new char[size];
    size_t at = 0;
    for (int i = 1; i < argc; ++i) {
        size_t n = strlen(argv[i]);
        memcpy(joined + at, argv[i], n);
        at += n;
        joined[at++] = ' ';
    }
    joined[at] = '\0';
    apstring text(joined);
    for (volatile char* p = joined; at > 0; --at) *p++ = '\0';
    delete[] joined;
    wipeSecretArguments(argc, argv);
    PravikManager* manager = PravikManager::getInstance();
    if (!manager) {
        printMessage(0x80002, 1);
        return 1;
    }
    int r = manager->run(text);
    wipeText(text);
    return finishCommand(r, isCountCommand(PravikManager::commandToken()));
}
