// Base of every parsed-command record: the command token id and the adapter number.
#pragma once

#include "util/List.h"

class Token;

class ParsedObject {
public:
    // Adapter number of a record made by -aALL.
    static const unsigned char kAllAdapters = 252;

    ParsedObject(unsigned short commandToken, unsigned char adapter);
    virtual ~ParsedObject() = 0;

    // A new record of the same class with the same token id, adapter and options.
    virtual ParsedObject* clone() = 0;

    unsigned char getAdapter() const { return adapter; }
    void setAdapter(unsigned char number) { adapter = number; }
    unsigned short getCommandToken() const { return commandToken; }

protected:
    ParsedObject(const ParsedObject&) = default;
    ParsedObject& operator=(const ParsedObject&) = default;

private:
    unsigned short commandToken;
    unsigned char adapter;
};

// First step of every parse. The grammar has already checked the text and the
// handlers check what they consume, so every token list is accepted.
bool checkSyntax(ArrayList<Token*>* keywords, ArrayList<Token*>* tokens);
