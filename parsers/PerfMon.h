// Performance monitor command (-PerfMon): parser and record.
#pragma once
#include <cstdint>

#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// One adapter's share of the command, holding plain values and its own copy of the file name, so
// it does not depend on the parser that made it.
class PerfMonParsedObject : public ParsedObject {
public:
    PerfMonParsedObject(unsigned short commandTokenArg, uint8_t subCommandArg, uint8_t optionKindArg, uint16_t valueArg,
                        const string& fileNameArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), subCommand(subCommandArg), optionKind(optionKindArg),
          value(valueArg), fileName(fileNameArg) {}
    ParsedObject* clone() override;
    uint8_t getSubCommand() const { return subCommand; }
    uint16_t getValue() const { return value; }
    string getFileName() const { return fileName; }

private:
    uint8_t subCommand;
    // 3 after an interval, 4 after a format, 0 when neither was given.
    uint8_t optionKind;
    // Minutes from 1 to 1440 for an interval, 5 for csv, otherwise 0.
    uint16_t value;
    string fileName;
};

// Collects the options in its fields through handleOption, then parse copies them into one record
// per adapter.
class PerfMonParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PerfMonParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int handleOption(ArrayList<Token*>* tokens, unsigned char position);

private:
    uint8_t subCommand;
    uint8_t optionKind;
    uint16_t value;
};
