// Writes the quarnsim(1) manual page from quarnsim's usage table, at build
// time: quarnsim_man OUTPUT-FILE.
#include <cctype>
#include <cstdio>
#include <string>

#include "sim/tool/QuarnsimUsage.h"

namespace {

using quarnsim::Group;

// Text as roff reads it: backslashes and minus signs escaped, an apostrophe kept
// the ASCII one a shell takes (in a command to copy), and a line may not begin
// with a control character.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        // One pass over the input, so the backslashes added here are not escaped in turn. Text
        // must come through exactly once: "-a" gives "\-a", and a second call would give "\e\-a".
        // A leading dot is left alone; callers put "\&" or a macro before the result.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else if (c == '\'') out += "\\(aq";
        else out += c;
    }
    return out;
}

// Paragraphs of a text (split at blank lines), each as its own filled line.
void paragraphs(FILE* f, const char* text, const char* between) {
    std::string t = text;
    size_t at = 0;
    bool first = true;
    // The bound includes the end of the text, so one that ends in a blank line leaves an empty
    // last piece, which is skipped. For "a\n\nb" the first piece ends at 1, the next starts at 3
    // and finds no further break.
    while (at <= t.size()) {
        size_t end = t.find("\n\n", at);
        std::string para = t.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // With its newlines made blanks, a paragraph is a single input line, and only its start
        // needs guarding against being read as a request.
        for (char& c : para)
            if (c == '\n') c = ' ';
        if (!para.empty()) {
            // The macro goes only between paragraphs, since the first continues a heading or a .TP
            // tag. Under a tag it has to be .IP, which keeps the indent; .PP would go back to the
            // margin.
            if (!first) fprintf(f, "%s\n", between);
            // "\&" prints nothing and is added after roff(), which would escape its backslash.
            fprintf(f, "\\&%s\n", roff(para).c_str());
            first = false;
        }
        if (end == std::string::npos) break;
        at = end + 2;
    }
}

void commands(FILE* f, Group g) {
    for (size_t i = 0; i < quarnsim::kCommandCount; ++i) {
        const quarnsim::CommandUsage& c = quarnsim::kCommands[i];
        if (c.group != g) continue;
        fprintf(f, ".TP\n.B \"%s\"\n", roff(c.synopsis).c_str());
        std::string text = std::string(c.summary);
        // The cast matters because toupper is undefined for a negative char. A summary "fail a
        // drive" becomes "Fail a drive.", so table summaries carry no period of their own.
        if (!text.empty()) text[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
        text += ".";
        // The blank line makes paragraphs() set the details apart from the summary. Absent details
        // are an empty string, not a null pointer.
        if (*c.details) text += std::string("\n\n") + c.details;
        paragraphs(f, text.c_str(), ".IP");
    }
}

void named(FILE* f, const quarnsim::NamedText* list, size_t n, bool bold) {
    for (size_t i = 0; i < n; ++i) {
        fprintf(f, ".TP\n%s%s\n", bold ? ".B " : "\\&", roff(list[i].name).c_str());
        std::string text = list[i].text;
        if (!text.empty()) text[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
        // Unlike a command's summary, the period here closes the whole text, after its last
        // paragraph.
        paragraphs(f, (text + ".").c_str(), ".IP");
    }
}

const char kInfoDrill[] =
    "The controller information the tool displays is what the simulator does, and a member of the "
    "controller's \"info\" changes it for a drill: set /controllers/0/info/supported/NAME false turns "
    "off an operation (NAME: rebuildRate, ccRate, bgiRate, reconstructRate, patrolReadRate, "
    "alarmControl, bbu, dedicatedHotSpare, foreignConfigImport, selfDiagnostic, globalHotSpare, "
    "readPolicy, writePolicy, ioPolicy, accessPolicy, reconstruction, forceOnline, forceOffline, "
    "forceRebuild; another NAME is refused as a value the simulator cannot read), whose commands the "
    "simulator then refuses with the status of an unknown command (0x02), changing nothing; maxArms (1 to 32), maxSpans (1 to 8), maxArrays, maxLds (1 to 255), "
    "maxLdsPerArray (0 means 16), minStripCode and maxStripCode set a limit that the simulator "
    "reports and holds every new configuration and every foreign import to. Drives become JBOD only "
    "while the JBOD setting of the controller properties is on, and the cluster setting cannot be "
    "turned on: the controller reports no cluster support.";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: quarnsim_man OUTPUT-FILE\n", stderr);
        return 2;
    }
    FILE* f = fopen(argv[1], "w");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    fprintf(f, ".TH QUARNSIM 1 \"\" \"quarnsim %s\" \"User Commands\"\n", roff(quarnsim::kVersion).c_str());
    // No hyphenation and no right margin fill, so option names and commands are neither split nor
    // stretched.
    fputs(".nh\n.ad l\n", f);
    fprintf(f, ".SH NAME\nquarnsim \\- %s\n", roff(quarnsim::kPurpose).c_str());
    fputs(".SH SYNOPSIS\n", f);
    for (size_t i = 0; i < quarnsim::kCommandCount; ++i)
        fprintf(f, ".HP\n.B quarnsim\n%s\n", roff(quarnsim::kCommands[i].synopsis).c_str());
    fputs(".HP\n.B quarnsim\n\\-\\-help | \\-\\-version\n", f);
    fputs(".SH DESCRIPTION\n", f);
    paragraphs(f, quarnsim::kDescription, ".PP");
    fputs(".SH OPTIONS\n", f);
    named(f, quarnsim::kOptions, quarnsim::kOptionCount, true);
    fputs(".SH COMMANDS\n", f);
    // Each group is written by its own call; a new Group value would show in the synopsis but stay
    // undescribed until it gets one.
    commands(f, Group::kSetup);
    fputs(".SH DRILLS\n", f);
    paragraphs(f, quarnsim::kDrillsIntro, ".PP");
    // paragraphs() writes no macro before its first paragraph, so without this one the text would
    // run on from the intro.
    fputs(".PP\n", f);
    paragraphs(f, kInfoDrill, ".PP");
    commands(f, Group::kDrill);
    fputs(".SH CLOCK\n", f);
    paragraphs(f, quarnsim::kClockIntro, ".PP");
    commands(f, Group::kClock);
    fputs(".SH \"EXIT STATUS\"\n", f);
    named(f, quarnsim::kExitStatus, quarnsim::kExitStatusCount, false);
    fputs(".SH ENVIRONMENT\n", f);
    named(f, quarnsim::kEnvironment, quarnsim::kEnvironmentCount, true);
    fputs(".SH FILES\n", f);
    named(f, quarnsim::kFiles, quarnsim::kFileCount, false);
    fputs(".SH EXAMPLES\n", f);
    for (size_t i = 0; i < quarnsim::kExampleCount; ++i) {
        std::string text = quarnsim::kExamples[i].text;
        if (!text.empty()) text[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
        // Bypasses paragraphs(), so an example's text is a single line.
        fprintf(f, ".TP\n.B \"%s\"\n\\&%s.\n", roff(quarnsim::kExamples[i].name).c_str(), roff(text).c_str());
    }
    fputs(".SH \"SEE ALSO\"\n.BR Tarnix (8)\n", f);
    // Buffered output may reach the disk only at the close, so a full disk can first show here and
    // must fail the build step.
    if (fclose(f) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
