// quarnsim's usage: one table from which quarnsim prints its --help and the
// build writes the quarnsim(1) manual page (quarnsim_man.cpp), so the two
// always agree. Texts are plain ASCII; a blank line in a long text starts a
// new paragraph.
#pragma once

#include <cstddef>
#include <cstdio>

namespace quarnsim {

enum class Group { kSetup, kDrill, kClock };

struct CommandUsage {
    Group group;
    const char* synopsis;  // "drive fail ENCL:SLOT [--controller N]"
    const char* summary;   // one line for --help
    const char* details;   // the manual's paragraphs (may be empty)
};

struct NamedText {
    const char* name;
    const char* text;
};

extern const char kVersion[];
extern const char kPurpose[];      // the NAME line's description
extern const char kDescription[];  // DESCRIPTION
extern const char kDrillsIntro[];  // opens the drill commands' section
extern const char kClockIntro[];   // opens the clock commands' section
extern const CommandUsage kCommands[];
extern const size_t kCommandCount;
extern const NamedText kOptions[];  // options every command takes
extern const size_t kOptionCount;
extern const NamedText kExitStatus[];  // "0", "1", "2"
extern const size_t kExitStatusCount;
extern const NamedText kEnvironment[];
extern const size_t kEnvironmentCount;
extern const NamedText kFiles[];
extern const size_t kFileCount;
extern const NamedText kExamples[];  // command line, what it does
extern const size_t kExampleCount;

// Title of a group of commands ("Drills").
const char* groupTitle(Group g);

// The --help text.
void printHelp(FILE* out);

}  // namespace quarnsim
