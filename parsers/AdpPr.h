// Patrol read command (-AdpPR): parser and record; the start-time words shared with the
// consistency-check schedule command.
#pragma once
#include <ctime>

#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// The two number words after `position`: a date yyyymmdd (year 2000 or later, a real
// day of the month; every year divisible by 4 is a leap year) and an hour 0 to 23.
// Both are marked used and the date and hour stored in *out (the rest left as it is);
// -1 for a missing or wrong word.
int takeStartTime(ArrayList<Token*>* tokens, unsigned char position, struct tm* out);

class AdpPrParsedObject : public ParsedObject {
public:
    AdpPrParsedObject(unsigned short commandToken, unsigned short option, unsigned short value,
                      const struct tm* startTime, unsigned char adapter);
    ParsedObject* clone() override;
    unsigned short getOption() const { return option; }
    unsigned short getValue() const { return value; }
    const struct tm* getStartTime() const { return &startTime; }

private:
    unsigned short option;
    unsigned short value;
    struct tm startTime;
};

class AdpPrParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpPrParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int parsePrOption(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned short option;
    unsigned short value;
    struct tm startTime;
};
