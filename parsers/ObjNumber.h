// Virtual-drive and drive count commands: -LDGetNum and -PDGetNum.
#pragma once
#include "cli/Parser.h"
#include "cli/ParsedObject.h"

// The type is fixed to unsigned short to match the command tokens passed to create and stored in
// records.
enum : unsigned short { TOKEN_LDGETNUM = 26, TOKEN_PDGETNUM = 35 };

// Carries nothing beyond the base fields: the command token and the adapter are the whole request.
class ObjNumberParsedObject : public ParsedObject {
public:
    ObjNumberParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ParsedObject* clone() override;
    ~ObjNumberParsedObject() override {}
};

class ObjNumberParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();

    explicit ObjNumberParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};
