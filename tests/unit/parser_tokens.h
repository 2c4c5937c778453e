// Token lists for the parser tests: command lines through the real scanner and
// grammar, or tokens built by hand for what the grammar would refuse.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "util/CtPrint.h"
#include "util/List.h"
#include "cli/Token.h"
#include "cli/Tokenizer.h"

struct TestTok {
    unsigned short id;
    int number;
    const char* text;  // null for a number token
};

inline TestTok Num(int value) { return {534, value, nullptr}; }
inline TestTok Kw(unsigned short id, const char* text) { return {id, 0, text}; }

// Screen only while it lives, so tests never write the output log; the sink's
// flags are restored afterwards.
class ScreenOnly {
public:
    ScreenOnly() : saved_(CtPrint::getInstance()->getFlags()) { CtPrint::getInstance()->setFlags(CtPrint::FlagScreen); }
    ~ScreenOnly() { CtPrint::getInstance()->setFlags(saved_); }
    ScreenOnly(const ScreenOnly&) = delete;
    ScreenOnly& operator=(const ScreenOnly&) = delete;

private:
    unsigned char saved_;
};

// A token list: scanned from a command line (each word followed by one blank,
// as main joins its arguments) or built from tokens.
class TestTokens {
public:
    explicit TestTokens(const char* line) : list_(nullptr), owned_(false) {
        ScreenOnly screen;
        testing::internal::CaptureStdout();
        list_ = tokenizer_.tokenize((std::string(line) + " ").c_str());
        fflush(stdout);
        testing::internal::GetCapturedStdout();
        EXPECT_NE(nullptr, list_) << "grammar refused: " << line;
    }
    TestTokens(std::initializer_list<TestTok> toks) : TestTokens(std::vector<TestTok>(toks)) {}
    explicit TestTokens(const std::vector<TestTok>& toks) : list_(new ArrayList<Token*>(4)), owned_(true) {
        for (const TestTok& t : toks) {
            TokenValue* value = t.text == nullptr ? static_cast<TokenValue*>(new TokenValueInt(t.number))
                                                  : new TokenValueStr(string(t.text));
            list_->add(new Token(t.id, value));
        }
    }
    ~TestTokens() {
        if (owned_) {
            for (unsigned int k = 0; k < list_->count(); ++k) {
                delete list_->get(static_cast<unsigned char>(k));
            }
            delete list_;
        }
    }
    TestTokens(const TestTokens&) = delete;
    TestTokens& operator=(const TestTokens&) = delete;
    ArrayList<Token*>* get() { return list_; }
    Token* at(unsigned char k) { return list_->get(k); }

private:
    Tokenizer tokenizer_;
    ArrayList<Token*>* list_;
    bool owned_;
};

// A table row's tokens: the command line when there is one, else the tokens.
struct TokenSource {
    TokenSource(const char* commandLine) : line(commandLine) {}
    TokenSource(std::nullptr_t, std::vector<TestTok> tokens) : line(nullptr), toks(std::move(tokens)) {}
    const char* line;
    std::vector<TestTok> toks;
};

inline TestTokens* makeTokens(const TokenSource& source) {
    return source.line != nullptr ? new TestTokens(source.line) : new TestTokens(source.toks);
}
