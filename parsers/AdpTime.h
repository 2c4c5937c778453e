// Controller clock commands (-AdpGetTime, -AdpSetTime): parser and record.
#pragma once
#include "raid/ControllerTime.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

class AdpTimeParsedObject : public ParsedObject {
public:
    AdpTimeParsedObject(unsigned short commandToken, unsigned short year, unsigned char month, unsigned char day,
                        unsigned char hour, unsigned char minute, unsigned char second, unsigned char adapter);
    ParsedObject* clone() override;
    ~AdpTimeParsedObject() override {}

    // 1 when no date was given (nothing copied), else 0 with the clock filled in.
    int getDateTime(ControllerTime* out) const;

private:
    unsigned short year;
    unsigned char month, day, hour, minute, second;
};

// The date yyyymmdd and the time hh mm ss (three numbers), in either order.
class AdpTimeParser : public Parser {
public:
    static const unsigned short kNoDate = 0xFFFF;
    static const unsigned char kNoTime = 255;

    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpTimeParser(unsigned short commandToken);
    ~AdpTimeParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned short command;
    unsigned short year;
    unsigned char month, day, hour, minute, second;
};
