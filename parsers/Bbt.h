// Bad-block tables of virtual drives: counts (-GetBbtEntries) and clear (-LDBBMClr).
#pragma once
#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

// Adds no data to LdParsedObject; the separate type and its clone keep a copied request an entries
// request.
class LdBbtEntriesParsedObject : public LdParsedObject {
public:
    LdBbtEntriesParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg, unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg) {}
    ~LdBbtEntriesParsedObject() override {}
    ParsedObject* clone() override;
};

// Has the same contents as the entries record, so only the type and the command token tell a clear
// request from a query. The clone override must therefore build this very type.
class LdBBMClearParsedObject : public LdParsedObject {
public:
    LdBBMClearParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg, unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg) {}
    ~LdBBMClearParsedObject() override {}
    ParsedObject* clone() override;
};

// Relies on its base class for the drive list and adds only the command word, the keywords and the
// record type.
class LdBbtEntriesParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdBbtEntriesParser(unsigned short commandToken);
    ~LdBbtEntriesParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};

// Kept apart from the entries parser, though parse runs the same steps; a change to the checks in
// one does not reach the other.
class LdBBMClearParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdBBMClearParser(unsigned short commandToken);
    ~LdBBMClearParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};
