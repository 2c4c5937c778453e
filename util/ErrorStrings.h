// Small code-to-text tables for the error print and the two log files.
// Code: (group << 8) | index, group 0 to 7, index 0 to 31.
#pragma once

#include "util/CppStr.h"

class PravikErrorStrings {
public:
    // The text of the code; the empty text for a code without one.
    static const string& lookup(unsigned short code);
};

class CtAppLogDebugStrings {
public:
    static const string& lookup(unsigned short code);
    static const string& getString(unsigned short code) { return lookup(code); }
};

class PravikDebugStrings {
public:
    static const string& lookup(unsigned short code);
};

// Formats the error-table text of the code (at most 1,023 characters) and prints
// it through the output sink; an empty text prints nothing.
// The code is 16-bit; it is taken as unsigned int so the argument list is well formed.
void printError(unsigned int code, ...);
