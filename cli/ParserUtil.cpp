/*
 * Reads values out of tokens and drive-list text for the command parsers, refusing numbers that do
 * not fit their field. Token helpers go through tokenAt, which turns a position past the end into
 * null. Drive lists pass from parseEnclSlotList, which cuts at commas, to parseEnclSlot, which
 * cuts at the colon, to readDecimal, which checks the range. The file name is kept in one static
 * string shared by the whole process.
 */
#include "cli/ParserUtil.h"
#include "util/EnclSlotId.h"

#include <cstdio>

namespace {

const unsigned short kOnlyEnclosure = 0xCCCC;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads a decimal number the way atoi does (leading blanks, optional sign, stops
// at the first non-digit, no digits give 0). False when the value lies outside
// 0..max, so nothing is ever cut to the field's width.
bool readDecimal(const char* text, unsigned int max, unsigned int* value) {
    while (isBlank(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = (*text == '-');
        ++text;
    }
    unsigned long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + static_cast<unsigned int>(*text - '0');
        // Checked after each digit, so v stays far from overflow however long the text is: with
        // max 255, "256" gives 2, 25, 256 and fails there.
        if (v > max) {
            return false;
        }
    }
    // "-0" still counts as 0, while "-1" fails.
    if (negative && v != 0) {
        return false;
    }
    *value = static_cast<unsigned int>(v);
    return true;
}

}  // namespace

string& ParserUtil::fileName() {
    static string name;
    return name;
}

int ParserUtil::fileNameHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = tokenAt(tokens, position);
    if (token == nullptr || token->getId() != TOKEN_FILE) {
        return -1;
    }
    token->setUsed(true);
    Token* next = tokenAt(tokens, position + 1u);
    if (next == nullptr) {
        return -1;
    }
    next->setUsed(true);
    const string* text = textValue(next);
    if (text == nullptr) {
        return -1;
    }
    fileName() = *text;
    return 0;
}

string ParserUtil::getFileName() { return fileName(); }

int ParserUtil::parseEnclSlot(const char* item, unsigned short* enclosure, unsigned char* slot) {
    if (item == nullptr) {
        return 1;
    }
    while (isBlank(*item)) {
        ++item;
    }
    const char* colon = item;
    while (*colon != '\0' && *colon != ':') {
        ++colon;
    }
    if (*colon != ':') {
        return 1;
    }
    unsigned int e = 0;
    // Leading blanks were skipped above, so " :5" also has an empty enclosure part. Only the first
    // character is tested for '?', so whatever follows it up to the ':' is ignored.
    if (colon == item) {
        e = kNoEnclosure;
    } else if (*item == '?') {
        e = kOnlyEnclosure;
    } else {
        // The enclosure part ends at the ':'; readDecimal stops there.
        if (!readDecimal(item, 0xFFFF, &e)) {
            return 1;
        }
    }
    unsigned int s = 0;
    // Missing digits read as 0, so "252:" gives enclosure 252, slot 0. The outputs are written
    // only after both numbers passed; a failed item leaves them untouched.
    if (!readDecimal(colon + 1, 0xFF, &s)) {
        return 1;
    }
    *enclosure = static_cast<unsigned short>(e);
    *slot = static_cast<unsigned char>(s);
    return 0;
}

ArrayList<EnclSlotId*>* ParserUtil::parseEnclSlotList(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    ArrayList<EnclSlotId*>* list = new ArrayList<EnclSlotId*>(4);
    if (list == nullptr) {
        return nullptr;
    }
    string copy(text);
    int start = 0;
    while (start <= copy.length()) {
        int end = start;
        while (end < copy.length() && copy[end] != ',') {
            ++end;
        }
        string item = copy.substr(start, end - start);
        // Empty items are skipped: "252:1,,252:2" gives two entries, and an empty text gives an
        // empty list rather than null.
        if (item.length() > 0) {
            unsigned short enclosure = 0;
            unsigned char slot = 0;
            if (parseEnclSlot(item.c_str(), &enclosure, &slot) != 0) {
                deleteAll(list);
                return nullptr;
            }
            EnclSlotId* entry = new EnclSlotId(enclosure, slot);
            if (entry == nullptr || list->add(entry) != 0) {
                // The entry did not get into the list, so deleteAll would not reach it.
                delete entry;
                deleteAll(list);
                return nullptr;
            }
        }
        start = end + 1;
    }
    return list;
}

Token* ParserUtil::tokenAt(ArrayList<Token*>* tokens, unsigned int position) {
    // The position is wider than a list index, so a caller's 255 + 1 arrives as 256 rather than
    // wrapping to the first token; it is narrowed only after this check.
    if (tokens == nullptr || position >= tokens->count()) {
        return nullptr;
    }
    return tokens->get(static_cast<unsigned char>(position));
}

int ParserUtil::takeKeyword(ArrayList<Token*>* tokens, unsigned int position, unsigned short id) {
    Token* token = tokenAt(tokens, position);
    if (token == nullptr || token->getId() != id) {
        return -1;
    }
    token->setUsed(true);
    return 0;
}

bool ParserUtil::numberValue(Token* token, int* value) {
    if (token == nullptr || token->getId() != TOKEN_NUMBER) {
        return false;
    }
    TokenValueInt* number = dynamic_cast<TokenValueInt*>(token->getValue());
    if (number == nullptr) {
        return false;
    }
    *value = number->getValue();
    return true;
}

const string* ParserUtil::textValue(Token* token) {
    if (token == nullptr) {
        return nullptr;
    }
    TokenValueStr* text = dynamic_cast<TokenValueStr*>(token->getValue());
    // The pointer leads into the token's own value, so it must not outlive the token.
    return text == nullptr ? nullptr : &text->getText();
}

const char* ParserUtil::tokenText(Token* token) {
    const string* text = textValue(token);
    return text == nullptr ? "" : text->c_str();
}

int ParserUtil::takeNumber(ArrayList<Token*>* tokens, unsigned char position, unsigned int max, unsigned int* value) {
    Token* next = tokenAt(tokens, position + 1u);
    int number = 0;
    if (!numberValue(next, &number)) {
        return -1;
    }
    // The sign is tested first, because -1 cast to unsigned becomes a huge value that a large max
    // could let through. A refused number stays unused.
    if (number < 0 || static_cast<unsigned int>(number) > max) {
        return -1;
    }
    next->setUsed(true);
    *value = static_cast<unsigned int>(number);
    return 0;
}
