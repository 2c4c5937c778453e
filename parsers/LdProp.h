// Virtual-drive properties (-LDGetProp, -LDSetProp): parser and record.
#pragma once
#include "util/CppStr.h"
#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

// A virtual-drive property request: to the base record it adds which property is meant, an
// immediate byte and an optional name.
class LdPropParsedObject : public LdParsedObject {
public:
    // Copies `name` when it is not null.
    LdPropParsedObject(unsigned short commandToken, ArrayList<unsigned char>* lds, unsigned short property,
                       unsigned char immediate, const char* name, unsigned char adapter);
    ~LdPropParsedObject() override;
    ParsedObject* clone() override;

    unsigned short getProperty() const { return property; }
    // The -Name text, or null when none was given.
    const char* getName() const { return name; }

    unsigned char immediate;

private:
    unsigned short property;
    // Holds the record's own copy, not the caller's pointer, so it stays valid after the text
    // passed to the constructor is gone.
    char* name;
};

// Collects the property, the immediate byte and the name in its own fields, because a handler gets
// just the token list and a position and returns nothing but a status.
class LdPropParser : public LdObjectsParser {
public:
    // The most characters a virtual drive's name holds.
    static const unsigned int kMaxName = 15;

    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdPropParser(unsigned short commandToken);
    ~LdPropParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int onCommandToken(ArrayList<Token*>* tokens, unsigned char position);
    int onName(ArrayList<Token*>* tokens, unsigned char position);
    int onDsblPi(ArrayList<Token*>* tokens, unsigned char position);
    int onForce(ArrayList<Token*>* tokens, unsigned char position);
    int onImmediate(ArrayList<Token*>* tokens, unsigned char position);

    // Static, so a token id can be tested without building a parser.
    static bool isGetProperty(unsigned short id);
    static bool isSetProperty(unsigned short id);

private:
    void addGetKeywords();
    void addSetKeywords();

    unsigned short property;
    unsigned char immediate;
    string name;
    // Kept beside the text because an empty string alone cannot tell a missing name from an empty
    // one.
    bool hasName_;
};
