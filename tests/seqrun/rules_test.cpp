// Keyword rules of flag lines, judged return codes and number reading.
#include "seqrun/Seqrun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rules_test {

namespace {

// One step of a row: a return code given to evaluateReturnCode() and the result it must give. The
// code is signed, so rows can pass -1, which the rules compare as the largest unsigned value.
struct Judged {
    int32_t rc;
    int result;
};

struct RuleCase {
    const char* name;
    std::vector<const char*> flags;
    // With the same rules this changes the result: under kShipped, code 2 gives 8 when set and 2
    // when not. It also turns the 6 of "reboot_gt 1" into 2.
    bool autonomic;
    bool noReboot;
    std::vector<Judged> judged;  // in order: rules and flags accumulate
    int reasonExit;              // reasonExitCode() at the end
};

const char kShipped[] = "delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8";

// Order within a row matters. In "not_omit from a 1 on", the first 8 gives 0, but after a 1 the
// same 8 gives 8. In "omit list without ';'", the last item runs on as "5 abort_ne 0", which is no
// number. Such text reads as -1, so 5 still aborts while -1 is omitted.
const RuleCase kCases[] = {
    {"shipped rules, 0", {kShipped}, true, false, {{0, 0}}, 0},
    {"shipped rules, 1 delays", {kShipped}, true, false, {{1, 0}}, 1},
    {"shipped rules, 2 aborts", {kShipped}, true, false, {{2, 8}}, 0},
    {"shipped rules, 8 no update", {kShipped}, true, false, {{8, 0}, {2, 0}}, 64},
    {"shipped rules, 16 no hardware", {kShipped}, true, false, {{16, 16}}, 0},
    {"shipped rules non-autonomic", {kShipped}, false, false, {{2, 2}, {16, 16}}, 0},
    {"reboot_gt, noReboot", {"reboot_gt 1"}, false, true, {{1, 0}, {2, 6}}, 0},
    {"reboot_gt, autonomic", {"reboot_gt 1"}, true, false, {{2, 2}}, 0},
    {"Reboot fires always", {"Reboot"}, false, true, {{0, 6}, {-5, 6}}, 0},
    {"reboot_ is not Reboot", {"reboot_eq 3"}, false, true, {{0, 0}, {3, 6}}, 0},
    {"abort_gt 0 unsigned", {"abort_gt 0"}, false, false, {{-1, 2}, {0, 0}}, 0},
    {"abort_gt -1 never", {"abort_gt -1"}, false, false, {{-1, 0}, {0x7fffffff, 0}}, 0},
    {"abort_lt", {"abort_lt 3"}, false, false, {{2, 2}, {3, 0}, {-1, 0}}, 0},
    {"abort_ne, abort_eq", {"abort_ne 0", "abort_eq 0"}, false, false, {{0, 2}, {4, 2}}, 0},
    {"later flag replaces value", {"abort_eq 3", "abort_eq 4"}, false, false, {{3, 0}, {4, 2}}, 0},
    {"omit list", {"abort_ne 0 omit_ret_codes 3, 5; abort_eq 9"}, false, false, {{5, 0}, {3, 0}, {4, 2}, {9, 2}}, 0},
    {"omit list without ';'", {"omit_ret_codes 3,5 abort_ne 0"}, false, false, {{3, 0}, {5, 2}, {-1, 0}}, 0},
    {"omit_update_eq clears reboot", {"reboot_ne 0 omit_update_eq 7"}, false, true, {{7, 0}, {6, 6}}, 0},
    {"Delayed", {"Delayed"}, true, false, {{5, 0}}, 1},
    {"delayed_gt", {"delayed_gt 2"}, false, false, {{2, 0}}, 0},
    {"reason order", {"abort_ne 0 no_update 5 not_supported_OS 5 txt_blocked 5"}, true, false, {{5, 0}}, 59},
    {"reason clears later aborts", {"abort_ne 0 pkg_missing 4"}, true, false, {{4, 0}, {9, 0}}, 21},
    {"not_omit from a 1 on", {"abort_gt 1 no_update 8 not_omit_flags "}, true, false, {{8, 0}, {1, 0}, {8, 8}}, 64},
    {"no_adequate_HW turns abort into 16", {"abort_ne 0 no_adequate_HW 9"}, false, false, {{9, 16}, {3, 16}}, 0},
    {"missing number arms with 0", {"abort_eq x"}, false, false, {{0, 2}, {1, 0}}, 0},
    {"every reason flag",
     {"kernel_module_missing 1 bitlocker_blocked 2 wrong_prior_version 3 "
      "unfullfilled_prerequisite 4 incorrect_target_system 5 not_supported_SubSys 6 no_downgrade 7"},
     true,
     false,
     {{5, 0}, {4, 0}, {3, 0}},
     66},
};

TEST(SeqrunKeywordRules, Table) {
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The rules and g_run outlive a row, so both are reset before its flags are parsed;
        // otherwise a row's result would depend on the rows above it.
        resetRunState();
        g_run.autonomic = c.autonomic;
        g_run.noReboot = c.noReboot;
        clearKeywordRules();
        for (const char* f : c.flags) EXPECT_EQ(parseFlagKeywords(f), 0);
        for (const Judged& j : c.judged) EXPECT_EQ(evaluateReturnCode(j.rc), j.result) << "rc " << j.rc;
        EXPECT_EQ(reasonExitCode(), c.reasonExit);
    }
    // Leaves no rule of the last row behind for tests that run later in the same process.
    clearKeywordRules();
}

TEST(SeqrunKeywordRules, OmitListOutOfRangeIsAFailure) {
    resetRunState();
    clearKeywordRules();
    // 4294967296 is 2^32, one more than 32 bits hold. The list is searched from the left, so only
    // a code not matched earlier, here 2, reaches that item and fails.
    parseFlagKeywords("abort_ne 0 omit_ret_codes 1,4294967296;");
    EXPECT_EQ(evaluateReturnCode(1), 0);  // found before the bad item
    EXPECT_EQ(evaluateReturnCode(2), SEQ_FAILURE);
    clearKeywordRules();
}

// Text that is no number succeeds with -1, just as a real "-1" would; only a magnitude above
// 4294967295 gives status -1. Blanks and a newline around the digits are accepted, a carriage
// return is not.
TEST(SeqrunKeywordRules, ParseNumber) {
    struct Case {
        const char* text;
        int status;
        long long value;
    } cases[] = {
        {"12", 0, 12},
        {" 7 \n", 0, 7},
        {"", 0, -1},
        {"  ", 0, -1},
        {"-3", 0, -3},
        {"5x", 0, -1},
        {"5\r", 0, -1},
        {"4294967295", 0, 4294967295LL},
        {"4294967296", -1, 0},
        {"-4294967296", -1, 0},
        {"99999999999999999999999", -1, 0},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        // A start value no row expects, so a call that succeeds without storing a number is
        // noticed.
        long long v = 12345;
        EXPECT_EQ(parseNumber(&t[0], 10, &v), c.status) << c.text;
        // After a failure the value is not compared, so the 0 in those rows is only a filler.
        if (c.status == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// Blanks, tabs, newlines and double quotes go from both ends, while inner blanks and a carriage
// return stay.
TEST(SeqrunKeywordRules, TrimText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"  a b  ", "a b"}, {"\t\"x\"\n", "x"}, {"", ""}, {"\"\"", ""}, {"a\r", "a\r"}};
    for (const Case& c : cases) {
        // The function takes a writable buffer, so the literal is copied first.
        std::string t = c.in;
        EXPECT_STREQ(trimText(&t[0]), c.out);
    }
}

}  // namespace

}  // namespace rules_test
