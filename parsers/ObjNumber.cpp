/*
 * Parses the two count commands into one record per adapter. There are no options to collect, so
 * no handlers are bound here and parse only checks the syntax, runs the tokens and builds the
 * records. The command token in the record says which count is wanted.
 */
#include "parsers/ObjNumber.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include <new>


ParsedObject* ObjNumberParsedObject::clone() {
    return new (std::nothrow) ObjNumberParsedObject(getCommandToken(), getAdapter());
}

Parser* ObjNumberParser::create(unsigned short commandToken) {
    return new (std::nothrow) ObjNumberParser(commandToken);
}

ArrayList<unsigned short>* ObjNumberParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDGETNUM, TOKEN_PDGETNUM});
}

ObjNumberParser::ObjNumberParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("LDGetNum", TOKEN_LDGETNUM);
    addKeyword("PDGetNum", TOKEN_PDGETNUM);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
}

ArrayList<ParsedObject*>* ObjNumberParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) ObjNumberParsedObject(commandToken, adapter);
    });
}

// Constructed during static initialization; no other code in the file refers to it by name.
static ParserFactoryRegistration<ObjNumberParser> objNumberParserRegistration;
