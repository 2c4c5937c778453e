// The dispatcher's walk over several records and the run status it answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "CpMgmt/CommandProcessor.h"
#include "util/CtPrint.h"
#include "CpMgmt/CpController.h"
#include "CpMgmt/CpControllerMgmt.h"

namespace dispatch_walk_test {

namespace {

// Token ids without a command word, free for these tests.
const unsigned short kTestCommand = 250;
const unsigned short kNoProcessor = 249;

std::string g_runs;  // results of the processors that ran, in order

class WalkRecord : public ParsedObject {
public:
    WalkRecord(unsigned short token, unsigned char adapterArg, int resultArg)
        : ParsedObject(token, adapterArg), result(resultArg) {}
    // The copy takes the result along, so a cloned record makes the processor answer the same
    // value as the original.
    ParsedObject* clone() override { return new WalkRecord(getCommandToken(), getAdapter(), result); }
    int result;
};

class WalkProcessor : public CommandProcessor {
public:
    int process(CpController*, ParsedObject* record) override {
        // The cast relies on records with kTestCommand being WalkRecord objects, which holds for
        // the ones built in this test.
        int r = static_cast<WalkRecord*>(record)->result;
        g_runs += std::to_string(r) + ";";
        return r;
    }
    // Refuses other OEM ids, so a run also shows that the processor was looked up with id 0.
    static CommandProcessor* create(unsigned short oem) { return oem == 0 ? new WalkProcessor : nullptr; }
    static ArrayList<unsigned short>* commandCodes() {
        ArrayList<unsigned short>* codes = new ArrayList<unsigned short>(4);
        codes->add(kTestCommand);
        return codes;
    }
};

// Registers the processor during static initialisation, before the test calls execute().
CpRegistration<WalkProcessor> s_walkRegistration;

struct RecordSpec {
    unsigned short token;
    unsigned char adapter;
    int result;
};

struct WalkCase {
    const char* name;
    std::vector<RecordSpec> records;
    std::string out;
    // Expected contents of g_runs. Records that never reached a processor leave no entry here.
    std::string runs;
    int status;
};

TEST(DispatchWalk, EveryRecordRunsAndTheFirstFailureIsTheStatus) {
    char stateFile[] = "/tmp/dispatch-walk-XXXXXX";
    int fd = mkstemp(stateFile);
    ASSERT_GE(fd, 0);
    close(fd);
    // mkstemp is used for a unique name. The empty file it makes has to go, or the simulator would
    // find a file instead of creating its default.
    remove(stateFile);  // the simulator creates its default system (one controller)
    setenv("QUARNLIB_SIM_STATE", stateFile, 1);

    // The status is the first one that is not 0: results 0, 7 and 9 run in that order and answer
    // 7. A record that fails before its processor counts as -1 and does not stop the walk. The
    // default system has one controller, number 0, so adapter 5 is absent and adapter 252, meaning
    // all, gives a single run.
    const WalkCase cases[] = {
        {"all succeed", {{kTestCommand, 255, 0}, {kTestCommand, 255, 0}}, "", "0;0;", 0},
        {"a later success does not hide a failure", {{kTestCommand, 255, 7}, {kTestCommand, 255, 0}}, "", "7;0;", 7},
        {"the first failure wins",
         {{kTestCommand, 255, 0}, {kTestCommand, 255, 7}, {kTestCommand, 255, 9}},
         "",
         "0;7;9;",
         7},
        {"an absent adapter does not stop the walk",
         {{kTestCommand, 5, 0}, {kTestCommand, 255, 0}},
         "User specified controller is not present.\nFailed to get CpController object.\n",
         "0;",
         -1},
        {"a command without processor fails",
         {{kNoProcessor, 255, 0}, {kTestCommand, 255, 0}},
         "Un-supported command\n",
         "0;",
         -1},
        {"a command without processor fails after the controller checks pass",
         {{kNoProcessor, 0, 0}},
         "Un-supported command\n",
         "",
         -1},
        {"a record for all adapters runs on each controller", {{kTestCommand, 252, 3}}, "", "3;", 3},
        {"one controller named twice", {{kTestCommand, 0, 0}, {kTestCommand, 0, 4}}, "", "0;4;", 4},
    };
    CtPrint* sink = CtPrint::getInstance();
    unsigned char flags = sink->getFlags();
    sink->setFlags(1);
    for (const WalkCase& c : cases) {
        ArrayList<ParsedObject*>* records = new ArrayList<ParsedObject*>(4);
        for (const RecordSpec& r : c.records) records->add(new WalkRecord(r.token, r.adapter, r.result));
        // The processors append to this string, so it has to be emptied before each case.
        g_runs.clear();
        CpControllerMgmt mgmt;
        // The captured text holds the dispatcher's messages. The processor itself prints nothing
        // and reports through g_runs.
        testing::internal::CaptureStdout();
        int status = mgmt.execute(records);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.name;
        EXPECT_EQ(g_runs, c.runs) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
    // The flags belong to a sink shared by the process, so they must not stay changed for other
    // tests.
    sink->setFlags(flags);
    unsetenv("QUARNLIB_SIM_STATE");
    remove(stateFile);
}

}  // namespace

}  // namespace dispatch_walk_test
