// Record of every command that names virtual drives with -L or -LAll.
#pragma once
#include "util/List.h"
#include "cli/ParsedObject.h"

class LdParsedObject : public ParsedObject {
public:
    // Stands for every virtual drive of the adapter.
    static const unsigned char kAll = 64;

    // Copies the numbers of `lds` (only read).
    LdParsedObject(unsigned short commandToken, ArrayList<unsigned char>* lds, unsigned char adapter);
    ~LdParsedObject() override;
    ParsedObject* clone() override;

    unsigned char getLdCount() const { return static_cast<unsigned char>(lds->count()); }
    // The entry at `index`, or 64 at or past the end.
    unsigned char getLdNumber(unsigned char index) { return index < lds->count() ? lds->get(index) : kAll; }

protected:
    ArrayList<unsigned char>* getLds() const { return lds; }

private:
    LdParsedObject(const LdParsedObject&) = delete;
    LdParsedObject& operator=(const LdParsedObject&) = delete;
    ArrayList<unsigned char>* lds;
};
