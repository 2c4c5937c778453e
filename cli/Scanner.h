// The generated scanner and grammar checker behind Tokenizer::tokenize.
#pragma once

class Token;
template <class T> class ArrayList;

// Starts one scan of text; every stored Token is appended to tokens.
void scannerStart(const char* text, ArrayList<Token*>* tokens);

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
