// Adapter information command (-AdpAllInfo): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Command token and adapter only; also the base of the PHY information record.
class AdpAllInfoParsedObject : public ParsedObject {
public:
    AdpAllInfoParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ParsedObject* clone() override;
    ~AdpAllInfoParsedObject() override {}
};

class AdpAllInfoParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpAllInfoParser(unsigned short commandToken);
    ~AdpAllInfoParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};
