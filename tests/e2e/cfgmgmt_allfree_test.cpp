// Automatic configuration of all free drives (-CfgAllFreeDrv): layouts, hot spares, refusals.
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_allfree_test {
namespace {

// Runs the automatic configuration command against a simulated controller and compares its printed
// text, its exit code and the stored configuration with what is expected. The table-driven cases
// call drives() first, which sets the simulated controller up anew, so no row inherits arrays from
// the one before. The command then picks spans and spares itself, and the checks read the result
// back through ldLine() or show(). Refusals are also checked through a trace of the firmware
// commands, which shows how far the command got.
const std::string kMade = "Adapter 0: Created VD 0\n\nAdapter 0: Configured the Adapter!!\n";
const std::string kFailed = "\nAdapter 0: Configure Adapter Failed\n";

class CfgAllFree : public CfgMgmt {
protected:
    // Starts over with `count` free drives, dropping any configuration made earlier in the same
    // test. A failed assertion here returns from this helper alone; the calling test is marked
    // failed but runs on.
    void drives(int count) {
        RunResult r = initSasDisks(dir_, count);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Returns the first line of virtual drive 0's listing that starts with `label`, without its
    // newline, or an empty string if there is none. The newline put before the label keeps it from
    // matching in mid-line.
    std::string ldLine(const std::string& label) {
        RunResult r = tarnix({"-LDInfo", "-L0", "-a0"});
        size_t at = r.out.find("\n" + label);
        if (at == std::string::npos) return "";
        return r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    }
};

TEST_F(CfgAllFree, LayoutsTakeEveryDriveInEqualSpansTryingFewerSpansWhenNeeded) {
    struct Case {
        int drives;
        std::vector<std::string> args;
        std::string level, perSpan, spans;
    } cases[] = {
        {8,
         {"-r5"},
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 8",
         "Span Depth          : 1"},
        {8,
         {"-r1", "-SpanCount", "2"},
         "Primary-1, Secondary-0, RAID Level Qualifier-0",
         "Number Of Drives per span:4",
         "Span Depth          : 2"},
        // 9 is not a multiple of 4: three spans of three.
        {9,
         {"-r5", "-SpanCount", "4"},
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives per span:3",
         "Span Depth          : 3"},
        // Four spans of two drives cannot hold RAID 5, three do not divide 8: two spans of four.
        {8,
         {"-r5", "-SpanCount", "4"},
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives per span:4",
         "Span Depth          : 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drives);
        drives(c.drives);
        std::vector<std::string> args = {"-CfgAllFreeDrv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("-a0");
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out(kMade, 0));
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(ldLine("RAID Level"), "RAID Level          : " + c.level);
        // The label is a prefix of both forms of this line, "Number Of Drives    : 8" for one span
        // and "Number Of Drives per span:4" for several.
        EXPECT_EQ(ldLine("Number Of Drives"), c.perSpan);
        EXPECT_EQ(ldLine("Span Depth"), c.spans);
        // Trying fewer spans must not turn leftover drives into spares: nine drives become 3 x 3
        // with none left over.
        EXPECT_TRUE(show("/controllers/0/config/spares").empty());
    }
}

TEST_F(CfgAllFree, TheLargestDrivesAreHeldBackAsHotSpares) {
    // Device ids 9 and 12 are the largest drives.
    set("/controllers/0/drives/1/coercedBlocks", "1703936");
    set("/controllers/0/drives/4/coercedBlocks", "1703936");
    RunResult global = tarnix({"-CfgAllFreeDrv", "-r5", "-HspCount", "2", "-a0"});
    EXPECT_EQ(global.out, out(kMade, 0));
    Json cfg = show("/controllers/0/config");
    // Two spares out of eight leave six members, listed from the highest device id down with 9 and
    // 12 missing.
    EXPECT_EQ(cfg["arrays"][0]["drives"], Json::array({15, 14, 13, 11, 10, 8}));
    EXPECT_EQ(cfg["spares"], Json::parse(R"([{"affinity":false,"dedicatedTo":[],"deviceId":9,"revertible":true},
                                              {"affinity":false,"dedicatedTo":[],"deviceId":12,"revertible":true}])"));

    // The fresh set-up also undoes the enlarged drives, so this part checks the spare options and
    // not which drives are chosen.
    drives(8);
    RunResult dedicated = tarnix({"-CfgAllFreeDrv", "-r5", "-HspCount", "2", "-HspType", "-Dedicated", "-EnclAffinity",
                                  "-nonRevertible", "-a0"});
    EXPECT_EQ(dedicated.out, out(kMade, 0));
    for (const Json& s : show("/controllers/0/config/spares")) {
        EXPECT_EQ(s["dedicatedTo"], Json::array({0}));
        EXPECT_EQ(s["revertible"], false);
        EXPECT_EQ(s["affinity"], true);
    }
    // The loop above passes on an empty list, so the count is needed to prove that the spares
    // exist.
    EXPECT_EQ(show("/controllers/0/config/spares").size(), 2u);
}

// The spare count of 200 matters because 8 - 200 is -192, which reads as 64 in 8 bits and would
// look like enough drives left. Likewise 258 cut to 8 bits is 2 and 256 is 0, both acceptable
// counts, so these must fail in parsing.
TEST_F(CfgAllFree, LayoutsThatCannotBeMadeAreRefusedWithoutTouchingADrive) {
    struct Case {
        int drives;
        std::vector<std::string> args;
        std::string body;
        int code;
    } cases[] = {
        {7, {"-r1", "-SpanCount", "2"}, kFailed, 1},
        {8, {"-r10"}, "\nAt least two arrays must be specified to configure spanned VD.\n", 30},
        {8, {"-r1", "-SpanCount", "0"}, kFailed, 1},
        // As many spares as drives, and a count whose 8-bit difference would wrap.
        {8, {"-r0", "-HspCount", "8"}, kFailed, 1},
        {8, {"-r0", "-HspCount", "200"}, kFailed, 1},
        {8, {"-r0", "-SATAOnly"}, "\nNo Configurable Disk Available for Configuraiton on Adapter 0.\n", 12},
        // Counts are checked whole, not cut to 8 bits (two spans, no spare).
        {8, {"-r1", "-SpanCount", "258"}, kParseFailed, 1},
        {8, {"-r0", "-HspCount", "256"}, kParseFailed, 1},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        drives(c.drives);
        std::vector<std::string> args = {"-CfgAllFreeDrv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("-a0");
        RunResult r = traced(args);
        EXPECT_EQ(r.out, out(c.body, c.code));
        EXPECT_EQ(r.code, c.code);
        // Opcodes starting with 0x0402 create a configuration; none may have been sent, so the
        // refusal came before any change.
        EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x0402").empty());
        // The trace file is shared by the rows; emptying it keeps one row from being judged by
        // another's commands.
        dir_.write("trace.txt", "");
    }
}

// The injected status 3 differs from the exit code 1 of a layout refused up front, so the exit
// code tells the two failures apart although the text is the same.
TEST_F(CfgAllFree, AFailedCreationEndsWithItsStatusOnceNoLayoutIsLeft) {
    drives(9);
    fault("0x04020000", 3);
    // Three spans of three fail; two spans do not divide nine.
    RunResult r = tarnix({"-CfgAllFreeDrv", "-r5", "-SpanCount", "3", "-a0"});
    EXPECT_EQ(r.out, out(kFailed, 3));
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(show("/controllers/0/config/virtualDrives").empty());
}

}  // namespace
}  // namespace cfgmgmt_allfree_test
}  // namespace cfgmgmt
