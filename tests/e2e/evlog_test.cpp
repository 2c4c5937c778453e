// Event log command (-AdpEventLog) end to end: the log information on the screen, the
// event blocks written to the output file, class filters through the exit code, the
// clear, an empty log and every argument type of the event printer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace evlog_test {

namespace {

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kSuccess = "Success in AdpEventLog\n";
const std::string kFailed = "AdpEventLog failed\n";
// The simulator's start clock in UTC, as asctime writes it.
const std::string kStartTime = "Mon Jan  5 09:00:00 2026\n";

std::string exitLine(int code) {
    char buf[32];
    snprintf(buf, sizeof buf, "\nExit Code: 0x%.2x\n", code);
    return buf;
}

std::string screen(const std::string& body, int code) { return kAccepted + body + exitLine(code); }

// The text block of one event, up to and with its argument lines.
std::string block(unsigned seq, unsigned code, int cls, unsigned locale, const std::string& description,
                  const std::string& data = "None\n", const std::string& time = "Time: " + kStartTime + "\n") {
    char head[160];
    snprintf(head, sizeof head, "\n\nseqNum: 0x%.8x\n", seq);
    char mid[160];
    snprintf(mid, sizeof mid, "Code: 0x%.8x\nClass: %d\nLocale: 0x%.2x\n", code, cls, locale);
    return head + time + mid + "Event Description: " + description + "\nEvent Data:\n===========\n" + data;
}

std::string countHeader(int adapter, int count) {
    return "\nAdapter: " + std::to_string(adapter) + " - Number of Events : " + std::to_string(count) + "\n\n";
}

// The records of a log file, each without its time stamp and source line:
// "(Module)(Level) source : text".
std::vector<std::string> logRecords(const std::string& log) {
    static const std::regex record(R"(^\d\d/\d\d/\d{4} [ \d]\d:\d\d:\d\d  (\(\w+\)\(\w+\) \S+) \d+ : (.*)$)");
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        out.push_back(std::regex_match(line, m, record) ? m.str(1) + " : " + m.str(2) : "BAD RECORD: " + line);
    }
    return out;
}

class EventLog : public ::testing::Test {
protected:
    TempDir dir_;
    std::map<std::string, std::string> env_{{"TZ", "UTC"}, {"QUARNLIB_SIM_TRACE", ""}};

    void init(const std::vector<std::string>& args = {}) {
        std::vector<std::string> a = {"init", "--drives", "2"};
        a.insert(a.end(), args.begin(), args.end());
        RunResult r = runQuarnsim(dir_, a);
        ASSERT_EQ(0, r.code) << r.err;
    }
    void event(const std::vector<std::string>& args) {
        std::vector<std::string> a = {"event"};
        a.insert(a.end(), args.begin(), args.end());
        RunResult r = runQuarnsim(dir_, a);
        ASSERT_EQ(0, r.code) << r.err;
    }
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(0, r.code) << r.err;
    }
    // A log of events 1 to `n`, all alike, and the counter past them.
    static void fillLog(nlohmann::json& ev, unsigned n) {
        ev["log"] = nlohmann::json::array();
        for (unsigned s = 1; s <= n; ++s)
            ev["log"].push_back(
                {{"seq", s}, {"time", 1767603600}, {"code", 1}, {"class", 0}, {"locale", 0x20}, {"description", "e"}});
        ev["nextSeq"] = n + 1;
    }
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), "-AdpEventLog");
        return runTarnix(dir_, args, env_);
    }
    // Event-list requests of the last traced run.
    int listReads() {
        std::istringstream trace(dir_.read("trace.txt"));
        std::string line;
        int n = 0;
        while (std::getline(trace, line)) n += line.find("opcode=0x01040300") != std::string::npos;
        return n;
    }
    void traced() { env_["QUARNLIB_SIM_TRACE"] = dir_.file("trace.txt"); }

    // Four events: information, critical, warning, fatal (sequence numbers 1 to 4).
    void fourEvents() {
        init();
        event({"0x71", "0", "Controller started"});
        event({"0x72", "2", "Drive failed", "--locale", "2", "--type", "10", "--args", "14000103"});
        event({"0x73", "1", "Battery low", "--locale", "8"});
        event({"0x74", "3", "Virtual drive offline", "--locale", "1", "--type", "2", "--args", "05000000"});
    }
    std::string e1() { return block(1, 0x71, 0, 0x20, "Controller started"); }
    std::string e2() {
        return block(2, 0x72, 2, 0x02, "Drive failed", "Device ID: 20\nEnclosure Index: 1\nSlot Number: 3\n");
    }
    std::string e3() { return block(3, 0x73, 1, 0x08, "Battery low"); }
    std::string e4() { return block(4, 0x74, 3, 0x01, "Virtual drive offline", "Target Id: 5\n"); }
};

TEST_F(EventLog, InfoShowsTheFiveSequenceNumbers) {
    init();
    const std::string empty =
        "Adapter #0\n\nNewest Seqnum: 0x00000000\nOldest Seqnum: 0x00000001\n"
        "Clear Seqnum: 0x00000000\nShutdown Seqnum: 0x00000000\nReboot Seqnum: 0x00000001\n\n";
    RunResult r = run({"-GetEventLogInfo", "-a0"});
    EXPECT_EQ(screen(empty + kSuccess, 0), r.out);

    fourEvents();
    set("/controllers/0/events/shutdownSeq", "2");
    set("/controllers/0/events/bootSeq", "3");
    r = run({"-GetEventLogInfo", "-a0"});
    EXPECT_EQ(screen("Adapter #0\n\nNewest Seqnum: 0x00000004\nOldest Seqnum: 0x00000001\n"
                     "Clear Seqnum: 0x00000000\nShutdown Seqnum: 0x00000002\nReboot Seqnum: 0x00000003\n\n" +
                         kSuccess,
                     0),
              r.out);
}

TEST_F(EventLog, FetchesWriteTheirEventsToTheFile) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string file;
        int code;
        std::string shown = kSuccess;
    };
    const std::string kept = "old contents\n";
    const std::string refused = "Failed to parse command. Use -h option for usage.\n";
    fourEvents();
    set("/controllers/0/events/shutdownSeq", "2");
    set("/controllers/0/events/bootSeq", "3");
    const Case cases[] = {
        // The clear sequence number 0 lies below the oldest event: the fetch starts there.
        {"all", {"-GetEvents", "-f", "ev.txt"}, countHeader(0, 4) + e1() + e2() + e3() + e4(), 0},
        {"since reboot", {"-GetSinceReboot", "-f", "ev.txt"}, countHeader(0, 2) + e3() + e4(), 0},
        {"since shutdown", {"-GetSinceShutdown", "-f", "ev.txt"}, countHeader(0, 3) + e2() + e3() + e4(), 0},
        {"include deleted", {"-IncludeDeleted", "-f", "ev.txt"}, countHeader(0, 4) + e1() + e2() + e3() + e4(), 0},
        {"critical", {"-GetEvents", "-critical", "-f", "ev.txt"}, countHeader(0, 4) + e2(), 0},
        {"warning and fatal", {"-GetEvents", "-warning", "-FATAL", "-f", "ev.txt"}, countHeader(0, 4) + e3() + e4(), 0},
        {"critical since reboot: none", {"-GetSinceReboot", "-critical", "-f", "ev.txt"}, countHeader(0, 2), 1},
        {"latest two, newest first", {"-GetLatest", "2", "-f", "ev.txt"}, e4() + e3(), 0},
        {"latest beyond the log", {"-GetLatest", "9", "-f", "ev.txt"}, e4() + e3() + e2() + e1(), 0},
        {"latest info and critical", {"-GetLatest", "5", "-info", "-critical", "-f", "ev.txt"}, e2() + e1(), 0},
        {"latest zero", {"-GetLatest", "0", "-f", "ev.txt"}, "", 0},
        {"latest fatal", {"-GetLatest", "1", "-fatal", "-f", "ev.txt"}, e4(), 0},
        {"latest 65535", {"-GetLatest", "65535", "-f", "ev.txt"}, e4() + e3() + e2() + e1(), 0},
        // A count is checked whole, not cut to 16 bits (1, 0).
        {"latest 65537", {"-GetLatest", "65537", "-f", "ev.txt"}, kept, 1, refused},
        {"latest 65536", {"-GetLatest", "65536", "-f", "ev.txt"}, kept, 1, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write("ev.txt", "old contents\n");
        std::vector<std::string> args = c.args;
        args.push_back("-a0");
        RunResult r = run(args);
        EXPECT_EQ(screen(c.shown, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
        EXPECT_EQ(c.file, dir_.read("ev.txt"));
    }
}

TEST_F(EventLog, ClassFiltersWithoutFileAnswerByExitCode) {
    fourEvents();
    set("/controllers/0/events/bootSeq", "3");
    struct Case {
        std::vector<std::string> args;
        int code;
        int reads;
    };
    const Case cases[] = {
        {{"-GetEvents", "-critical"}, 0, 1},
        {{"-GetSinceReboot", "-critical"}, 1, 1},
        {{"-GetSinceReboot", "-warning"}, 0, 1},
        {{"-GetEvents"}, 0, 1},                 // without a filter: one batch, nothing printed
        {{"-GetLatest", "3", "-fatal"}, 0, 1},  // the newest event matches: the walk stops
        {{"-GetLatest", "3", "-info"}, 0, 4},   // without a file nothing counts: down to the oldest
        {{"-GetLatest", "0", "-fatal"}, 1, 0},
    };
    traced();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        dir_.write("trace.txt", "");
        std::vector<std::string> args = c.args;
        args.push_back("-a0");
        RunResult r = run(args);
        EXPECT_EQ(screen(kSuccess, c.code), r.out);
        EXPECT_EQ(c.reads, listReads());
    }
}

TEST_F(EventLog, LaterAdaptersAppendToTheFile) {
    init({"--controllers", "2"});
    event({"0x71", "0", "Controller started", "--controller", "0"});
    event({"0x81", "1", "Second controller", "--controller", "1"});
    event({"0x82", "0", "Second again", "--controller", "1"});
    const std::string expected = countHeader(0, 1) + block(1, 0x71, 0, 0x20, "Controller started") + countHeader(1, 2) +
                                 block(1, 0x81, 1, 0x20, "Second controller") + block(2, 0x82, 0, 0x20, "Second again");
    for (const char* adapters : {"-a0,1", "-aALL"}) {
        SCOPED_TRACE(adapters);
        dir_.write("ev.txt", "old contents\n");
        RunResult r = run({"-GetEvents", "-f", "ev.txt", adapters});
        // The scanner echoes the comma of an adapter list.
        std::string echo = adapters[2] == '0' ? "," : "";
        EXPECT_EQ(echo + screen(kSuccess + kSuccess, 0), r.out);
        EXPECT_EQ(expected, dir_.read("ev.txt"));
    }
}

// Over several adapters a class filter reads every one named and answers 0 when any
// holds an event of its classes, 1 when none does; a failing adapter still ends the
// command with its status.
TEST_F(EventLog, ClassFiltersOverSeveralAdapters) {
    init({"--controllers", "3"});
    event({"0x72", "2", "Drive failed", "--controller", "1"});
    const struct {
        std::vector<std::string> args;
        const char* adapters;
        int code;
        int runs;  // adapters read, each with its success line
    } cases[] = {
        {{"-GetEvents", "-critical"}, "-a1", 0, 1},        {{"-GetEvents", "-critical"}, "-a0", 1, 1},
        {{"-GetEvents", "-critical"}, "-aALL", 0, 3},      {{"-GetSinceReboot", "-critical", "-fatal"}, "-aALL", 0, 3},
        {{"-GetEvents", "-critical"}, "-a0,1", 0, 2},      {{"-GetEvents", "-critical"}, "-a1,0", 0, 2},
        {{"-GetEvents", "-critical"}, "-a0,2", 1, 2},      {{"-GetEvents", "-fatal"}, "-aALL", 1, 3},
        {{"-GetLatest", "5", "-critical"}, "-aALL", 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.adapters);
        std::vector<std::string> args = c.args;
        args.push_back(c.adapters);
        RunResult r = run(args);
        std::string successes;
        for (int k = 0; k < c.runs; ++k) successes += kSuccess;
        EXPECT_EQ(std::string(c.adapters[3] == ',' ? "," : "") + screen(successes, c.code), r.out);
    }
    // A log that cannot be read is a failure, not a search that found nothing: the first
    // one ends the command, before or after the adapter that holds the event.
    ASSERT_EQ(0, runQuarnsim(dir_, {"fault", "0x01040100", "3", "--controller", "0"}).code);
    EXPECT_EQ(screen(kFailed, 3), run({"-GetEvents", "-critical", "-aALL"}).out);
    ASSERT_EQ(0, runQuarnsim(dir_, {"fault", "0x01040100", "3", "--controller", "2"}).code);
    EXPECT_EQ(screen(kSuccess + kSuccess + kFailed, 3), run({"-GetEvents", "-critical", "-aALL"}).out);
}

// A clear keeps the cleared events as deleted ones: only -IncludeDeleted, which starts
// at the oldest event, shows them; the fetches since the clear and since the reboot or
// shutdown begin with the clear. Newer events push the oldest out past the capacity.
TEST_F(EventLog, ClearKeepsTheClearedEventsAsDeleted) {
    fourEvents();
    set("/controllers/0/events/bootSeq", "3");
    RunResult r = run({"-Clear", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    r = run({"-GetEventLogInfo", "-a0"});
    EXPECT_EQ(screen("Adapter #0\n\nNewest Seqnum: 0x00000005\nOldest Seqnum: 0x00000001\n"
                     "Clear Seqnum: 0x00000005\nShutdown Seqnum: 0x00000005\nReboot Seqnum: 0x00000005\n\n" +
                         kSuccess,
                     0),
              r.out);
    const std::string cleared = block(5, 4, 0, 0x20, "Event log cleared");
    const struct {
        const char* fetch;
        std::string file;
    } cases[] = {
        {"-GetEvents", countHeader(0, 1) + cleared},
        {"-GetSinceReboot", countHeader(0, 1) + cleared},
        {"-GetSinceShutdown", countHeader(0, 1) + cleared},
        {"-IncludeDeleted", countHeader(0, 5) + e1() + e2() + e3() + e4() + cleared},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fetch);
        r = run({c.fetch, "-f", "ev.txt", "-a0"});
        EXPECT_EQ(screen(kSuccess, 0), r.out);
        EXPECT_EQ(c.file, dir_.read("ev.txt"));
    }
    // Deleted events answer no class filter but -IncludeDeleted's.
    EXPECT_EQ(screen(kSuccess, 1), run({"-GetEvents", "-fatal", "-a0"}).out);
    EXPECT_EQ(screen(kSuccess, 0), run({"-IncludeDeleted", "-fatal", "-a0"}).out);

    set("/controllers/0/events/capacity", "5");
    event({"0x75", "0", "After the clear"});
    r = run({"-IncludeDeleted", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ(countHeader(0, 5) + e2() + e3() + e4() + cleared + block(6, 0x75, 0, 0x20, "After the clear"),
              dir_.read("ev.txt"));
}

// The firmware stamps its events in its own local time: the time printed is the
// controller's whatever the time zone the tool runs in.
TEST_F(EventLog, EventTimesAreTheControllersWhateverTheTimeZone) {
    fourEvents();
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York", "JST-9", "EST5EDT,M3.2.0,M11.1.0"}) {
        SCOPED_TRACE(zone);
        env_["TZ"] = zone;
        RunResult r = run({"-GetLatest", "1", "-f", "ev.txt", "-a0"});
        EXPECT_EQ(screen(kSuccess, 0), r.out);
        EXPECT_EQ(e4(), dir_.read("ev.txt"));
    }
}

// Events that arrive while the log is read lie past the range the count heads: the
// file lists what "Number of Events" counts, with the requests of a quiet log.
TEST_F(EventLog, EventsArrivingDuringTheReadAreNotListedUncounted) {
    fourEvents();
    set("/controllers/0/events/arriving", "1");
    RunResult r = run({"-GetEvents", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ(countHeader(0, 4) + e1() + e2() + e3() + e4(), dir_.read("ev.txt"));
    // The event arrived all the same, and the next read counts and lists it.
    const std::string arrived = block(5, 0xFFFF, 0, 0x20, "Event arrived during a read");
    r = run({"-GetEvents", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(countHeader(0, 5) + e1() + e2() + e3() + e4() + arrived, dir_.read("ev.txt"));
    EXPECT_NE(std::string::npos, run({"-GetEventLogInfo", "-a0"}).out.find("Newest Seqnum: 0x00000005\n"));
    // A class filter looks within the counted range only: here none since the reboot.
    set("/controllers/0/events/bootSeq", "6");
    set("/controllers/0/events/arriving", "1");
    r = run({"-GetSinceReboot", "-info", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 1), r.out);
    EXPECT_EQ(countHeader(0, 0), dir_.read("ev.txt"));

    // Across batches: 128 and 129 counted, an event arriving before every request.
    init();
    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    nlohmann::json& ev = state["controllers"][0]["events"];
    traced();
    for (unsigned n = 128; n <= 129; ++n) {
        SCOPED_TRACE(n);
        fillLog(ev, n);
        ev["arriving"] = 5;
        dir_.write("quarnlib-sim.json", state.dump());
        dir_.write("trace.txt", "");
        r = run({"-IncludeDeleted", "-f", "ev.txt", "-a0"});
        EXPECT_EQ(screen(kSuccess, 0), r.out);
        EXPECT_EQ(2, listReads());
        std::string file = dir_.read("ev.txt");
        EXPECT_EQ(0u, file.find(countHeader(0, n)));
        size_t blocks = 0;
        for (size_t at = 0; (at = file.find("seqNum: ", at)) != std::string::npos; ++at) ++blocks;
        EXPECT_EQ(n, blocks);
        char last[40];
        snprintf(last, sizeof last, "seqNum: 0x%.8x\n", n);
        EXPECT_NE(std::string::npos, file.find(last));
    }

    // A firmware whose count falls short of its log: the listing holds the counted
    // records, and a full batch past them is the last one asked for.
    fillLog(ev, 300);
    ev.erase("arriving");
    const struct {
        unsigned count;
        int reads;
    } shortCounts[] = {{0, 1}, {1, 2}, {128, 2}, {129, 3}};
    for (const auto& c : shortCounts) {
        SCOPED_TRACE(c.count);
        ev["countOverride"] = c.count;
        dir_.write("quarnlib-sim.json", state.dump());
        dir_.write("trace.txt", "");
        r = run({"-IncludeDeleted", "-f", "ev.txt", "-a0"});
        EXPECT_EQ(screen(kSuccess, 0), r.out);
        EXPECT_EQ(c.reads, listReads());
        std::string file = dir_.read("ev.txt");
        EXPECT_EQ(0u, file.find(countHeader(0, c.count)));
        size_t blocks = 0;
        for (size_t at = 0; (at = file.find("seqNum: ", at)) != std::string::npos; ++at) ++blocks;
        EXPECT_EQ(c.count, blocks);
    }
}

// The quick start's drill: a RAID 5 with a dedicated spare loses a member and the clock
// runs past the rebuild's end. Each event carries its own code, class and locale, names
// its drive (with both states of a state change) or virtual drive, and the time it
// happened: the rebuild's end and what it changes at 10:00, not at 11:00, where the
// clock was moved to. The virtual drive degrades when its member fails, before the
// spare takes the member's row and starts rebuilding.
TEST_F(EventLog, DrillEventsCarryTheirCodesSubjectsAndMoments) {
    RunResult r = runQuarnsim(dir_,
                              {"init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"});
    ASSERT_EQ(0, r.code) << r.err;
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
          std::vector<std::string>{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"}}) {
        r = runTarnix(dir_, step, env_);
        ASSERT_EQ(0, r.code) << r.out;
    }
    ASSERT_EQ(0, runQuarnsim(dir_, {"drive", "fail", "252:1"}).code);
    ASSERT_EQ(0, runQuarnsim(dir_, {"clock", "+7200"}).code);
    r = run({"-GetEvents", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);

    const std::string at9 = "Time: " + kStartTime + "\n", at10 = "Time: Mon Jan  5 10:00:00 2026\n\n";
    const std::string pd1 = "Device ID: 9\nEnclosure Index: 1\nSlot Number: 1\n";
    const std::string pd5 = "Device ID: 13\nEnclosure Index: 1\nSlot Number: 5\n";
    auto states = [](int from, int to) {
        return "Previous state: " + std::to_string(from) + "\nNew state: " + std::to_string(to) + "\n";
    };
    const std::string pd0 = "Device ID: 8\nEnclosure Index: 1\nSlot Number: 0\n";
    const std::string pd2 = "Device ID: 10\nEnclosure Index: 1\nSlot Number: 2\n";
    EXPECT_EQ(countHeader(0, 14) +
                  block(1, 0x72, 0, 0x02, "State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE",
                        pd0 + states(0, 24), at9) +
                  block(2, 0x72, 0, 0x02, "State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE",
                        pd1 + states(0, 24), at9) +
                  block(3, 0x72, 0, 0x02, "State change on PD 252:2 from UNCONFIGURED_GOOD to ONLINE",
                        pd2 + states(0, 24), at9) +
                  block(4, 0x52, 0, 0x01, "Created VD", "Target Id: 0\n", at9) +
                  block(5, 0x72, 0, 0x02, "State change on PD 252:5 from UNCONFIGURED_GOOD to HOT_SPARE",
                        pd5 + states(0, 2), at9) +
                  block(6, 0x54, 0, 0x02, "Hot spare created",
                        pd5 + "Spare Type: Dedicated Revertible \nArrays Dedicated to:0 \n", at9) +
                  block(7, 0x72, 2, 0x02, "State change on PD 252:1 from ONLINE to FAILED", pd1 + states(24, 17), at9) +
                  block(8, 0x51, 1, 0x01, "State change on VD 0 to DEGRADED", "Target Id: 0\n" + states(3, 2), at9) +
                  block(9, 0x72, 0, 0x02, "State change on PD 252:1 from FAILED to UNCONFIGURED_BAD",
                        pd1 + states(17, 1), at9) +
                  block(10, 0x72, 0, 0x02, "State change on PD 252:5 from HOT_SPARE to REBUILD", pd5 + states(2, 20),
                        at9) +
                  block(11, 0x80, 0, 0x02, "Rebuild started on PD 252:5", pd5, at9) +
                  block(12, 0x81, 0, 0x02, "Rebuild complete on PD 252:5", pd5, at10) +
                  block(13, 0x72, 0, 0x02, "State change on PD 252:5 from REBUILD to ONLINE", pd5 + states(20, 24),
                        at10) +
                  block(14, 0x51, 0, 0x01, "State change on VD 0 to OPTIMAL", "Target Id: 0\n" + states(2, 3), at10),
              dir_.read("ev.txt"));
}

// A patrol read ends on the clock, at its own moment, whether or not anyone reads its
// status: a day later the log holds its end at 10:00, before what happened since, and
// reading the status then adds nothing.
TEST_F(EventLog, PatrolReadEndsAtItsOwnMoment) {
    ASSERT_EQ(0, initSasDisks(dir_, 3).code);
    for (const std::vector<std::string>& step : {std::vector<std::string>{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
                                                 std::vector<std::string>{"-AdpPR", "-Start", "-a0"}}) {
        RunResult r = runTarnix(dir_, step, env_);
        ASSERT_EQ(0, r.code) << r.out;
    }
    ASSERT_EQ(0, runQuarnsim(dir_, {"clock", "+86400"}).code);
    const std::string at9 = "Time: " + kStartTime + "\n", at10 = "Time: Mon Jan  5 10:00:00 2026\n\n";
    std::string ran;
    for (int slot = 0; slot < 3; ++slot)
        ran += block(slot + 1, 0x72, 0, 0x02,
                     "State change on PD 252:" + std::to_string(slot) + " from UNCONFIGURED_GOOD to ONLINE",
                     "Device ID: " + std::to_string(8 + slot) + "\nEnclosure Index: 1\nSlot Number: " +
                         std::to_string(slot) + "\nPrevious state: 0\nNew state: 24\n",
                     at9);
    ran += block(4, 0x52, 0, 0x01, "Created VD", "Target Id: 0\n", at9) +
           block(5, 0x28, 0, 0x20, "Patrol Read started", "None\n", at9) +
           block(6, 0x27, 0, 0x20, "Patrol Read complete", "None\n", at10);
    RunResult r = run({"-GetEvents", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ(countHeader(0, 6) + ran, dir_.read("ev.txt"));

    ASSERT_EQ(0, runQuarnsim(dir_, {"drive", "predict", "252:2"}).code);
    r = runTarnix(dir_, {"-AdpPR", "-Info", "-a0"}, env_);
    EXPECT_NE(std::string::npos, r.out.find("Number of iterations completed: 1 \nCurrent State: Ready\n")) << r.out;
    r = run({"-GetEvents", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ(countHeader(0, 7) + ran +
                  block(7, 0x76, 1, 0x02, "Predictive failure: PD 252:2",
                        "Device ID: 10\nEnclosure Index: 1\nSlot Number: 2\n", "Time: Tue Jan  6 09:00:00 2026\n\n"),
              dir_.read("ev.txt"));
}

TEST_F(EventLog, EmptyLogSendsNoNewestFirstWalk) {
    init();
    traced();
    // Newest 0 lies below oldest 1: the walk down from the newest has nothing to read.
    RunResult r = run({"-GetLatest", "5", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ("", dir_.read("ev.txt"));
    EXPECT_EQ(0, listReads());
    dir_.write("trace.txt", "");
    r = run({"-GetEvents", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ(countHeader(0, 0), dir_.read("ev.txt"));
    EXPECT_EQ(1, listReads());
}

TEST_F(EventLog, FullBatchNeedsASecondFetch) {
    init();
    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    nlohmann::json& ev = state["controllers"][0]["events"];
    for (unsigned n = 128; n <= 129; ++n) {
        SCOPED_TRACE(n);
        fillLog(ev, n);
        dir_.write("quarnlib-sim.json", state.dump());
        traced();
        dir_.write("trace.txt", "");
        RunResult r = run({"-IncludeDeleted", "-f", "ev.txt", "-a0"});
        EXPECT_EQ(screen(kSuccess, 0), r.out);
        EXPECT_EQ(2, listReads());
        std::string file = dir_.read("ev.txt");
        EXPECT_EQ(0u, file.find(countHeader(0, n)));
        char last[40];
        snprintf(last, sizeof last, "seqNum: 0x%.8x\n", n);
        EXPECT_NE(std::string::npos, file.find(last));
    }
}

TEST_F(EventLog, FirmwareFailuresBecomeTheExitCode) {
    fourEvents();
    struct Case {
        const char* opcode;
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {"0x01040100", {"-GetEventLogInfo"}, 0x03},
        {"0x01040200", {"-Clear"}, 0x03},
        {"0x01040300", {"-GetEvents", "-f", "ev.txt"}, 0x03},
        {"0x01040300", {"-GetLatest", "2", "-f", "ev.txt"}, 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ASSERT_EQ(0, runQuarnsim(dir_, {"fault", c.opcode, "3"}).code);
        std::vector<std::string> args = c.args;
        args.push_back("-a0");
        RunResult r = run(args);
        EXPECT_EQ(screen(kFailed, c.code), r.out);
    }
}

// The fetches' records: the forward fetch logs each batch request and reply, and its
// failure, in the application log; the newest-first walk logs each request, and its
// failure, in the debug log.
TEST_F(EventLog, FetchesWriteTheirLogRecords) {
    fourEvents();
    const std::string src = "(Pravik)(Debug) CpMgmt/CmdPro/AdEvLgCp : ";
    const std::string batch = src + "AdpAlarm option execution started";
    auto request = [&src](int seq) {
        return src + "Event Opcode: 0x01040300, seqNum: " + std::to_string(seq) + ", retCode: 0, Event Count: 0";
    };
    const std::string failed = src + "Failed to get event list - error code 3";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool fault;
        std::vector<std::string> appLog, debugLog;
    };
    const Case cases[] = {
        {"forward fetch", {"-GetEvents", "-f", "ev.txt"}, false, {batch, batch}, {}},
        {"forward fetch fails", {"-GetEvents", "-f", "ev.txt"}, true, {batch, failed}, {}},
        {"newest first", {"-GetLatest", "2", "-f", "ev.txt"}, false, {}, {request(4), request(3)}},
        {"newest first fails", {"-GetLatest", "2", "-f", "ev.txt"}, true, {}, {request(4), failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write("Pravik.log", "");
        dir_.write("CtDbg.log", "");
        if (c.fault) {
            ASSERT_EQ(0, runQuarnsim(dir_, {"fault", "0x01040300", "3"}).code);
        }
        std::vector<std::string> args = c.args;
        args.push_back("-a0");
        RunResult r = run(args);
        EXPECT_EQ(screen(c.fault ? kFailed : kSuccess, c.fault ? 3 : 0), r.out);
        EXPECT_EQ(c.appLog, logRecords(dir_.read("Pravik.log")));
        EXPECT_EQ(c.debugLog, logRecords(dir_.read("CtDbg.log")));
    }
}

TEST_F(EventLog, UnopenableFileFailsWithoutDetail) {
    fourEvents();
    RunResult r = run({"-GetEvents", "-f", "no/such/folder/ev.txt", "-a0"});
    EXPECT_EQ(screen(kFailed, 1), r.out);
}

TEST_F(EventLog, ConsistencyCheckInconsistenciesOfChosenVirtualDrives) {
    init();
    // Virtual drives 0 (target 0) and 1 (target 1) on one array of both drives.
    set("/controllers/0/drives/0/state", "24");
    set("/controllers/0/drives/1/state", "24");
    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    nlohmann::json& c = state["controllers"][0];
    int d0 = c["drives"][0]["deviceId"], d1 = c["drives"][1]["deviceId"];
    c["config"] = {{"arrays", {{{"ref", 0}, {"drives", {d0, d1}}}}},
                   {"virtualDrives",
                    {{{"targetId", 0}, {"name", "a"}, {"raidLevel", 1}, {"arrays", {0}}, {"sizeBlocks", 2048}},
                     {{"targetId", 1}, {"name", "b"}, {"raidLevel", 1}, {"arrays", {0}}, {"sizeBlocks", 2048}}}},
                   {"spares", nlohmann::json::array()}};
    dir_.write("quarnlib-sim.json", state.dump());
    // Strip 7 of target 1 and strip 9 of target 0, and a non-CC event of target 1.
    event({"0x3F", "1", "Inconsistency", "--locale", "1", "--type", "9", "--args", "07000000000000000100"});
    event({"0x3F", "1", "Inconsistency", "--locale", "1", "--type", "9", "--args", "09000000000000000000"});
    event({"0x40", "0", "Other", "--locale", "1", "--type", "9", "--args", "07000000000000000100"});
    const std::string cc1 = block(1, 0x3F, 1, 0x01, "Inconsistency", "Target Id: 1\nStrip: 7\n");
    const std::string cc0 = block(2, 0x3F, 1, 0x01, "Inconsistency", "Target Id: 0\nStrip: 9\n");

    RunResult r = run({"-GetCCIncon", "-f", "cc.txt", "-L1", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ("Adapter #0\n\n" + cc1, dir_.read("cc.txt"));

    r = run({"-GetCCIncon", "-f", "cc.txt", "-LALL", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ("Adapter #0\n\n" + cc0 + cc1, dir_.read("cc.txt"));

    const std::string missing = "Adapter 0: Virtual Drive 3 Does not Exist.\n";
    const std::string none = "There are no CC errors logged. \n\n";
    r = run({"-GetCCIncon", "-f", "cc.txt", "-L3", "-a0"});
    EXPECT_EQ(screen(missing + none + kFailed, 1), r.out);
    EXPECT_EQ("Adapter #0\n\n" + missing + none, dir_.read("cc.txt"));
}

TEST_F(EventLog, ConsistencyCheckBoundsTheFirmwareCount) {
    init();
    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    nlohmann::json& c = state["controllers"][0];
    c["drives"][0]["state"] = 24;
    c["drives"][1]["state"] = 24;
    int d0 = c["drives"][0]["deviceId"], d1 = c["drives"][1]["deviceId"];
    c["config"] = {{"arrays", {{{"ref", 0}, {"drives", {d0, d1}}}}},
                   {"virtualDrives", {{{"targetId", 0}, {"name", "a"}, {"raidLevel", 1}, {"arrays", {0}}}}},
                   {"spares", nlohmann::json::array()}};
    dir_.write("quarnlib-sim.json", state.dump());
    event({"0x3F", "1", "Inconsistency", "--locale", "1", "--type", "9", "--args", "09000000000000000000"});
    // A count whose buffer size would wrap 32 bits: the log holds one event, so one is read.
    set("/controllers/0/events/countOverride", "4294967295");
    traced();
    RunResult r = run({"-GetCCIncon", "-f", "cc.txt", "-LALL", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ("Adapter #0\n\n" + block(1, 0x3F, 1, 0x01, "Inconsistency", "Target Id: 0\nStrip: 9\n"),
              dir_.read("cc.txt"));
    EXPECT_EQ(1, listReads());
}

TEST_F(EventLog, ConsistencyCheckWithoutVirtualDrivesOrEvents) {
    init();
    RunResult r = run({"-GetCCIncon", "-f", "cc.txt", "-LALL", "-a0"});
    EXPECT_EQ(screen("Adapter 0: No Virtual Drive Configured.\n" + kFailed, 1), r.out);
    EXPECT_FALSE(dir_.exists("cc.txt"));

    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    nlohmann::json& c = state["controllers"][0];
    int d0 = c["drives"][0]["deviceId"];
    c["drives"][0]["state"] = 24;
    c["config"] = {{"arrays", {{{"ref", 0}, {"drives", {d0}}}}},
                   {"virtualDrives", {{{"targetId", 0}, {"name", "a"}, {"raidLevel", 0}, {"arrays", {0}}}}},
                   {"spares", nlohmann::json::array()}};
    dir_.write("quarnlib-sim.json", state.dump());
    // Only events of the virtual-drive locale count.
    event({"0x71", "0", "Controller started"});
    r = run({"-GetCCIncon", "-f", "cc.txt", "-LALL", "-a0"});
    EXPECT_EQ(screen("Adapter 0: No VD related event logged.\n" + kSuccess, 0), r.out);
    EXPECT_FALSE(dir_.exists("cc.txt"));
}

// Every argument type of the printer, from one log written in one fetch.
TEST_F(EventLog, PrinterWritesEachArgumentType) {
    struct Case {
        int type;
        std::string args;  // hex of the argument area from record offset 32
        std::string data;
    };
    const std::string pd = "Device ID: 20\nEnclosure Index: 1\nSlot Number: 3\n";
    const std::string pdHex = "14000103";
    const std::string cdb16 = "12000000ff0000000000000000000000";
    std::string sense64(128, '0');
    sense64.replace(0, 4, "7005");
    std::string hexLines;
    for (int i = 0; i < 16; ++i) hexLines += i == 0 ? "0012 " : i == 4 ? "00ff " : "0000 ";
    std::string senseLines;
    for (int i = 0; i < 64; ++i) senseLines += i == 0 ? "0070 " : i == 1 ? "0005 " : "0000 ";
    auto text = [](const std::string& s, size_t width) {
        std::string h;
        char b[3];
        for (size_t i = 0; i < width; ++i) {
            snprintf(b, sizeof b, "%02x", i < s.size() ? (unsigned char)s[i] : 0);
            h += b;
        }
        return h;
    };
    const std::string ldProps =
        "Access Policy: 2\nCurrent Cache Policy: 4\nDefault Cache Policy: 1\n"
        "Disk Cache Policy: 3\nName: %s\nNoBgi: 1\n";
    auto props = [&](const char* name) {
        char b[256];
        snprintf(b, sizeof b, ldProps.c_str(), name);
        return std::string(b);
    };
    // 16-byte name, then default cache 1, access 2, disk cache 3, current cache 4, no BGI 1.
    const std::string ldPropsHex = text("old", 16) + "0102030401" + std::string(22, '0');
    std::string zeros42;
    for (int i = 0; i < 42; ++i) zeros42 += "0 ";
    const Case cases[] = {
        {0, "", "None\n"},
        {1, pdHex + "1040" + "0000" + cdb16 + sense64,
         pd + "CDB Length: 16\nCDB Data:\n" + hexLines + "Sense Length: 64\nSense Data:\n" + senseLines},
        {2, "05000000", "Target Id: 5\n"},
        {3, "0500000003000000", "LD Count: 3\nTarget Id: 5\n"},
        {4,
         "0010000000000000"
         "05000000",
         "LBA: 4096\nTarget Id: 5\n"},
        {5,
         "05000000"
         "01000000"
         "02000000",
         "Previous Owner: 1\nNew Owner: 2\nTarget Id: 5\n"},
        {6,
         "0100000000000000"
         "0200000000000000"
         "05000000" +
             pdHex,
         "VD LBA: 1\nPD LBA: 2\nTarget Id: 5\n" + pd},
        {7, "", "None\n"},
        {8,
         "05000000"
         "03000000"
         "02000000",
         "Target Id: 5\nPrevious state: 3\nNew state: 2\n"},
        {9,
         "2a00000000000000"
         "05000000",
         "Target Id: 5\nStrip: 42\n"},
        {10, pdHex, pd},
        {11, pdHex + "07000000", pd + "Error: 7\n"},
        {12, "ffffffffffffffff" + pdHex, pd + "LBA: 18446744073709551615\n"},
        {13, "0800000000000000" + pdHex + "05000000", pd + "Target Id: 5\nLBA: 8\n"},
        {14, "", ""},
        {15,
         pdHex + "00000000"
                 "18000000",
         pd + "Previous state: 0\nNew state: 24\n"},
        {16,
         "501a"
         "7900"
         "0010"
         "ab12",
         "VendorId: 1a50\nDeviceId: 79\nSubVendorId: 1000\nSubDeviceId: 12ab\n"},
        {17, "1e000000", "Rate: 30\n"},
        {18, text("battery relearn", 96), "String: battery relearn\n"},
        // 2000-01-02 03:04:05 as a date, 77 seconds since power-on.
        {19,
         "a57c0100"
         "4d000000",
         "Elapsed Time since power-on: 77\nTime: Sun Jan  2 03:04:05 2000\n\n"},
        {20,
         "01000000"
         "02000000" +
             text("bus fault", 64),
         "ECAR Register: 0x00000001\nELOG Register: 0x00000002\nDescription: bus fault\n"},
        {21,
         "05000000"
         "00000000" +
             ldPropsHex + text("new", 16) + "0102030401" + std::string(22, '0'),
         "Target Id: 5\nPrevious LD Properties\n" + props("old") + "New LD Properties\n" + props("new")},
        // Dedicated and enclosure affinity, arrays 3 and 7.
        {22,
         pdHex + "00000000"
                 "05000002"
                 "03000700",
         pd + "Spare Type: Dedicated  Enclosure Affinity\nArrays Dedicated to:3 7 \n"},
        // A count of 255 arrays stops at the end of the argument area: 42 numbers.
        {22,
         pdHex + "00000000"
                 "020000ff",
         pd + "Spare Type:  Revertible \nArrays Dedicated to:" + zeros42 + "\n"},
        {23, pdHex + "09000000", pd + "Index: 9\n"},
        {24, "02000000" + text("memory", 64), "Pass Count: 2\nDiag Name : memory\n"},
        {25,
         "02000000"
         "10000000"
         "aa55"
         "0000" +
             text("memory", 64),
         "Pass Count: 2\nOffset of Failure: 16\nGood Data: 170\nBad Data: 85\nDiag Name : memory\n"},
        // Bad block addresses above 32 bits are written in full.
        {26,
         "0000000001000000"
         "0100000001000000" +
             pdHex,
         pd + "Bad LBA     : 4294967296\nRemapped LBA: 4294967297\n"},
        {27,
         "02000000"
         "05000000",
         "Port: 2\nPhy : 5\n"},
        {28,
         pdHex + "01000000"
                 "02000000",
         pd + "Array: 1\nRow: 2\n"},
        {29,
         "1400"
         "fc00"
         "01"
         "03"
         "0000"
         "0100c05000c50050"
         "0200c05000c50050",
         "Device ID: 20\nEnclosure Device ID: 252\nEnclosure Index: 1\nSlot Number: 3\n"
         "SAS Address 1: 5000c50050c00001\nSAS Address 2: 5000c50050c00002\n"},
        {30, "", "None\n"},
        {33, "", "None\n"},
        {34,
         "00000000"
         "01000000",
         "Redundant path is 1 \n"},
        {35, "", "None\n"},
        {200, "", "None\n"},
    };
    init();
    std::string expected;
    unsigned seq = 0;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"0x10", "0", "type " + std::to_string(c.type), "--type",
                                         std::to_string(c.type)};
        if (!c.args.empty()) {
            args.push_back("--args");
            args.push_back(c.args);
        }
        event(args);
        expected += block(++seq, 0x10, 0, 0x20, "type " + std::to_string(c.type), c.data);
    }
    RunResult r = run({"-GetEvents", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ(countHeader(0, seq) + expected, dir_.read("ev.txt"));
}

// Time stamps and the description's length, from records set in the simulator.
TEST_F(EventLog, PrinterTimeStampsAndLongDescription) {
    init();
    const std::string longText(128, 'x');
    nlohmann::json log = nlohmann::json::array();
    log.push_back({{"seq", 1},
                   {"stamp", 0xFF00012C},
                   {"code", 1},
                   {"class", 0},
                   {"locale", 0x20},
                   {"description", "boot relative"}});
    log.push_back({{"seq", 2}, {"stamp", 0}, {"code", 1}, {"class", -1}, {"locale", 0x20}, {"description", longText}});
    // 2000-07-01 12:00:00 in seconds: in summer time it is shown as that local time, one
    // hour earlier than the plain conversion (13:00) gives.
    log.push_back(
        {{"seq", 3}, {"stamp", 15768000}, {"code", 1}, {"class", 0}, {"locale", 0x20}, {"description", "summer"}});
    // Seconds since reboot fill the low 24 bits: 100000 needs more than 16.
    log.push_back({{"seq", 4},
                   {"stamp", 0xFF000000 + 100000},
                   {"code", 1},
                   {"class", 0},
                   {"locale", 0x20},
                   {"description", "long since boot"}});
    set("/controllers/0/events/log", log.dump());
    set("/controllers/0/events/nextSeq", "5");
    env_["TZ"] = "CET-1CEST,M3.5.0,M10.5.0/3";
    // The newest-first walk asks for every class, so the class -1 event comes back too.
    RunResult r = run({"-GetLatest", "4", "-f", "ev.txt", "-a0"});
    EXPECT_EQ(screen(kSuccess, 0), r.out);
    EXPECT_EQ(block(4, 1, 0, 0x20, "long since boot", "None\n", "Seconds since last reboot: 100000\n") +
                  block(3, 1, 0, 0x20, "summer", "None\n", "Time: Sat Jul  1 12:00:00 2000\n\n") +
                  block(2, 1, -1, 0x20, std::string(127, 'x'), "None\n", "Time: Sat Jan  1 00:00:00 2000\n\n") +
                  block(1, 1, 0, 0x20, "boot relative", "None\n", "Seconds since last reboot: 300\n"),
              dir_.read("ev.txt"));
}

}  // namespace

}  // namespace evlog_test
