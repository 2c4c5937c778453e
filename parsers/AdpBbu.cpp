// Battery command: parser and record.
#include "parsers/AdpBbu.h"
#include "util/NumText.h"

#include <cctype>
#include <cstring>
#include <new>

#include "util/CtMessage.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {

ParserFactoryRegistration<AdpBbuParser> adpBbuParserRegistration;

// The position in this table is the stored day number, so the order from SUN = 0 to SAT = 6 must
// stay. The names must be upper case, because dayIndex converts only the typed text.
const char* const kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const unsigned int kMaxHour = 23;

// Index of the day name the text names in any case, or -1.
int dayIndex(const char* text) {
    for (int d = 0; d < 7; ++d) {
        const char* name = kDayNames[d];
        size_t k = 0;
        // The cast matters: toupper is undefined for negative values, which a plain char above 127
        // can give.
        while (text[k] != '\0' && name[k] != '\0' && std::toupper(static_cast<unsigned char>(text[k])) == name[k]) {
            ++k;
        }
        // Both strings must end together, so "mon" gives 1 while "mo" and "monday" match nothing.
        if (text[k] == '\0' && name[k] == '\0') return d;
    }
    return -1;
}

// Once this returns true, the token and its text pointer are both known to be non-null, which lets
// handleFileName dereference the text directly.
bool isText(Token* token) {
    return token != nullptr && token->getId() == TOKEN_ALPHANUM_CONSTANT && ParserUtil::textValue(token) != nullptr;
}

}  // namespace

AdpBbuPo::AdpBbuPo(unsigned short commandTokenArg, const string& name, uint8_t sub, uint32_t offset, uint32_t byteCount,
                   unsigned char adapterArg, uint8_t option, const uint8_t* start, uint8_t day)
    : ParsedObject(commandTokenArg, adapterArg), learnDay(day), fileName(name), subCommand(sub), eepromOffset(offset),
      eepromByteCount(byteCount), scheduleOption(option) {
    // Copies the full BBU_LEARN_START_SIZE bytes, so start must point to at least 8 readable
    // bytes.
    std::memcpy(learnStart, start, sizeof learnStart);
}

// Goes through the constructor, which gives the copy its own learn start block. Returns null when
// memory runs out.
ParsedObject* AdpBbuPo::clone() {
    return new (std::nothrow) AdpBbuPo(getCommandToken(), fileName, subCommand, eepromOffset, eepromByteCount,
                                       getAdapter(), scheduleOption, learnStart, learnDay);
}

Parser* AdpBbuParser::create(unsigned short commandToken) { return new (std::nothrow) AdpBbuParser(commandToken); }

ArrayList<unsigned short>* AdpBbuParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPBBUCMD}); }

// The start values describe a command with no options: subCommand 0 means none was typed, and 255
// in both the day and byte 4 of the start block means not given.
AdpBbuParser::AdpBbuParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), subCommand(0), scheduleOption(0), learnStart{0xFF, 0xFF, 0, 0, kBbuNotGiven, 0, 0, 0},
      learnDay(kBbuNotGiven), eepromOffset(0), eepromByteCount(0) {
    addKeyword("AdpBbuCmd", TOKEN_ADPBBUCMD);
    addKeyword("getBbuStatus", TOKEN_GETBBUSTATUS);
    addKeyword("getBbuCapacityInfo", TOKEN_GETBBUCAPACITYINFO);
    addKeyword("getBbuDesignInfo", TOKEN_GETBBUDESIGNINFO);
    addKeyword("bbuLearn", TOKEN_BBULEARN);
    addKeyword("getBbuProperties", TOKEN_GETBBUPROPERTIES);
    addKeyword("setBbuProperties", TOKEN_SETBBUPROPERTIES);
    addKeyword("bbuMfgSleep", TOKEN_BBUMFGSLEEP);
    addKeyword("bbuMfgSeal", TOKEN_BBUMFGSEAL);
    addKeyword("getGGEEPdata", TOKEN_GETGGEEPDATA);
    addKeyword("getbbumodes", TOKEN_GETBBUMODES);
    addKeyword("schedulelearn", TOKEN_SCHEDULELEARN);
    addKeyword("DSBL", TOKEN_DISABLE);
    addKeyword("INFO", TOKEN_PRINFO);
    addKeyword("SETSTARTTIME", TOKEN_START_TIME);
    addKeyword("Offset", TOKEN_OFFSET);
    addKeyword("NumBytes", TOKEN_NUMBYTES);
    addKeyword("f", TOKEN_FILE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);

    // These words share one handler, which tells them apart by token id. A new sub-command needs a
    // keyword, an entry here and a branch in handleSubCommand.
    const unsigned short subCommands[] = {TOKEN_GETBBUSTATUS, TOKEN_GETBBUCAPACITYINFO, TOKEN_GETBBUDESIGNINFO,
                                          TOKEN_BBULEARN,     TOKEN_GETBBUPROPERTIES,   TOKEN_SETBBUPROPERTIES,
                                          TOKEN_BBUMFGSLEEP,  TOKEN_BBUMFGSEAL,         TOKEN_GETGGEEPDATA,
                                          TOKEN_GETBBUMODES,  TOKEN_SCHEDULELEARN};
    for (unsigned short id : subCommands) addHandler(id, bind(this, &AdpBbuParser::handleSubCommand));
    for (unsigned short id : {TOKEN_DISABLE, TOKEN_PRINFO, TOKEN_START_TIME})
        addHandler(id, bind(this, &AdpBbuParser::handleScheduleOption));
    addHandler(TOKEN_OFFSET, bind(this, &AdpBbuParser::handleOffset));
    addHandler(TOKEN_NUMBYTES, bind(this, &AdpBbuParser::handleByteCount));
    addHandler(TOKEN_FILE, bind(this, &AdpBbuParser::handleFileName));
}

ArrayList<ParsedObject*>* AdpBbuParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    // With no sub-command typed the handlers leave 0 here, which is not a valid record code, so
    // the request becomes the one for all battery data.
    if (subCommand == 0) subCommand = BBU_SUB_ALL;
    // The records differ only in their adapter number; the other values are the ones the handlers
    // collected, so this must come after parseTokens.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpBbuPo(commandToken, fileName, subCommand, eepromOffset, eepromByteCount, adapter,
                                           scheduleOption, learnStart, learnDay);
    });
}

int AdpBbuParser::handleSubCommand(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    unsigned short id = token->getId();
    // The code is computed from the distance between ids, so the token ids in this range must be
    // consecutive and in the same order as codes 1 to 8. An id three above TOKEN_GETBBUSTATUS
    // gives 1 + 3 = 4, BBU_SUB_LEARN.
    if (id >= TOKEN_GETBBUSTATUS && id <= TOKEN_BBUMFGSEAL) {
        subCommand = static_cast<uint8_t>(BBU_SUB_STATUS + (id - TOKEN_GETBBUSTATUS));
    } else if (id == TOKEN_GETGGEEPDATA) {
        subCommand = BBU_SUB_GG_EEPROM;
    } else if (id == TOKEN_GETBBUMODES) {
        subCommand = BBU_SUB_MODES;
    } else if (id == TOKEN_SCHEDULELEARN) {
        subCommand = BBU_SUB_SCHEDULE_LEARN;
    } else {
        return -1;
    }
    token->setUsed(true);
    // Both helpers get the position of the sub-command and count from there: Offset at +1, its
    // value at +2, NumBytes at +3 and its value at +4.
    if (id == TOKEN_GETGGEEPDATA) {
        handleByteCount(tokens, position);
        handleOffset(tokens, position);
    } else if (id == TOKEN_SCHEDULELEARN) {
        // The schedule sub-command cannot stand alone, since a missing or unknown word after it
        // makes this return -1.
        return handleScheduleOption(tokens, position);
    }
    return 0;
}

// Reads the word after position, not the one at it. DSBL and INFO end there; SETSTARTTIME goes on
// to take a day at +2 and an hour at +3, and stops with -1 at the first one that does not fit.
int AdpBbuParser::handleScheduleOption(ArrayList<Token*>* tokens, unsigned char position) {
    Token* option = ParserUtil::tokenAt(tokens, position + 1u);
    if (option == nullptr) return -1;
    unsigned short id = option->getId();
    if (id != TOKEN_DISABLE && id != TOKEN_PRINFO && id != TOKEN_START_TIME) return -1;
    option->setUsed(true);
    if (id == TOKEN_DISABLE) {
        scheduleOption = BBU_SCHEDULE_DISABLE;
        return 0;
    }
    if (id == TOKEN_PRINFO) {
        scheduleOption = BBU_SCHEDULE_INFO;
        return 0;
    }
    scheduleOption = BBU_SCHEDULE_START;
    Token* day = ParserUtil::tokenAt(tokens, position + 2u);
    if (!isText(day)) return -1;
    day->setUsed(true);
    int index = dayIndex(ParserUtil::tokenText(day));
    if (index < 0) {
        printMessage(kMsgText, "Invalid Day! Check help File.\n");
        return -1;
    }
    // The cast cannot lose anything, as the index is 0 to 6 by now.
    learnDay = static_cast<uint8_t>(index);
    Token* hour = ParserUtil::tokenAt(tokens, position + 3u);
    int value = 0;
    if (!ParserUtil::numberValue(hour, &value)) return -1;
    hour->setUsed(true);
    // Comparing as unsigned rejects negative hours with the same test: -1 becomes 4294967295,
    // which is above 23.
    if (static_cast<unsigned int>(value) > kMaxHour) {
        printMessage(kMsgText, "Invalid Hour!\n");
        return -1;
    }
    // Only the hour byte changes; the rest of the block keeps the values from the constructor.
    learnStart[BBU_LEARN_START_HOUR] = static_cast<uint8_t>(value);
    // The hour may not be the last token. Something must follow it at +4, but it is neither
    // examined nor marked used here.
    return ParserUtil::tokenAt(tokens, position + 4u) != nullptr ? 0 : -1;
}

int AdpBbuParser::handleOffset(ArrayList<Token*>* tokens, unsigned char position) {
    Token* keyword = ParserUtil::tokenAt(tokens, position + 1u);
    // The keyword is optional: without it the result is still 0 and the offset stays at its
    // initial 0.
    if (keyword == nullptr || keyword->getId() != TOKEN_OFFSET) return 0;
    keyword->setUsed(true);
    Token* value = ParserUtil::tokenAt(tokens, position + 2u);
    if (!isText(value)) return -1;
    // The text is read as hexadecimal, so "10" means 16, and the low 32 bits are kept.
    eepromOffset = static_cast<uint32_t>(parseHex64(ParserUtil::tokenText(value)));
    value->setUsed(true);
    return 0;
}

// The position is that of the sub-command, so NumBytes is recognised only after the two tokens of
// the Offset pair.
int AdpBbuParser::handleByteCount(ArrayList<Token*>* tokens, unsigned char position) {
    Token* keyword = ParserUtil::tokenAt(tokens, position + 3u);
    // A missing NumBytes is no error and leaves the byte count at 0; a keyword with a value that
    // is not a number gives -1.
    if (keyword == nullptr || keyword->getId() != TOKEN_NUMBYTES) return 0;
    Token* value = ParserUtil::tokenAt(tokens, position + 4u);
    int count = 0;
    if (!ParserUtil::numberValue(value, &count)) return -1;
    value->setUsed(true);
    eepromByteCount = static_cast<uint32_t>(count);
    return 0;
}

int AdpBbuParser::handleFileName(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FILE) != 0) return -1;
    Token* name = ParserUtil::tokenAt(tokens, position + 1u);
    if (name == nullptr) return -1;
    name->setUsed(true);
    // A name that was read as some other kind of token, such as a keyword, is refused.
    if (!isText(name)) return -1;
    fileName = *ParserUtil::textValue(name);
    return 0;
}
