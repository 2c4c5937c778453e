// Discovery against the simulated access library. Each case runs in a child process,
// because the library is bound once per process.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ctrl/Controller.h"
#include "ctrl/ControllerMgmt.h"
#include "ctrl/DataProvider.h"
#include "ctrl/DpParams.h"

namespace ctrl_sim_discovery_test {

namespace {

// The build defines TARNIX_BIN_DIR. The simulator library, the quarnsim program and the tool are
// all looked up under this folder.
std::string binDir() { return TARNIX_BIN_DIR; }

// The library has to be readable and quarnsim executable. SetUp() asserts on the answer, so an
// incomplete build fails the cases instead of skipping them.
bool haveSimulator() {
    return access((binDir() + "/libquarnlib.so").c_str(), R_OK) == 0 &&
           access((binDir() + "/quarnsim").c_str(), X_OK) == 0;
}

struct Discovery {
    // Holds the lines that carry none of the "@" markers discover() adds, newlines included, in
    // the order they were printed.
    std::string out;            // what discovery printed
    std::vector<uint32_t> ids;  // library ids in list order
    // Library ids of the controllers createAll() built, in list order. The list is shorter than
    // ids when a controller was left out.
    std::vector<uint32_t> created;
    // It stays -1 when no controller was created, because the command is then not sent.
    int status = -1;  // a 2,048-byte controller-information command on the first controller
};

// Runs fn in a child with its stdout in a pipe; answers what it printed.
template <class Fn>
std::string inChild(Fn fn) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    // The child inherits a copy of the stdio buffer. Text still pending there would be flushed by
    // the child into the pipe and look like output of fn.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Redirecting descriptor 1 catches stdio output as well as direct writes to the
        // descriptor. Standard error is not redirected.
        dup2(fds[1], 1);
        fn();
        fflush(stdout);
        // _exit skips the exit handlers and static destructors copied from the test process. It
        // also skips the stdio flush, which is why fflush comes first.
        _exit(0);
    }
    // The parent must give up its write end. Otherwise read() would never report end of file and
    // the loop below would wait forever.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int st;
    // The child is reaped after the pipe has been drained. Waiting first could deadlock, since a
    // child that fills the pipe blocks until someone reads.
    waitpid(pid, &st, 0);
    return out;
}

class CtrlSimDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveSimulator()) << "libquarnlib.so or quarnsim is missing from " << binDir();
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/ctrl_sim_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // This only names the file and does not create it. A case that never calls quarnsim()
        // therefore starts without any state.
        state_ = dir_ + "/state.json";
    }
    void TearDown() override {
        // SetUp() may have stopped at an assertion before dir_ was set, and then there is no
        // folder to remove.
        if (dir_.empty()) return;
        EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    // The state variable is set for this one shell command, so the test process keeps its own
    // environment. Normal output is discarded, while errors stay visible.
    void quarnsim(const std::string& args) {
        std::string cmd = "QUARNLIB_SIM_STATE='" + state_ + "' '" + binDir() + "/quarnsim' " + args + " >/dev/null";
        ASSERT_EQ(system(cmd.c_str()), 0) << args;
    }
    // Discovery as the dispatcher runs it, with the messages separated from the results.
    Discovery discover() {
        std::string state = state_;
        std::string raw = inChild([state] {
            // Set in the child alone, before the library is used. The parent's environment stays
            // as it was for the next case.
            setenv("QUARNLIB_SIM_STATE", state.c_str(), 1);
#ifdef __SANITIZE_ADDRESS__
            // The sanitizer's dlopen does not see this binary's RUNPATH; load the simulator
            // by its path so the lookup by name finds it loaded.
            dlopen((binDir() + "/libquarnlib.so").c_str(), RTLD_LAZY);
#endif
            ControllerMgmt* m = getControllerMgmt(255);
            ArrayList<ControllerId*>* ids = m->explore();
            ArrayList<Controller*>* ctrls = ids ? m->createAll(ids) : nullptr;
            // The results are gathered here and printed after discovery has finished, so its own
            // messages come first and are not interleaved with the "@" lines.
            std::string r;
            char line[64];
            // explore() may answer null. No "@id" line is written then, and the parsed ids stay
            // empty just as they do for an empty list.
            for (unsigned char i = 0; ids && i < ids->count(); ++i) {
                snprintf(line, sizeof line, "@id %u\n", dynamic_cast<YbCtrlId*>(ids->get(i))->getLibraryId());
                r += line;
            }
            for (unsigned char i = 0; ctrls && i < ctrls->count(); ++i) {
                Controller* c = ctrls->get(i);
                snprintf(line, sizeof line, "@ctrl %u %u\n",
                         dynamic_cast<YbCtrlId*>(c->getControllerId())->getLibraryId(), c->getType());
                r += line;
            }
            if (ctrls && ctrls->count()) {
                std::vector<uint8_t> info(2048);
                // The command goes to the first created controller, which is not the first listed
                // one if that was skipped. DirectCommandStatusReachesTheCaller injects its fault
                // on this same code, 0x01010000.
                DcmdOzmDpParams p(0x01010000, 0, 0, 0, info.data(), 0, 0, 0);
                snprintf(line, sizeof line, "@status %d\n", ctrls->get(0)->processCommand(&p));
                r += line;
            }
            fputs(r.c_str(), stdout);
        });
        Discovery d;
        size_t pos = 0;
        while (pos < raw.size()) {
            size_t end = raw.find('\n', pos);
            std::string l = raw.substr(pos, end - pos + 1);
            pos = end + 1;
            unsigned a, b;
            int s;
            // The markers are tried in turn, and a line that fits none of them is kept as
            // discovery output.
            if (sscanf(l.c_str(), "@id %u", &a) == 1) d.ids.push_back(a);
            else if (sscanf(l.c_str(), "@ctrl %u %u", &a, &b) == 2) {
                // This check runs in the parent, so a wrong controller type is recorded as a
                // failure of the running test.
                EXPECT_EQ(b, 7u);
                d.created.push_back(a);
            } else if (sscanf(l.c_str(), "@status %d", &s) == 1) d.status = s;
            else d.out += l;
        }
        return d;
    }
    std::string dir_, state_;
};

TEST_F(CtrlSimDiscovery, DefaultSystemHasOneController) {
    Discovery d = discover();  // the state file does not exist yet
    EXPECT_EQ(d.out, "");
    ASSERT_EQ(d.ids.size(), 1u);
    // Equal lists mean that no listed controller was dropped and that creation kept the order.
    EXPECT_EQ(d.created, d.ids);
    EXPECT_EQ(d.status, 0);
}

TEST_F(CtrlSimDiscovery, ControllersComeInListOrder) {
    quarnsim("init --controllers 3");
    Discovery d = discover();
    EXPECT_EQ(d.out, "");
    ASSERT_EQ(d.ids.size(), 3u);
    EXPECT_EQ(d.created, d.ids);
    EXPECT_EQ(d.status, 0);
}

// The limit already shows in the ids: 20 controllers are configured, 16 are listed, and all 16 of
// those are created.
TEST_F(CtrlSimDiscovery, AtMostSixteenControllers) {
    quarnsim("init --controllers 20");
    Discovery d = discover();
    EXPECT_EQ(d.ids.size(), 16u);
    EXPECT_EQ(d.created, d.ids);
}

// The fault hits index 1 of three controllers. The id list still has three entries, while the
// created list keeps the first and the third. The printed text depends on the status: 0x800A has a
// message of its own, and 0x5 is reported with its code.
TEST_F(CtrlSimDiscovery, ControllerFailingItsInformationIsSkipped) {
    struct Case {
        const char* status;
        const char* out;
    } cases[] = {
        {"0x800A", "Invalid controller\n"},
        {"0x5", "GetCtrlInfo : ProcessLibCommand failed; retCode = 0x5\n"},
    };
    for (const Case& c : cases) {
        quarnsim("init --controllers 3");
        quarnsim(std::string("fault ctrlinfo ") + c.status + " --controller 1");
        Discovery d = discover();
        EXPECT_EQ(d.out, c.out);
        // Must stop the test on a wrong size, because the next line indexes entries 0 and 2.
        ASSERT_EQ(d.ids.size(), 3u);
        EXPECT_EQ(d.created, (std::vector<uint32_t>{d.ids[0], d.ids[2]}));
    }
}

// A pass-through reaches the drive by its whole 16-bit device id, not by its low byte.
TEST_F(CtrlSimDiscovery, PassThroughAddressesDeviceIdsAbove255) {
    quarnsim("init --controllers 1 --drives 2");
    quarnsim("set /controllers/0/drives/1/deviceId 264");  // drive 0 has id 8 = 264 mod 256
    std::string state = state_;
    std::string out = inChild([state] {
        setenv("QUARNLIB_SIM_STATE", state.c_str(), 1);
#ifdef __SANITIZE_ADDRESS__
        dlopen((binDir() + "/libquarnlib.so").c_str(), RTLD_LAZY);
#endif
        ControllerMgmt* m = getControllerMgmt(255);
        ArrayList<ControllerId*>* ids = m->explore();
        ArrayList<Controller*>* ctrls = ids ? m->createAll(ids) : nullptr;
        // Returning without output leaves the captured text empty, so the comparison in the parent
        // fails.
        if (!ctrls || ctrls->count() != 1) return;
        for (uint16_t device : {uint16_t(264), uint16_t(8)}) {
            // Cleared for each device, so a command that transfers nothing cannot pass with the
            // previous drive's answer.
            uint8_t inquiry[96] = {};
            // A SCSI INQUIRY: operation code 0x12, with the allocation length in byte 4. The 96
            // bytes of the buffer fit that single byte.
            const uint8_t cdb[6] = {0x12, 0, 0, 0, sizeof inquiry, 0};
            DcdbOzmDpParams p(4, device, 0, 6, cdb, sizeof inquiry, inquiry, 2, 0, nullptr, 0, 0);
            int rc = ctrls->get(0)->processCommand(&p);
            // Bytes 16 to 31 of standard INQUIRY data hold the product name, padded with spaces
            // and not terminated, hence the limit of 16 characters.
            printf("%u %d %.16s\n", device, rc, reinterpret_cast<char*>(inquiry + 16));
        }
    });
    EXPECT_EQ(out,
              "264 0 TRL480SSD-E5    \n"
              "8 0 HD1200SS10K     \n");
}

// The tool looks for the access library beside itself only: a library in the working
// folder is never loaded, even when none lies beside the tool.
TEST_F(CtrlSimDiscovery, ToolIgnoresALibraryInTheWorkingFolder) {
    struct Case {
        bool besideTool;
        const char* tail;
    } cases[] = {
        {false,
         "\nlibquarnlib.so: cannot open shared object file: No such file or directory\n"
         "\nController Count: 0.\n\nExit Code: 0x00\n"},
        {true, "\nController Count: 1.\n\nExit Code: 0x01\n"},
    };
    // Both folders are rebuilt for each case, so a library copied beside the tool cannot carry
    // over. The working folder gets the library in both cases, and besideTool decides whether the
    // tool's folder gets one too.
    for (const Case& c : cases) {
        std::string bin = dir_ + "/bin", work = dir_ + "/work";
        ASSERT_EQ(system(("rm -rf '" + bin + "' '" + work + "' && mkdir '" + bin + "' '" + work + "' && cp '" +
                          binDir() + "/Tarnix' '" + bin + "/' && cp '" + binDir() + "/libquarnlib.so' '" + work + "/'")
                             .c_str()),
                  0);
        if (c.besideTool) {
            ASSERT_EQ(system(("cp '" + binDir() + "/libquarnlib.so' '" + bin + "/'").c_str()), 0);
        }
        // The tool runs with the work folder as its current directory. popen reads its standard
        // output, which is where the loader message is expected.
        std::string cmd = "cd '" + work + "' && QUARNLIB_SIM_STATE='" + state_ + "' ../bin/Tarnix -AdpCount -NoLog";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int st = pclose(p);
        std::string tail = c.tail;
        // Guards the unsigned subtraction below. With output shorter than the tail it would wrap
        // around and substr would throw.
        ASSERT_GE(out.size(), tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << c.besideTool;
        // Both searches give the same position when the text occurs once, and both give npos when
        // it is absent, so one check serves both cases.
        EXPECT_EQ(out.find("cannot open"), out.rfind("cannot open")) << "printed once";
        EXPECT_TRUE(WIFEXITED(st));
    }
}

// The status of a direct command reaches the caller; one that does not fit 16 bits
// stays a failure instead of reading as its low half.
TEST_F(CtrlSimDiscovery, DirectCommandStatusReachesTheCaller) {
    // 0xC fits and arrives unchanged. The low half of 0x10000 is 0 and would read as success, and
    // that of 0x1000C would read as 0xC. Both have to arrive as 0xFFFF.
    struct Case {
        const char* status;
        int answer;
    } cases[] = {
        {"0xC", 0xC},
        {"0x10000", 0xFFFF},
        {"0x1000C", 0xFFFF},
    };
    for (const Case& c : cases) {
        quarnsim("init --controllers 1");
        quarnsim(std::string("fault 0x01010000 ") + c.status);
        Discovery d = discover();
        // The injected fault must not disturb discovery itself. Without a created controller,
        // status would be the initial -1.
        ASSERT_EQ(d.created.size(), 1u) << c.status;
        EXPECT_EQ(d.status, c.answer) << c.status;
    }
}

TEST_F(CtrlSimDiscovery, FailedOrEmptyControllerListGivesNoIds) {
    // The second entry is an optional fault command, and null means that the system is used as
    // initialised.
    const char* setups[][2] = {
        {"init --controllers 2", "fault ctrllist 0x5"},
        {"init --controllers 2", "fault ctrllist 0x10000"},  // does not fit 16 bits
        {"init --controllers 0", nullptr},
    };
    for (const auto& s : setups) {
        quarnsim(s[0]);
        if (s[1]) quarnsim(s[1]);
        Discovery d = discover();
        EXPECT_EQ(d.out, "") << s[0];
        EXPECT_TRUE(d.ids.empty()) << s[0];
    }
}

}  // namespace

}  // namespace ctrl_sim_discovery_test
