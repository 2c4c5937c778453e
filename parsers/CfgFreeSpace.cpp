/*
 * Parses the free-space command, which takes no options of its own, into records that hold only
 * the command token and the adapter.
 */
#include "parsers/CfgFreeSpace.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"

namespace {
ParserFactoryRegistration<FreeSpaceInfoParser> freeSpaceInfoRegistration;
}  // namespace

ParsedObject* FreeSpaceInfoParsedObject::clone() {
    return new (std::nothrow) FreeSpaceInfoParsedObject(getCommandToken(), getAdapter());
}

Parser* FreeSpaceInfoParser::create(unsigned short commandToken) {
    return new (std::nothrow) FreeSpaceInfoParser(commandToken);
}

ArrayList<unsigned short>* FreeSpaceInfoParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPFREESPACEINFO});
}

// Registers words but no handlers, because no word here sets a field of this class.
FreeSpaceInfoParser::FreeSpaceInfoParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("ADPFREESPACEINFO", TOKEN_ADPFREESPACEINFO);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
}

// The steps run in a fixed order, and a failure in the syntax check or in parsing returns null
// before any record is made.
ArrayList<ParsedObject*>* FreeSpaceInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) FreeSpaceInfoParsedObject(commandToken, adapter);
    });
}
