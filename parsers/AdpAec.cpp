// Advanced event capture command: parser and record.
#include "parsers/AdpAec.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
// Turns an event capture command line into records. The constructor ties keywords to handlers,
// parse runs them over the tokens, and they leave their results in the parser's fields. Only after
// that does parse copy the fields into records, through a callback that receives the adapter
// number. Handlers signal failure with -1, and parse then returns null.
ParserFactoryRegistration<AdAECParser> adAecRegistration;


// The number token at the position, marked used.
bool takeNumberAt(ArrayList<Token*>* tokens, unsigned int position, uint32_t* value) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    int v = 0;
    // On failure neither the token's used mark nor *value changes.
    if (!t || !ParserUtil::numberValue(t, &v)) return false;
    t->setUsed(true);
    *value = static_cast<uint32_t>(v);
    return true;
}
}  // namespace

// Callers pass these by position, and the integer arguments convert to one another silently, so
// two swapped ones would still compile. The order here differs from that of the members.
AdAECPo::AdAECPo(unsigned short commandTokenArg, uint8_t actionArg, uint32_t numEventsArg, uint8_t captureModeArg,
                 uint32_t filterMaskArg, uint8_t filterGroupArg, const string& fileNameArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), fileName(fileNameArg), action(actionArg), captureMode(captureModeArg),
      filterGroup(filterGroupArg), numEvents(numEventsArg), filterMask(filterMaskArg) {}

ParsedObject* AdAECPo::clone() {
    // Yields null when memory runs out; otherwise the copy has its own file name string.
    return new (std::nothrow)
        AdAECPo(getCommandToken(), action, numEvents, captureMode, filterMask, filterGroup, fileName, getAdapter());
}

Parser* AdAECParser::create(unsigned short commandToken) { return new (std::nothrow) AdAECParser(commandToken); }

ArrayList<unsigned short>* AdAECParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPAEC}); }

AdAECParser::AdAECParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), action(0), numEvents(0), captureMode(0), filterMask(0), filterGroup(0),
      fileFromOption(0) {
    addKeyword("AdpAEC", TOKEN_ADPAEC);
    addKeyword("start", TOKEN_START);
    addKeyword("stop", TOKEN_STOP);
    addKeyword("disable", TOKEN_DISABLE);
    addKeyword("captureMode", TOKEN_CAPTURE_MODE);
    addKeyword("show", TOKEN_SHOW);
    addKeyword("get", TOKEN_GET);
    addKeyword("filter", TOKEN_FILTER);
    addKeyword("clear", TOKEN_CLEAR);
    addKeyword("f", TOKEN_FILE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_ADPAEC, bind(this, &AdAECParser::parseCommandWord));
    // These keywords share one handler, which tells them apart by token id.
    for (unsigned short id :
         {TOKEN_START, TOKEN_STOP, TOKEN_DISABLE, TOKEN_CAPTURE_MODE, TOKEN_SHOW, TOKEN_GET, TOKEN_FILTER, TOKEN_CLEAR})
        addHandler(id, bind(this, &AdAECParser::parseAecOption));
    // The name is not kept in this parser; parse fetches it through ParserUtil::getFileName.
    addHandler(TOKEN_FILE, ParserHandler::bindFunction(&ParserUtil::fileNameHandler));
}

int AdAECParser::parseCommandWord(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_ADPAEC);
}

int AdAECParser::parseAecOption(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    // The 1u makes the sum unsigned int, so position 255 looks up 256 instead of wrapping to 0. A
    // null next is left to the cases, since stop, disable and show need no further token.
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    switch (t->getId()) {
    case TOKEN_START:
        t->setUsed(true);
        action = AdAECPo::kStart;
        if (!next) return -1;
        // With an adapter option straight after start, numEvents keeps the 0 set by the
        // constructor.
        if (next->getId() == TOKEN_ADAPTER || next->getId() == TOKEN_ALL_ADAPTER) return 0;
        if (next->getId() != TOKEN_NUM_EVENTS) return -1;
        next->setUsed(true);
        // The count follows its keyword: with start at position 2, the keyword is at 3 and the
        // number at 4.
        return takeNumberAt(tokens, position + 2u, &numEvents) ? 0 : -1;
    case TOKEN_STOP:
        t->setUsed(true);
        action = AdAECPo::kStop;
        return 0;
    case TOKEN_DISABLE:
        t->setUsed(true);
        action = AdAECPo::kDisable;
        return 0;
    case TOKEN_SHOW:
        t->setUsed(true);
        action = AdAECPo::kShow;
        return 0;
    case TOKEN_GET:
        t->setUsed(true);
        action = AdAECPo::kGet;
        if (!next) return -1;
        // Only the token directly after get is examined; without the file option there, parse uses
        // the default name.
        if (next->getId() == TOKEN_FILE) fileFromOption = 1;
        next->setUsed(false);  // left to its own handler
        return 0;
    case TOKEN_CAPTURE_MODE:
        t->setUsed(true);
        action = AdAECPo::kMode;
        if (!next || (next->getId() != TOKEN_FULL && next->getId() != TOKEN_CONTINUOUS)) return -1;
        next->setUsed(true);
        // Full is stored as 1, continuous as 0.
        captureMode = next->getId() == TOKEN_FULL ? 1 : 0;
        return 0;
    case TOKEN_FILTER:
    case TOKEN_CLEAR: {
        t->setUsed(true);
        action = t->getId() == TOKEN_FILTER ? AdAECPo::kFilter : AdAECPo::kClear;
        // Both options read mask, group keyword and group number from the next three positions, in
        // that order. The group goes through a 32-bit local because takeNumberAt writes a
        // uint32_t, and the cast then keeps its low eight bits.
        uint32_t group = 0;
        if (!takeNumberAt(tokens, position + 1u, &filterMask)) return -1;
        if (ParserUtil::takeKeyword(tokens, position + 2u, TOKEN_GROUP) != 0) return -1;
        if (!takeNumberAt(tokens, position + 3u, &group)) return -1;
        filterGroup = static_cast<uint8_t>(group);
        return 0;
    }
    default: return -1;
    }
}

ArrayList<ParsedObject*>* AdAECParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    string fileName = fileFromOption ? ParserUtil::getFileName() : string(AdAECPo::kDefaultFileName);
    // The callback holds fileName by reference, so it must not be kept beyond this call; the
    // records store their own copy.
    return recordsPerAdapter([this, &fileName](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow)
            AdAECPo(getCommandToken(), action, numEvents, captureMode, filterMask, filterGroup, fileName, adapter);
    });
}
