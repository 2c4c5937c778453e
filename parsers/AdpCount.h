// The adapter-count command: parser and record. The dispatcher answers it.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

class AdpCountParser : public Parser {
public:
    explicit AdpCountParser(unsigned short commandToken);

    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();

    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    // The command word itself.
};

// Names no adapter; never copied per controller.
class AdpCountParsedObject : public ParsedObject {
public:
    AdpCountParsedObject(unsigned short commandToken, unsigned char adapter);
    ParsedObject* clone() override;
};
