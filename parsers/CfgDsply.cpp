/*
 * Parses the two configuration display commands, which take no options of their own, into records
 * that hold only the command token and the adapter.
 */
#include "parsers/CfgDsply.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

namespace {
ParserFactoryRegistration<CfgDsplyParser> cfgDsplyRegistration;
}  // namespace

ParsedObject* CfgDsplyParsedObject::clone() {
    return new (std::nothrow) CfgDsplyParsedObject(getCommandToken(), getAdapter());
}

Parser* CfgDsplyParser::create(unsigned short commandToken) { return new (std::nothrow) CfgDsplyParser(commandToken); }

ArrayList<unsigned short>* CfgDsplyParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGDISP, TOKEN_LUMIDEXDSPLY});
}

// Both command words go to one handler, since neither stores anything in the parser.
CfgDsplyParser::CfgDsplyParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("CfgDsply", TOKEN_ADPCFGDISP);
    addKeyword("CfgLumidexDsply", TOKEN_LUMIDEXDSPLY);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_ADPCFGDISP, bind(this, &CfgDsplyParser::commandHandler));
    addHandler(TOKEN_LUMIDEXDSPLY, bind(this, &CfgDsplyParser::commandHandler));
}

// Accepts either command word without comparing it with commandToken. Marking the token as used is
// its only effect.
int CfgDsplyParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || (t->getId() != TOKEN_ADPCFGDISP && t->getId() != TOKEN_LUMIDEXDSPLY)) return -1;
    t->setUsed(true);
    return 0;
}

// The two commands give the same kind of record; commandToken, copied into each one, is what tells
// them apart later.
ArrayList<ParsedObject*>* CfgDsplyParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) CfgDsplyParsedObject(commandToken, adapter);
    });
}
