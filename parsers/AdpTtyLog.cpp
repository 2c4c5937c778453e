// Firmware terminal log command: parser and record.
#include "parsers/AdpTtyLog.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpTTYLogParser> adpTtyLogRegistration;

// Lies outside the codes 0 to 5 that the handlers store, so parse can tell that no option word was
// handled.
const uint8_t kNoAction = 15;

// Action codes of the option words: clear, BBU on, off, off for this boot, get.
const struct {
    // This table drives both handler registration and lookup. A new row also needs its own
    // addKeyword call in the constructor. Code 1 is absent because handleDisplay sets it.
    unsigned short token;
    uint8_t action;
} kActions[] = {{TOKEN_CLEAR, 0}, {TOKEN_BBUON, 2}, {TOKEN_BBUOFF, 3}, {TOKEN_BBUOFF_TEMP, 4}, {TOKEN_BBUGET, 5}};
}  // namespace

ParsedObject* AdpTTYLogPo::clone() { return new (std::nothrow) AdpTTYLogPo(getCommandToken(), action, getAdapter()); }

Parser* AdpTTYLogParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpTTYLogParser(commandToken);
}

ArrayList<unsigned short>* AdpTTYLogParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPTERMLOG}); }

AdpTTYLogParser::AdpTTYLogParser(unsigned short commandTokenArg) : Parser(commandTokenArg), action(kNoAction) {
    addKeyword("FwTermLog", TOKEN_ADPTERMLOG);
    addKeyword("Clear", TOKEN_CLEAR);
    addKeyword("BBUOn", TOKEN_BBUON);
    addKeyword("BBUOff", TOKEN_BBUOFF);
    addKeyword("BBUOffTemp", TOKEN_BBUOFF_TEMP);
    addKeyword("Dsply", TOKEN_DISPLAY);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    // One handler serves the whole table, so the lookup in handleAction has to find the row again
    // from the token id.
    for (const auto& a : kActions) addHandler(a.token, bind(this, &AdpTTYLogParser::handleAction));
    addHandler(TOKEN_DISPLAY, bind(this, &AdpTTYLogParser::handleDisplay));
}

// Finds the row whose token matches and stores its code: BBUOff, for instance, gives 3. With no
// token or no matching row it returns -1 and leaves the action as it was. A later option word
// overwrites an earlier one.
int AdpTTYLogParser::handleAction(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    for (const auto& a : kActions) {
        if (a.token != t->getId()) continue;
        t->setUsed(true);
        action = a.action;
        return 0;
    }
    return -1;
}

int AdpTTYLogParser::handleDisplay(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_DISPLAY) != 0) return -1;
    // Set only after takeKeyword has accepted the word, so a failed match keeps the previous
    // action.
    action = 1;
    return 0;
}

ArrayList<ParsedObject*>* AdpTTYLogParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    // The command word alone is not enough: with no option handled the action is still 15 and no
    // records are built.
    if (parseTokens(tokens) != 0 || action == kNoAction) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpTTYLogPo(getCommandToken(), action, adapter);
    });
}
