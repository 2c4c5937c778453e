// Records of the commands that name virtual drives with -L / -LAll, and the parser of the
// virtual-drive information and preserved-cache discard commands (-LDInfo,
// -DiscardPreservedCache).
#pragma once
#include <cstdint>

#include "ListParsers.h"
#include "ParsedObject.h"

class LdParsedObject : public ParsedObject {
public:
    // Copies the numbers of lds (only read).
    LdParsedObject(unsigned short commandToken, ArrayList<unsigned char>* lds, unsigned char adapter);
    ~LdParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char getLdCount() const { return lds.count(); }
    // The entry at index; 64 (all) at or past the end.
    unsigned char getLdNumber(unsigned char index) const;

protected:
    mutable ArrayList<unsigned char> lds;

private:
    LdParsedObject(const LdParsedObject&);
    LdParsedObject& operator=(const LdParsedObject&);
};

class LdInfoParsedObject : public LdParsedObject {
public:
    LdInfoParsedObject(unsigned short commandToken, ArrayList<unsigned char>* lds, uint8_t force, unsigned char adapter)
        : LdParsedObject(commandToken, lds, adapter), force(force) {}
    LdInfoParsedObject(unsigned short commandToken, ArrayList<unsigned char>* lds, unsigned char adapter)
        : LdParsedObject(commandToken, lds, adapter), force(0) {}
    ParsedObject* clone() override;
    uint8_t getForce() const { return force; }

private:
    uint8_t force;
};

class LdInfoParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdInfoParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int handleForce(ArrayList<Token*>* tokens, unsigned char position);

private:
    uint8_t force;
};
