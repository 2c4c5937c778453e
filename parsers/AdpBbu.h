// Battery command (-AdpBbuCmd): parser and record.
#pragma once
#include <cstdint>

#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Sub-command codes of the record.
enum : uint8_t {
    // Codes 1 to 8 follow the order of the matching token ids, because handleSubCommand derives
    // them by addition. Reordering them would silently select other operations.
    BBU_SUB_STATUS = 1,
    BBU_SUB_CAPACITY = 2,
    BBU_SUB_DESIGN = 3,
    BBU_SUB_LEARN = 4,
    BBU_SUB_GET_PROPERTIES = 5,
    BBU_SUB_SET_PROPERTIES = 6,
    BBU_SUB_MFG_SLEEP = 7,
    BBU_SUB_MFG_SEAL = 8,
    BBU_SUB_GG_EEPROM = 9,
    // No keyword maps to this code; parse sets it when no sub-command was typed.
    BBU_SUB_ALL = 10,
    BBU_SUB_MODES = 11,
    BBU_SUB_SCHEDULE_LEARN = 12,
};

// Learn schedule options.
enum : uint8_t { BBU_SCHEDULE_DISABLE = 1, BBU_SCHEDULE_INFO = 2, BBU_SCHEDULE_START = 3 };

// Learn start block: a 16-bit word 0xFFFF, two zero bytes, the start hour (255 = not
// given) and three zero bytes.
enum { BBU_LEARN_START_SIZE = 8, BBU_LEARN_START_HOUR = 4 };
// Day or hour not given.
const uint8_t kBbuNotGiven = 255;

// Result of one battery command for one adapter. It keeps its own copy of the start block, so it
// does not depend on the parser's array after construction.
class AdpBbuPo : public ParsedObject {
public:
    AdpBbuPo(unsigned short commandToken, const string& fileName, uint8_t subCommand, uint32_t eepromOffset,
             uint32_t eepromByteCount, unsigned char adapter, uint8_t scheduleOption, const uint8_t* learnStart,
             uint8_t learnDay);
    ~AdpBbuPo() override {}
    ParsedObject* clone() override;

    string getFileName() const { return fileName; }
    uint8_t getSubCommand() const { return subCommand; }
    uint32_t getEepromOffset() const { return eepromOffset; }
    uint32_t getEepromByteCount() const { return eepromByteCount; }
    uint8_t getScheduleOption() const { return scheduleOption; }
    // Points into the record, so it is valid only as long as the record lives; the length is
    // BBU_LEARN_START_SIZE.
    const uint8_t* getLearnStart() const { return learnStart; }

    uint8_t learnDay;  // 0 = Sunday .. 6 = Saturday, 255 = not given

private:
    string fileName;
    uint8_t subCommand;
    uint32_t eepromOffset;
    uint32_t eepromByteCount;
    uint8_t scheduleOption;
    uint8_t learnStart[BBU_LEARN_START_SIZE];
};

// The handlers store what they find in the private fields, and parse then copies these into the
// records. Nothing resets the fields, so a second parse on the same object would start from the
// first one's values.
class AdpBbuParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();

    explicit AdpBbuParser(unsigned short commandToken);
    ~AdpBbuParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int handleSubCommand(ArrayList<Token*>* tokens, unsigned char position);
    int handleScheduleOption(ArrayList<Token*>* tokens, unsigned char position);
    int handleOffset(ArrayList<Token*>* tokens, unsigned char position);
    int handleByteCount(ArrayList<Token*>* tokens, unsigned char position);
    int handleFileName(ArrayList<Token*>* tokens, unsigned char position);

private:
    string fileName;
    // 0 until a sub-command word is handled.
    uint8_t subCommand;
    uint8_t scheduleOption;
    uint8_t learnStart[BBU_LEARN_START_SIZE];
    // Changes only when SETSTARTTIME is followed by a valid day name.
    uint8_t learnDay;
    uint32_t eepromOffset;
    uint32_t eepromByteCount;
};
