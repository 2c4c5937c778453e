// Shared services of the command parsers: the -f file name, drive lists written
// [E:S,...] and number tokens checked against the field they fill.
#pragma once

#include "util/CppStr.h"
#include "util/List.h"
#include "util/EnclSlotId.h"
#include "cli/Token.h"

class ParserUtil {
public:
    virtual ~ParserUtil() {}

    // Handler of -f: stores the text of the token after it as the file name.
    static int fileNameHandler(ArrayList<Token*>* tokens, unsigned char position);
    // A copy of the file name of the last -f; empty when none was seen.
    static string getFileName();

    // The drives of a list text "E:S,E:S,..." (without its brackets), owned by the
    // caller with their entries; null for a null text or any invalid item.
    static ArrayList<EnclSlotId*>* parseEnclSlotList(const char* text);
    // One item "E:S": an empty enclosure part gives 0xFFFF, a leading '?' gives
    // 0xCCCC. 0 for a valid item, 1 for an item without ':' or with a number that
    // does not fit its field.
    static int parseEnclSlot(const char* item, unsigned short* enclosure, unsigned char* slot);

    // The token at the position, or null past the end of the list.
    static Token* tokenAt(ArrayList<Token*>* tokens, unsigned int position);
    // Marks the token at position used when it is the keyword id: 0, else -1.
    static int takeKeyword(ArrayList<Token*>* tokens, unsigned int position, unsigned short id);
    // True for a number token; its value goes to *value.
    static bool numberValue(Token* token, int* value);
    // The text of a token that carries one, else null.
    static const string* textValue(Token* token);
    // The text of a token for messages ("" when it carries none).
    static const char* tokenText(Token* token);
    // The token after the position must be a number from 0 to max: it is marked
    // used and its value stored. 0, or -1 for a missing token, another kind of
    // token or a number that does not fit.
    static int takeNumber(ArrayList<Token*>* tokens, unsigned char position, unsigned int max, unsigned int* value);

private:
    ParserUtil() {}
    static string& fileName();
};
