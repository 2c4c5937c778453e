// Controller clock commands: parser and record.
#include "parsers/AdpTime.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpTimeParser> adpTimeRegistration;

// The number token at the position, marked used; false when there is none.
bool takeNumber(ArrayList<Token*>* tokens, unsigned int position, unsigned int* value) {
    // On failure the token is not marked and the caller's variable keeps its old value, so callers
    // must test the result before using the number.
    Token* t = ParserUtil::tokenAt(tokens, position);
    int v = 0;
    if (!t || !ParserUtil::numberValue(t, &v)) return false;
    t->setUsed(true);
    *value = static_cast<unsigned int>(v);
    return true;
}

// Days in each month of a common year, indexed by month - 1: April, month 4, reads entry 3, which
// is 30.
const unsigned char kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

AdpTimeParsedObject::AdpTimeParsedObject(unsigned short commandTokenArg, unsigned short yearArg, unsigned char monthArg,
                                         unsigned char dayArg, unsigned char hourArg, unsigned char minuteArg,
                                         unsigned char secondArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), year(yearArg), month(monthArg), day(dayArg), hour(hourArg),
      minute(minuteArg), second(secondArg) {}

ParsedObject* AdpTimeParsedObject::clone() {
    return new (std::nothrow)
        AdpTimeParsedObject(getCommandToken(), year, month, day, hour, minute, second, getAdapter());
}

int AdpTimeParsedObject::getDateTime(ControllerTime* out) const {
    // The year alone marks a missing date. A get command leaves it at kNoDate, so its records end
    // here and the caller's structure stays untouched.
    if (year == AdpTimeParser::kNoDate) return 1;
    out->year = year;
    out->month = month;
    out->day = day;
    out->hour = hour;
    out->minute = minute;
    out->second = second;
    return 0;
}

Parser* AdpTimeParser::create(unsigned short commandToken) { return new (std::nothrow) AdpTimeParser(commandToken); }

ArrayList<unsigned short>* AdpTimeParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_SETTIME, TOKEN_GETTIME});
}

// Year and hour start at their "not given" marks, which handleCommand uses to notice a repeated
// date or time. They are never reset, so a parser object serves for one set command only.
AdpTimeParser::AdpTimeParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), command(commandTokenArg), year(kNoDate), month(0), day(0), hour(kNoTime), minute(0),
      second(0) {
    addKeyword("AdpSetTime", TOKEN_SETTIME);
    addKeyword("AdpGetTime", TOKEN_GETTIME);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_SETTIME, bind(this, &AdpTimeParser::handleCommand));
    addHandler(TOKEN_GETTIME, bind(this, &AdpTimeParser::handleCommand));
}

// Reads the command word and, for a set command, the date and time after it. The date is one token
// and the time three, so four number tokens follow the word. Returns 0 on success and -1 on a
// missing, repeated or out-of-range item.
int AdpTimeParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || (t->getId() != TOKEN_SETTIME && t->getId() != TOKEN_GETTIME)) return -1;
    command = t->getId();
    t->setUsed(true);
    // The get command takes no numbers; year and hour keep their marks.
    if (command == TOKEN_GETTIME) return 0;
    unsigned int at = position + 1u;
    // Two passes, one per item; the position moves on by one token for a date and by three for a
    // time, which is what allows either order.
    for (int item = 0; item < 2; ++item) {
        unsigned int v = 0;
        if (!takeNumber(tokens, at++, &v)) return -1;
        // The size of the number tells the items apart: up to 23 it is an hour, above that a date.
        // No valid date is lost, since month and day of at least 1 make it 101 or more.
        if (v <= 23) {
            // A second time, as in 13 05 09 14 00 00, is refused here instead of replacing the
            // first.
            if (hour != kNoTime) return -1;
            unsigned int m = 0, s = 0;
            if (!takeNumber(tokens, at++, &m) || !takeNumber(tokens, at++, &s)) return -1;
            if (m > 59 || s > 59) {
                hour = kNoTime;
                return -1;
            }
            hour = static_cast<unsigned char>(v);
            minute = static_cast<unsigned char>(m);
            second = static_cast<unsigned char>(s);
        } else {
            if (year != kNoDate) return -1;
            // Splits yyyymmdd by decimal digits: 20240315 gives y = 2024, mo = 202403 % 100 = 3
            // and d = 15.
            unsigned int y = v / 10000, mo = v / 100 % 100, d = v % 100;
            // The month must be checked before it indexes kMonthDays; month 0 would read outside
            // the table.
            if (mo < 1 || mo > 12 || d < 1) return -1;
            unsigned int last = kMonthDays[mo - 1];
            if (mo == 2 && y % 4 == 0) last = 29;
            // The year limit keeps the value within unsigned short and apart from the kNoDate
            // mark: 655350101 gives y = 65535 and is refused.
            if (d > last || y >= kNoDate) return -1;
            year = static_cast<unsigned short>(y);
            month = static_cast<unsigned char>(mo);
            day = static_cast<unsigned char>(d);
        }
    }
    return year == kNoDate || hour == kNoTime ? -1 : 0;
}

ArrayList<ParsedObject*>* AdpTimeParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // Uses the command word that handleCommand saw, which starts out as the constructor's
        // token.
        return new (std::nothrow) AdpTimeParsedObject(command, year, month, day, hour, minute, second, adapter);
    });
}
