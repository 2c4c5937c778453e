// Consistency-check schedule command: parser and record.
#include "parsers/AdpCcSched.h"

#include <cstring>
#include <new>

#include "parsers/AdpPr.h"
#include "util/CtMessage.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpCCSchedParser> adpCcSchedRegistration;

// Largest delay in hours whose seconds fit in 32 bits.
const unsigned int kMaxDelayHours = 1193046;

// A null or empty list gives null, so a record without exclusions has no list at all instead of an
// empty one.
ArrayList<unsigned char>* copyList(ArrayList<unsigned char>* list) {
    if (!list || list->count() == 0) return nullptr;
    ArrayList<unsigned char>* copy = new (std::nothrow) ArrayList<unsigned char>(list->count());
    if (!copy) return nullptr;
    for (unsigned i = 0; i < list->count(); ++i) copy->add(list->get(static_cast<unsigned char>(i)));
    return copy;
}
}  // namespace

AdpCCSchedParsedObject::AdpCCSchedParsedObject(unsigned short commandTokenArg, int actionArg, int modeArg, int delayArg,
                                               const struct tm* time, ArrayList<unsigned char>* excluded,
                                               unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), action(actionArg), mode(modeArg), delay(delayArg),
      excludedLds(copyList(excluded)) {
    memset(&startTime, 0, sizeof startTime);
    // tm_year counts from 1900, so 2030 is stored as 130 and 0 is taken as no start time. In that
    // case the fields stay zero from the memset.
    if (time && time->tm_year != 0) startTime = *time;
}

AdpCCSchedParsedObject::~AdpCCSchedParsedObject() { delete excludedLds; }

// The constructor copies the exclusion list, so the two records never share it. A start time that
// is all zero stays so in the copy.
ParsedObject* AdpCCSchedParsedObject::clone() {
    return new (std::nothrow)
        AdpCCSchedParsedObject(getCommandToken(), action, mode, delay, &startTime, excludedLds, getAdapter());
}

Parser* AdpCCSchedParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpCCSchedParser(commandToken);
}

ArrayList<unsigned short>* AdpCCSchedParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_CC_SCHEDULING});
}

// All three values lie outside what the handlers store: they use modes 0 to 2 and delays from 0
// up, and kNothing shows that no action word was seen.
AdpCCSchedParser::AdpCCSchedParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), action(kNothing), mode(3), delay(-1) {
    memset(&startTime, 0, sizeof startTime);
    addHandler(TOKEN_CC_SCHEDULING, bind(this, &AdpCCSchedParser::handleCommand));
    addHandler(TOKEN_MODESEQ, bind(this, &AdpCCSchedParser::handleMode));
    addHandler(TOKEN_MODECONC, bind(this, &AdpCCSchedParser::handleMode));
    addHandler(TOKEN_START_TIME, bind(this, &AdpCCSchedParser::handleStartTime));
    addHandler(TOKEN_PRSETDELAY, bind(this, &AdpCCSchedParser::handleDelay));
    addHandler(TOKEN_EXCLUDE_LD, bind(this, &AdpCCSchedParser::handleExcludeLd));
}

int AdpCCSchedParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_CC_SCHEDULING) != 0) return -1;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    // The command needs at least one more word. A word other than the two tested below is left
    // unused, and the result is still 0.
    if (!next) return -1;
    if (next->getId() == TOKEN_PRINFO) {
        action = kShow;
        next->setUsed(true);
    } else if (next->getId() == TOKEN_DISABLE) {
        // Disabling is not an action of its own but a mode change to mode 0.
        action = kSetMode;
        mode = 0;
        next->setUsed(true);
    }
    return 0;
}

int AdpCCSchedParser::handleMode(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || (t->getId() != TOKEN_MODESEQ && t->getId() != TOKEN_MODECONC)) return -1;
    t->setUsed(true);
    // Set without looking at the earlier action, unlike in the start time and delay handlers. A
    // mode word therefore wins in either order, and the start time or delay travels along in the
    // same record.
    action = kSetMode;
    mode = t->getId() == TOKEN_MODESEQ ? 1 : 2;
    return 0;
}

int AdpCCSchedParser::handleStartTime(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_START_TIME) != 0) return -1;
    // Becomes the action only when nothing else was asked for; after a mode word the time is just
    // an extra value of that request.
    if (action == kNothing) action = kSetStart;
    if (takeStartTime(tokens, position, &startTime) != 0) return -1;
    time_t now = time(nullptr);
    struct tm local;
    // The daylight saving flag is the one in force now, not the one for the scheduled date, and 0
    // if the current time cannot be read or converted. It is set after takeStartTime so that
    // nothing there can overwrite it.
    startTime.tm_isdst = now != (time_t)-1 && localtime_r(&now, &local) ? local.tm_isdst : 0;
    return 0;
}

int AdpCCSchedParser::handleDelay(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_PRSETDELAY) != 0) return -1;
    if (action == kNothing) action = kSetDelay;
    Token* t = ParserUtil::tokenAt(tokens, position + 1u);
    int v = 0;
    if (!t || !ParserUtil::numberValue(t, &v)) return -1;
    t->setUsed(true);
    // The unsigned comparison also rejects negative numbers, since -1 becomes 4294967295. At the
    // limit, 1193046 * 3600 = 4294965600 still fits in 32 bits; one hour more gives 4294969200,
    // which does not.
    if (static_cast<unsigned int>(v) > kMaxDelayHours) {
        printMessage(kMsgText, "Invalid Delay Value \n");
        return -1;
    }
    delay = v;
    return 0;
}

int AdpCCSchedParser::handleExcludeLd(ArrayList<Token*>* tokens, unsigned char position) {
    // Only the keyword is consumed here. The excluded numbers reach the record through lds, which
    // parse passes on.
    return ParserUtil::takeKeyword(tokens, position, TOKEN_EXCLUDE_LD);
}

ArrayList<ParsedObject*>* AdpCCSchedParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // The start time and the exclusion list are passed by pointer, but the record copies both, so
    // each adapter's record stands on its own.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow)
            AdpCCSchedParsedObject(getCommandToken(), action, mode, delay, &startTime, &lds, adapter);
    });
}
