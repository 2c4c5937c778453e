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
    explicit TokenValueInt(int value) : value_(value) {}
    string toString() const override;  // "%d"
    int getValue() const { return value_; }

private:
    int value_;
};

class TokenValueStr : public TokenValue {
public:
    explicit TokenValueStr(const apstring& text) : text_(text) {}
    // Token texts may hold keys typed on the command line: zeroed before they go.
    ~TokenValueStr() override {
        volatile char* p = const_cast<char*>(text_.c_str());
        for (int k = 0; k < text_.capacity(); ++k) p[k] = '\0';
    }
    string toString() const override { return text_; }
    const string& getText() const { return text_; }

private:
    string text_;
};

class Token {
public:
    // Takes ownership of value (may be null).
    Token(unsigned short id, TokenValue* value) : id_(id), value_(value), used_(false) {}
    virtual ~Token() { delete value_; }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    unsigned short getId() const { return id_; }
    TokenValue* getValue() const { return value_; }
    bool isUsed() const { return used_; }
    void setUsed(bool used) { used_ = used; }

private:
    unsigned short id_;
    TokenValue* value_;
    bool used_;
};
