// Version and help end to end: the banner, the full usage and every help topic
// byte for byte against the golden files (tests/e2e/golden/help/oemN/TOPIC,
// written by golden/extract_help.py), the topic-word rules and the OEM id that
// the bound controller reports.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace help_test {

namespace {

// Printed when the grammar accepts the command text.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
// Expected output is put together from these pieces: kAccepted, kBanner, the body, then kExit0.
// The comparisons are exact, so each newline here counts.
const std::string kBanner = "\n      Tarnix SAS RAID Management Tool  Ver 8.03.07 Mar 2, 2012\n\n";
const std::string kExit0 = "\nExit Code: 0x00\n";
const std::string kUnknownUse = "Use -help to know command name\n";

std::string goldenDir() {
    // The golden files are found next to this source file, through the path the compiler was
    // given, so they need no copy in the build folder.
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/golden/help";
}

// The golden bytes of a topic for an OEM id; the OEM id 2 folder holds only the
// topics whose wording differs, the others fall back to the OEM id 1 file.
bool readGolden(int oem, const std::string& topic, std::string* out) {
    for (int folder : {oem, 1}) {
        std::ifstream in(goldenDir() + "/oem" + std::to_string(folder) + "/" + topic, std::ios::binary);
        if (in) {
            std::ostringstream data;
            data << in.rdbuf();
            *out = data.str();
            return true;
        }
        // Only OEM id 2 goes on to the second folder. For id 8 a topic missing from oem8 is a
        // failure, not a silent use of the oem1 text.
        if (oem != 2) break;
    }
    return false;
}

std::vector<std::string> goldenTopics(int oem) {
    std::vector<std::string> names;
    DIR* dir = opendir((goldenDir() + "/oem" + std::to_string(oem)).c_str());
    // A missing folder gives an empty list, not an error; the size check in
    // EveryTopicMatchesItsGoldenBytes catches that for OEM id 1.
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string golden(int oem, const std::string& topic) {
    std::string data;
    // EXPECT and not ASSERT, because a fatal check needs a function returning void. A missing file
    // fails the test, which then goes on with an empty string.
    EXPECT_TRUE(readGolden(oem, topic, &data)) << topic;
    return data;
}

std::string lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for a negative char value.
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// `word` is given as the tool prints it back: in capitals and without its first dash, so
// "--pdlist" is expected as "-PDLIST".
std::string unknownTopic(const std::string& word) {
    return "Invalid input at or near tokan     " + word + "\n" + kUnknownUse;
}

// A system of `controllers` controllers whose first reports the OEM id.
void makeSystem(const TempDir& dir, int controllers, int oem) {
    // A failed ASSERT leaves only this function; the calling test runs on, with the failure
    // recorded.
    ASSERT_EQ(runQuarnsim(dir, {"init", "--controllers", std::to_string(controllers)}).code, 0);
    for (int k = 0; k < controllers; ++k) {
        // The other controllers get id 1, so with two or more of them a test can tell whose id was
        // used. With no controllers the loop sets nothing.
        ASSERT_EQ(runQuarnsim(dir, {"set", "/controllers/" + std::to_string(k) + "/oem/oemId",
                                    std::to_string(k == 0 ? oem : 1)})
                      .code,
                  0);
    }
}

// Every topic word prints its block (DEFAULT the full usage), for the OEM ids
// whose texts differ: 1 (and every id but 2 and 8), 2 (other security wording)
// and 8 (other program name).
TEST(Help, EveryTopicMatchesItsGoldenBytes) {
    for (int oem : {1, 2, 8}) {
        TempDir dir;
        makeSystem(dir, 1, oem);
        std::vector<std::string> topics = goldenTopics(1);
        if (oem == 2) {
            // The OEM id 2 folder can hold topics that oem1 lacks. They are added once each, so id
            // 2 is tested on the union of both folders.
            for (const std::string& t : goldenTopics(2))
                if (std::find(topics.begin(), topics.end(), t) == topics.end()) topics.push_back(t);
        }
        // Without this check an empty list would skip the loop below and the test would pass
        // having compared nothing.
        ASSERT_GT(topics.size(), 100u) << "golden files missing under " << goldenDir();
        for (const std::string& topic : topics) {
            // The golden files are named in capitals while the word is sent in lower case, so each
            // topic also checks that case is ignored.
            RunResult r = runTarnix(dir, {"-h", lower(topic)});
            EXPECT_EQ(r.out, kAccepted + kBanner + golden(oem, topic) + kExit0) << "OEM " << oem << " " << topic;
            EXPECT_EQ(r.code, 0) << "OEM " << oem << " " << topic;
        }
    }
}

// One command line and the text expected between the banner and the exit code line. An empty
// `body` means that nothing is printed there.
struct WordCase {
    const char* name;
    std::vector<std::string> args;
    std::string body;  // what follows the banner
};

// How the word after the help command selects what is printed (OEM id 1).
TEST(Help, TopicWordRules) {
    const std::string usage = golden(1, "DEFAULT");
    const std::string pdList = golden(1, "PDLIST");
    const std::string longWord(3000, 'Q');
    // One leading dash is dropped before the word is judged. Of what is left, two or three
    // characters starting with A and a digit count as an adapter and give the full usage: "-a0"
    // becomes "A0", and "a1x" passes too. Four characters are taken as a topic, so "-a123" becomes
    // the unknown "A123". Other short words such as "xy" print nothing, but "-v" still finds the
    // block V.
    const WordCase cases[] = {
        {"no word", {"-h"}, usage},
        {"-help default", {"-help", "default"}, usage},
        {"-? DEFAULT", {"-?", "DEFAULT"}, usage},
        {"mixed case", {"-h", "PdList"}, pdList},
        {"one leading dash dropped", {"-help", "-pdlist"}, pdList},
        {"only one dash dropped", {"-h", "--pdlist"}, unknownTopic("-PDLIST")},
        {"adapter after the topic changes nothing", {"-h", "pdlist", "-a3"}, pdList},
        {"adapter word -a0", {"-h", "-a0"}, usage},
        {"adapter word a5", {"-h", "a5"}, usage},
        {"three characters, A and a digit", {"-?", "a1x"}, usage},
        {"-aALL is a four-character word", {"-h", "-aALL"}, unknownTopic("AALL")},
        {"a250 is a four-character word", {"-h", "a250"}, unknownTopic("A250")},
        {"-a123 is a four-character word", {"-h", "-a123"}, unknownTopic("A123")},
        {"short word that is no adapter", {"-h", "xy"}, ""},
        {"A without a digit", {"-h", "a"}, ""},
        {"digit first", {"-h", "1a"}, ""},
        {"unknown long word", {"-h", "pdlistx"}, unknownTopic("PDLISTX")},
        {"command without a help block", {"-h", "AdpSetVerifyRaw"}, unknownTopic("ADPSETVERIFYRAW")},
        {"command without a help block, battery", {"-h", "bbumfgset"}, unknownTopic("BBUMFGSET")},
        {"Windows-only topic", {"-h", "Snapshot"}, unknownTopic("SNAPSHOT")},
        {"OEM id 2 only topic", {"-h", "deletesecuritykey"}, unknownTopic("DELETESECURITYKEY")},
        {"word -v selects the V block", {"-h", "-v"}, golden(1, "V")},
        {"a long word is printed whole", {"-h", lower(longWord)}, unknownTopic(longWord)},
    };
    // All cases share one system, since they differ only in the arguments.
    TempDir dir;
    makeSystem(dir, 1, 1);
    for (const WordCase& c : cases) {
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(r.out, kAccepted + kBanner + c.body + kExit0) << c.name;
        EXPECT_EQ(r.code, 0) << c.name;
    }
}

// Unlike WordCase, `out` holds the whole expected output, because some cases change what stands
// around the body: a comma in front, a second banner, or no banner at all.
struct SystemCase {
    const char* name;
    int controllers;
    int oem;                                      // of controller 0
    std::vector<std::vector<std::string>> setup;  // further quarnsim runs
    std::vector<std::string> args;
    std::string out;
};

// The banner and the OEM id of the bound controller.
TEST(Help, VersionAndOemIdOfTheBoundController) {
    // Naming adapters 0 and 1 gives two banners after a leading comma, while -aALL gives one. The
    // fault cases make the read of the OEM record fail: a system set to id 8 or 2 then answers
    // with the texts of id 1, so "deletesecuritykey", which id 2 accepts, becomes an unknown
    // topic. Silent help leaves only kAccepted, without even the exit code line.
    const SystemCase cases[] = {
        {"version without controllers", 0, 1, {}, {"-v"}, kAccepted + kBanner + kExit0},
        {"version, OEM id 8 keeps the banner", 1, 8, {}, {"-v"}, kAccepted + kBanner + kExit0},
        {"version, one banner per named adapter",
         2,
         1,
         {},
         {"-v", "-a0,1"},
         "," + kAccepted + kBanner + kBanner + kExit0},
        {"version, all adapters gives one banner", 2, 1, {}, {"-v", "-aALL"}, kAccepted + kBanner + kExit0},
        {"version, absent adapter runs without a controller", 1, 1, {}, {"-v", "-a5"}, kAccepted + kBanner + kExit0},
        {"help without controllers uses OEM id 1",
         0,
         1,
         {},
         {"-h", "cfgforeign"},
         kAccepted + kBanner + golden(1, "CFGFOREIGN") + kExit0},
        {"usage without controllers", 0, 1, {}, {"-h"}, kAccepted + kBanner + golden(1, "DEFAULT") + kExit0},
        {"usage, OEM id 2", 1, 2, {}, {"-help"}, kAccepted + kBanner + golden(2, "DEFAULT") + kExit0},
        {"usage, OEM id 8", 1, 8, {}, {"-?"}, kAccepted + kBanner + golden(8, "DEFAULT") + kExit0},
        {"OEM id 2 accepts DELETESECURITYKEY",
         1,
         2,
         {},
         {"-h", "DeleteSecurityKey"},
         kAccepted + kBanner + golden(2, "DESTROYSECURITYKEY") + kExit0},
        {"OEM id 0 words like OEM id 1",
         1,
         0,
         {},
         {"-h", "createsecuritykey"},
         kAccepted + kBanner + golden(1, "CREATESECURITYKEY") + kExit0},
        {"failed OEM read takes OEM id 1",
         1,
         8,
         {{"fault", "0x010E8481", "0x0001", "always"}},
         {"-h", "pdlist"},
         kAccepted + kBanner + golden(1, "PDLIST") + kExit0},
        {"failed OEM read, OEM id 2 wording gone",
         1,
         2,
         {{"fault", "0x010E8481", "0x0001", "always"}},
         {"-h", "deletesecuritykey"},
         kAccepted + kBanner + unknownTopic("DELETESECURITYKEY") + kExit0},
        {"silent help prints nothing", 1, 1, {}, {"-h", "pdlist", "-Silent"}, kAccepted},
    };
    for (const SystemCase& c : cases) {
        // A new folder for each case, since the controller count, the OEM id and the faults are
        // part of the simulator state.
        TempDir dir;
        makeSystem(dir, c.controllers, c.oem);
        for (const auto& s : c.setup) ASSERT_EQ(runQuarnsim(dir, s).code, 0) << c.name;
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.code, 0) << c.name;
    }
}

int countLines(const std::string& text, const std::string& part) {
    int n = 0;
    std::istringstream in(text);
    // Adds 1 for each line that contains `part`, however often it occurs in that line. Empty text,
    // as from a missing trace file, gives 0.
    for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
    return n;
}

// The dispatcher's checks and the help command share one read of the OEM record
// per controller.
TEST(Help, OemRecordIsReadOncePerController) {
    struct Case {
        std::vector<std::string> args;
        int reads;
    };
    // The system has two controllers, yet plain help expects a single read, as it uses one
    // controller only. "-v -a0,1" runs on both and expects one read for each.
    const Case cases[] = {{{"-h", "pdlist"}, 1}, {{"-h"}, 1}, {{"-v", "-a0,1"}, 2}};
    for (const Case& c : cases) {
        TempDir dir;
        makeSystem(dir, 2, 1);
        // The trace goes into this case's own folder, so reads from an earlier case are not
        // counted. The quarnsim runs in makeSystem are not given this variable.
        RunResult r = runTarnix(dir, c.args, {{"QUARNLIB_SIM_TRACE", dir.file("trace")}});
        EXPECT_EQ(r.code, 0) << c.args[0];
        EXPECT_EQ(countLines(dir.read("trace"), "opcode=0x010E8481"), c.reads) << c.args.size();
    }
}

}  // namespace

}  // namespace help_test
