// Closed and failing standard streams: output never lands in a file the program
// opens, and output that could not be written fails the run with one line.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace std_streams_test {

namespace {

RunResult shell(const TempDir& dir, const std::string& script) {
    return runProgram("/bin/sh", {"-c", script}, dir.path(),
                      {{"T", binDir() + "/Tarnix"},
                       {"Q", binDir() + "/quarnsim"},
                       {"S", binDir() + "/Seqrun"},
                       {"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
}

// With standard output (or all three streams) closed, nothing the programs print
// lands in the state, its lock or the output log.
TEST(StdStreams, ClosedStreamsReachNoFile) {
    const char* const scripts[] = {
        "\"$T\" -PDList -aALL >&-; echo $? >rc",
        "\"$T\" -PDList -aALL <&- >&- 2>&-; echo $? >rc",
        "\"$Q\" show >&- 2>&-; echo $? >rc",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        TempDir dir;
        ASSERT_EQ(0, initSasDisks(dir, 2).code);
        ASSERT_EQ(0, shell(dir, script).code);
        EXPECT_EQ("0\n", dir.read("rc"));
        for (const char* file : {"quarnlib-sim.json", "quarnlib-sim.json.lock"}) {
            std::string text = dir.read(file);
            EXPECT_EQ(std::string::npos, text.find("Exit Code")) << file;
            EXPECT_EQ(std::string::npos, text.find("Enclosure Device ID")) << file;
        }
    }
}

// Standard output on a full device: a run that would have succeeded fails with
// one line naming the error; a failing run keeps its code.
TEST(StdStreams, OutputThatCannotBeWrittenFailsTheRun) {
    const struct {
        const char* script;
        int code;
        const char* err;
    } cases[] = {
        {"\"$T\" -v >/dev/full", 1, "Tarnix: write error: No space left on device\n"},
        {"\"$T\" -PDList -aALL >/dev/full", 1, "Tarnix: write error: No space left on device\n"},
        {"\"$T\" -PDList -a7 >/dev/full", 1, "Tarnix: write error: No space left on device\n"},
        {"\"$T\" -PDList -aALL >/dev/null", 0, ""},
        // A reader that goes away ends the run as before, without a line.
        {"\"$T\" -PDList -aALL | head -c 1 >/dev/null", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        ASSERT_EQ(0, initSasDisks(dir, 2).code);
        RunResult r = shell(dir, c.script);
        EXPECT_EQ(c.code, r.code);
        EXPECT_EQ(c.err, r.err);
    }
}

}  // namespace

}  // namespace std_streams_test
