// Virtual-drive deletion (-CfgLdDel, -CfgLumidexDel): parser and record.
#pragma once
#include "cli/ListParsers.h"
#include "cli/ParsedObject.h"

// Holds one deletion request for one adapter. It owns `lds`, which the constructor allocates and
// the destructor deletes, so a clone gets a separate list.
class LdDelParsedObject : public ParsedObject {
public:
    // Copies the numbers of `lds` (only read).
    LdDelParsedObject(unsigned short commandToken, ArrayList<unsigned char>* lds, unsigned char all,
                      unsigned char force, unsigned char adapter);
    ~LdDelParsedObject() override;
    ParsedObject* clone() override;

    ArrayList<unsigned char>* lds;
    unsigned char all;
    unsigned char force;

private:
    // A member-wise copy would leave two records deleting the same list; clone() is the way to
    // duplicate one.
    LdDelParsedObject(const LdDelParsedObject&) = delete;
    LdDelParsedObject& operator=(const LdDelParsedObject&) = delete;
};

class LdDelParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdDelParser(unsigned short commandToken);
    ~LdDelParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int forceHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Stays 0 until forceHandler() accepts the keyword, then 1; parse() does not reset it.
    unsigned char force_;
};
