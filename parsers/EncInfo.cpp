/*
 * Parses the enclosure information and status commands, which take nothing but adapters. Both
 * words go through the same handler, which only confirms the word and marks it used. What tells
 * the two commands apart later is the command token that parse() copies into each adapter's
 * record.
 */
#include "parsers/EncInfo.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

namespace {
ParserFactoryRegistration<EncInfoParser> encInfoRegistration;
}

// Command token and adapter are all the state there is, so the clone is complete with these two.
ParsedObject* EncInfoParsedObject::clone() {
    return new (std::nothrow) EncInfoParsedObject(getCommandToken(), getAdapter());
}

Parser* EncInfoParser::create(unsigned short commandToken) { return new (std::nothrow) EncInfoParser(commandToken); }
ArrayList<unsigned short>* EncInfoParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ENCINFO, TOKEN_ENCSTATUS});
}

EncInfoParser::EncInfoParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("EncInfo", TOKEN_ENCINFO);
    addKeyword("EncStatus", TOKEN_ENCSTATUS);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addHandler(TOKEN_ENCINFO, bind(this, &EncInfoParser::commandHandler));
    addHandler(TOKEN_ENCSTATUS, bind(this, &EncInfoParser::commandHandler));
}

// Returns -1 for a missing token or another id, and leaves such a token unmarked.
int EncInfoParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr || (token->getId() != TOKEN_ENCINFO && token->getId() != TOKEN_ENCSTATUS)) return -1;
    token->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* EncInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // Takes the token from the parser's construction, not from the handler, which stores
        // nothing.
        return new (std::nothrow) EncInfoParsedObject(commandToken, adapter);
    });
}
