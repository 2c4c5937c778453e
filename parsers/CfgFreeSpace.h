// Free-space information (-CfgFreeSpaceinfo): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Holds nothing beyond the base fields; its separate type marks which request it stands for.
class FreeSpaceInfoParsedObject : public ParsedObject {
public:
    FreeSpaceInfoParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ~FreeSpaceInfoParsedObject() override {}
    ParsedObject* clone() override;
};

// Has no fields and no handlers, so an option added to this command would need both.
class FreeSpaceInfoParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit FreeSpaceInfoParser(unsigned short commandToken);
    ~FreeSpaceInfoParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};
