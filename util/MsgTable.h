// Constant table of message codes and their printf formats.
#pragma once

struct MessageEntry {
    unsigned int code;    // (area << 16) | (family << 8) | index
    unsigned int format;  // offset of the format in the catalogue's text
};

// Searched in order; the last entry has code 0xFFFFFFFF.
extern const MessageEntry* const g_messageTable;
extern const unsigned int g_messageTableCount;

// The printf format of an entry.
const char* messageFormat(const MessageEntry& entry);
