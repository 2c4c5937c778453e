// Adapter BIOS and auto rebuild commands: parsers and records.
#include "parsers/AdpBios.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpBiosParser> adpBiosRegistration;
ParserFactoryRegistration<AdpAutoRbldParser> adpAutoRbldRegistration;

// Words that count as the option of the BIOS command. A new option needs an entry here as well as
// a keyword in the constructor, or takeSingleOption will pass over it.
const unsigned short kBiosOptions[] = {TOKEN_ENABLE,
                                       TOKEN_DISABLE,
                                       TOKEN_DISPLAY,
                                       TOKEN_STOPONERROR,
                                       TOKEN_BYPASSERROR,
                                       TOKEN_ENBLAUTOSELECTBOOTLD,
                                       TOKEN_DSBLAUTOSELECTBOOTLD};
const unsigned short kAutoRbldOptions[] = {TOKEN_ENABLE, TOKEN_DISABLE, TOKEN_DISPLAY};
}  // namespace

// *option must be 0 on entry, since any other value is taken as an option already found. The ids
// must be distinct: the inner loop goes on after a match, so an id listed twice would make a
// single word count as two.
int takeSingleOption(ArrayList<Token*>* tokens, unsigned char position, const unsigned short* ids, unsigned count,
                     unsigned short* option) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    t->setUsed(true);
    // Looks at every later token and not just the next one, so the option may come after other
    // words. The scan ends at the first position without a token.
    for (unsigned at = position + 1u; (t = ParserUtil::tokenAt(tokens, at)) != nullptr; ++at) {
        for (unsigned i = 0; i < count; ++i) {
            if (t->getId() != ids[i]) continue;
            t->setUsed(true);
            // For "Enbl Dsbl" the first word is stored and the second one ends here with -1,
            // leaving *option at the first. Repeating the same word fails too.
            if (*option != 0) return -1;
            *option = t->getId();
        }
    }
    // Finding no option word also gives 0, with *option unchanged.
    return 0;
}

ParsedObject* AdpBiosParsedObject::clone() {
    return new (std::nothrow) AdpBiosParsedObject(getCommandToken(), option, getAdapter());
}

Parser* AdpBiosParser::create(unsigned short commandToken) { return new (std::nothrow) AdpBiosParser(commandToken); }

ArrayList<unsigned short>* AdpBiosParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPBIOS}); }

// Option 0 stands for none yet, which is what takeSingleOption expects to find.
AdpBiosParser::AdpBiosParser(unsigned short commandTokenArg) : Parser(commandTokenArg), option(0) {
    addKeyword("AdpBIOS", TOKEN_ADPBIOS);
    addKeyword("Enbl", TOKEN_ENABLE);
    addKeyword("Dsbl", TOKEN_DISABLE);
    addKeyword("Dsply", TOKEN_DISPLAY);
    addKeyword("SOE", TOKEN_STOPONERROR);
    addKeyword("BE", TOKEN_BYPASSERROR);
    addKeyword("EnblAutoSelectBootLd", TOKEN_ENBLAUTOSELECTBOOTLD);
    addKeyword("DsblAutoSelectBootLd", TOKEN_DSBLAUTOSELECTBOOTLD);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    // Only the command word gets a handler, because that handler collects the option word itself.
    addHandler(TOKEN_ADPBIOS, bind(this, &AdpBiosParser::handleOption));
}

int AdpBiosParser::handleOption(ArrayList<Token*>* tokens, unsigned char position) {
    // The count is worked out from the array, 7 entries here, so it follows when the table grows.
    // This needs the array itself; through a pointer the division would be wrong.
    return takeSingleOption(tokens, position, kBiosOptions, sizeof kBiosOptions / sizeof kBiosOptions[0], &option);
}

ArrayList<ParsedObject*>* AdpBiosParser::parse(ArrayList<Token*>* tokens) {
    // Both steps must succeed before option is read, as it is filled by the handler that
    // parseTokens runs.
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Each record receives the same option and differs only in its adapter.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpBiosParsedObject(getCommandToken(), option, adapter);
    });
}

ParsedObject* AdpAutoRbldParsedObject::clone() {
    return new (std::nothrow) AdpAutoRbldParsedObject(getCommandToken(), option, getAdapter());
}

Parser* AdpAutoRbldParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpAutoRbldParser(commandToken);
}

ArrayList<unsigned short>* AdpAutoRbldParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPAUTORBLD}); }

AdpAutoRbldParser::AdpAutoRbldParser(unsigned short commandTokenArg) : Parser(commandTokenArg), option(0) {
    addKeyword("AdpAutoRbld", TOKEN_ADPAUTORBLD);
    addKeyword("Enbl", TOKEN_ENABLE);
    addKeyword("Dsbl", TOKEN_DISABLE);
    addKeyword("Dsply", TOKEN_DISPLAY);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_ADPAUTORBLD, bind(this, &AdpAutoRbldParser::handleOption));
}

// Same scan as for the BIOS command but with the three-word table, so a word such as SOE would be
// left alone here.
int AdpAutoRbldParser::handleOption(ArrayList<Token*>* tokens, unsigned char position) {
    return takeSingleOption(tokens, position, kAutoRbldOptions, sizeof kAutoRbldOptions / sizeof kAutoRbldOptions[0],
                            &option);
}

ArrayList<ParsedObject*>* AdpAutoRbldParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpAutoRbldParsedObject(getCommandToken(), option, adapter);
    });
}
