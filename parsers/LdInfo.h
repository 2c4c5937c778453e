// Virtual-drive information (-LDInfo) and the record of -DiscardPreservedCache.
#pragma once
#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

// Adds a force flag to the drive list and adapter of the base record; the flag cannot change after
// construction.
class LdInfoParsedObject : public LdParsedObject {
public:
    LdInfoParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg, unsigned char force,
                       unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg), force_(force) {}
    // Shorthand for a request without force: getForce() then returns 0.
    LdInfoParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg, unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg), force_(0) {}
    ~LdInfoParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char getForce() const { return force_; }

private:
    unsigned char force_;
};

// Gathers drive numbers through its base class and the force flag through its own handler, then
// hands both to each record.
class LdInfoParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdInfoParser(unsigned short commandToken);
    ~LdInfoParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int forceHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Starts at 0 and is set to 1 by forceHandler().
    unsigned char force_;
};
