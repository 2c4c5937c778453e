// Configuration display (-CfgDsply, -CfgLumidexDsply): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Adds no fields: the type itself and the command token in the base carry all the information.
class CfgDsplyParsedObject : public ParsedObject {
public:
    CfgDsplyParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ~CfgDsplyParsedObject() override {}
    ParsedObject* clone() override;
};

// Keeps no state of its own, so parse() relies only on what the base class gathered.
class CfgDsplyParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgDsplyParser(unsigned short commandToken);
    ~CfgDsplyParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
};
