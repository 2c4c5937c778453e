// Adapter BIOS command (-AdpBIOS) and adapter auto rebuild command (-AdpAutoRbld):
// one option word per command.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Marks the command token used and takes the one option word of `ids` that follows it
// into *option; a second option word fails (-1). Other words are left to their handlers.
int takeSingleOption(ArrayList<Token*>* tokens, unsigned char position, const unsigned short* ids, unsigned count,
                     unsigned short* option);

class AdpBiosParsedObject : public ParsedObject {
public:
    AdpBiosParsedObject(unsigned short commandTokenArg, unsigned short optionArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), option(optionArg) {}
    ParsedObject* clone() override;
    unsigned short getOption() const { return option; }

private:
    unsigned short option;
};

class AdpBiosParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpBiosParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int handleOption(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned short option;
};

class AdpAutoRbldParsedObject : public ParsedObject {
public:
    AdpAutoRbldParsedObject(unsigned short commandTokenArg, unsigned short optionArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), option(optionArg) {}
    ParsedObject* clone() override;
    unsigned short getOption() const { return option; }

private:
    unsigned short option;
};

class AdpAutoRbldParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpAutoRbldParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int handleOption(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned short option;
};
