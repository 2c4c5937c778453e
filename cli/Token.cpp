/*
 * Renders an integer token value; 16 bytes hold even -2147483648.
 */
#include "cli/Token.h"

#include <cstdio>

string TokenValueInt::toString() const {
    char text[16];
    snprintf(text, sizeof text, "%d", value_);
    return string(text);
}
