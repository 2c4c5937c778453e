// Command lines through scanner, grammar and parser: refusals of the parse and
// commands that have no parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace parser_test {

namespace {

// Printed by the scanner when the grammar accepts the text.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kParseFailed = "Failed to parse command. Use -h option for usage.\n";
const std::string kExit1 = "\nExit Code: 0x01\n";

struct Row {
    std::vector<std::string> args;
    std::string out;
    int code;
};

TEST(ParserE2E, RefusedCommandLines) {
    const Row rows[] = {
        {{"-PDInfo", "-PhysDrv", "[32:1]", "-a251"},
         kAccepted + "Invalid Adapter number.\n" + kParseFailed + kExit1,
         1},
        // The scanner echoes the ',' between the numbers.
        {{"-PDInfo", "-PhysDrv", "[32:1]", "-a0,300"},
         "," + kAccepted + "Invalid Adapter number.\n" + kParseFailed + kExit1,
         1},
        // Too large for the enclosure and slot fields: refused, not cut to 4464:44, since
        // the cut numbers name another drive, which the command would then act on.
        {{"-PDInfo", "-PhysDrv", "[70000:300]", "-a0"}, kAccepted + kParseFailed + kExit1, 1},
        {{"-PDInfo", "-PhysDrv", "[32:1,32:256]", "-a0"}, kAccepted + kParseFailed + kExit1, 1},
        // No parser for the command word: only the exit-code line.
        {{"-AdpRaidInfo", "-a0"}, kAccepted + kExit1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        TempDir dir;
        RunResult r = runTarnix(dir, row.args);
        EXPECT_EQ(row.out, r.out);
        EXPECT_EQ(row.code, r.code);
    }
}

}  // namespace

}  // namespace parser_test
