// All-in-one log command (-AdpAlILog): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Defines a record holding nothing beyond the command token and adapter number of its base class,
// and the parser that creates such records from a token list.
class AdpAllInOneLogParsedObject : public ParsedObject {
public:
    AdpAllInOneLogParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ~AdpAllInOneLogParsedObject() override {}
    ParsedObject* clone() override;
};

class AdpAllInOneLogParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpAllInOneLogParser(unsigned short commandToken);
    ~AdpAllInOneLogParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    // Returns 0 after storing the command token, or -1 with the token unchanged.
    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);
};
