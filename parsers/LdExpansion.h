// Expansion (-LdExpansion -pN [-dontExpandArray] -Lx|-LALL -aN) and expansion
// information (-GetLdExpansionInfo -Lx|-LALL -aN): parsers and records.
#pragma once
#include <cstdint>

#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

// Adds the percentage and the array flag to the drive list and adapter kept by LdParsedObject.
// Both are fixed at construction and readable only through the getters.
class LdExpansionParsedObject : public LdParsedObject {
public:
    LdExpansionParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg, uint32_t percentageArg,
                            unsigned char dontExpandArrayArg, unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg), percentage(percentageArg),
          dontExpandArray(dontExpandArrayArg) {}
    ~LdExpansionParsedObject() override {}
    // Overrides the base version, which would return a plain LdParsedObject without the two extra
    // values.
    ParsedObject* clone() override;
    uint32_t getPercentage() const { return percentage; }
    unsigned char getDontExpandArray() const { return dontExpandArray; }

private:
    uint32_t percentage;
    unsigned char dontExpandArray;
};

// Collects the values of one command line in its fields, then copies them into every record it
// creates, so the records differ only in their adapter.
class LdExpansionParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdExpansionParser(unsigned short commandToken);
    ~LdExpansionParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    // Returns 0 on success and -1 when the command word, the percentage keyword, its number or a
    // following token is missing.
    int onCommandToken(ArrayList<Token*>* tokens, unsigned char position);

private:
    uint32_t percentage;
    unsigned char dontExpandArray;
};

// Carries nothing beyond the base record; the separate type keeps its kind through clone().
class LdExpansionInfoParsedObject : public LdParsedObject {
public:
    LdExpansionInfoParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg,
                                unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg) {}
    ~LdExpansionInfoParsedObject() override {}
    ParsedObject* clone() override;
};

// Adds no state of its own: the inherited drive list, command token and adapter are all its
// records need.
class LdExpansionInfoParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdExpansionInfoParser(unsigned short commandToken);
    ~LdExpansionInfoParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};
