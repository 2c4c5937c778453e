// Adapter property commands (-AdpSetProp, -AdpGetProp): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

#include <cstdint>

// Property ids shared by a group of keywords; the keyword's mode goes in the value.
enum : unsigned short {
    ADP_PROP_ALARM = 284,
    ADP_PROP_NCQ = 4176,
    ADP_PROP_AUTO_ENHANCED_IMPORT = 4177,
};

// Marks an optional value that was not given.
const int32_t kAdpPropNone = 255;

// One property request for one adapter.
class AdpPropertyPo : public ParsedObject {
public:
    AdpPropertyPo(unsigned short commandToken, unsigned char adapter, uint16_t property, int32_t value);
    AdpPropertyPo(unsigned short commandToken, unsigned char adapter, uint16_t property, int32_t value,
                  int32_t secondValue);
    AdpPropertyPo(unsigned short commandToken, unsigned char adapter, uint16_t property, int32_t value,
                  uint8_t maxFlushLines, int32_t secondValue, uint8_t maxPdLatency);
    ~AdpPropertyPo() override {}
    ParsedObject* clone() override;

    uint16_t getProperty() const { return property; }
    int32_t getValue() const { return value; }
    uint8_t getMaxFlushLines() const { return maxFlushLines; }
    int32_t getSecondValue() const { return secondValue; }
    uint8_t getMaxPdLatency() const { return maxPdLatency; }

private:
    uint16_t property;
    int32_t value;
    uint8_t maxFlushLines;
    int32_t secondValue;
    uint8_t maxPdLatency;
};

class AdpPropertyParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();

    explicit AdpPropertyParser(unsigned short commandToken);
    ~AdpPropertyParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    // Command word and the property keyword with its values.
    int handleProperty(ArrayList<Token*>* tokens, unsigned char position);
    // A "%" after a percentage.
    int handlePercent(ArrayList<Token*>* tokens, unsigned char position);

private:
    int readSetValue(ArrayList<Token*>* tokens, unsigned int position, unsigned short keyword);
    int readPowerSavingSchedule(ArrayList<Token*>* tokens, unsigned int position);
    int readPerfTuning(ArrayList<Token*>* tokens, unsigned int position);

    uint16_t property;
    int32_t value;
    uint8_t maxFlushLines;
    int32_t secondValue;
    uint8_t maxPdLatency;
};
