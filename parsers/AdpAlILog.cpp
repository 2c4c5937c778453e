// All-in-one log command: parser and record.
#include "parsers/AdpAlILog.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
// Parses the all-in-one log command, which has no options beyond the choice of adapter. The
// constructor registers the keywords and one handler, parse checks the syntax and runs the
// handler, and the records then take their command token from the parser. A clone needs just that
// token and the adapter number.
ParserFactoryRegistration<AdpAllInOneLogParser> adpAlILogRegistration;
}  // namespace

ParsedObject* AdpAllInOneLogParsedObject::clone() {
    return new (std::nothrow) AdpAllInOneLogParsedObject(getCommandToken(), getAdapter());
}

Parser* AdpAllInOneLogParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpAllInOneLogParser(commandToken);
}

ArrayList<unsigned short>* AdpAllInOneLogParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPALILOG});
}

AdpAllInOneLogParser::AdpAllInOneLogParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("AdpAlILog", TOKEN_ADPALILOG);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_ADPALILOG, bind(this, &AdpAllInOneLogParser::handleCommand));
}

int AdpAllInOneLogParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ADPALILOG) != 0) return -1;
    // Set before parse builds its records, which read this member.
    commandToken = TOKEN_ADPALILOG;
    return 0;
}

ArrayList<ParsedObject*>* AdpAllInOneLogParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    // Only -1 counts as failure here; this is the value handleCommand returns when the keyword is
    // not at its position.
    if (parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpAllInOneLogParsedObject(commandToken, adapter);
    });
}
