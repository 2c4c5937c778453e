/*
 * Parses a command that asks about one PHY and builds a record for each adapter. handlePhy stores
 * the number in the parser, and parse copies it into the records once all tokens have been
 * handled. The number is bounded when it is read, which is what allows the later narrowing to one
 * byte.
 */
#include "parsers/PhyInfo.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<PhyInfoParser> phyInfoParserRegistration;

// The record keeps the PHY number in one byte: a larger number is refused rather than
// wrapped onto another PHY.
const unsigned int kMaxPhyNumber = 255;
}  // namespace

ParsedObject* AdpPhyInfoParsedObject::clone() {
    return new (std::nothrow) AdpPhyInfoParsedObject(getCommandToken(), phyNumber_, getAdapter());
}

Parser* PhyInfoParser::create(unsigned short commandToken) { return new (std::nothrow) PhyInfoParser(commandToken); }

ArrayList<unsigned short>* PhyInfoParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PHYINFO}); }

// PHY 0 is the starting value, so a record built without handlePhy having run names PHY 0.
PhyInfoParser::PhyInfoParser(unsigned short commandTokenArg) : Parser(commandTokenArg), phyNumber_(0) {
    addKeyword("PhyInfo", TOKEN_PHYINFO);
    addKeyword("Phy", TOKEN_PHY);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_PHY, bind(this, &PhyInfoParser::handlePhy));
    addHandler(TOKEN_PHYINFO, bind(this, &PhyInfoParser::handleCommand));
}

// Takes the option word first, then the number, and stores the number only if both succeed. 255 is
// the largest accepted value; 256 cut to a byte would be 0.
int PhyInfoParser::handlePhy(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_PHY) != 0) return -1;
    unsigned int value = 0;
    if (ParserUtil::takeNumber(tokens, position, kMaxPhyNumber, &value) != 0) return -1;
    phyNumber_ = static_cast<int>(value);
    return 0;
}

int PhyInfoParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYINFO);
}

ArrayList<ParsedObject*>* PhyInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // The cast keeps the value, because handlePhy stores nothing above kMaxPhyNumber.
        return new (std::nothrow) AdpPhyInfoParsedObject(commandToken, static_cast<unsigned char>(phyNumber_), adapter);
    });
}
