// Event log command: parser and record.
#include "parsers/AdpEventLog.h"

#include <new>

#include "util/CtMessage.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpEventLogParser> adpEventLogRegistration;
// Given to printMessage in the adapter position when a message concerns no particular adapter.
const unsigned char kNoAdapter = 255;

// A private copy of a virtual-drive list; null when it cannot be made.
ArrayList<unsigned char>* copyLds(ArrayList<unsigned char>* lds) {
    ArrayList<unsigned char>* copy = new (std::nothrow) ArrayList<unsigned char>(4);
    if (!copy) return nullptr;
    // A null input skips the loop and gives an empty list, so a null result means a failure and
    // not an absent input.
    for (unsigned int i = 0; lds && i < lds->count(); ++i) {
        // A partly filled copy is thrown away, because a shortened drive list would look like a
        // valid, smaller selection.
        if (copy->add(lds->get(static_cast<unsigned char>(i))) != 0) {
            delete copy;
            return nullptr;
        }
    }
    return copy;
}
}  // namespace

// One flag for the whole process, shared by the records of all parses. clone() clears it and
// nothing sets it again.
bool AdpEventLogPo::firstClone = true;

// The record copies the drive list, so it does not depend on the parser's list living on. A
// constructor without exceptions cannot report a failed copy, so vdList stays null then, and
// whoever creates a record must test for that, as clone() and parse() do.
AdpEventLogPo::AdpEventLogPo(unsigned short commandTokenArg, const string& fileNameArg, unsigned char subCommandArg,
                             unsigned char classFilterArg, unsigned short latestCountArg, ArrayList<unsigned char>* lds,
                             unsigned char appendArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), fileName(fileNameArg), subCommand(subCommandArg),
      classFilter(classFilterArg), append(appendArg), latestCount(latestCountArg), vdList(copyLds(lds)) {}

AdpEventLogPo::~AdpEventLogPo() { delete vdList; }

ParsedObject* AdpEventLogPo::clone() {
    // The copy's append value comes from the shared flag and not from this record's own append.
    // The first call in the process gives 0 and each later one 1, whichever record is cloned.
    unsigned char appendCopy = firstClone ? 0 : 1;
    firstClone = false;
    AdpEventLogPo* copy = new (std::nothrow) AdpEventLogPo(getCommandToken(), fileName, subCommand, classFilter,
                                                           latestCount, vdList, appendCopy, getAdapter());
    // The object was allocated but its list was not, so the half-built copy is deleted and the
    // caller sees one kind of failure, null.
    if (copy && !copy->vdList) {
        delete copy;
        return nullptr;
    }
    return copy;
}

Parser* AdpEventLogParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpEventLogParser(commandToken);
}

ArrayList<unsigned short>* AdpEventLogParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPEVENTLOG}); }

AdpEventLogParser::AdpEventLogParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), subCommand(0), classFilter(0), latestCount(0) {
    addKeyword("AdpEventLog", TOKEN_ADPEVENTLOG);
    addKeyword("Clear", TOKEN_CLEAR);
    addKeyword("getSinceReboot", TOKEN_GETSINCEREBOOT);
    addKeyword("getSinceShutdown", TOKEN_GETSINCESHUTDOWN);
    addKeyword("getEventLogInfo", TOKEN_GETEVENTLOGINFO);
    addKeyword("getEvents", TOKEN_GETEVENTS);
    addKeyword("includeDeleted", TOKEN_INCLUDEDELETED);
    addKeyword("getLatest", TOKEN_GETLATEST);
    addKeyword("f", TOKEN_FILE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    const unsigned short options[] = {TOKEN_CLEAR,           TOKEN_GETSINCEREBOOT, TOKEN_GETSINCESHUTDOWN,
                                      TOKEN_GETEVENTLOGINFO, TOKEN_GETEVENTS,      TOKEN_INCLUDEDELETED,
                                      TOKEN_GETLATEST,       TOKEN_GETCCINCON,     TOKEN_PRINFO,
                                      TOKEN_EVENT_WARNING,   TOKEN_EVENT_CRITICAL, TOKEN_EVENT_FATAL};
    // One handler serves all these options and tells them apart by token id. An id added to the
    // array also needs a case in handleOption, whose default branch rejects it.
    for (unsigned short id : options) addHandler(id, bind(this, &AdpEventLogParser::handleOption));
    addHandler(TOKEN_FILE, bind(this, &AdpEventLogParser::handleFileName));
}

// Sub-commands overwrite each other, so the last one on the line wins, while class filters add up:
// info and fatal together give 0x08 | 0x40 = 0x48. The option word is marked used only after its
// case has succeeded.
int AdpEventLogParser::handleOption(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (!token) return -1;
    unsigned short id = token->getId();
    switch (id) {
    case TOKEN_CLEAR: subCommand = EVLOG_CLEAR; break;
    case TOKEN_GETSINCEREBOOT: subCommand = EVLOG_SINCE_REBOOT; break;
    case TOKEN_GETSINCESHUTDOWN: subCommand = EVLOG_SINCE_SHUTDOWN; break;
    case TOKEN_GETEVENTLOGINFO: subCommand = EVLOG_INFO; break;
    case TOKEN_GETEVENTS: subCommand = EVLOG_GET_EVENTS; break;
    case TOKEN_INCLUDEDELETED: subCommand = EVLOG_INCLUDE_DELETED; break;
    case TOKEN_GETCCINCON: subCommand = EVLOG_CC_INCON; break;
    case TOKEN_PRINFO: classFilter |= EVLOG_FILTER_INFO; break;
    case TOKEN_EVENT_WARNING: classFilter |= EVLOG_FILTER_WARNING; break;
    case TOKEN_EVENT_CRITICAL: classFilter |= EVLOG_FILTER_CRITICAL; break;
    case TOKEN_EVENT_FATAL: classFilter |= EVLOG_FILTER_FATAL; break;
    case TOKEN_GETLATEST: {
        Token* next = ParserUtil::tokenAt(tokens, position + 1u);
        // The count is mandatory and must stand directly after the option word.
        if (!next || next->getId() != TOKEN_NUMBER) return -1;
        int value = 0;
        if (!ParserUtil::numberValue(next, &value)) {
            printMessage(kMsgDynamicCast, kNoAdapter, "TokenValueInt");
            return -1;
        }
        // Checked whole: a number cut to 16 bits would ask for another count.
        if (value < 0 || value > 0xFFFF) return -1;
        // Both fields are set only after the range check, so a rejected count leaves them as they
        // were.
        subCommand = EVLOG_LATEST;
        latestCount = static_cast<unsigned short>(value);
        next->setUsed(true);
        break;
    }
    default: return -1;
    }
    token->setUsed(true);
    return 0;
}

// Takes the file option and the word after it. That word must be a text constant, and fileName
// changes only once its text has been obtained.
int AdpEventLogParser::handleFileName(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (!token || token->getId() != TOKEN_FILE) return -1;
    token->setUsed(true);
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    if (!next || next->getId() != TOKEN_ALPHANUM_CONSTANT) return -1;
    const string* text = ParserUtil::textValue(next);
    // The token id promised text but the token carries none, so the mismatch is reported and the
    // parse fails.
    if (!text) {
        printMessage(kMsgDynamicCast, kNoAdapter, "tokenValueStr");
        return -1;
    }
    next->setUsed(true);
    fileName = *text;
    return 0;
}

ArrayList<ParsedObject*>* AdpEventLogParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    // Local to this call, so each parse starts again with append 0, unlike firstClone. Three
    // adapters get the values 0, 1, 1. The lambda holds it by reference so that the change carries
    // over from one adapter to the next.
    bool first = true;
    return recordsPerAdapter([this, &first](unsigned char adapter) -> ParsedObject* {
        AdpEventLogPo* po = new (std::nothrow)
            AdpEventLogPo(commandToken, fileName, subCommand, classFilter, latestCount, &lds, first ? 0 : 1, adapter);
        first = false;
        // Same test as in clone(): a record without its drive list is not handed out.
        if (po && !po->getVdList()) {
            delete po;
            return nullptr;
        }
        return po;
    });
}
