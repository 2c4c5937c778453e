// Token lists built by hand for the parser tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "CtPrint.h"
#include "List.h"
#include "ParserStandIns.h"

struct TestTok {
    unsigned short id;
    int number;
    const char* text;  // null for a number token
};

inline TestTok Num(int value) { return {534, value, nullptr}; }
inline TestTok Kw(unsigned short id, const char* text) { return {id, 0, text}; }

// Owns a token list and its tokens.
class TestTokens {
public:
    TestTokens(std::initializer_list<TestTok> toks) : TestTokens(std::vector<TestTok>(toks)) {}
    explicit TestTokens(const std::vector<TestTok>& toks) : list(new ArrayList<Token*>(4)) {
        for (const TestTok& t : toks) {
            TokenValue* value = t.text == nullptr ? static_cast<TokenValue*>(new TokenValueInt(t.number))
                                                  : new TokenValueStr(string(t.text));
            list->add(new Token(t.id, value));
        }
    }
    ~TestTokens() {
        for (unsigned int k = 0; k < list->count(); ++k) {
            delete list->get(static_cast<unsigned char>(k));
        }
        delete list;
    }
    TestTokens(const TestTokens&) = delete;
    TestTokens& operator=(const TestTokens&) = delete;
    ArrayList<Token*>* get() { return list; }
    Token* at(unsigned char k) { return list->get(k); }

private:
    ArrayList<Token*>* list;
};

// Screen only, so tests never write the output log.
inline void screenOnly() { CtPrint::getInstance()->setFlags(CtPrint::FlagScreen); }
