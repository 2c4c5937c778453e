// Drive list command: parser and record.
#include "parsers/PdList.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"

namespace {
// Nothing refers to this object by name: it is constructed during static initialization, and its
// type ties it to PdListParser.
ParserFactoryRegistration<PdListParser> pdListRegistration;
}  // namespace

// Token and adapter are the whole state, so the clone shares nothing with its source; null if
// allocation fails.
ParsedObject* PdListParsedObject::clone() {
    return new (std::nothrow) PdListParsedObject(getCommandToken(), getAdapter());
}

Parser* PdListParser::create(unsigned short commandToken) { return new (std::nothrow) PdListParser(commandToken); }

ArrayList<unsigned short>* PdListParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_PDLIST, TOKEN_PRESERVEDCACHELIST});
}

PdListParser::PdListParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("PDLIST", TOKEN_PDLIST);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
}

// Any nonzero result from parseTokens ends the parse with nullptr, while the drive parsers test
// for -1 only.
ArrayList<ParsedObject*>* PdListParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) PdListParsedObject(commandToken, adapter);
    });
}
