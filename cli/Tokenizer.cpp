/*
 * Turns one command text into a checked token list and answers keyword lookups from a table built
 * at compile time. scannerStart receives the list, runGrammarChecker decides whether it is kept,
 * and scannerFinish closes the scan either way. Keyword rows stand in the order of the definition
 * file and a lookup takes the first match, so moving a row can change which token a word gets.
 */
#include "cli/Tokenizer.h"

#include <strings.h>

#include "util/CtMessage.h"
#include "cli/Scanner.h"
#include "util/TextPool.h"

namespace {

struct KeywordSource {
    unsigned short context;  // 0: command word; 0xFFFF: option word
    const char* word;
    unsigned short tokenId;
    unsigned short next;  // command: lookup context; option: 2 raw value, 0xFFFF none
};

constexpr KeywordSource kKeywordSources[] = {
#define TOKEN(id, name)
#define KEYWORD(context, word, token, next) {context, word, TOKEN_##token, next},
#include "cli/keywords.def"
#undef KEYWORD
#undef TOKEN
};

constexpr unsigned kKeywordCount = sizeof kKeywordSources / sizeof kKeywordSources[0];
constexpr auto kWordOf = [](const KeywordSource& k) { return k.word; };
// The block size, the packed text and the offsets must all be taken from the same array and
// accessor, or an entry would point at another word.
constexpr auto kWords = textpool::pack<textpool::blockSize(kKeywordSources, kWordOf)>(kKeywordSources, kWordOf);

struct KeywordEntry {
    unsigned short context;
    unsigned short tokenId;
    unsigned short next;
    unsigned word;  // offset in kWords
};

struct KeywordTable {
    KeywordEntry entries[kKeywordCount];
};

constexpr KeywordTable keywordTable() {
    KeywordTable t{};
    const auto at = textpool::offsets(kKeywordSources, kWordOf);
    for (unsigned i = 0; i < kKeywordCount; ++i) {
        const KeywordSource& k = kKeywordSources[i];
        t.entries[i] = KeywordEntry{k.context, k.tokenId, k.next, at.at[i]};
    }
    return t;
}
constexpr KeywordTable kKeywords = keywordTable();

}  // namespace

void lookupKeyword(unsigned short context, const char* word, unsigned short* tokenId, unsigned short* next) {
    for (const KeywordEntry& entry : kKeywords.entries) {
        if ((entry.context == context || entry.context == 0xFFFF) && strcasecmp(&kWords.text[entry.word], word) == 0) {
            *tokenId = entry.tokenId;
            *next = entry.next;
            return;
        }
    }
    *tokenId = 0xFFFF;
}

// An id of 0xFFFF, left by a failed lookup, falls to the default and is not secret.
bool isSecretKeyword(unsigned short tokenId) {
    switch (tokenId) {
    case TOKEN_SECURITYKEY:
    case TOKEN_PASSPHRASE:
    case TOKEN_OLDSECURITYKEY:
    case TOKEN_OLDPASSPHRASE: return true;
    default: return false;
    }
}

Tokenizer::~Tokenizer() { deleteTokens(); }

void Tokenizer::deleteTokens() {
    deleteAll(tokens_);
    tokens_ = nullptr;
}

ArrayList<Token*>* Tokenizer::tokenize(const apstring& text, const SecretSpans* secrets) {
    // Frees the list handed out by the previous call, so a caller must finish with it before
    // tokenizing again.
    deleteTokens();
    tokens_ = new ArrayList<Token*>(4);
    scannerStart(text.c_str(), tokens_, secrets);
    if (runGrammarChecker() == 0) {
        printMessage(kMsgText, "\r                                     \n");
    } else {
        deleteTokens();
    }
    scannerFinish();
    return tokens_;
}
