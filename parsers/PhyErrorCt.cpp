// PHY error counter command: parser and record.
#include "parsers/PhyErrorCt.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
// Registers the parser through its constructor during static initialization; no other code here
// refers to it.
ParserFactoryRegistration<PhyErrorCtParser> phyErrorCtRegistration;
}  // namespace

ParsedObject* PhyErrCtParsedObject::clone() {
    return new (std::nothrow) PhyErrCtParsedObject(getCommandToken(), getAdapter());
}

Parser* PhyErrorCtParser::create(unsigned short commandToken) {
    return new (std::nothrow) PhyErrorCtParser(commandToken);
}

ArrayList<unsigned short>* PhyErrorCtParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_PHYERRORCOUNTERS});
}

// Only the command word has a handler bound here, as the command has no option of its own to
// store.
PhyErrorCtParser::PhyErrorCtParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("PhyErrorCount", TOKEN_PHYERRORCOUNTERS);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_PHYERRORCOUNTERS, bind(this, &PhyErrorCtParser::parseCommandWord));
}

// Marks the command word as consumed and passes takeKeyword's status back unchanged.
int PhyErrorCtParser::parseCommandWord(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYERRORCOUNTERS);
}

// No field is gathered on the way, so the records differ only in their adapter number. A failed
// syntax check or any nonzero status from parseTokens gives null, and no record is built.
ArrayList<ParsedObject*>* PhyErrorCtParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) PhyErrCtParsedObject(getCommandToken(), adapter);
    });
}
