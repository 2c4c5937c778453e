/*
 * Turns the PCI information command into records, one for each adapter. The constructor binds the
 * command word to handleCommand; parse checks the syntax, runs the handlers and then builds the
 * records. That order matters, because handleCommand sets the token that each record carries.
 */
#include "parsers/AdpGetPciInfo.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpGetPciInfoParser> adpGetPciInfoParserRegistration;
}  // namespace

ParsedObject* AdpGetPciInfoParsedObject::clone() {
    return new (std::nothrow) AdpGetPciInfoParsedObject(getCommandToken(), getAdapter());
}

Parser* AdpGetPciInfoParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpGetPciInfoParser(commandToken);
}

ArrayList<unsigned short>* AdpGetPciInfoParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPGETPCIINFO});
}

AdpGetPciInfoParser::AdpGetPciInfoParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("AdpGetPciInfo", TOKEN_ADPGETPCIINFO);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_ADPGETPCIINFO, bind(this, &AdpGetPciInfoParser::handleCommand));
}

// Fails with -1 when the word at this position is not the command word, which makes parse return
// null.
int AdpGetPciInfoParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ADPGETPCIINFO) != 0) return -1;
    commandToken = TOKEN_ADPGETPCIINFO;
    return 0;
}

ArrayList<ParsedObject*>* AdpGetPciInfoParser::parse(ArrayList<Token*>* tokens) {
    // The syntax check comes first, and if it fails the handlers do not run.
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpGetPciInfoParsedObject(commandToken, adapter);
    });
}
