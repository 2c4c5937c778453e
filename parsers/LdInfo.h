// Virtual-drive information (-LDInfo) and the record of -DiscardPreservedCache.
#pragma once
#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

class LdInfoParsedObject : public LdParsedObject {
public:
    LdInfoParsedObject(unsigned short commandToken, ArrayList<unsigned char>* lds, unsigned char force,
                       unsigned char adapter)
        : LdParsedObject(commandToken, lds, adapter), force(force) {}
    LdInfoParsedObject(unsigned short commandToken, ArrayList<unsigned char>* lds, unsigned char adapter)
        : LdParsedObject(commandToken, lds, adapter), force(0) {}
    ~LdInfoParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char getForce() const { return force; }

private:
    unsigned char force;
};

class LdInfoParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdInfoParser(unsigned short commandToken);
    ~LdInfoParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int forceHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned char force;
};
