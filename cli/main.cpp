// Tarnix: one command per run; the run status becomes the exit code.
#include "CpMgmt/CpControllerMgmt.h"
#include "util/CtMessage.h"
#include "util/ErrorStrings.h"
#include "cli/PravikManager.h"
#include "cli/Tokenizer.h"
#include "stdstreams/stdstreams.h"
#include "platform/tool/ToolOs.h"
#ifdef TARNIX_WINDOWS_BUILD
#include "platform/process.h"
#include "util/CtPrint.h"
#endif

#include <cstdio>
#include <cstring>

namespace {

// Whether argument i follows a key or pass-phrase keyword.
bool isSecretArgument(char** argv, int i) {
    if (i < 2) return false;
    const char* word = argv[i - 1][0] == '-' ? argv[i - 1] + 1 : argv[i - 1];
    unsigned short id = 0xFFFF, next = 0;
    lookupKeyword(0xFFFF, word, &id, &next);
    return isSecretKeyword(id);
}

// Zeroes the arguments that hold a key or pass phrase, so the process's argument
// area does not keep them once the command text is built.
void wipeSecretArguments(int argc, char** argv) {
    for (int i = 2; i < argc; ++i)
        if (isSecretArgument(argv, i))
            for (volatile char* p = argv[i]; *p; ++p) *p = '\0';
}

void wipeText(apstring& text) {
    volatile char* p = const_cast<char*>(text.c_str());
    for (int k = 0; k < text.capacity(); ++k) p[k] = '\0';
}

#ifdef TARNIX_WINDOWS_BUILD
const char kProgram[] = "WinTarnix";
#else
const char kProgram[] = "Tarnix";
#endif

#ifdef TARNIX_WINDOWS_BUILD
// An argument the code page cannot hold is refused, never taken as the text it
// becomes ("?" for each such character): a key must never change, nor a file
// name become another's. Refused before the command line is read, it logs
// nothing (-NoLog and -AppLogFile are not known yet).
int refuseUnheldArgument(int index) {
    PravikCleaner cleaner;
    CtPrint* sink = CtPrint::getInstance();
    sink->setFlags(static_cast<unsigned char>(sink->getFlags() & ~CtPrint::FlagLog));
    fflush(stdout);
    fprintf(stderr, "%s: argument %d holds a character outside the code page\n", kProgram, index);
    printMessage(kMsgExitCode, 1);
    return 1;
}
#endif

int run(int argc, char** argv) {
    PravikCleaner cleaner;
    if (argc <= 1) {
        printError(0x0001);
        printMessage(kMsgExitCode, 1);
        return 1;
    }
    // Built in one buffer so no partial copy of a key is left behind by growing.
    size_t size = 1;
    for (int i = 1; i < argc; ++i) size += strlen(argv[i]) + 1;
    char* joined = new char[size];
    size_t at = 0;
    // Where the key and pass-phrase arguments lie in the text: the scanner takes
    // each as one word, or refuses it without showing any of it.
    SecretSpans secrets;
    for (int i = 1; i < argc; ++i) {
        size_t n = strlen(argv[i]);
        memcpy(joined + at, argv[i], n);
        if (isSecretArgument(argv, i)) secrets.push_back({at, at + n});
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
        printMessage(kMsgExitCode, 1);
        return 1;
    }
    int r = manager->run(text, &secrets);
    wipeText(text);
    return finishCommand(r, isCountCommand(PravikManager::commandToken()));
}

}  // namespace

int main(int argc, char** argv) {
    stdstreams::openClosedOntoNull();
    toolos::prepareStandardOutput();
#ifdef TARNIX_WINDOWS_BUILD
    // The arguments as given, with no best fit: a character the code page lacks
    // is "?", which names no file, never a look-alike's. The given ones holding
    // a key or pass phrase are wiped at once, the new ones when the text is built.
    char** given = argv;
    const int givenCount = argc;
    int unheld = -1;
    argv = plat::procArguments(&argc, argv, &unheld);
    if (argv != given) wipeSecretArguments(givenCount, given);
    // Its own name is not used.
    if (unheld > 0) {
        wipeSecretArguments(argc, argv);
        return stdstreams::finishOutput(kProgram, refuseUnheldArgument(unheld));
    }
#endif
    // The exit code line is the last output: whether it was written decides too.
    return stdstreams::finishOutput(kProgram, run(argc, argv));
}
