// Advanced event capture command (-AdpAEC): parser and record.
#pragma once
#include <cstdint>

#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Carries one parsed event capture command from the parser to whoever executes it. The parser
// gathers action, counts, mode and filter values while its handlers run, then hands them to the
// record's constructor. The record offers only getters for them, so they stay fixed once it is
// built.
class AdAECPo : public ParsedObject {
public:
    // Stored in a uint8_t. The values start at 1, so the parser's initial 0 means that no option
    // has set an action.
    enum { kStart = 1, kStop = 2, kDisable = 3, kMode = 4, kGet = 5, kShow = 6, kFilter = 7, kClear = 8 };
    // The dump's file when -f names none.
    static constexpr const char* kDefaultFileName = "KVAEC.dat";

    AdAECPo(unsigned short commandToken, uint8_t action, uint32_t numEvents, uint8_t captureMode, uint32_t filterMask,
            uint8_t filterGroup, const string& fileName, unsigned char adapter);
    ParsedObject* clone() override;
    string getFileName() const { return fileName; }
    uint8_t getAction() const { return action; }
    uint32_t getNumEvents() const { return numEvents; }
    uint8_t getCaptureMode() const { return captureMode; }
    uint32_t getFilterMask() const { return filterMask; }
    uint8_t getFilterGroup() const { return filterGroup; }

private:
    string fileName;
    uint8_t action, captureMode, filterGroup;
    uint32_t numEvents, filterMask;
};

class AdAECParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdAECParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int parseCommandWord(ArrayList<Token*>* tokens, unsigned char position);
    // Returns 0 or -1, and reads up to three tokens past position.
    int parseAecOption(ArrayList<Token*>* tokens, unsigned char position);

private:
    uint8_t action;
    uint32_t numEvents;
    uint8_t captureMode;
    uint32_t filterMask;
    uint8_t filterGroup;
    // Nonzero makes parse take the name from the file option instead of kDefaultFileName.
    uint8_t fileFromOption;
};
