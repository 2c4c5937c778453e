// PCI information command (-AdpGetPciInfo): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Carries only the command token and the adapter, which is all this command needs.
class AdpGetPciInfoParsedObject : public ParsedObject {
public:
    AdpGetPciInfoParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ~AdpGetPciInfoParsedObject() override {}
    ParsedObject* clone() override;
};

class AdpGetPciInfoParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpGetPciInfoParser(unsigned short commandToken);
    ~AdpGetPciInfoParser() override {}
    // Returns null when the syntax check or a handler rejects the words.
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

private:
    // Private, as it is reached only through the binding made in the constructor.
    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);
};
