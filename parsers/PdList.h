// Drive list command (-PDList, also -GetPreservedCacheList): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Record of the drive list: command token and adapter only.
class PdListParsedObject : public ParsedObject {
public:
    PdListParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ~PdListParsedObject() override {}
    ParsedObject* clone() override;
};

// Takes only the adapter options.
class PdListParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdListParser(unsigned short commandToken);
    ~PdListParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};
