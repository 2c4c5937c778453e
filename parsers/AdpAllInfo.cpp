// Adapter information command: parser and record.
#include "parsers/AdpAllInfo.h"

#include <new>

#include "cli/ParserFactory.h"
#include "TokenIds.h"

namespace {
// Parses the adapter information command into records that hold only a command token and an
// adapter number. The constructor supplies the keywords, and parse goes from syntax check to token
// handling to record creation, returning null if either of the first two fails.
ParserFactoryRegistration<AdpAllInfoParser> adpAllInfoRegistration;
}  // namespace

ParsedObject* AdpAllInfoParsedObject::clone() {
    return new (std::nothrow) AdpAllInfoParsedObject(getCommandToken(), getAdapter());
}

Parser* AdpAllInfoParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpAllInfoParser(commandToken);
}

ArrayList<unsigned short>* AdpAllInfoParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPALLINFO}); }

// No handler is added here, so commandToken is not set by a handler of this class as the
// all-in-one log parser does.
AdpAllInfoParser::AdpAllInfoParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("AdpAllInfo", TOKEN_ADPALLINFO);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
}

ArrayList<ParsedObject*>* AdpAllInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // A failed allocation gives null instead of an exception.
        return new (std::nothrow) AdpAllInfoParsedObject(commandToken, adapter);
    });
}
