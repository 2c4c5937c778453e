// Configuration clear (-CfgClr [-Force]): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Copies need no special care, as the record adds just one plain value to its base.
class AdpCfgClrParsedObject : public ParsedObject {
public:
    AdpCfgClrParsedObject(unsigned short commandTokenArg, unsigned char forceArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), force(forceArg) {}
    ~AdpCfgClrParsedObject() override {}
    ParsedObject* clone() override;

    // 1 when the word was typed, otherwise 0.
    unsigned char force;
};

// Made for one command: force_ is not reset by parse(), so a second run would still see an earlier
// 1.
class CfgClrParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgClrParser(unsigned short commandToken);
    ~CfgClrParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int onForce(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned char force_;
};
