/*
 * Parses two commands, one that expands virtual drives by a percentage and one that asks for
 * expansion information. Both parsers run checkSyntax(), then parseTokens(), then build a record
 * per adapter from the collected drive numbers. The expansion parser also has a handler that reads
 * the percentage and the optional flag into its fields before the records are built, while the
 * information parser adds no handler of its own.
 */
#include "parsers/LdExpansion.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<LdExpansionParser> ldExpansionRegistration;
ParserFactoryRegistration<LdExpansionInfoParser> ldExpansionInfoRegistration;
}  // namespace

ParsedObject* LdExpansionParsedObject::clone() {
    return new (std::nothrow)
        LdExpansionParsedObject(getCommandToken(), getLds(), percentage, dontExpandArray, getAdapter());
}

Parser* LdExpansionParser::create(unsigned short commandToken) {
    return new (std::nothrow) LdExpansionParser(commandToken);
}

ArrayList<unsigned short>* LdExpansionParser::commandIds() { return newArrayList<unsigned short>({TOKEN_LDEXPANSION}); }

LdExpansionParser::LdExpansionParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), percentage(0), dontExpandArray(0) {
    addKeyword("LDExpansion", TOKEN_LDEXPANSION);
    addKeyword("P", TOKEN_PERCENTAGE);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_LDEXPANSION, bind(this, &LdExpansionParser::onCommandToken));
}

// Reads a fixed sequence by offset from the command word: the percentage keyword at +1, its number
// at +2, an optional flag at +3. With the command at position 0 and -p50 after it, the keyword is
// token 1 and 50 is token 2.
int LdExpansionParser::onCommandToken(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_LDEXPANSION) != 0) return -1;
    if (ParserUtil::takeKeyword(tokens, position + 1u, TOKEN_PERCENTAGE) != 0) return -1;
    Token* number = ParserUtil::tokenAt(tokens, position + 2u);
    int value = 0;
    // The number token is dereferenced only after numberValue() has accepted it, so this test must
    // stay ahead of setUsed().
    if (!ParserUtil::numberValue(number, &value)) return -1;
    number->setUsed(true);
    percentage = static_cast<uint32_t>(value);
    Token* next = ParserUtil::tokenAt(tokens, position + 3u);
    // Some token has to follow the number even though the flag is optional; a command that ends
    // after the percentage fails here.
    if (!next) return -1;
    // A different token here is not an error; it is left unmarked and dontExpandArray stays 0.
    if (next->getId() == TOKEN_DONTEXPANDARRAY) {
        dontExpandArray = 1;
        next->setUsed(true);
    }
    return 0;
}

ArrayList<ParsedObject*>* LdExpansionParser::parse(ArrayList<Token*>* tokens) {
    // The order matters: lds is meaningful only after parseTokens() has succeeded, so its count is
    // tested last. A command that yields no drive number is refused.
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0 || lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdExpansionParsedObject(commandToken, &lds, percentage, dontExpandArray, adapter);
    });
}

ParsedObject* LdExpansionInfoParsedObject::clone() {
    return new (std::nothrow) LdExpansionInfoParsedObject(getCommandToken(), getLds(), getAdapter());
}

Parser* LdExpansionInfoParser::create(unsigned short commandToken) {
    return new (std::nothrow) LdExpansionInfoParser(commandToken);
}

ArrayList<unsigned short>* LdExpansionInfoParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_GETLDEXPANSIONINFO});
}

LdExpansionInfoParser::LdExpansionInfoParser(unsigned short commandTokenArg) : LdObjectsParser(commandTokenArg) {
    addKeyword("LDExpansionInfo", TOKEN_GETLDEXPANSIONINFO);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
}

ArrayList<ParsedObject*>* LdExpansionInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0 || lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdExpansionInfoParsedObject(commandToken, &lds, adapter);
    });
}
