// The start time words that -AdpPR and -AdpCcSched share: a date and an hour the
// firmware's 32-bit seconds since 2000 hold, or the handler's failure (-1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "parsers/AdpPr.h"
#include "tests/unit/parser_tokens.h"

namespace parser_starttime_test {

namespace {

// Fixes the time zone to UTC for each test. The accepted and the refused rows lie one hour apart,
// so a local offset could move the limit.
class ParserStartTime : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before setenv, which may invalidate the pointer from getenv.
        const char* tz = getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) savedTz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", savedTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(ParserStartTime, OnlyTimesTheFirmwareHolds) {
    // 2^32 seconds after the start of 2000 is 2136-02-07 06:28:16, so hour 6 fits and hour 7 does
    // not. The year 2163 would wrap to a date in 2026.
    const struct {
        const char* line;
        int result;
    } cases[] = {
        {"-AdpPR -SetStartTime 20000101 0 -a0", 0},   {"-AdpPR -SetStartTime 21360207 6 -a0", 0},
        {"-AdpPR -SetStartTime 21360207 7 -a0", -1},  {"-AdpPR -SetStartTime 21630101 1 -a0", -1},
        {"-AdpPR -SetStartTime 19991231 23 -a0", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::unique_ptr<TestTokens> tokens(makeTokens(c.line));
        struct tm start = {};
        EXPECT_EQ(c.result, takeStartTime(tokens->get(), 1, &start));
        if (c.result == 0) {
            EXPECT_EQ(0, start.tm_min);
        }
    }
}

}  // namespace

}  // namespace parser_starttime_test
