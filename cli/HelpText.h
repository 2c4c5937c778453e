// The version banner, the full usage text and the help blocks: tables of text
// rows, printed row by row through the output sink.
#pragma once

#include <cstddef>

struct HelpRow;

// A run of rows inside a table.
struct HelpRows {
    const HelpRow* first;
    unsigned count;
};

// One unit of help text. "%s" in a text stands for the program name and "%%"
// for one percent sign; nothing else is a conversion.
struct HelpRow {
    enum Kind : unsigned char {
        Text,       // text, or oem2Text for OEM id 2 when that is set
        Header,     // standard header: text is the title, count the dashes
        Group,      // the rows of group
        OemChoice,  // group for OEM ids other than 2, oem2Group for OEM id 2
    };
    Kind kind;
    const char* text;
    const char* oem2Text;
    unsigned count;
    HelpRows group;
    HelpRows oem2Group;
};

// A help topic word and the rows it prints.
struct HelpTopic {
    const char* word;  // upper case
    const HelpRow* rows;
    unsigned count;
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
