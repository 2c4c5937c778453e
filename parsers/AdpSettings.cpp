// Adapter settings command: parser and record.
#include "parsers/AdpSettings.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpSettingsParser> adpSettingsRegistration;
}  // namespace

// The mode is stored as given; no range check is made here, as the parser only passes one of the
// two ADPSETTINGS values.
AdpSettingsPo::AdpSettingsPo(unsigned short commandTokenArg, const string& fileNameArg, unsigned char modeArg,
                             unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), fileName(fileNameArg), mode(modeArg) {}

ParsedObject* AdpSettingsPo::clone() {
    return new (std::nothrow) AdpSettingsPo(getCommandToken(), fileName, mode, getAdapter());
}

Parser* AdpSettingsParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpSettingsParser(commandToken);
}

ArrayList<unsigned short>* AdpSettingsParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPSETTINGS}); }

// The mode starts as ADPSETTINGS_READ, so records carry that value if neither mode word is
// handled. Unlike the verification parser, this one registers "a" but no "aAll" keyword.
AdpSettingsParser::AdpSettingsParser(unsigned short commandTokenArg) : Parser(commandTokenArg), mode(ADPSETTINGS_READ) {
    addKeyword("AdpSettings", TOKEN_ADPSETTINGS);
    addKeyword("Read", TOKEN_ADPSTGREAD);
    addKeyword("Write", TOKEN_ADPSTGWRITE);
    addKeyword("f", TOKEN_FILE);
    addKeyword("a", TOKEN_ADAPTER);
    // Both words share one handler, which tells them apart by token id.
    addHandler(TOKEN_ADPSTGREAD, bind(this, &AdpSettingsParser::handleReadWrite));
    addHandler(TOKEN_ADPSTGWRITE, bind(this, &AdpSettingsParser::handleReadWrite));
    addHandler(TOKEN_FILE, bindFunction(&ParserUtil::fileNameHandler));
}

// Returns -1 without touching the mode or the token's used mark when the position holds no token
// or some other word. If it runs more than once, the last word decides the mode.
int AdpSettingsParser::handleReadWrite(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || (t->getId() != TOKEN_ADPSTGREAD && t->getId() != TOKEN_ADPSTGWRITE)) return -1;
    t->setUsed(true);
    mode = t->getId() == TOKEN_ADPSTGREAD ? ADPSETTINGS_READ : ADPSETTINGS_WRITE;
    return 0;
}

ArrayList<ParsedObject*>* AdpSettingsParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // The name comes from ParserUtil because its handler is a shared function; the mode comes from
    // this object. Both are read after parseTokens, and the same pair goes into the record of each
    // adapter.
    string fileName = ParserUtil::getFileName();
    return recordsPerAdapter([this, &fileName](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpSettingsPo(commandToken, fileName, mode, adapter);
    });
}
