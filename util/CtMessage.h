// Message codes and the catalogue lookup; every user-visible text is printed by code.
#pragma once

#include "util/CppStr.h"

class FileHandle;

// (area << 16) | (family << 8) | index
typedef unsigned int MessageCode;
// The name of every code of the catalogue, generated from util/MsgTable.def.
#include "MsgCodes.h"

class CtMessage {
public:
    explicit CtMessage(MessageCode code);
    virtual ~CtMessage();
    CtMessage(const CtMessage&) = delete;
    CtMessage& operator=(const CtMessage&) = delete;

    // The catalogue format of the code, or the empty text when the code is not
    // in the catalogue. The object keeps ownership.
    string& lookup();

private:
    MessageCode code_;
    string* text_;
};

// Formats the code's text with the arguments (at most 2,047 characters) and
// prints it through the output sink; a code not in the catalogue prints nothing.
int printMessage(MessageCode code, ...);
// The text printMessage would print for the code and arguments.
string messageText(MessageCode code, ...);

// Formats the code's text (at most 1,023 characters) and writes it to the open
// file. -1 when the write fails, else 0.
int fprintMessage(FileHandle* handle, MessageCode code, ...);
