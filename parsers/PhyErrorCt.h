// PHY error counter command (-PhyErrorCounters): parser and record.
#pragma once

#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Adds no data to the base class: the command token and the adapter number are the whole request.
class PhyErrCtParsedObject : public ParsedObject {
public:
    PhyErrCtParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ParsedObject* clone() override;
};

// Keeps no state between the handler and parse, so it has no fields and needs no destructor of its
// own.
class PhyErrorCtParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PhyErrorCtParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int parseCommandWord(ArrayList<Token*>* tokens, unsigned char position);
};
