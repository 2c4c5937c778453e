// The version banner, the full usage text and the help blocks: tables of text
// rows, printed row by row through the output sink.
#pragma once

#include <cstddef>

// A help topic word and the rows it prints (a run of the help tables' rows).
struct HelpTopic {
    const char* word;  // upper case
    unsigned short first;
    unsigned short count;
    unsigned char flags;  // kTopic* bits
};

enum : unsigned char {
    kTopicUsage = 0x01,     // prints the full usage
    kTopicOem2Only = 0x02,  // a topic only when the OEM id is 2
};

namespace helptext {

// "8.03.07 Mar 2, 2012"
extern const char kVersionText[20];

// "Pravik2" for OEM id 8, else "Tarnix".
const char* programName(unsigned char oemId);

// The banner with the version text, through the output sink.
void printBanner(unsigned char oemId);

// The full usage text in the wording of the OEM id.
void printUsage(unsigned char oemId);

// The first topic whose word equals the normalised word and that counts for the
// OEM id; null when none does.
const HelpTopic* findTopic(const char* word, unsigned char oemId);

// Prints a topic's rows in the wording of the OEM id.
void printTopic(const HelpTopic* topic, unsigned char oemId);

// Every topic, in comparison order.
const HelpTopic* topics(size_t* count);

}  // namespace helptext
