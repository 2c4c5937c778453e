/*
 * Moves a typed secret from its token into a parser's field and zeroes what is left behind.
 */
#include "parsers/SecretText.h"

#include "util/CtMessage.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

void wipeText(apstring& text) {
    // Volatile, because plain writes to a buffer about to be dropped could be optimized away.
    volatile char* p = const_cast<char*>(text.c_str());
    for (int k = 0; k < text.capacity(); ++k) p[k] = 0;
    text = apstring("");
}

int takeTextWord(ArrayList<Token*>* tokens, unsigned char position, string& out, bool secret) {
    Token* keyword = ParserUtil::tokenAt(tokens, position);
    if (keyword == nullptr) return -1;
    keyword->setUsed(true);
    Token* word = ParserUtil::tokenAt(tokens, position + 1u);
    if (word == nullptr) return -1;
    word->setUsed(true);
    if (word->getId() != TOKEN_ALPHANUM_CONSTANT) return -1;
    const string* text = ParserUtil::textValue(word);
    if (text == nullptr) {
        // No adapter is known while the command line is parsed.
        printMessage(kMsgDynamicCast, 0, "tokenValueStr");
        return -1;
    }
    // The old value must be zeroed first, since the assignment may release its buffer unwiped.
    if (secret) wipeText(out);
    out = *text;
    if (secret) wipeText(*const_cast<string*>(text));
    return 0;
}
