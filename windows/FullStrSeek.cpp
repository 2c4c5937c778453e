/*
 * Turns the FullStrSeekTest command word into records that carry nothing but the command token and
 * an adapter number. The static registration object names the parser class to the factory, and
 * parse() builds the records once the syntax check and the token pass have both succeeded.
 */
#include "windows/FullStrSeek.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<FullStrSeekParser> fullStrSeekRegistration;
}

ParsedObject* FullStrSeekParsedObject::clone() {
    return new (std::nothrow) FullStrSeekParsedObject(getCommandToken(), getAdapter());
}

Parser* FullStrSeekParser::create(unsigned short commandToken) {
    return new (std::nothrow) FullStrSeekParser(commandToken);
}

ArrayList<unsigned short>* FullStrSeekParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_FULLSTRSEEKTEST});
}

FullStrSeekParser::FullStrSeekParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("FullStrSeekTest", TOKEN_FULLSTRSEEKTEST);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_FULLSTRSEEKTEST, bind(this, &FullStrSeekParser::onCommandWord));
}

int FullStrSeekParser::onCommandWord(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    // There is no option value to store, so marking the word used is all this handler does; -1
    // reports a missing token.
    t->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* FullStrSeekParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    // Called for an adapter number, the lambda answers a new record, or null when memory runs out.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) FullStrSeekParsedObject(commandToken, adapter);
    });
}
