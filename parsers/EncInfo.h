// Enclosure information and status (-EncInfo, -EncStatus -aN): parser and record.
#pragma once
#include "cli/ListParsers.h"

// Carries the command typed: 63 -EncInfo, 113 -EncStatus.
class EncInfoParsedObject : public ParsedObject {
public:
    EncInfoParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ~EncInfoParsedObject() override {}
    ParsedObject* clone() override;
};

class EncInfoParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit EncInfoParser(unsigned short commandToken);
    ~EncInfoParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
};
