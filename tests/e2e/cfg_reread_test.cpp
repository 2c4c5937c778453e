// The configuration read beside another agent's changes: a record that changed
// between its two calls is read again; one that keeps changing ends the command
// with a line; readers beside changers never end without a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace cfg_reread_test {

namespace {

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kFailedToReadModel = "\nAdapter #0: Failed to initialize RM\n";
const uint32_t kConfigRead = 0x04010000;

// Two virtual drives, so that the configuration needs its second call.
void twoVirtualDrives(const TempDir& dir) {
    ASSERT_EQ(0, initSasDisks(dir, 8).code);
    ASSERT_EQ(0, runTarnix(dir, {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}).code);
    ASSERT_EQ(0, runTarnix(dir, {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"}).code);
}

// Faults that let the configuration's first call through and answer its second
// call with an untouched (zeroed) buffer, as if the configuration had changed
// shape in between, `times` rounds in a row.
std::string changedSecondReplies(int times) {
    std::string faults = "[";
    for (int k = 0; k < times; ++k) {
        // A fault's skip counts only the calls it is looked at; the earlier
        // faults take calls 2, 4, ... first.
        faults += (k ? "," : "") + std::string("{\"target\":\"dcmd\",\"opcode\":") + std::to_string(kConfigRead) +
                  ",\"status\":0,\"count\":1,\"skip\":" + std::to_string(k + 1) + "}";
    }
    return faults + "]";
}

int configReads(const std::string& trace) {
    int n = 0;
    for (size_t at = trace.find("opcode=0x04010000"); at != std::string::npos;
         at = trace.find("opcode=0x04010000", at + 1))
        ++n;
    return n;
}

TEST(CfgReread, ConfigurationChangedBetweenItsTwoCallsIsReadAgain) {
    const std::vector<std::vector<std::string>> commands = {{"-LDInfo", "-Lall", "-aALL"}, {"-CfgDsply", "-aALL"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        TempDir dir;
        twoVirtualDrives(dir);
        RunResult quiet = runTarnix(dir, args);
        ASSERT_EQ(0, quiet.code) << quiet.out;

        // Changed once: read again, the same output.
        ASSERT_EQ(0, runQuarnsim(dir, {"set", "/faults", changedSecondReplies(1)}).code);
        RunResult once = runTarnix(dir, args, {{"QUARNLIB_SIM_TRACE", dir.file("trace")}});
        EXPECT_EQ(quiet.out, once.out);
        EXPECT_EQ(0, once.code);
        EXPECT_EQ(4, configReads(dir.read("trace")));

        // Changed on every round: the command says it cannot read the configuration.
        ASSERT_EQ(0, runQuarnsim(dir, {"set", "/faults", changedSecondReplies(4)}).code);
        RunResult always = runTarnix(dir, args);
        EXPECT_EQ(kAccepted + kFailedToReadModel + "\nExit Code: 0x01\n", always.out);
        EXPECT_EQ(1, always.code);
    }
}

// Readers beside changers that create and delete virtual drives in a loop (two
// of them on the same drives): each reader and each creation succeeds or prints
// a failure line, never only its exit code.
TEST(CfgReread, ReadersBesideChangersNeverFailSilently) {
    TempDir dir;
    ASSERT_EQ(0, initSasDisks(dir, 8).code);
    const int rounds = 12;
    std::string script = "n=" + std::to_string(rounds) +
                         "\n"
                         "change() { k=$1; shift; i=0; while [ $i -lt $n ]; do\n"
                         "  \"$T\" -CfgLdAdd -r1[252:$1,252:$2] -a0 -NoLog >out.$k.$i 2>/dev/null; echo $? >rc.$k.$i\n"
                         "  \"$T\" -CfgLdDel -Lall -a0 -NoLog >/dev/null 2>&1; i=$((i + 1)); done; }\n"
                         "read_() { k=$1; shift; i=0; while [ $i -lt $n ]; do\n"
                         "  \"$T\" \"$@\" -NoLog >out.$k.$i 2>/dev/null; echo $? >rc.$k.$i; i=$((i + 1)); done; }\n"
                         "change w 0 1 & change x 2 3 & change y 4 5 & change z 0 1 &\n"
                         "read_ a -LDInfo -Lall -aALL & read_ b -CfgDsply -aALL &\n"
                         "read_ c -LDInfo -Lall -aALL & read_ d -CfgDsply -aALL &\n"
                         "wait\n";
    RunResult r = runProgram("/bin/sh", {"-c", script}, dir.path(),
                             {{"T", binDir() + "/Tarnix"}, {"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
    ASSERT_EQ(0, r.code) << r.err;
    for (const char* run : {"a", "b", "c", "d", "w", "x", "y", "z"}) {
        for (int i = 0; i < rounds; ++i) {
            std::string name = std::string(run) + "." + std::to_string(i);
            std::string out = dir.read("out." + name);
            int code = std::stoi(dir.read("rc." + name));
            char exitLine[32];
            snprintf(exitLine, sizeof exitLine, "\nExit Code: 0x%.2x\n", code);
            ASSERT_GE(out.size(), kAccepted.size() + strlen(exitLine)) << name << ": " << out;
            EXPECT_EQ(kAccepted, out.substr(0, kAccepted.size())) << name;
            EXPECT_EQ(exitLine, out.substr(out.size() - strlen(exitLine))) << name << ": " << out;
            if (code != 0) {
                EXPECT_NE(kAccepted + exitLine, out) << name << " failed without a word";
            }
        }
    }
}

}  // namespace

}  // namespace cfg_reread_test
