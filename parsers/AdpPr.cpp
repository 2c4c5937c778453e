// Patrol read command: parser and record.
#include "parsers/AdpPr.h"

#include <cstring>
#include <new>

#include "util/CtMessage.h"
#include "util/FwTime.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpPrParser> adpPrRegistration;

// Indexed by month - 1. February has 28 here, and takeStartTime raises it to 29 for leap years.
const unsigned char kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The words accepted directly after the command word; parsePrOption rejects any other.
const unsigned short kPrOptions[] = {TOKEN_PRENABLEAUTO,     TOKEN_PRENABLEMANUAL, TOKEN_PRINFO, TOKEN_PRSETDELAY,
                                     TOKEN_MAXCONCURRENT_PD, TOKEN_START,          TOKEN_STOP,   TOKEN_DISABLE,
                                     TOKEN_START_TIME,       TOKEN_SUSPEND,        TOKEN_RESUME, TOKEN_PR_SSD_ENABLE,
                                     TOKEN_PR_SSD_DISABLE};

// The number word at the position, marked used.
bool takeNumberAt(ArrayList<Token*>* tokens, unsigned int position, unsigned int* value) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    int v = 0;
    if (!t || !ParserUtil::numberValue(t, &v)) return false;
    // A negative number becomes a large unsigned one below, so the callers' upper limits also
    // catch it: -1 turns into 4294967295, above both 23 and 65535.
    t->setUsed(true);
    *value = static_cast<unsigned int>(v);
    return true;
}
}  // namespace

int takeStartTime(ArrayList<Token*>* tokens, unsigned char position, struct tm* out) {
    unsigned int date = 0, hour = 0;
    if (!takeNumberAt(tokens, position + 1u, &date)) return -1;
    // Splits the decimal digits: 20240229 gives year 2024, month 229 / 100 = 2 and day 29.
    unsigned int year = date / 10000, month = date % 10000 / 100, day = date % 100;
    // The month must be checked before the table lookup below, since month 0 or 13 would read
    // outside the array.
    if (year < 2000 || month < 1 || month > 12 || day < 1) return -1;
    unsigned int last = kMonthDays[month - 1];
    if (month == 2 && year % 4 == 0) last = 29;
    if (day > last) return -1;
    if (!takeNumberAt(tokens, position + 2u, &hour) || hour > 23) return -1;
    // struct tm counts years from 1900 and months from 0, so February 2024 is stored as 124 and 1.
    // Nothing is written to *out until both words have passed their checks.
    out->tm_year = static_cast<int>(year) - 1900;
    out->tm_mon = static_cast<int>(month) - 1;
    out->tm_mday = static_cast<int>(day);
    out->tm_hour = static_cast<int>(hour);
    out->tm_min = 0;
    out->tm_sec = 0;
    // A start the firmware's 32-bit seconds since 2000 cannot hold would come at another time.
    uint32_t seconds = 0;
    // The converted value is not kept; the call only tests that it fits. On -1 here *out is
    // already filled, so callers must go by the result.
    return toFirmwareSeconds(out, &seconds) ? 0 : -1;
}

AdpPrParsedObject::AdpPrParsedObject(unsigned short commandTokenArg, unsigned short optionArg, unsigned short valueArg,
                                     const struct tm* time, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), option(optionArg), value(valueArg) {
    memset(&startTime, 0, sizeof startTime);
    // Year field 0 means that no start time was given. A real one is at least 100, because
    // takeStartTime accepts no year before 2000.
    if (time && time->tm_year != 0) startTime = *time;
}

ParsedObject* AdpPrParsedObject::clone() {
    return new (std::nothrow) AdpPrParsedObject(getCommandToken(), option, value, &startTime, getAdapter());
}

Parser* AdpPrParser::create(unsigned short commandToken) { return new (std::nothrow) AdpPrParser(commandToken); }

ArrayList<unsigned short>* AdpPrParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPPR}); }

// The value stays 255 for options that take no number.
AdpPrParser::AdpPrParser(unsigned short commandTokenArg) : Parser(commandTokenArg), option(0), value(255) {
    memset(&startTime, 0, sizeof startTime);
    addKeyword("AdpPR", TOKEN_ADPPR);
    addKeyword("EnblAuto", TOKEN_PRENABLEAUTO);
    addKeyword("EnblMan", TOKEN_PRENABLEMANUAL);
    addKeyword("Dsbl", TOKEN_DISABLE);
    addKeyword("SSDPARTOLREADENBL", TOKEN_PR_SSD_ENABLE);
    addKeyword("SSDPARTOLREADDSBL", TOKEN_PR_SSD_DISABLE);
    addKeyword("Info", TOKEN_PRINFO);
    addKeyword("Start", TOKEN_START);
    addKeyword("Stop", TOKEN_STOP);
    addKeyword("Suspend", TOKEN_SUSPEND);
    addKeyword("Resume", TOKEN_RESUME);
    addKeyword("SetDelay", TOKEN_PRSETDELAY);
    addKeyword("setStartTime", TOKEN_START_TIME);
    addKeyword("maxConcurrentPD", TOKEN_MAXCONCURRENT_PD);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_ADPPR, bind(this, &AdpPrParser::parsePrOption));
}

// Expects the command word, one option, then the numbers that option needs. Options without
// numbers end with 0 straight away.
int AdpPrParser::parsePrOption(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ADPPR) != 0) return -1;
    Token* t = ParserUtil::tokenAt(tokens, position + 1u);
    if (!t) return -1;
    bool known = false;
    for (unsigned short id : kPrOptions) known = known || t->getId() == id;
    if (!known) return -1;
    t->setUsed(true);
    option = t->getId();
    if (option == TOKEN_PRSETDELAY || option == TOKEN_MAXCONCURRENT_PD) {
        unsigned int v = 0;
        if (!takeNumberAt(tokens, position + 2u, &v)) return -1;
        // Tested before the cast to 16 bits, where 65536 would silently become 0.
        if (v > 65535) {
            printMessage(kMsgText, "Invalid value provided! Valid values are 0 ~ 65535.\n");
            return -1;
        }
        // The controller keeps the concurrent drive count in one byte.
        if (option == TOKEN_MAXCONCURRENT_PD && v > 255) return -1;
        value = static_cast<unsigned short>(v);
        return 0;
    }
    // takeStartTime reads the words after the position it is given. Passing the option's position
    // makes it read the date at position + 2 and the hour at position + 3.
    if (option == TOKEN_START_TIME) return takeStartTime(tokens, static_cast<unsigned char>(position + 1u), &startTime);
    return 0;
}

ArrayList<ParsedObject*>* AdpPrParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // startTime is passed for every option; while it is still all zero, the record keeps it as
        // not given.
        return new (std::nothrow) AdpPrParsedObject(getCommandToken(), option, value, &startTime, adapter);
    });
}
