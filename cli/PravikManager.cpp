/*
 * Runs one command from text to result. The text is tokenized, the first token's id chooses a
 * parser, and the records it makes go to the controller management for execution. finishCommand
 * maps a result to the printed exit code and the returned status; for a non-zero result other than
 * -1, a pending firmware status takes the place of the result.
 */
#include "cli/PravikManager.h"

#include <new>

#include "CpMgmt/CpControllerMgmt.h"
#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "cli/FwErrorTables.h"
#include "cli/GlobalOptions.h"
#include "ctrl/ControllerMgmt.h"
#include "cli/ParserFactory.h"
#include "cli/Parser.h"
#include "ctrl/StatusHolder.h"
#include "cli/Tokenizer.h"

namespace {
unsigned short g_commandToken = 0;

const unsigned char kSinkOutputLog = 0x02;

void printExitCode(int value) { printMessage(kMsgExitCode, value); }
}  // namespace

PravikManager* PravikManager::getInstance() {
    static PravikManager manager;
    return &manager;
}

PravikManager::~PravikManager() {}

unsigned short PravikManager::commandToken() { return g_commandToken; }

int PravikManager::run(const apstring& text, const SecretSpans* secrets) {
    CtPrint* sink = CtPrint::getInstance();
    // This flag stays cleared until a parser has been found, so the failure returns before that
    // leave it cleared.
    sink->setFlags(sink->getFlags() & ~kSinkOutputLog);

    Tokenizer* tokenizer = new (std::nothrow) Tokenizer();
    if (!tokenizer) return -1;
    ArrayList<Token*>* tokens = tokenizer->tokenize(text, secrets);
    if (!tokens || tokens->count() == 0) {
        delete tokenizer;
        return -1;
    }
    unsigned short id = tokens->get(0)->getId();
    g_commandToken = id;

    ParserFactory* factory = ParserFactory::getInstance();
    Parser* parser = factory ? factory->createParser(id) : nullptr;
    if (!parser) {
        delete tokenizer;
        return -1;
    }
    sink->setFlags(sink->getFlags() | kSinkOutputLog);
    applyGlobalOptions(tokens);

    ArrayList<ParsedObject*>* records = parser->parse(tokens);
    // The records must stand on their own from here, as parser and tokenizer are gone before
    // execution.
    delete parser;
    delete tokenizer;
    if (!records) {
        printMessage(kMsgFailedParseCommandUse);
        return -1;
    }
    CpControllerMgmt* mgmt = CpControllerMgmt::getInstance();
    if (!mgmt) {
        deleteAll(records);
        return -1;
    }
    return mgmt->execute(records);
}

PravikCleaner::~PravikCleaner() {
    (void)getControllerMgmt(MGMT_KIND_DEFAULT);
    freeVendorDeviceIdList();
}

// For example, 300 gives 255 as a count but 1 otherwise; -5 gives 1 either way.
int exitStatusFor(int value, bool isCount) {
    if (value >= 0 && value <= 255) return value;
    if (isCount && value > 255) return 255;
    return 1;  // a status the exit code cannot carry still reports failure
}

int finishCommand(int r, bool isCount) {
    if (r == 0) {
        printExitCode(0);
        return 0;
    }
    unsigned int w = lastFirmwareStatus();
    // Pending means that bits 16 to 23 hold 1 and the low 16 bits are not 0: 0x0001000C is pending
    // with status 12.
    bool fwPending = ((w >> 16) & 0xFF) == 1 && (w & 0xFFFF) != 0;
    if (fwPending) {
        if (r == -1) {
            printExitCode(1);
            return 1;
        }
        printMessage(kMsgText, "\nFW error description: ");
        printMessage(kMsgText, fwErrorText(r, useDriveWording == 1));
        int f = static_cast<int>(w & 0xFFFF);
        // The full status is printed, while the returned value is limited: 257 is printed as 257
        // but returns 1.
        printExitCode(f);
        return exitStatusFor(f, false);
    }
    if (r == -1) r = 1;
    printExitCode(r);
    return exitStatusFor(r, isCount);
}
