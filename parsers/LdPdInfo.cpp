/*
 * Parses a command that takes only adapters and builds one record for each of them. Since no drive
 * numbers are involved, the parser derives directly from Parser, registers no handler of its own,
 * and has no drive-list check before creating records. The command token and the adapter are the
 * whole content of a record.
 */
#include "parsers/LdPdInfo.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"

namespace {
ParserFactoryRegistration<LdPdInfoParser> ldPdInfoRegistration;
}  // namespace

ParsedObject* LdPdInfoParsedObject::clone() {
    return new (std::nothrow) LdPdInfoParsedObject(getCommandToken(), getAdapter());
}

Parser* LdPdInfoParser::create(unsigned short commandToken) { return new (std::nothrow) LdPdInfoParser(commandToken); }

ArrayList<unsigned short>* LdPdInfoParser::commandIds() { return newArrayList<unsigned short>({TOKEN_LDPDINFO}); }

LdPdInfoParser::LdPdInfoParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("LDPDINFO", TOKEN_LDPDINFO);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
}

ArrayList<ParsedObject*>* LdPdInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdPdInfoParsedObject(commandToken, adapter);
    });
}
