// Virtual-drive and drive counts end to end: the printed line and the exit code on
// simulated systems, and one firmware read of each record per command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <vector>
#include <sstream>

#include "tests/e2e/harness.h"

namespace objnumber_test {

namespace {


// Every accepted command line first clears the terminal line.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";

// Hex with at least two digits: 4 gives 0x04 and 252 gives 0xfc. The longest text, with eight hex
// digits, takes 24 bytes with its terminator, so it fits in buf.
std::string exitLine(int code) {
    char buf[32];
    snprintf(buf, sizeof buf, "\nExit Code: 0x%.2x\n", code);
    return buf;
}

// Takes the adapter as well as the count, so the lines of several adapters can be joined in the
// order the command names them: "-a1,0" expects pdLine(1, 6) before pdLine(0, 4).
std::string pdLine(int adapter, int count) {
    return " Number of Physical Drives on Adapter " + std::to_string(adapter) + ": " + std::to_string(count) + "\n";
}

std::string ldLine(int adapter, int count) {
    return " Number of Virtual Drives Configured on Adapter " + std::to_string(adapter) + ": " + std::to_string(count) +
           "\n";
}

// A system with one controller per entry of `drives`, each with that many drives.
void makeSystem(const TempDir& dir, const std::vector<int>& drives) {
    // One init call gives all controllers the same number of drives, so the largest entry is asked
    // for and the surplus cut afterwards. With {4, 6} both controllers start with six drives, then
    // controller 0 loses the entries at index 5 and 4.
    int most = 0;
    for (int n : drives) most = n > most ? n : most;
    RunResult r = runQuarnsim(dir, {"init", "--controllers", std::to_string(drives.size()), "--drives",
                                    std::to_string(most)});
    // A failed ASSERT returns from this helper, which must therefore return void; it does not end
    // the calling test.
    ASSERT_EQ(0, r.code) << r.err;
    nlohmann::json state = nlohmann::json::parse(dir.read("quarnlib-sim.json"));
    // Trimming from the end leaves the remaining drives at their positions in the list.
    for (size_t c = 0; c < drives.size(); ++c) {
        nlohmann::json& list = state["controllers"][c]["drives"];
        while ((int)list.size() > drives[c]) list.erase(list.size() - 1);
    }
    // The trimmed state must be on disk before the next command runs, since the tests start the
    // tools on the directory and hand over nothing else.
    dir.write("quarnlib-sim.json", state.dump(1));
}

struct CountCase {
    const char* name;
    std::vector<int> drives;
    std::vector<std::string> args;
    std::string out;
    int code;
    // Cases without an echo leave this field out. The two that pass a list of adapters expect the
    // comma, and it comes even before the cleared line.
    std::string echo = "";  // characters the scanner writes back before the command runs
};

// The exit code is the count of the last adapter that gave one: {4, 6} on all adapters exits with
// 6, {6, 4} with 4. If the sole adapter fails, or a named one is absent, the code is 1, which is
// also a valid count, so the printed text has to be compared too.
TEST(ObjNumber, CountsPrintAndExitWithTheCount) {
    const CountCase cases[] = {
        {"no drives", {0}, {"-PDGetNum", "-a0"}, pdLine(0, 0), 0},
        {"no virtual drives", {4}, {"-LDGetNum", "-a0"}, ldLine(0, 0), 0},
        {"four drives", {4}, {"-PDGetNum", "-a0"}, pdLine(0, 4), 4},
        {"all adapters, last count wins", {4, 6}, {"-PDGetNum", "-aALL"}, pdLine(0, 4) + pdLine(1, 6), 6},
        {"all adapters, last count wins (reverse)", {6, 4}, {"-PDGetNum", "-aALL"}, pdLine(0, 6) + pdLine(1, 4), 4},
        {"second adapter", {4, 6}, {"-PDGetNum", "-a1"}, pdLine(1, 6), 6},
        {"virtual drives on all adapters", {4, 6}, {"-LDGetNum", "-aALL"}, ldLine(0, 0) + ldLine(1, 0), 0},
        {"adapter list", {4, 6}, {"-PDGetNum", "-a1,0"}, pdLine(1, 6) + pdLine(0, 4), 4, ","},
        {"absent adapter",
         {4},
         {"-PDGetNum", "-a1"},
         "User specified controller is not present.\nFailed to get CpController object.\n",
         1},
        // Every id already numbered: the missing adapter is not named.
        {"absent adapter after a present one",
         {4},
         {"-LDGetNum", "-a0,1"},
         ldLine(0, 0) + "Failed to get CpController object.\n",
         1,
         ","},
        {"as many drives as the model holds", {252}, {"-PDGetNum", "-a0"}, pdLine(0, 252), 252},
        {"one drive more than the model holds",
         {253},
         {"-PDGetNum", "-a0"},
         "Adapter 0: 253 drives found; at most 252 drives per adapter can be managed.\n"
         "Adapter 0: Failed to get PD Count\n",
         1},
        {"too many drives, virtual-drive count",
         {300},
         {"-LDGetNum", "-a0"},
         "Adapter 0: 300 drives found; at most 252 drives per adapter can be managed.\n"
         "Failed to get VD count on adapter 0.\n",
         1},
        {"too many drives on the first adapter only",
         {300, 2},
         {"-PDGetNum", "-aALL"},
         "Adapter 0: 300 drives found; at most 252 drives per adapter can be managed.\n"
         "Adapter 0: Failed to get PD Count\n" +
             pdLine(1, 2),
         2},
    };
    for (const CountCase& c : cases) {
        // A fresh directory per case keeps the drives of one case out of the next.
        TempDir dir;
        makeSystem(dir, c.drives);
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(c.echo + kAccepted + c.out + exitLine(c.code), r.out) << c.name;
        EXPECT_EQ(c.code, r.code) << c.name;
    }
}

TEST(ObjNumber, DefaultSystemHasNoVirtualDrives) {
    TempDir dir;
    // No makeSystem here: the command runs in a directory no test has prepared, and must still
    // find an adapter 0 with no virtual drives.
    RunResult r = runTarnix(dir, {"-LDGetNum", "-a0"});
    EXPECT_EQ(kAccepted + ldLine(0, 0) + exitLine(0), r.out);
    EXPECT_EQ(0, r.code);
}

TEST(ObjNumber, AFailedVirtualDriveListReadIsReported) {
    TempDir dir;
    makeSystem(dir, {2, 2});
    // The fault is limited to controller 0 and persists, so both commands below meet it, while
    // adapter 1 can still answer in the first.
    ASSERT_EQ(0, runQuarnsim(dir, {"fault", "0x03010000", "4", "always", "--controller", "0"}).code);
    RunResult r = runTarnix(dir, {"-LDGetNum", "-aALL"});
    // The next controller still runs; its count is the status.
    EXPECT_EQ(kAccepted + "Failed to get VD count on adapter 0.\n" + ldLine(1, 0) + exitLine(0), r.out);
    EXPECT_EQ(0, r.code);
    // With no other adapter to supply a count, the failure itself sets the status: 1 here, against
    // 0 above, where adapter 1 counted no virtual drives.
    r = runTarnix(dir, {"-LDGetNum", "-a0"});
    EXPECT_EQ(kAccepted + "Failed to get VD count on adapter 0.\n" + exitLine(1), r.out);
    EXPECT_EQ(1, r.code);
}

// A failed check prints the count's own failure line: a bare exit code would read as a count.
TEST(ObjNumber, ControllerChecksAndRefreshFailuresStopOnlyTheirAdapter) {
    const std::string kPdFailed = "Adapter 0: Failed to get PD Count\n";
    const std::string kVdFailed = "Failed to get VD count on adapter 0.\n";
    // Printed ahead of the count's failure line when the firmware's forward level, set to 2 by the
    // cases below, is above the application's 0.
    const std::string update =
        "Adapter #0: Please Update Application.\nFirmware Forward Compatibility Version:2\n"
        "Application Forward Compatibility Version:0\n";
    struct Case {
        const char* name;
        std::vector<std::string> setup;  // quarnsim arguments acting on adapter 0
        std::vector<std::string> args;
        std::string out;
        int code;
    } cases[] = {
        {"firmware newer than the tool",
         {"set", "/controllers/0/info/forwardCompatibility", "2"},
         {"-PDGetNum", "-aALL"},
         update + kPdFailed + pdLine(1, 3),
         3},
        {"firmware newer than the tool, one adapter",
         {"set", "/controllers/0/info/forwardCompatibility", "2"},
         {"-LDGetNum", "-a0"},
         update + kVdFailed,
         1},
        {"backward level never asks for an update",
         {"set", "/controllers/0/info/backwardCompatibility", "5"},
         {"-PDGetNum", "-aALL"},
         pdLine(0, 2) + pdLine(1, 3),
         3},
        {"drive list unreadable",
         {"fault", "0x02010000", "4", "always", "--controller", "0"},
         {"-PDGetNum", "-aALL"},
         kPdFailed + pdLine(1, 3),
         3},
        {"drive list unreadable, one adapter",
         {"fault", "0x02010000", "4", "always", "--controller", "0"},
         {"-PDGetNum", "-a0"},
         kPdFailed,
         1},
        {"configuration unreadable",
         {"fault", "0x04010000", "5", "always", "--controller", "0"},
         {"-LDGetNum", "-a0"},
         kVdFailed,
         1},
        {"controller information unreadable",
         {"fault", "0x01010000", "6", "always", "--controller", "0"},
         {"-PDGetNum", "-a0"},
         kPdFailed,
         1},
        {"JBOD list unreadable is no failure",
         {"fault", "0x02010100", "4", "always", "--controller", "0"},
         {"-PDGetNum", "-a0"},
         pdLine(0, 2),
         2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Unequal counts tell the outcomes apart: when adapter 0 fails on -aALL, the status must
        // be 3 from adapter 1, not 1 for the failure nor 2 for adapter 0's drives.
        makeSystem(dir, {2, 3});
        // The setup changes the system makeSystem has just created, so it has to come after it.
        ASSERT_EQ(0, runQuarnsim(dir, c.setup).code) << c.name;
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(kAccepted + c.out + exitLine(c.code), r.out) << c.name;
        EXPECT_EQ(c.code, r.code) << c.name;
    }
}

TEST(ObjNumber, ArraysWithoutVirtualDrivesAreReadWhole) {
    TempDir dir;
    makeSystem(dir, {6});
    nlohmann::json state = nlohmann::json::parse(dir.read("quarnlib-sim.json"));
    nlohmann::json& c = state["controllers"][0];
    // Device ids are taken from the generated state, so that the configuration below refers to
    // drives that exist.
    std::vector<int> ids;
    for (const auto& d : c["drives"]) ids.push_back(d["deviceId"].get<int>());
    // Two arrays of two drives and one spare use five of the six drives. The empty lists are
    // spelled json::array() because empty braces would become null in this library.
    c["config"] = {{"arrays", {{{"ref", 0}, {"drives", {ids[0], ids[1]}}}, {{"ref", 1}, {"drives", {ids[2], ids[3]}}}}},
                   {"virtualDrives", nlohmann::json::array()},
                   {"spares", {{{"deviceId", ids[4]}, {"dedicatedTo", nlohmann::json::array()}}}}};
    // The four array members get one state value and the spare another, in step with the
    // configuration above; the sixth drive keeps the state it was created with.
    for (int i = 0; i < 4; ++i) c["drives"][i]["state"] = 24;
    c["drives"][4]["state"] = 2;
    dir.write("quarnlib-sim.json", state.dump(1));

    RunResult r = runTarnix(dir, {"-PDGetNum", "-a0"}, {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
    // All six drives count, whether array member, spare or unused.
    EXPECT_EQ(kAccepted + pdLine(0, 6) + exitLine(6), r.out);
    // Two arrays and a spare need 32 + 2 x 288 + 40 bytes: more than the first 616-byte read.
    std::istringstream trace(dir.read("trace.txt"));
    std::vector<std::string> lengths;
    std::string line;
    while (std::getline(trace, line)) {
        if (line.find("opcode=0x04010000") == std::string::npos) continue;
        size_t at = line.find("length=");
        // Skips the seven characters of "length=" and stops at the next space. With the label at
        // 40 and the space at 50, the count is 50 - 40 - 7 = 3, as for "616". If no space follows,
        // the rest of the line is taken.
        lengths.push_back(line.substr(at + 7, line.find(' ', at) - at - 7));
    }
    // Comparing the whole list checks the order and also that no third read of the record was
    // made.
    EXPECT_EQ((std::vector<std::string>{"616", "648"}), lengths);
}

TEST(ObjNumber, NineControllersAreAllCounted) {
    TempDir dir;
    // Parentheses matter: this is nine entries of 1, whereas braces would make two controllers
    // with 9 drives and 1 drive.
    makeSystem(dir, std::vector<int>(9, 1));
    RunResult r = runTarnix(dir, {"-PDGetNum", "-aALL"});
    std::string want;
    for (int a = 0; a < 9; ++a) want += pdLine(a, 1);
    // The 1 is the last adapter's drive count, not a failure; the nine printed lines show the
    // difference.
    EXPECT_EQ(kAccepted + want + exitLine(1), r.out);
    EXPECT_EQ(1, r.code);
}

TEST(ObjNumber, EachFirmwareRecordIsReadOncePerCommand) {
    for (const char* cmd : {"-PDGetNum", "-LDGetNum"}) {
        TempDir dir;
        makeSystem(dir, {4});
        RunResult r = runTarnix(dir, {cmd, "-a0"}, {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
        // The std::string makes this a comparison of text; two char pointers would compare
        // addresses.
        ASSERT_EQ(cmd == std::string("-PDGetNum") ? 4 : 0, r.code) << r.out;
        // Requests per opcode and first mailbox word (drive records are keyed by device id).
        std::map<std::string, int> reads;
        std::istringstream trace(dir.read("trace.txt"));
        std::string line;
        while (std::getline(trace, line)) {
            size_t op = line.find("opcode=");
            // rfind with position 0 tests whether the line begins with "dcmd "; other trace lines
            // are not counted.
            if (line.rfind("dcmd ", 0) != 0 || op == std::string::npos) continue;
            // Ten characters cover "0x" and eight hex digits.
            std::string key = line.substr(op + 7, 10);
            size_t mbox = line.find("mbox=");
            // Reads of different drives are different records. Without the mailbox word, four
            // drives read once would add up to 4 under one key and break the limit of one.
            if (key == "0x02020000" && mbox != std::string::npos) key += line.substr(mbox + 5, 10);
            ++reads[key];
        }
        // With an empty map the loop below would check nothing and pass.
        ASSERT_FALSE(reads.empty());
        for (const auto& kv : reads) {
            // Cuts off the mailbox word again, leaving the opcode to compare.
            std::string op = kv.first.substr(0, 10);
            // Lists and the configuration record are read in two calls: counts, then the whole.
            bool twoCalls = op == "0x02010000" || op == "0x02010100" || op == "0x04010000";
            EXPECT_LE(kv.second, twoCalls ? 2 : 1) << cmd << " " << kv.first;
        }
        // Exactly two, for both commands: counting virtual drives reads the drive list as well. An
        // opcode missing from the trace would yield 0 here and fail.
        EXPECT_EQ(2, reads["0x02010000"]) << cmd;
    }
}

}  // namespace

}  // namespace objnumber_test
