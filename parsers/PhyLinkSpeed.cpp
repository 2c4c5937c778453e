// PHY link speed command: parser and record.
#include "parsers/PhyLinkSpeed.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
// Registers the parser through its constructor during static initialization.
ParserFactoryRegistration<PhySetLinkSpeedParser> phySetLinkSpeedRegistration;

// Checked whole: a number cut to 8 bits would name another PHY or speed.
bool takeByte(ArrayList<Token*>* tokens, unsigned int position, uint8_t* out) {
    // On failure neither the token nor `out` is touched. 260, for example, is refused, where a
    // plain cast would have made it 4.
    Token* t = ParserUtil::tokenAt(tokens, position);
    int v = 0;
    if (!t || !ParserUtil::numberValue(t, &v) || v < 0 || v > 0xFF) return false;
    t->setUsed(true);
    *out = static_cast<uint8_t>(v);
    return true;
}
}  // namespace

ParsedObject* AdpPhySetLinkSpeedParsedObject::clone() {
    return new (std::nothrow) AdpPhySetLinkSpeedParsedObject(getCommandToken(), phy, speed, getAdapter());
}

Parser* PhySetLinkSpeedParser::create(unsigned short commandToken) {
    return new (std::nothrow) PhySetLinkSpeedParser(commandToken);
}

ArrayList<unsigned short>* PhySetLinkSpeedParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_PHYSETLINKSPEED});
}

// Both fields start at 0 and change only in parsePhyOption.
PhySetLinkSpeedParser::PhySetLinkSpeedParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), phy(0), speed(0) {
    addKeyword("PhySetLinkSpeed", TOKEN_PHYSETLINKSPEED);
    addKeyword("Phy", TOKEN_PHY);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_PHY, bind(this, &PhySetLinkSpeedParser::parsePhyOption));
    addHandler(TOKEN_PHYSETLINKSPEED, bind(this, &PhySetLinkSpeedParser::parseCommandWord));
}

int PhySetLinkSpeedParser::parseCommandWord(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSETLINKSPEED);
}

// Expects two numbers right after the option word, the PHY first and the speed second: Phy 3 2
// gives phy 3 and speed 2. Both are required, and their order alone tells them apart.
int PhySetLinkSpeedParser::parsePhyOption(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_PHY) != 0) return -1;
    // The PHY is stored before the speed is looked at, so a bad speed leaves phy changed; the -1
    // tells the caller not to rely on the fields.
    if (!takeByte(tokens, position + 1u, &phy) || !takeByte(tokens, position + 2u, &speed)) return -1;
    return 0;
}

// Builds records only after parseTokens returns 0, since phy and speed are filled by the handlers
// it runs. Each record gets its own copy of both.
ArrayList<ParsedObject*>* PhySetLinkSpeedParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpPhySetLinkSpeedParsedObject(getCommandToken(), phy, speed, adapter);
    });
}
