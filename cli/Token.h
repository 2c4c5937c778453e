// One scanned word of the command text: its token id, an optional value and
// the used flag that parsers set on every token they consume.
#pragma once

#include "util/CppStr.h"
#include "TokenIds.h"

class TokenValue {
public:
    TokenValue() {}
    virtual ~TokenValue() {}
    TokenValue(const TokenValue&) = delete;
    TokenValue& operator=(const TokenValue&) = delete;

    virtual string toString() const = 0;
};

class TokenValueInt : public TokenValue {
public:
    explicit TokenValueInt(int value) : myValue(value) {}
    string toString() const override;  // "%d"
    int getValue() const { return myValue; }

private:
    int myValue;
};

class TokenValueStr : public TokenValue {
public:
    explicit TokenValueStr(const apstring& text) : myText(text) {}
    // Token texts may hold keys typed on the command line: zeroed before they go.
    ~TokenValueStr() override {
        volatile char* p = const_cast<char*>(myText.c_str());
        for (int k = 0; k < myText.capacity(); ++k) p[k] = '\0';
    }
    string toString() const override { return myText; }
    const string& getText() const { return myText; }

private:
    string myText;
};

class Token {
public:
    // Takes ownership of value (may be null).
    Token(unsigned short id, TokenValue* value) : myId(id), myValue(value), myUsed(false) {}
    virtual ~Token() { delete myValue; }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    unsigned short getId() const { return myId; }
    TokenValue* getValue() const { return myValue; }
    bool isUsed() const { return myUsed; }
    void setUsed(bool used) { myUsed = used; }

private:
    unsigned short myId;
    TokenValue* myValue;
    bool myUsed;
};
