// Resolving "the only enclosure" for a processor, against the simulator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "CpMgmt/CommandProcessor.h"
#include "CpMgmt/CpControllerMgmt.h"
#include "util/CtPrint.h"

namespace dispatch_enclosure_test {

namespace {

const unsigned short kEnclosureCommand = 251;  // no command word has this id

// The dispatcher creates the processor itself, so the test has no object to query. The enclosure
// id goes in and comes back through this variable, and the resolver's answer through g_status.
unsigned short g_enclosure;
int g_status;

class EnclosureRecord : public ParsedObject {
public:
    EnclosureRecord() : ParsedObject(kEnclosureCommand, 0) {}
    ParsedObject* clone() override { return new EnclosureRecord; }
};

class EnclosureProcessor : public CommandProcessor {
public:
    // Answers 0 whatever the resolver says. The result of execute() then reflects the dispatch
    // alone, and the resolver's status is checked separately.
    int process(CpController* cp, ParsedObject*) override {
        g_status = resolveEnclosureId(cp, &g_enclosure);
        return 0;
    }
    static CommandProcessor* create(unsigned short) { return new EnclosureProcessor; }
    static ArrayList<unsigned short>* commandCodes() {
        ArrayList<unsigned short>* codes = new ArrayList<unsigned short>(4);
        codes->add(kEnclosureCommand);
        return codes;
    }
};

// Constructed at namespace scope, so the processor is registered before the test runs.
CpRegistration<EnclosureProcessor> s_enclosureRegistration;

struct EnclosureCase {
    const char* init;  // quarnsim init arguments
    unsigned short in;
    unsigned short out;
    int status;
    const char* printed;
};

TEST(DispatchEnclosure, OnlyEnclosureIsResolved) {
    // 0xCCCC asks for the enclosure to be resolved. One enclosure gives 252 and none gives 0xFFFF,
    // both with status 0. Several enclosures (status 1) or a direct connected device (status 2)
    // print a message and leave the id unchanged. Other ids, such as 0xFFFF or 251, pass through
    // even when two enclosures exist.
    const EnclosureCase cases[] = {
        {"--enclosures 1 --direct 0", 0xCCCC, 252, 0, ""},
        {"--enclosures 0", 0xCCCC, 0xFFFF, 0, ""},
        {"--enclosures 2", 0xCCCC, 0xCCCC, 1, "Enclosure ID could not be resolved. \nMultiple enclosures detected.\n"},
        {"--enclosures 1 --direct 1", 0xCCCC, 0xCCCC, 2,
         "Enclosure ID could not be resolved. \nEnclosure with direct connected device detected.\n"},
        {"--enclosures 2", 0xFFFF, 0xFFFF, 0, ""},
        {"--enclosures 2", 251, 251, 0, ""},
    };
    CtPrint* sink = CtPrint::getInstance();
    // The sink is shared by the process, so its flags are saved here and put back after the loop.
    unsigned char flags = sink->getFlags();
    sink->setFlags(1);
    for (const EnclosureCase& c : cases) {
        // A fresh state file per case: the simulator keeps a file it has read.
        char stateFile[] = "/tmp/dispatch-encl-XXXXXX";
        int fd = mkstemp(stateFile);
        ASSERT_GE(fd, 0);
        close(fd);
        setenv("QUARNLIB_SIM_STATE", stateFile, 1);
        std::string init = std::string(TARNIX_BIN_DIR) + "/quarnsim init " + c.init + " >/dev/null";
        ASSERT_EQ(system(init.c_str()), 0) << c.init;
        ArrayList<ParsedObject*>* records = new ArrayList<ParsedObject*>(1);
        records->add(new EnclosureRecord);
        g_enclosure = c.in;
        // No case expects -99, so this value remains visible if the processor never ran.
        g_status = -99;
        CpControllerMgmt mgmt;
        // Capture starts after quarnsim has run and the dispatcher is constructed, so the text
        // compared is that of execute().
        testing::internal::CaptureStdout();
        EXPECT_EQ(mgmt.execute(records), 0) << c.init;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.init;
        EXPECT_EQ(g_enclosure, c.out) << c.init;
        EXPECT_EQ(g_status, c.status) << c.init;
        remove(stateFile);
    }
    sink->setFlags(flags);
    unsetenv("QUARNLIB_SIM_STATE");
}

}  // namespace

}  // namespace dispatch_enclosure_test
