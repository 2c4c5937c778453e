// Constant table of message codes and their printf formats.
#pragma once

struct MessageEntry {
    unsigned int code;   // (area << 16) | (family << 8) | index
    const char* format;
};

// Searched in order; the last entry has code 0xFFFFFFFF.
extern const MessageEntry g_messageTable[];
extern const unsigned int g_messageTableCount;
