// TEMPORARY: local stand-ins for interfaces of other areas until they land.
#pragma once

#include "CBFunctor.h"
#include "CppStr.h"
#include "CtMessage.h"
#include "List.h"
#include "NumText.h"

// Polymorphic base of a token's value: the virtual destructor lets Token delete it without knowing
// its kind, and ParserUtil tells numbers from text with dynamic_cast.
class TokenValue {
public:
    virtual ~TokenValue() {}
    virtual string toString() const = 0;
};
class TokenValueInt : public TokenValue {
public:
    explicit TokenValueInt(int v) : value(v) {}
    int getValue() const { return value; }
    // Gives an empty string, so a number must be read with getValue.
    string toString() const override { return string(); }
private:
    int value;
};
class TokenValueStr : public TokenValue {
public:
    explicit TokenValueStr(const apstring& t) : text(t) {}
    const string& getText() const { return text; }
    string toString() const override { return text; }
private:
    string text;
};
// Owns the value passed in and deletes it with itself, so pointers obtained from getValue end with
// the token. The used flag starts false; handlers set it to make parseTokens skip the token.
class Token {
public:
    Token(unsigned short id, TokenValue* v) : myId(id), myValue(v), myUsed(false) {}
    virtual ~Token() { delete myValue; }
    unsigned short getId() const { return myId; }
    TokenValue* getValue() const { return myValue; }
    bool isUsed() const { return myUsed; }
    void setUsed(bool u) { myUsed = u; }
private:
    unsigned short myId;
    TokenValue* myValue;
    bool myUsed;
};

// Holds 16 bits of enclosure id and 8 of slot, the ranges parseEnclSlot checks before it narrows.
class EnclSlotId {
public:
    EnclSlotId(unsigned short e, unsigned char s) : encl(e), slot(s) {}
    virtual ~EnclSlotId() {}
    unsigned short getEnclId() const { return encl; }
    unsigned char getSlotId() const { return slot; }
private:
    unsigned short encl;
    unsigned char slot;
};

// The unsigned short base matches Token::getId. Of these ids only TOKEN_PDINFO (37) is below
// ParserFactory::kSlots (255), so the others cannot have a parser creator of their own.
enum : unsigned short {
    TOKEN_PDINFO = 37,
    TOKEN_SECURE = 269,
    TOKEN_CACHE = 340,
    TOKEN_PHYSDRV = 351,
    TOKEN_FILE = 364,
    TOKEN_LOGICAL_DRIVE = 513,
    TOKEN_ALL_LOGICAL_DRIVE = 514,
    TOKEN_ALPHANUM_CONSTANT = 523,
    TOKEN_ADAPTER = 532,
    TOKEN_ALL_ADAPTER = 533,
    TOKEN_NUMBER = 534,
    TOKEN_CHANNEL_TARGET_LIST = 535,
    TOKEN_DEC_NUMBER = 536,
    TOKEN_SZ_MB = 537,
    TOKEN_SZ_GB = 538,
    TOKEN_SZ_TB = 539,
    TOKEN_CACHE_BADBBU_NO = 545,
    TOKEN_WB = 549,
    TOKEN_WT = 550,
    TOKEN_CIO = 551,
    TOKEN_DIO = 552,
    TOKEN_RA = 553,
    TOKEN_RAN = 555,
    TOKEN_CACHE_BADBBU = 556,
    TOKEN_AFTERLD = 560,
    TOKEN_FDE = 574,
    TOKEN_CTRLBASED = 575,
    TOKEN_RAID = 583,
    TOKEN_SIZE = 584,
    TOKEN_STRPSZ = 585,
    TOKEN_MAX = 595,
    TOKEN_AUTO = 596,
    TOKEN_DONOTCACHE = 597,
    TOKEN_DEFAULT = 598,
    TOKEN_NONE = 606,
};
