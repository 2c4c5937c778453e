// The identification table and the Fibre Channel configuration file, read
// through the host program: line rules, field cleaning, over-long input and
// bad identifiers, which never end the host.
#include "tests/hwprobe/hwprobe_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace tables_e2e_test {

TEST(HwprobeTables, IdentificationTableLines) {
    HwprobeRig rig;
    std::string longLine = "D9 | " + std::string(1100, 'x') + " | A\n";
    rig.table(
        "D-Number | Chassis | Abstract | Model | Blade\n"
        "D1 | ZJ | A1 | M1 | yes # commented out\n"
        "--+--\n"
        "\n"
        " \"D2\"\t| ' ZJ ' | A2 |'QX 300 '| no | extra\r\n"
        "||D3|||A3\n"
        "D4 | ZJ | A4\n" +
        longLine + "D5 | " + std::string(20, 'c') +
        " | A5\n"
        "D6 | " +
        std::string(19, 'c') + " | A6 | " + std::string(39, 'm') + " | " + std::string(9, 'b') +
        "\n"
        "|||");
    RunResult r = rig.run({"Read_System_ID_File", "+", "Read_System_ID_File"});
    std::string rows =
        "  row %0: [D-Number] [Chassis] [Abstract] [Model] [Blade]\n"
        "  row %1: [] [] [] [] []\n"
        "  row %2: [D2] [ ZJ ] [A2] [QX 300 ] [no]\n"
        "  row %3: [D3] [A3] [] [] []\n"
        "  row %4: [D4] [ZJ] [A4] [] []\n"
        "  row %5: [D6] [" +
        std::string(19, 'c') + "] [A6] [" + std::string(39, 'm') + "] [" + std::string(9, 'b') + "]\n";
    auto numbered = [&](int base) {
        std::string t = rows;
        for (int i = 0; i < 6; ++i) {
            std::string from = "%" + std::to_string(i);
            t.replace(t.find(from), from.size(), std::to_string(base + i));
        }
        return t;
    };
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "Read_System_ID_File = 0\n" + numbered(0) + "Read_System_ID_File = 0\n" + numbered(0) + numbered(6));
    // Over-long lines and fields are refused and reported, the rest is read.
    r = rig.run({"-screen", "-verbose", "1", "Read_System_ID_File"});
    EXPECT_EQ(r.err, "Error line 8: line too long, skipped\nError line 9: field too long, skipped\n");
}

TEST(HwprobeTables, IdentificationTableMissing) {
    HwprobeRig rig;
    RunResult r = rig.run({"-screen", "Read_System_ID_File"});
    EXPECT_EQ(r.out, "Read_System_ID_File = 50\n");
    EXPECT_EQ(r.err,
              "system-id-file: $ROOT\\bin\\System_Ids_2_Abstract_Ids.txt\n"
              "Error: Could not open file $ROOT\\bin\\System_Ids_2_Abstract_Ids.txt\n");
}

// Hwprobe's own folder is the system's wide path of its module: one the code
// page cannot say (the simulation gives no short names) leaves it without a
// folder, so that no table is read, not the look-alike folder's either, and the
// service client goes without the program's name. The host takes its own name
// as it comes, since it does not use it.
TEST(HwprobeTables, OwnFolderOutsideTheCodePage) {
    struct Case {
        const char* page;
        const char* out;
        const char* client;
    } cases[] = {
        {"1252", "Read_System_ID_File = 49\n", ""},
        {"65001", "Read_System_ID_File = 0\n  row 0: [D1] [ZJ] [A1] [] []\n", "HwprobeHost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        HwprobeRig rig;
        rig.system(std::string(R"({"system": {"codePage": )") + c.page +
                   R"(}, "kmrp": {"objects": {"0x0108": "CAB-X"}}})");
        rig.table("D1 | ZJ | A1\n");
        ASSERT_EQ(rename(rig.root().file("bin").c_str(), rig.root().file("Ωbin").c_str()), 0);
        mkdir(rig.root().file("Obin").c_str(), 0755);
        rig.root().write("Obin/System_Ids_2_Abstract_Ids.txt", "D9 | QQ | A9\n");
        RunResult r = rig.run({"Read_System_ID_File", "+", "Get_Chassis_ID_KMRP"}, {}, "Ωbin");
        EXPECT_EQ(r.out, std::string(c.out) + "Get_Chassis_ID_KMRP = 0 \"CAB-X\"\n");
        EXPECT_EQ(rig.state().value("kmrpClient", std::string()), c.client);
    }
}

TEST(HwprobeTables, FibreChannelFile) {
    HwprobeRig rig;
    rig.root().write(
        "C/fc.txt",
        "# controllers\n"
        "Emu | LPe | 10DF | F100 | 10df | 0x1AE5 | c7 | c8 | c9 | c10 | c11 | c12 | P1 | long text | x | P2 | t2\n"
        "only | two\n"
        "Bad | vendor | 10DF | F100 | 10DF | ZZ | c7\n"
        "Neg | x | -1\n"
        "Big | x | 80000000\n"
        "Huge | x | 1FFFFFFFFFFFFFFFFFFFF\n"
        "Blank | x | | 1\n"
        "Cut | " +
            std::string(30, 'w') + " | 1 | 2 | 3 | 4 | " + std::string(30, 'q') +
            "\n"
            "Last | x | 1 | 2 | 3 | 4");
    RunResult r = rig.run({"Read_FC_Config_File", "C:\\fc.txt", "+", "Read_FC_Config_File", "C:\\none.txt"});
    EXPECT_EQ(r.code, 0);
    std::string entries =
        "  entry 0: [Emu] [LPe] ids 10DF F100 10DF 1AE5 [10DF|F100|10df|0x1AE] [c7] [c8] [c9] [c10] [c11] [c12]\n"
        "    periphery: [P1] [long text] [x]\n"
        "    periphery: [P2] [t2] []\n"
        "  entry 1: [only] [two] ids 0000 0000 0000 0000 [|||] [] [] [] [] [] []\n"
        "  entry 2: [Cut] [" +
        std::string(19, 'w') + "] ids 0001 0002 0003 0004 [1|2|3|4] [" + std::string(19, 'q') +
        "] [] [] [] [] []\n"
        "  entry 3: [Last] [x] ids 0001 0002 0003 0004 [1|2|3|4] [] [] [] [] [] []\n";
    // Lines with a bad identifier (letters, a minus, above 7FFFFFFF, out of
    // range, a blank field) are left out and reported by the result.
    EXPECT_EQ(r.out, "Read_FC_Config_File = 52\n" + entries + "Read_FC_Config_File = 51\n" + entries);
    EXPECT_EQ(r.err, "strtoul: Numerical result out of range\n");
}

TEST(HwprobeTables, NumberParser) {
    struct Case {
        const char* text;
        const char* base;
        const char* out;
        const char* err = "";
    } cases[] = {
        {"0x1F \n", "16", "string2int = 31\n"},
        {"  -12", "10", "string2int = -12\n"},
        {"12a", "10", "string2int = -1\n"},
        {" \n", "10", "string2int = -1\n"},
        {"7fffffff", "16", "string2int = 2147483647\n"},
        {"99999999999", "10", "string2int = -1\n", "strtoul: Numerical result out of range\n"},
        // Every base strtoul knows, and the failure value for any other.
        {"010", "0", "string2int = 8\n"},
        {"101", "2", "string2int = 5\n"},
        {"z", "36", "string2int = 35\n"},
        {"1", "1", "string2int = -1\n"},
        {"1", "37", "string2int = -1\n"},
        {"1", "-2", "string2int = -1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HwprobeRig rig;
        RunResult r = rig.run({"string2int", c.text, c.base});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace tables_e2e_test
