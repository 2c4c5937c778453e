// Controller diagnostic command (-AdpDiag [seconds]): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

class AdpDiagParsedObject : public ParsedObject {
public:
    AdpDiagParsedObject(unsigned short commandTokenArg, int secondsArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), seconds(secondsArg) {}
    // Returns a new record with the same duration and adapter, or null when memory runs out.
    ParsedObject* clone() override;
    int getSeconds() const { return seconds; }

private:
    int seconds;
};

class AdpDiagParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpDiagParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    // Returns 0 when the command word is taken and another word follows it, otherwise -1, which
    // makes parse return null.
    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Holds 20 until handleCommand reads a number.
    int seconds;
};
