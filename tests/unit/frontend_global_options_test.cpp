// Global options after a command: what each one changes in the output sink and the logs.
#include <gtest/gtest.h>

#include <string>

#include "util/CtPrint.h"
#include "cli/GlobalOptions.h"
#include "util/Logger.h"
#include "cli/Tokenizer.h"

namespace frontend_global_options_test {

namespace {

// A snapshot of what the options may change. Comparing it as a whole also catches an option that
// alters a setting it should leave alone.
struct Settings {
    unsigned char flags;
    unsigned char pageLines;
    std::string outputLog;
    std::string appLog;
    unsigned char appMode;
    unsigned char debugMode;
    unsigned char debugLevel;

    bool operator==(const Settings& o) const {
        return flags == o.flags && pageLines == o.pageLines && outputLog == o.outputLog && appLog == o.appLog &&
               appMode == o.appMode && debugMode == o.debugMode && debugLevel == o.debugLevel;
    }
};

// Lets a failed comparison print readable values. The casts to int matter because an unsigned char
// would be written as a character.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
    return os << "flags " << int(s.flags) << " page " << int(s.pageLines) << " out " << s.outputLog << " app "
              << s.appLog << " modes " << int(s.appMode) << "/" << int(s.debugMode) << " level " << int(s.debugLevel);
}

Settings current() {
    CtPrint* sink = CtPrint::getInstance();
    return {
        sink->getFlags(), sink->getPageLines(), sink->getLogFileName().c_str(), getAppLogger()->getFileName().c_str(),
        getAppLogMode(),  getDebugLogMode(),    getDebugLogger()->getLevel()};
}

// Puts a snapshot back into the shared sink and loggers. The file mode of the two loggers is not
// part of Settings, so both are simply set to append.
void restore(const Settings& s) {
    CtPrint* sink = CtPrint::getInstance();
    sink->setFlags(s.flags);
    sink->setPageLines(s.pageLines);
    sink->setLogFileName(s.outputLog.c_str());
    setAppLogFileName(s.appLog.c_str());
    setAppLogMode(s.appMode);
    setDebugLogMode(s.debugMode);
    getAppLogger()->setMode(FileLogger::ModeAppend);
    getDebugLogger()->setMode(FileLogger::ModeAppend);
    getDebugLogger()->setLevel(s.debugLevel);
}

// Scans the command line (output log off, as the manager does), then applies
// its global options with the output log on; answers the settings after them.
Settings applyTo(const std::string& text, int* result) {
    Settings before = current();
    // Flag 0x01 is the screen and 0x02 the output log. Scanning runs with the screen alone, and
    // what it prints is captured and dropped.
    CtPrint::getInstance()->setFlags(0x01);
    Tokenizer tokenizer;
    testing::internal::CaptureStdout();
    ArrayList<Token*>* tokens = tokenizer.tokenize(text.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_NE(tokens, nullptr) << text;
    // Both outputs are switched on before the options are applied, so that -Silent and -NoLog each
    // have a bit to clear.
    CtPrint::getInstance()->setFlags(0x03);
    *result = tokens != nullptr ? applyGlobalOptions(tokens) : -2;
    // Has to be read before restore(), which undoes what the options did.
    Settings after = current();
    restore(before);
    return after;
}

TEST(FrontendGlobalOptions, EachOptionChangesItsSetting) {
    Settings base = current();
    // applyTo() sets both bits before applying the options, whatever the sink held earlier, so the
    // expected value must start from 0x03.
    base.flags = 0x03;
    struct Case {
        const char* options;
        Settings expected;
    };
    // Builds an expected value as the base plus one change. The parameter is a plain function
    // pointer, so the lambdas passed to it cannot capture anything.
    auto with = [&](void (*change)(Settings&)) {
        Settings s = base;
        change(s);
        return s;
    };
    // -page without a number means 24 lines. 300 is stored in an unsigned char and becomes 44,
    // which is 300 - 256. Debug level 9 is lowered to 4. -Append equals the base, because the
    // loggers already append.
    const Case cases[] = {
        {"", base},
        {"-page ", with([](Settings& s) { s.pageLines = 24; })},
        {"-page 0 ", with([](Settings& s) { s.pageLines = 0; })},
        {"-page 300 ", with([](Settings& s) { s.pageLines = 44; })},
        {"-Silent ", with([](Settings& s) { s.flags = 0x02; })},
        {"-Silent -NoLog ", with([](Settings& s) {
             // -NoLog clears the output log bit and sets both log modes to 2. Together with
             // -Silent no output bit is left.
             s.flags = 0;
             s.appMode = 2;
             s.debugMode = 2;
         })},
        {"-SetDbgLevel 9 ", with([](Settings& s) { s.debugLevel = 4; })},
        {"-SetDbgLevel 2 ", with([](Settings& s) { s.debugLevel = 2; })},
        // -LogFile names the application log, -AppLogFile the output log.
        {"-LogFile x.log ", with([](Settings& s) { s.appLog = "x.log"; })},
        {"-AppLogFile y.log ", with([](Settings& s) { s.outputLog = "y.log"; })},
        {"-NewFile ", with([](Settings& s) {
             s.appMode = 1;
             s.debugMode = 1;
         })},
        {"-Append ", base},
        {"-Silent -AppLogFile o.log -SetDbgLevel 1 -LogFile a.log -NoLog -NewFile -page 30 ", with([](Settings& s) {
             // Options take effect in the order written. -NewFile comes after -NoLog, so both
             // modes end at 1, while the output log bit cleared by -NoLog stays cleared.
             s.flags = 0;
             s.outputLog = "o.log";
             s.debugLevel = 1;
             s.appLog = "a.log";
             s.appMode = 1;
             s.debugMode = 1;
             s.pageLines = 30;
         })},
    };
    for (const Case& c : cases) {
        // Starts at a value that is neither success (0) nor failure (-1).
        int result = 1;
        Settings after = applyTo(std::string("-AdpCount ") + c.options, &result);
        EXPECT_EQ(result, 0) << c.options;
        EXPECT_EQ(after, c.expected) << c.options;
    }
}

// A help topic is a value, not an option; the options after it still apply.
TEST(FrontendGlobalOptions, HelpKeepsItsTrailingOptions) {
    int result = 1;
    // No topic follows -h here, so -NoLog must still be read as an option and not as the topic.
    Settings after = applyTo("-h -NoLog ", &result);
    EXPECT_EQ(after.appMode, 2);
    EXPECT_EQ(after.flags & 0x02, 0);
    after = applyTo("-h AdpAllInfo -page ", &result);
    EXPECT_EQ(after.pageLines, 24);
}

TEST(FrontendGlobalOptions, MissingValueIsReported) {
    // The list is built by hand so that it can pair an option with a value of the wrong kind. The
    // tokens live on the stack, and their used marks are read after the call.
    ArrayList<Token*> tokens(4);
    Token command(TOKEN_ADPCOUNT, nullptr);
    Token level(TOKEN_SET_LOG_LEVEL, nullptr);
    Token name(TOKEN_SET_LOG_FILE_NAME, nullptr);
    Token number(TOKEN_NUMBER, new TokenValueInt(3));
    tokens.add(&command);
    tokens.add(&name);
    tokens.add(&number);  // a number where a file name belongs
    tokens.add(&level);   // no value at the end
    Settings before = current();
    EXPECT_EQ(applyGlobalOptions(&tokens), -1);
    // An option whose value is missing or of the wrong kind must leave its setting untouched.
    EXPECT_EQ(current(), before);
    EXPECT_TRUE(name.isUsed());
    // The unsuitable number is marked as used as well, along with the option before it. The
    // command token is not a global option and stays unused.
    EXPECT_TRUE(number.isUsed());
    EXPECT_TRUE(level.isUsed());
    EXPECT_FALSE(command.isUsed());
}

}  // namespace

}  // namespace frontend_global_options_test
