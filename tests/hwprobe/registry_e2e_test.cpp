// The framework key in the registry view the system calls for, the
// bitness tests and the environment, through the host program.
#include "tests/hwprobe/hwprobe_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace registry_e2e_test {

// The plain form of the path. The tests pass it to the value calls even on systems where the key
// is reported under Wow6432Node.
static const char kKey[] = "SOFTWARE\\Morvath\\Velnor Suite\\Varnel";

// Both path forms reach the one key of the 32-bit view.
TEST(HwprobeRegistry, ViewRule) {
    // The return values differ in sense: createQWNkey and setRegistryValue answer 0 for success,
    // while checkQWNkey answers 1 when the key is there. The undetermined row therefore reads 1,
    // 0, 1. It differs from the IA64 row just in lacking PROCESSOR_ARCHITEW6432, which decides the
    // bitness of an emulated program.
    struct Case {
        const char* name;
        const char* system;
        std::map<std::string, std::string> env;
        const char* out;
    } cases[] = {
        {"64-bit 6.1: plain path",
         R"({"system": {"arch": "amd64", "version": "6.1"}})",
         {},
         "createQWNkey = 0\ncheckQWNkey = 1\nsetRegistryValue = 0\n"},
        {"64-bit 6.0: Wow6432Node path",
         R"({"system": {"arch": "amd64", "version": "6.0"}})",
         {},
         "createQWNkey = 0\ncheckQWNkey = 1\nsetRegistryValue = 0\n"},
        {"32-bit 5.2: plain path",
         R"({"system": {"arch": "x86", "version": "5.2"}})",
         {},
         "createQWNkey = 0\ncheckQWNkey = 1\nsetRegistryValue = 0\n"},
        {"IA64 emulation on 6.0: Wow6432Node path",
         R"({"system": {"arch": "x86", "wow64": true, "version": "6.0"}})",
         {{"PROCESSOR_ARCHITEW6432", "IA64"}},
         "createQWNkey = 0\ncheckQWNkey = 1\nsetRegistryValue = 0\n"},
        {"undetermined bitness on 6.0: no access",
         R"({"system": {"arch": "x86", "wow64": true, "version": "6.0"}})",
         {},
         "createQWNkey = 1\ncheckQWNkey = 0\nsetRegistryValue = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HwprobeRig rig;
        rig.system(c.system);
        // The order matters: the key is created first, then checked, then given a value, all
        // within one run.
        RunResult r = rig.run({"-screen", "createQWNkey", "+", "checkQWNkey", "+", "setRegistryValue", kKey, "Chassis",
                               "ZJ1"},
                              c.env);
        EXPECT_EQ(r.out, c.out);
        // The expected content follows from the expected output. Where creation succeeds the key
        // holds exactly the one value; where it is refused nothing may have been written, so the
        // key reads as an empty object.
        if (std::string(c.out).find("createQWNkey = 0") != std::string::npos)
            EXPECT_EQ(rig.frameworkKey(), nlohmann::json::parse(R"({"Chassis": "ZJ1"})"));
        else EXPECT_EQ(rig.frameworkKey(), nlohmann::json::object());
    }
    {
        HwprobeRig rig;
        rig.system(R"({"system": {"arch": "x86", "wow64": true, "version": "6.0"},
            "registry": {"view64": {"HKLM\\SOFTWARE\\Other": {"Path": "C:\\64"}}}})");
        // The output of the calls is the same for both path forms, so the message on the error
        // stream is what proves which path was used.
        EXPECT_EQ(rig.run({"-screen", "createQWNkey"}, {{"PROCESSOR_ARCHITEW6432", "IA64"}}).err,
                  "+++ Registry Key 'SOFTWARE\\Wow6432Node\\Morvath\\Velnor Suite\\Varnel' was newly created!\n");
        // The program counts as 32-bit here, yet the _X64 call finds the value that exists in the
        // 64-bit view alone.
        EXPECT_EQ(rig.run({"getSubKeyValue_X64", "SOFTWARE\\Other", "Path"}, {{"PROCESSOR_ARCHITEW6432", "IA64"}}).out,
                  "getSubKeyValue_X64 = 0 \"C:\\64\"\n");
    }
    HwprobeRig rig;
    rig.system(R"({"system": {"arch": "amd64", "version": "6.0"}})");
    // The second call finds the key made by the first and still succeeds, but reports it as opened
    // rather than created.
    EXPECT_EQ(rig.run({"-screen", "createQWNkey", "+", "createQWNkey"}).err,
              "+++ Registry Key 'SOFTWARE\\Wow6432Node\\Morvath\\Velnor Suite\\Varnel' was newly created!\n"
              "+++ Existing Registry Key 'SOFTWARE\\Wow6432Node\\Morvath\\Velnor Suite\\Varnel' was opened!\n");
    // The key made through the Wow6432Node path on 6.0 is still in the state. On 6.1 the plain
    // path reports it as existing, which shows that both forms lead to the same key. The QVR calls
    // add no message of their own.
    rig.system(R"({"system": {"version": "6.1"}})");
    EXPECT_EQ(rig.run({"-screen", "createQWNkey", "+", "checkQVRkey", "+", "createQVRkey", "+", "checkQVRkey"}).err,
              "+++ Existing Registry Key 'SOFTWARE\\Morvath\\Velnor Suite\\Varnel' was opened!\n");
    EXPECT_TRUE(rig.state()["registry"]["view32"].contains("HKLM\\SOFTWARE\\Morvath Drellin\\Varnel"));
}

// A state file that is refused (damaged, of the wrong kind, unreadable) is no
// key created: createQWNkey answers the failure (1) and the file stays.
TEST(HwprobeRegistry, RefusedStateCreatesNoKey) {
    // The first text lacks a closing brace, the second has a list where view32 needs an object,
    // and the third gives denyWrite as a string. The last two are valid JSON, so parsing alone
    // would not catch them.
    for (const char* text :
         {R"({"registry": {"view64": {}})",
          R"({"registry": {"defaultView": 32, "view32": [{"HKLM\\SOFTWARE\\Keep": {"A": "precious"}}]}})",
          R"({"registry": {"denyWrite": "yes"}})"}) {
        SCOPED_TRACE(text);
        HwprobeRig rig;
        // Written directly as text, so that damaged content reaches the program unchanged and can
        // be compared byte for byte afterwards.
        rig.root().write("winsim.json", text);
        RunResult r = rig.run({"createQWNkey", "+", "checkQWNkey"});
        EXPECT_EQ(r.out, "createQWNkey = 1\ncheckQWNkey = 0\n");
        EXPECT_EQ(rig.root().read("winsim.json"), text);
        // Searched for rather than compared whole, because the reason after the path depends on
        // the kind of damage.
        EXPECT_NE(r.err.find("winsim: cannot read state file "), std::string::npos) << r.err;
    }
}

// Anything but a regular file at the state's path (a FIFO, a folder, a device)
// is refused without waiting for a reader, once, and nothing is written there.
TEST(HwprobeRegistry, StateThatIsNoRegularFileIsRefusedAtOnce) {
    for (const char* kind : {"FIFO", "folder", "device"}) {
        SCOPED_TRACE(kind);
        HwprobeRig rig;
        const std::string at = rig.root().file("winsim.json");
        // The path has to be free first, as mkfifo, mkdir and symlink all fail on an existing
        // name.
        unlink(at.c_str());
        // The first letter selects the kind, and its case matters: 'F' is the FIFO, 'f' the
        // folder. The device is a link to /dev/null, which needs no special rights to make.
        const int made = kind[0] == 'F'   ? mkfifo(at.c_str(), 0600)
                         : kind[0] == 'f' ? mkdir(at.c_str(), 0700)
                                          : symlink("/dev/null", at.c_str());
        ASSERT_EQ(made, 0);
        // A plain blocking open of a FIFO with no writer would hang this run. Two calls are made
        // so that the single message expected below shows the refusal is reported once, not per
        // call.
        RunResult r = rig.run({"createQWNkey", "+", "checkQWNkey"});
        EXPECT_EQ(r.out, "createQWNkey = 1\ncheckQWNkey = 0\n");
        EXPECT_EQ(r.err, "winsim: cannot read state file $ROOT/winsim.json: not a regular file\n");
        struct stat st;
        // stat follows links, so for the device it looks at /dev/null itself. A regular file here
        // would mean that the program had replaced what stood at the path.
        ASSERT_EQ(stat(at.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
}

// A state that opens but cannot be read (its read fails) is refused with the
// system's reason, as one that cannot be opened is.
TEST(HwprobeRegistry, StateWhoseReadFailsIsRefusedWithItsReason) {
    HwprobeRig rig;
    // TARNIX_WINSIM points this run at another state file. On Linux /proc/self/mem counts as a
    // regular file and opens normally, so it passes the file-kind check, but a read at offset 0
    // fails because nothing is mapped at that address.
    RunResult r = rig.run({"createQWNkey"}, {{"TARNIX_WINSIM", "/proc/self/mem"}});
    EXPECT_EQ(r.out, "createQWNkey = 1\n");
    EXPECT_EQ(r.err, "winsim: cannot read state file /proc/self/mem: Input/output error\n");
}

TEST(HwprobeRegistry, ValuesByExactName) {
    HwprobeRig rig;
    // The stored name is "chassis" in lower case, so a query for "Chassis" must miss. Path exists
    // under two keys in different views with different values, which shows which view answered.
    rig.system(R"({"registry": {"view32": {"HKLM\\SOFTWARE\\Morvath\\Velnor Suite\\Varnel":
        {"chassis": "lower", "Path": "C:\\fw", "Long": ")" +
               std::string(300, 'L') + R"("}},
        "view64": {"HKLM\\SOFTWARE\\Other": {"Path": "C:\\64"}}}})");
    // A trailing number sets the buffer size: with 3, "C:\fw" comes back as "C:", two characters
    // and the terminator, with result 0. The 300-character value, read without a size, is refused
    // with 1 and empty text. The last call asks the 32-bit view for a key that exists in the
    // 64-bit view, so it misses.
    RunResult r = rig.run({"getSubKeyValue",
                           kKey,
                           "Chassis",
                           "+",
                           "getSubKeyValue",
                           kKey,
                           "chassis",
                           "+",
                           "getSubKeyValue",
                           kKey,
                           "Path",
                           "3",
                           "+",
                           "getSubKeyValue",
                           kKey,
                           "Long",
                           "+",
                           "getSubKeyValue_X64",
                           "SOFTWARE\\Other",
                           "Path",
                           "+",
                           "getSubKeyValue",
                           "SOFTWARE\\Other",
                           "Path"});
    EXPECT_EQ(r.out,
              "getSubKeyValue = 1 \"\"\ngetSubKeyValue = 0 \"lower\"\ngetSubKeyValue = 0 \"C:\"\n"
              "getSubKeyValue = 1 \"\"\ngetSubKeyValue_X64 = 0 \"C:\\64\"\ngetSubKeyValue = 1 \"\"\n");
}

// Over-long values and environment texts are refused at their bound.
TEST(HwprobeRegistry, OverLongValuesRefused) {
    HwprobeRig rig;
    // The registry bound lies between 255 and 256 characters. The environment bound counts name,
    // equals sign and value together: "ABC=" with 507 characters makes 511 and fits, while "ABCD="
    // with the same value makes 512 and is refused.
    std::string v255(255, 'v'), v256(256, 'v'), e(507, 'e');
    // The env calls must share the run with putEnvVar, because a variable set by the program ends
    // with its process.
    RunResult r = rig.run({"createQWNkey",
                           "+",
                           "setRegistryValue",
                           kKey,
                           "Fits",
                           v255,
                           "+",
                           "setRegistryValue",
                           kKey,
                           "TooLong",
                           v256,
                           "+",
                           "putEnvVar",
                           "ABC",
                           e,
                           "+",
                           "env",
                           "ABC",
                           "+",
                           "putEnvVar",
                           "ABCD",
                           e,
                           "+",
                           "env",
                           "ABCD"});
    EXPECT_EQ(r.out, "createQWNkey = 0\nsetRegistryValue = 0\nsetRegistryValue = 1\nputEnvVar = 0\nABC = \"" + e +
                         "\"\nputEnvVar = 55\nABCD unset\n");
    // The whole key is compared, so a refused value may not leave even a shortened entry behind.
    EXPECT_EQ(rig.frameworkKey(), nlohmann::json({{"Fits", v255}}));
}

// On a system without emulation the architecture alone decides, so x86 gives 0 even with AMD64 in
// the variable. Under emulation the variable decides: AMD64 gives 2, IA64 gives 1 and ARM64 gives
// 15. With the wow64 query switched off, the emulated program is taken for plain 32-bit again.
// Both type tests answer 0 for 1 and 15, so a 0 from isOSTypeX86 does not imply x64.
TEST(HwprobeRegistry, Bitness) {
    struct Case {
        const char* system;
        // The value given to PROCESSOR_ARCHITEW6432 for the run.
        const char* env;
        const char* out;
    } cases[] = {
        {R"({"system": {"arch": "amd64"}})", "", "getOsBitness = 2\nisOSTypeX86 = 0\nisOSTypeX64 = 1\n"},
        {R"({"system": {"arch": "ia64"}})", "", "getOsBitness = 2\nisOSTypeX86 = 0\nisOSTypeX64 = 1\n"},
        {R"({"system": {"arch": "x86"}})", "AMD64", "getOsBitness = 0\nisOSTypeX86 = 1\nisOSTypeX64 = 0\n"},
        {R"({"system": {"arch": "x86", "wow64": true}})", "AMD64",
         "getOsBitness = 2\nisOSTypeX86 = 0\nisOSTypeX64 = 1\n"},
        {R"({"system": {"arch": "x86", "wow64": true}})", "IA64",
         "getOsBitness = 1\nisOSTypeX86 = 0\nisOSTypeX64 = 0\n"},
        {R"({"system": {"arch": "x86", "wow64": true}})", "ARM64",
         "getOsBitness = 15\nisOSTypeX86 = 0\nisOSTypeX64 = 0\n"},
        {R"({"system": {"arch": "x86", "wow64": true, "wow64Query": false}})", "AMD64",
         "getOsBitness = 0\nisOSTypeX86 = 1\nisOSTypeX64 = 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + c.env);
        HwprobeRig rig;
        rig.system(c.system);
        EXPECT_EQ(
            rig.run({"getOsBitness", "+", "isOSTypeX86", "+", "isOSTypeX64"}, {{"PROCESSOR_ARCHITEW6432", c.env}}).out,
            c.out);
    }
    // An undetermined bitness is asked again on the next call.
    HwprobeRig rig;
    rig.system(R"({"system": {"arch": "x86", "wow64": true}})");
    // All three calls share one process, where a remembered answer would survive. The first finds
    // no variable and answers 0; after putEnvVar the same question gives 1, so the undetermined
    // result was not kept.
    EXPECT_EQ(rig.run({"isOSTypeX64", "+", "putEnvVar", "PROCESSOR_ARCHITEW6432", "AMD64", "+", "isOSTypeX64"}).out,
              "isOSTypeX64 = 0\nputEnvVar = 0\nisOSTypeX64 = 1\n");
}

}  // namespace registry_e2e_test
