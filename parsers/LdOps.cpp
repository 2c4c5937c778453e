/*
 * Parses the commands that control background operations on virtual drives and builds one record
 * per adapter. The handler for the command word also searches the rest of the line for the
 * operation keyword, using accepts() to decide which keywords belong to which command. Separate
 * handlers set the full and force flags. parse() reads all three values only after parseTokens()
 * has succeeded.
 */
#include "parsers/LdOps.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

namespace {
ParserFactoryRegistration<LdOperationParser> ldOperationRegistration;
}  // namespace

ParsedObject* LdOperationParsedObject::clone() {
    return new (std::nothrow)
        LdOperationParsedObject(getCommandToken(), getLds(), operation, full, force, getAdapter());
}

Parser* LdOperationParser::create(unsigned short commandToken) {
    return new (std::nothrow) LdOperationParser(commandToken);
}

ArrayList<unsigned short>* LdOperationParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDCC, TOKEN_LDINIT, TOKEN_LDBI});
}

// Works as a table from operation to permitted commands. Start is limited to TOKEN_LDCC and
// TOKEN_LDINIT, while enable, disable and get-setting are limited to TOKEN_LDBI. The cases that
// return true do not look at the command, so the caller must pass one of the ids from
// commandIds().
bool LdOperationParser::accepts(unsigned short command, unsigned short op) {
    switch (op) {
    case TOKEN_START: return command == TOKEN_LDCC || command == TOKEN_LDINIT;
    case TOKEN_ENABLE:
    case TOKEN_DISABLE:
    case TOKEN_GETSETTING: return command == TOKEN_LDBI;
    case TOKEN_STOP:
    case TOKEN_SHOWPROG:
    case TOKEN_PROGDSPLY:
    case TOKEN_SUSPEND:
    case TOKEN_RESUME: return true;
    default: return false;
    }
}

LdOperationParser::LdOperationParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), operation(0), full(0), force(0) {
    addKeyword("LDInit", TOKEN_LDINIT);
    addKeyword("LDCC", TOKEN_LDCC);
    addKeyword("Start", TOKEN_START);
    addKeyword("Abort", TOKEN_STOP);
    addKeyword("Suspend", TOKEN_SUSPEND);
    addKeyword("Resume", TOKEN_RESUME);
    addKeyword("ShowProg", TOKEN_SHOWPROG);
    addKeyword("ProgDsply", TOKEN_PROGDSPLY);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addHandler(TOKEN_LDCC, bind(this, &LdOperationParser::onCommandToken));
    addHandler(TOKEN_LDINIT, bind(this, &LdOperationParser::onCommandToken));
    addHandler(TOKEN_LDBI, bind(this, &LdOperationParser::onCommandToken));
    addHandler(TOKEN_FULL, bind(this, &LdOperationParser::onFull));
    addHandler(TOKEN_FORCE, bind(this, &LdOperationParser::onForce));
}

// The command word, then exactly one operation keyword the command accepts anywhere after it.
int LdOperationParser::onCommandToken(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, commandToken) != 0) return -1;
    // The 1u makes the sum an unsigned int, so position 255 gives 256 instead of wrapping to 0.
    for (unsigned int k = position + 1u; k < tokens->count(); ++k) {
        Token* t = ParserUtil::tokenAt(tokens, k);
        // Tokens already taken and keywords the command does not accept are passed over, not
        // rejected. With TOKEN_LDBI, a start keyword is skipped here and leaves operation at 0.
        if (!t || t->isUsed() || !accepts(commandToken, t->getId())) continue;
        // Zero means that no operation has been found yet, so a second accepted keyword, such as
        // start followed by abort, fails the parse.
        if (operation != 0) return -1;
        t->setUsed(true);
        operation = t->getId();
    }
    // Reaching the end of the line without an accepted keyword is a failure, so a successful
    // return implies a nonzero operation.
    return operation != 0 ? 0 : -1;
}

int LdOperationParser::onFull(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FULL) != 0) return -1;
    full = 1;
    return 0;
}

int LdOperationParser::onForce(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force = 1;
    return 0;
}

ArrayList<ParsedObject*>* LdOperationParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    if (lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdOperationParsedObject(commandToken, &lds, operation, full, force, adapter);
    });
}
