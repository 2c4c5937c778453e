// Virtual drives with their drives (-LdPdInfo): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Has no fields of its own; the type itself and the inherited command token identify the request.
class LdPdInfoParsedObject : public ParsedObject {
public:
    LdPdInfoParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ~LdPdInfoParsedObject() override {}
    ParsedObject* clone() override;
};

// Keeps no per-command state, so parse() needs only the inherited keywords and command token.
class LdPdInfoParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdPdInfoParser(unsigned short commandToken);
    ~LdPdInfoParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};
