/*
 * Parses the command that clears the configuration and yields records that hold the adapter and
 * whether force was typed.
 */
#include "parsers/CfgClr.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<CfgClrParser> cfgClrRegistration;
}  // namespace

// Passes on the current value of the public field force, so a change made after construction
// carries over to the copy.
ParsedObject* AdpCfgClrParsedObject::clone() {
    return new (std::nothrow) AdpCfgClrParsedObject(getCommandToken(), force, getAdapter());
}

Parser* CfgClrParser::create(unsigned short commandToken) { return new (std::nothrow) CfgClrParser(commandToken); }

ArrayList<unsigned short>* CfgClrParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPCFGCLR}); }

// FORCE is the only word given a handler here, as it is the only one that changes a field of this
// class.
CfgClrParser::CfgClrParser(unsigned short commandTokenArg) : Parser(commandTokenArg), force_(0) {
    addKeyword("ADPCFGCLR", TOKEN_ADPCFGCLR);
    addKeyword("FORCE", TOKEN_FORCE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_FORCE, bind(this, &CfgClrParser::onForce));
}

int CfgClrParser::onForce(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force_ = 1;
    return 0;
}

// force_ is read while the records are built, so parseTokens() must have finished first. A failed
// check or handler gives null.
ArrayList<ParsedObject*>* CfgClrParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpCfgClrParsedObject(commandToken, force_, adapter);
    });
}
