// Firmware terminal log command (-FwTermLog): parser and record.
#pragma once
#include <cstdint>

#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// One terminal log request for one adapter; the action is fixed at construction.
class AdpTTYLogPo : public ParsedObject {
public:
    AdpTTYLogPo(unsigned short commandTokenArg, uint8_t actionArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), action(actionArg) {}
    ParsedObject* clone() override;
    // Records built by the parser hold 0 for clear, 1 for display or 2 to 5 for the BBU options;
    // parse refuses the "no action" mark before building them.
    uint8_t getAction() const { return action; }

private:
    uint8_t action;
};

// The handlers leave their result in the action field, and parse copies it into each record.
class AdpTTYLogParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpTTYLogParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int handleAction(ArrayList<Token*>* tokens, unsigned char position);
    int handleDisplay(ArrayList<Token*>* tokens, unsigned char position);

private:
    uint8_t action;
};
