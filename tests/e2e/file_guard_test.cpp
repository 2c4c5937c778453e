// Files named on the command line: an output file is never written through a link
// planted at its path, and an input that is no regular file (a device that never
// ends, a pipe that never answers) is refused at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "report_common.h"

namespace file_guard_test {

// Every argument "@" becomes `path`.
std::vector<std::string> withPath(std::vector<std::string> args, const std::string& path) {
    for (std::string& a : args)
        if (a == "@") a = path;
    return args;
}

bool isLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A default system with one virtual drive and one consistency-check event, so that
// every command below reaches the point where it opens its file.
void makeSystemWithInconsistency(const TempDir& dir) {
    ASSERT_EQ(runQuarnsim(dir, {"init"}).code, 0);
    ASSERT_EQ(runTarnix(dir, {"-CfgLdAdd", "-r0[252:0]", "-a0", "-NoLog"}).code, 0);
    RunResult r = runQuarnsim(dir, {"event", "0x3F", "1", "Inconsistency", "--locale", "1", "--type", "9", "--args",
                                    "09000000000000000000"});
    ASSERT_EQ(r.code, 0) << r.err;
}

// In a world-writable sticky folder another user has made the output file a link:
// to an existing file of root's, and to a file not there yet. Each command fails as
// for a file it cannot open; the existing file keeps its bytes, the missing one is
// not created, and the link stays a link.
TEST(FileGuard, PlantedLinksAtOutputFilesAreRefused) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string body;
        int code;
    };
    const std::string link = "shared/out.bin";
    const Row rows[] = {
        {"configuration save", {"-CfgSave", "-f", "@", "-a0"}, "Failed to get config data.\n", 1},
        {"summary", {"-ShowSummary", "-f", "@", "-a0"}, "Failed to open the file\n", 1},
        {"events", {"-AdpEventLog", "-GetEvents", "-f", "@", "-a0"}, "AdpEventLog failed\n", 1},
        {"latest events", {"-AdpEventLog", "-GetLatest", "2", "-f", "@", "-a0"}, "AdpEventLog failed\n", 1},
        {"consistency-check events", {"-AdpEventLog", "-GetCCIncon", "-f", "@", "-LALL", "-a0"},
         "ERROR: Failed to open file " + link + ".\nAdpEventLog failed\n", 1},
        {"event capture dump", {"-AdpAEC", "-get", "-f", "@", "-a0"}, "", 1},
        {"performance results (appended)", {"-PerfMon", "-getresults", "-f", "@", "-a0"}, "", 1},
    };
    TempDir dir;
    makeSystemWithInconsistency(dir);
    ASSERT_EQ(mkdir(dir.file("shared").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
    for (const Row& row : rows) {
        for (bool targetExists : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (targetExists ? ", link to a file" : ", link to nothing"));
            unlink(dir.file("victim").c_str());
            unlink(dir.file(link).c_str());
            if (targetExists) dir.write("victim", "root's own bytes\n");
            ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file(link).c_str()), 0);
            RunResult r = runTarnix(dir, withPath(row.args, link));
            EXPECT_EQ(r.out, report::framed(row.body, row.code));
            EXPECT_EQ(r.code, row.code);
            if (targetExists) EXPECT_EQ(dir.read("victim"), "root's own bytes\n");
            else EXPECT_FALSE(dir.exists("victim"));
            EXPECT_TRUE(isLink(dir.file(link)));
        }
    }
}

// Settings, properties, images and save files that never end (/dev/zero) or whose
// writer never comes (a pipe) end the command at once, as a file that cannot be
// opened does. Each run is bounded, so a regression fails instead of hanging.
TEST(FileGuard, InputsThatAreNoRegularFileAreRefusedAtOnce) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string body;   // "@" stands for the file's name
        int code;
    };
    const std::string drive = "Firmware Download on Device at Enclosure - 252, Slot - 0 in Adapter 0 Failed \n";
    const Row rows[] = {
        {"settings verify", {"-AdpSetVerify", "-f", "@", "-a0"}, "Adapter #0\n\n", 1},
        {"settings read", {"-AdpSettings", "Read", "-f", "@", "-a0"}, "", 1},
        {"battery properties", {"-AdpBbuCmd", "-SetBbuProperties", "-f", "@", "-a0"},
         "Adapter 0: Failed open file.\n", 1},
        {"controller firmware", {"-AdpFwFlash", "-f", "@", "-a0"},
         "ERROR: Failed to open file @.\nERROR: Failed to Validate The Image File @. Stop!!!\n", 0x11},
        {"configuration restore", {"-CfgRestore", "-f", "@", "-a0"}, "Failed to restore config data.\n", 1},
        {"drive firmware in chunks", {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "@", "-a0"},
         "ERROR: Failed to open file @.\n" + drive, 1},
        {"drive firmware whole", {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "@", "-mode", "5", "-a0"},
         "ERROR: Failed to open file @.\n" + drive, 1},
    };
    TempDir dir;
    ASSERT_EQ(runQuarnsim(dir, {"init"}).code, 0);
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const std::string state = dir.read("quarnlib-sim.json");
    for (const Row& row : rows) {
        for (const std::string file : {"/dev/zero", "pipe"}) {
            SCOPED_TRACE(std::string(row.name) + " from " + file);
            std::vector<std::string> args = {"-s", "KILL", "30", binDir() + "/Tarnix"};
            for (const std::string& a : withPath(row.args, file)) args.push_back(a);
            args.push_back("-NoLog");
            RunResult r = runProgram("/usr/bin/timeout", args, dir.path(),
                                     {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
            std::string body = row.body;
            for (size_t at = body.find('@'); at != std::string::npos; at = body.find('@', at + file.size()))
                body.replace(at, 1, file);
            EXPECT_EQ(r.out, report::framed(body, row.code));
            EXPECT_EQ(r.code, row.code);
            EXPECT_EQ(dir.read("quarnlib-sim.json"), state);
        }
    }
}

}  // namespace file_guard_test
