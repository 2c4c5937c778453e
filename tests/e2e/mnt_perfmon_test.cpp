// Performance monitor command end to end: collection start and stop, the result file
// across runs, and the refusals.
#include "tests/e2e/mnt_fixture.h"

namespace mnt_perfmon_test {

namespace {

using mnt::Case;
using mnt::kRefused;

// The block appended when no collection has been made. It ends in three empty lines, as the full
// block does, so that blocks stay apart in the file.
const std::string kNothing = "CACHE METRICS,None to Report\nLD OVERALL METRICS,None to Report\n\n\n\n";

// The block of a 600-second collection over virtual drive 0.
std::string collected() {
    // Each histogram row of the cache part has its own range of values, 0 to 5, 10 to 15 and so
    // on, so a swapped row or column shows up. In the drive part a row has 13 counts: six by size,
    // then seven by randomness.
    return "CACHE METRICS\n,Collection Period (sec),600\n,Avg Dirty Cache (pct cache size),10\n"
           ",Avg Cache Used (pct cache size),35\n,Read Ahead Cache (MB),64\n,Unused Read Ahead Cache (MB),8\n"
           ",Read Ahead SSC (MB),0\n,Unused Read Ahead SSC (MB),0\n,Flush Block Time (ms),12\n"
           ",Target LD,0\n,,,Histogram,Size\n,,,Range,<=512Bytes,<=4KB,<=16KB,<=64KB,<=256KB,>256KB\n"
           ",,,Cache Read Count,0,1,2,3,4,5\n,,,Cache Write Count,10,11,12,13,14,15\n"
           ",,,SSC Read Count,20,21,22,23,24,25\n,,,SSC Write Count,30,31,32,33,34,35\n"
           "LD OVERALL METRICS\n,Collection Period (sec),600\n,Target LD,0\n,,,Idle Time (sec),300\n"
           ",,,Read MB,100\n,,,Write MB,50\n,,,Histogram,Size,,,,,,Randomness\n"
           ",,,Range,<=512Bytes,<=4KB,<=16KB,<=64KB,<=256KB,>256KB,Sequential,<=64K,<=512K,<=16M,<=256MB,<=1GB,>1GB\n"
           ",,,Read Count,1,2,3,4,5,6,0,1,2,3,4,5,6\n,,,Write Count,2,3,4,5,6,7,7,6,5,4,3,2,1\n\n\n\n";
}

class PerfMon : public mnt::MntTest {};

// The steps depend on each other: results are fetched once before the start and once after the
// stop, and both blocks must follow the text already in the file.
TEST_F(PerfMon, ResultFileGrowsByOneBlockPerRun) {
    // Creates virtual drive 0, the target named in the collected block.
    configure();
    dir_.write("perf.csv", "earlier\n");
    runCases({
        {"nothing collected", {"-PerfMon", "-GetResults", "-f", "perf.csv", "-a0"}, "", 0},
        {"start", {"-PerfMon", "-Start", "-interval", "10", "-a0"}, "", 0},
    });
    // Moves the simulated clock between start and stop. These 600 seconds are the collection
    // period in the result.
    clock("600");
    runCases({
        {"stop", {"-PerfMon", "-Stop", "-a0"}, "", 0},
        {"collected", {"-PerfMon", "-GetResults", "-f", "perf.csv", "-a0"}, "", 0},
    });
    EXPECT_EQ("earlier\n" + kNothing + collected(), dir_.read("perf.csv"));
    std::vector<std::string> control = requests("0x01170100");
    ASSERT_EQ(2u, control.size());
    // The interval is sent in minutes, unscaled. Stopping uses the same command with an interval
    // of 0.
    EXPECT_EQ(0u, control[0].find("0x01170100 0x0000000A "));  // 10 minutes
    EXPECT_EQ(0u, control[1].find("0x01170100 0x00000000 "));  // stop
}

TEST_F(PerfMon, StartDefaultsAndRefusals) {
    // The accepted rows come first and last, around the refused ones. 65537 would pass as 1 if it
    // were cut to 16 bits before the range check.
    runCases({
        {"five minutes", {"-PerfMon", "-Start", "-a0"}, "", 0},
        {"interval 0", {"-PerfMon", "-Start", "-interval", "0", "-a0"}, mnt::kParseFailed, 1},
        {"interval 1441", {"-PerfMon", "-Start", "-interval", "1441", "-a0"}, mnt::kParseFailed, 1},
        // Numbers whose low 16 bits would be a valid interval (1 and 1440) are refused whole.
        {"interval 65537", {"-PerfMon", "-Start", "-interval", "65537", "-a0"}, mnt::kParseFailed, 1},
        {"interval 67000", {"-PerfMon", "-Start", "-interval", "67000", "-a0"}, mnt::kParseFailed, 1},
        {"interval 65536", {"-PerfMon", "-Start", "-interval", "65536", "-a0"}, mnt::kParseFailed, 1},
        {"interval 1440", {"-PerfMon", "-Start", "-interval", "1440", "-a0"}, "", 0},
    });
    // The later start replaces the five-minute interval of the first.
    EXPECT_EQ(1440, controller()["perfMon"]["interval"]);
    std::vector<std::string> starts = requests("0x01170100");
    // Seven command lines give only two requests, so the refused intervals do not reach the
    // controller. Without -interval the request carries 5, and 0x5A0 is 1440.
    ASSERT_EQ(2u, starts.size());
    EXPECT_EQ(0u, starts[0].find("0x01170100 0x00000005 "));
    EXPECT_EQ(0u, starts[1].find("0x01170100 0x000005A0 "));
}

TEST_F(PerfMon, FailedResultsAddNothing) {
    dir_.write("perf.csv", "earlier\n");
    // The results command fails once with status 4, which becomes the exit code.
    fault("0x01170200", "4");
    runCases({{"refused",
               {"-PerfMon", "-GetResults", "-f", "perf.csv", "-a0"},
               "Adapter #0: Failed to Perform PerfMonCp Operation.\n",
               4}});
    // The file is unchanged, without even the block for an empty collection.
    EXPECT_EQ("earlier\n", dir_.read("perf.csv"));
    fault("0x01170100", "3");
    runCases(
        {{"start refused", {"-PerfMon", "-Start", "-a0"}, "Adapter #0: Failed to Perform PerfMonCp Operation.\n", 3}});
}

TEST_F(PerfMon, NotOffered) {
    // Takes the feature out of the controller's information, which the tool consults before it
    // sends anything.
    edit([](nlohmann::json& s) { s["controllers"][0]["info"]["perfMon"] = false; });
    for (const char* sub : {"-Start", "-Stop"})
        runCases({{sub, {"-PerfMon", sub, "-a0"}, "Performance Monitor is not supported\n", 1}});
    runCases(
        {{"results", {"-PerfMon", "-GetResults", "-f", "p.csv", "-a0"}, "Performance Monitor is not supported\n", 1}});
    // The result file is not created when the feature is missing.
    EXPECT_FALSE(dir_.exists("p.csv"));
    // The short prefix covers both the control and the results commands.
    EXPECT_TRUE(requests("0x0117").empty());
}

}  // namespace

}  // namespace mnt_perfmon_test
