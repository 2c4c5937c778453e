// The generated scanner and grammar checker behind Tokenizer::tokenize.
#pragma once
#include <cstddef>
#include <vector>

class Token;
template <class T>
class ArrayList;

// Bytes [begin, end) of a command text that came from one argument holding a key
// or pass phrase.
struct SecretSpan {
    size_t begin;
    size_t end;
};
typedef std::vector<SecretSpan> SecretSpans;

// Starts one scan of text; every stored Token is appended to tokens. With
// `secrets`, the value of a key or pass-phrase keyword must be one whole secret
// argument, and no word within a secret argument is echoed or named in a message.
void scannerStart(const char* text, ArrayList<Token*>* tokens, const SecretSpans* secrets = nullptr);

// The next token id, 0 at the end of the text.
int scannerNext();

// Prints the invalid-input message naming the last scanned word.
void scannerReportInvalidInput();

// Ends the scan and frees the scanner's buffers and remembered texts.
void scannerFinish();

// Checks the scanned text against the command grammar: 0 accepted, 1 syntax
// error, -1 refused because the text has no known command word first,
// 2 parse stack full.
int runGrammarChecker();
