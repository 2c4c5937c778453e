// Direct drive mapping (-DirectPdMapping -Dsply|-Enbl|-Dsbl -aN): parser and record.
#pragma once
#include "cli/ListParsers.h"

// Holds plain values only, so a clone is independent and the destructor has nothing to release.
class PdMappingParsedObject : public ParsedObject {
public:
    PdMappingParsedObject(unsigned short commandTokenArg, unsigned short operation, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), operation_(operation) {}
    ~PdMappingParsedObject() override {}
    ParsedObject* clone() override;
    // 359 display, 355 enable, 356 disable.
    unsigned short getOperation() const { return operation_; }

private:
    unsigned short operation_;
};

class PdMappingParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdMappingParser(unsigned short commandToken);
    ~PdMappingParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    // Serves all three options; returns 0 after storing the id, or -1 when there is no token at
    // the position.
    int optionHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Written by optionHandler and copied into each record: -Enbl leaves 355 here.
    unsigned short operation_;
};
