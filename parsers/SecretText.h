// Keys and pass phrases typed on the command line: zeroing the texts that held
// them, and the text-word handler step the security parsers share.
#pragma once
#include "util/CppStr.h"
#include "util/List.h"
#include "cli/Token.h"

// Zeroes the whole buffer of the text (its capacity), then empties it.
void wipeText(apstring& text);

// The text word after the keyword at `position`: marks the keyword and the word
// used and copies the word's text into `out`. -1 when there is no next token or it
// is not a text word; a text word without a text prints message 0x11. A secret
// word's token text is zeroed once copied.
int takeTextWord(ArrayList<Token*>* tokens, unsigned char position, string& out, bool secret);
