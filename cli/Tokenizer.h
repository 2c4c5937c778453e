// Scans a command text into tokens and checks it against the command grammar.
#pragma once

#include "util/CppStr.h"
#include "util/List.h"
#include "cli/Scanner.h"
#include "cli/Token.h"

class Tokenizer {
public:
    Tokenizer() : tokens_(nullptr) {}
    virtual ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // The token list when the grammar accepts the text; null after a refusal,
    // which has already been reported. The list stays owned by the Tokenizer.
    // `secrets`: the parts of the text that hold keys or pass phrases (Scanner.h).
    ArrayList<Token*>* tokenize(const apstring& text, const SecretSpans* secrets = nullptr);

private:
    void deleteTokens();

    ArrayList<Token*>* tokens_;
};

// Keyword table lookup: the first entry, in table order, whose context equals
// context or is 0xFFFF and whose word equals word ignoring ASCII case.
// tokenId is 0xFFFF when there is none (next is then left unset).
void lookupKeyword(unsigned short context, const char* word, unsigned short* tokenId, unsigned short* next);

// True for the keywords whose value is a key or pass phrase: the scanner takes that value
// as one word and never shows it, and the tool wipes it from its own arguments.
bool isSecretKeyword(unsigned short tokenId);
