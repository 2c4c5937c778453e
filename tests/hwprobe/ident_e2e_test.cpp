// Server identification through the host program: each source and its
// fallback, the identification table, publishing to the environment and the
// framework key, virtual machines and blades.
#include "tests/hwprobe/hwprobe_fixture.h"

#include <gtest/gtest.h>

namespace ident_e2e_test {

// The order of the rows matters. For board D2939 and chassis ZJ42 the first row fits by its prefix
// ZJ. The second fits any chassis but names no abstract id, so the search goes on: chassis QX410
// reaches ABS-M when the model is exactly "QX410 S7" and ABS-QX otherwise. The quotes around some
// values are not part of them.
static const char kTable[] =
    "# D-Number | native Chassis | Abstract | native Model | blade\n"
    "-----------+--+-------------\n"
    "D2939 | ZJ | 'ABS-ZJ' | | no\n"
    "D2939 | | | | \n"
    "D2939 | QX | ABS-M | 'QX410 S7' | yes\n"
    "D2939 | QX | ABS-QX | | yes\n"
    "D3000 | | ABS-3000 | | yes\n";

// The D-number is looked for inside the board text: "K71405-D2939-A13" gives "D2939-A13". The
// framework value then holds both, joined by " == ", but just one text when they are equal, as for
// "D3000-B1". A small "d" does not count, yet the raw text is still published as SACHNUMMER. A
// text beginning with "Virtual Machine" is taken whole.
TEST(HwprobeIdent, SystemBoardAndDNumber) {
    struct Case {
        const char* board;
        const char* out;
        const char* systemBoard;  // framework value, "" when not written
        const char* condition1;
    } cases[] = {
        {"K71405-D2939-A13", "Get_Systemboard_D_Nummer = 1 \"D2939-A13\"\nSACHNUMMER = \"K71405-D2939-A13\"\n",
         "D2939-A13 == K71405-D2939-A13", "GetCondition_1 = 1\n"},
        {"D3000-B1", "Get_Systemboard_D_Nummer = 1 \"D3000-B1\"\nSACHNUMMER = \"D3000-B1\"\n", "D3000-B1",
         "GetCondition_1 = 1\n"},
        {"Virtual Machine board",
         "Get_Systemboard_D_Nummer = 1 \"Virtual Machine board\"\nSACHNUMMER = \"Virtual Machine board\"\n",
         "Virtual Machine board", "GetCondition_1 = 1\n"},
        {"K71405-d2939", "Get_Systemboard_D_Nummer = 0 \"\"\nSACHNUMMER = \"K71405-d2939\"\n", "",
         "GetCondition_1 = 0\n"},
        {"", "Get_Systemboard_D_Nummer = 0 \"\"\nSACHNUMMER unset\n", "", "GetCondition_1 = 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        HwprobeRig rig;
        rig.system(kobhw("", c.board, ""));
        RunResult r = rig.run({"Get_Systemboard_D_Nummer", "set", "+", "env", "SACHNUMMER"});
        EXPECT_EQ(r.out, c.out);
        // The default "" stands for a value that was not written, so the same comparison covers
        // the rows that must store nothing.
        EXPECT_EQ(rig.frameworkKey().value("systemBoard", ""), c.systemBoard);
        // Condition 1 takes no notice of its argument: it is asked once with an arbitrary one and
        // once without, and both must agree.
        EXPECT_EQ(rig.run({"cond", "1", "whatever"}).out, c.condition1);
        EXPECT_EQ(rig.run({"cond", "1"}).out, c.condition1);
    }
}

// The board text comes from SMBIOS, else WMI; a blank text is no text.
TEST(HwprobeIdent, BoardSourcesAndBlankTexts) {
    // The border between blank and text lies here: 30 blanks count as no answer and the next
    // source is asked, while 31 are passed on as a value.
    std::string blanks30(30, ' '), blanks31(31, ' ');
    HwprobeRig rig;
    rig.system(R"({"kobhw": {"smbios": {"1": ")" + blanks30 + R"("}, "wmi": {"1": "W-D1000"}}})");
    EXPECT_EQ(
        rig.run({"Get_Systemboard_Info", "+", "Get_SMBIOS_Systemboard_Info", "+", "Get_WMI_Systemboard_Info"}).out,
        "Get_Systemboard_Info = 1 \"W-D1000\"\nGet_SMBIOS_Systemboard_Info = 0 \"\"\n"
        "Get_WMI_Systemboard_Info = 1 \"W-D1000\"\n");
    // Merged over the first patch, so the WMI text "W-D1000" is still there and could have been
    // returned if the 31 blanks were passed over.
    rig.system(R"({"kobhw": {"smbios": {"1": ")" + blanks31 + R"("}}})");
    EXPECT_EQ(rig.run({"Get_Native_Systemboard_DNumber"}).out,
              "Get_Native_Systemboard_DNumber = 1 \"" + blanks31 + "\"\n");
    // A source that reports failure is passed over even with a text.
    rig.system(R"({"kobhw": {"smbios": {"1": {"status": 0, "text": "S-D1"}}}})");
    EXPECT_EQ(rig.run({"Get_Native_Systemboard_DNumber"}).out, "Get_Native_Systemboard_DNumber = 1 \"W-D1000\"\n");
}

// Shows the order of the sources: a virtual machine model first, then the WMI chassis, then
// SMBIOS, and last the service, which is asked only with agents installed or in WinPE. Result 0
// means an id was found, 4 that no source gave one.
TEST(HwprobeIdent, NativeChassisSources) {
    std::string blanks30(30, ' '), blanks31(31, ' ');
    const std::string up1 = "{6B2E51D4-0C77-4A39-9E2F-21D85A4C7E10}";
    const std::string prod = "{11111111-2222-3333-4444-555555555555}";
    // A bare member without outer braces, so that it can be spliced in front of another one inside
    // the same object.
    const std::string agents = R"("installer": {"related": {")" + up1 + R"(": [")" + prod + R"("]}})";
    struct Case {
        const char* name;
        std::string system;
        std::string out;
    } cases[] = {
        {"WMI chassis", R"({"kobhw": {"wmi": {"2": "ZJ11"}, "smbios": {"2": "SM"}}})",
         "Get_Native_Chassis_ID = 0 \"ZJ11\"\n"},
        {"30 blanks from WMI: SMBIOS asked",
         R"({"kobhw": {"wmi": {"2": ")" + blanks30 + R"("}, "smbios": {"2": "SM"}}})",
         "Get_Native_Chassis_ID = 0 \"SM\"\n"},
        {"31 blanks from WMI are a value", R"({"kobhw": {"wmi": {"2": ")" + blanks31 + R"("}, "smbios": {"2": "SM"}}})",
         "Get_Native_Chassis_ID = 0 \"" + blanks31 + "\"\n"},
        {"virtual machine model wins", R"({"kobhw": {"wmi": {"0": "VMware Virtual Platform", "2": "ZJ11"}}})",
         "Get_Native_Chassis_ID = 0 \"VMware Virtual Platform\"\n"},
        {"service only with agents", R"({"kmrp": {"objects": {"0x0108": "CAB"}}})", "Get_Native_Chassis_ID = 4 \"\"\n"},
        {"service with agents", "{" + agents + R"(, "kmrp": {"objects": {"0x0108": "CAB"}}})",
         "Get_Native_Chassis_ID = 0 \"CAB\"\n"},
        {"service in WinPE",
         R"({"registry": {"view32": {"HKLM\\SYSTEM\\CurrentControlSet\\Control\\MiniNT": {}}}, "kmrp": {"objects": {"0x0108": "PE"}}})",
         "Get_Native_Chassis_ID = 0 \"PE\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HwprobeRig rig;
        rig.system(c.system);
        EXPECT_EQ(rig.run({"Get_Native_Chassis_ID"}).out, c.out);
    }
}

// The abstract chassis id from the table; "Chassis" gets the abstract id
// when a row gives one, the native one otherwise.
TEST(HwprobeIdent, AbstractChassisFromTable) {
    struct Case {
        const char* name;
        std::string model, board, chassis, table;
        // The returned id and the stored "Chassis" value are the same in each row, whether it came
        // from the table or is the native one.
        const char* out;
        const char* stored;
    } cases[] = {
        {"row with chassis prefix", "KORVALD", "K71405-D2939-A13", "ZJ42", kTable, "Get_Chassis_ID = 0 \"ABS-ZJ\"\n",
         "ABS-ZJ"},
        {"model column equal", "QX410 S7", "K71405-D2939-A13", "QX410", kTable, "Get_Chassis_ID = 0 \"ABS-M\"\n",
         "ABS-M"},
        {"model column differs in case", "QX410 s7", "K71405-D2939-A13", "QX410", kTable,
         "Get_Chassis_ID = 0 \"ABS-QX\"\n", "ABS-QX"},
        {"empty chassis column matches any chassis", "X", "D3000", "TX1", kTable, "Get_Chassis_ID = 0 \"ABS-3000\"\n",
         "ABS-3000"},
        {"no row: the native id", "X", "D4000", "TX1", kTable, "Get_Chassis_ID = 0 \"TX1\"\n", "TX1"},
        {"empty table", "X", "D2939", "ZJ42", "", "Get_Chassis_ID = 0 \"ZJ42\"\n", "ZJ42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HwprobeRig rig;
        rig.system(kobhw(c.model, c.board, c.chassis));
        // Written even when the text is empty: here the table exists but has no rows, which is a
        // different case from having no file.
        rig.table(c.table);
        RunResult r = rig.run({"Get_Chassis_ID", "set"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(rig.frameworkKey().value("Chassis", ""), c.stored);
    }
}

// Without the file the abstract query fails with 4, while Get_Chassis_ID falls back to the native
// id, returns 0 and publishes it like any other. The abstract query alone is therefore no sign
// that the system is unknown.
TEST(HwprobeIdent, WithoutTableTheChassisComesFromWmi) {
    HwprobeRig rig;
    rig.system(kobhw("M", "D2939", "ZJ42"));
    RunResult r = rig.run({"-screen", "-verbose", "1", "Get_Abstract_Chassis_ID", "+", "Get_Chassis_ID", "set", "+",
                           "env", "CHASSISID", "+", "env", "CHASSISMODEL"});
    EXPECT_EQ(
        r.out,
        "Get_Abstract_Chassis_ID = 4 \"\"\nGet_Chassis_ID = 0 \"ZJ42\"\nCHASSISID = \"ZJ42\"\nCHASSISMODEL = \"M\"\n");
    // Searched for and not compared whole, because other debug lines may appear at this level too.
    EXPECT_NE(r.err.find("Error: Could not open file $ROOT\\bin\\System_Ids_2_Abstract_Ids.txt\n"), std::string::npos);
    EXPECT_EQ(rig.frameworkKey().value("Chassis", ""), "ZJ42");
}

// Condition 0 compares the references its argument names.
TEST(HwprobeIdent, ValidSystemCondition) {
    // Both references are compared as prefixes: "D2939-A1" fits the board D2939-A13 and "ABS" fits
    // the abstract id ABS-ZJ. The chassis is compared in its abstract form, so the native "ZJ"
    // fails. A value without quotes or with an unclosed quote is not read as a reference, and with
    // no reference at all the condition is 0.
    struct Case {
        const char* argument;
        const char* result;
    } cases[] = {
        {"board=\"D2939\"", "GetCondition_0 = 1\n"},
        {"board = \"D2939-A1\" chassis=\"ABS\"", "GetCondition_0 = 1\n"},
        {"chassis=\"ABS-ZJ\"", "GetCondition_0 = 1\n"},
        {"chassis=\"ZJ\"", "GetCondition_0 = 0\n"},
        {"board=\"D3000\" chassis=\"ABS\"", "GetCondition_0 = 0\n"},
        {"board=D2939", "GetCondition_0 = 0\n"},
        {"board=\"D2939", "GetCondition_0 = 0\n"},
        {"''", "GetCondition_0 = 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        HwprobeRig rig;
        rig.system(kobhw("KORVALD", "K71405-D2939-A13", "ZJ42"));
        rig.table(kTable);
        EXPECT_EQ(rig.run({"cond", "0", c.argument}).out, c.result);
    }
}

// A failing board compare ends the condition before the chassis is asked.
TEST(HwprobeIdent, ValidSystemStopsAtTheBoard) {
    HwprobeRig rig;
    rig.system(kobhw("KORVALD", "K71405-D2939-A13", "ZJ42"));
    rig.table(kTable);
    // Debug output makes the order visible: both references are read first, then the board is
    // fetched, and no line about the chassis follows.
    RunResult r = rig.run({"-screen", "cond", "0", "board=\"D3000\" chassis=\"ABS\""});
    EXPECT_EQ(r.out, "GetCondition_0 = 0\n");
    EXPECT_EQ(r.err,
              "Referenz Chassis: >ABS<\nReferenz Board: >D3000<\n"
              "SMBIOS: 1 >K71405-D2939-A13<\n"
              "+++ Registry Key 'SOFTWARE\\Morvath\\Velnor Suite\\Varnel' was newly created!\n");
    // Fetching the board creates the framework key, so a missing "Chassis" value shows that the
    // chassis was not looked up, not that the key is absent.
    EXPECT_FALSE(rig.frameworkKey().contains("Chassis"));
    // This call answers 1 for references that do not fit the simulated server, so it must not be
    // used in place of condition 0.
    EXPECT_EQ(rig.run({"Is_ChassisBoardID_Available", "board=\"x\" chassis=\"y\""}).out,
              "Is_ChassisBoardID_Available = 1\n");
}

// A model beginning with "Virtual Machine" takes the place of the chassis id, so Is_ZJ_Chassis is
// 0 although WMI reports ZJ42. Once the model is an ordinary one, the same chassis counts again.
TEST(HwprobeIdent, VirtualMachine) {
    HwprobeRig rig;
    rig.system(kobhw("Virtual Machine 7", "Virtual Machine", "ZJ42"));
    rig.table(kTable);
    EXPECT_EQ(rig.run({"cond", "7", "+", "Get_Chassis_ID", "set", "+", "Is_ZJ_Chassis"}).out,
              "GetCondition_7 = 1\nGet_Chassis_ID = 0 \"Virtual Machine 7\"\nIs_ZJ_Chassis = 0\n");
    EXPECT_EQ(rig.frameworkKey().value("Chassis", ""), "Virtual Machine 7");
    // All three texts are given, so each one replaces its earlier value in the merge.
    rig.system(kobhw("KORVALD", "D2939", "ZJ42"));
    EXPECT_EQ(rig.run({"cond", "7", "+", "Is_ZJ_Chassis"}).out, "GetCondition_7 = 0\nIs_ZJ_Chassis = 1\n");
}

// Blade: the first row whose D-number column fits decides.
TEST(HwprobeIdent, BladeSystem) {
    // Only the first row that fits the board counts: D2939 is "no" although later rows for it say
    // "yes". An empty line has an empty D-number column, which fits any board, so a blank line at
    // the top of a table hides the rows below it.
    struct Case {
        const char* name;
        std::string board, table;
        const char* out;
    } cases[] = {
        {"first fitting row says yes", "D3000", kTable, "GetCondition_6 = 1\n"},
        {"first fitting row says no", "D2939", kTable, "GetCondition_6 = 0\n"},
        {"empty line ahead matches every board", "D3000", "\nD3000 | | | | yes\n", "GetCondition_6 = 0\n"},
        {"no row", "D5000", kTable, "GetCondition_6 = 0\n"},
        {"no table", "D3000", "", "GetCondition_6 = 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HwprobeRig rig;
        rig.system(kobhw("M", c.board, "C"));
        // Here an empty text means that no file is written, unlike in the abstract chassis test,
        // where it makes an empty table.
        if (!c.table.empty()) rig.table(c.table);
        EXPECT_EQ(rig.run({"cond", "6"}).out, c.out);
    }
    HwprobeRig rig;
    rig.system(kobhw("M", "D3000", "C"));
    rig.table(kTable);
    // The debug text shows that the answer comes from the table entry, which the number 1 alone
    // would not.
    RunResult r = rig.run({"-screen", "-verbose", "1", "cond", "6"});
    EXPECT_EQ(r.err, "SMBIOS: 1 >D3000<\nEntry found in System_Ids IsBlade = yes\nreturnvalue set to TRUE\n");
}

TEST(HwprobeIdent, IdsFromRegistry) {
    HwprobeRig rig;
    // The stored board value holds both forms joined by "==". Reading it back splits at that sign
    // without trimming, so the returned "D2939-A13 " keeps its trailing blank and SACHNUMMER keeps
    // a leading one.
    rig.system(R"({"registry": {"view32": {"HKLM\\SOFTWARE\\Morvath\\Velnor Suite\\Varnel":
        {"Chassis": "STORED", "systemBoard": "D2939-A13 == K71405-D2939-A13"}}}})");
    rig.system(kobhw("M", "K71405-D2939-A13", "ZJ42"));
    // Value names are matched with their case: "Chassis" is found and "chassis" is not. The last
    // call returns 4 although an id is stored, because there is no table file yet.
    RunResult r = rig.run({"-registry", "Get_System_Info_REGISTRY", "systemBoard", "set", "+", "env", "SACHNUMMER", "+",
                           "Get_System_Info_REGISTRY", "Chassis", "set", "+", "env", "CHASSISID", "+",
                           "Get_System_Info_REGISTRY", "chassis", "+", "Get_Abstract_Chassis_ID"});
    EXPECT_EQ(r.out,
              "Get_System_Info_REGISTRY = 1 \"D2939-A13 \" found 1\nSACHNUMMER = \" K71405-D2939-A13\"\n"
              "Get_System_Info_REGISTRY = 1 \"STORED\" found 1\nCHASSISID = \"STORED\"\n"
              "Get_System_Info_REGISTRY = 0 \"\" found 0\nGet_Abstract_Chassis_ID = 4 \"\"\n");
    // Without the setting the stored values are not consulted.
    EXPECT_EQ(rig.run({"Get_System_Info_REGISTRY", "Chassis"}).out, "Get_System_Info_REGISTRY = 0 \"\" found 0\n");
    // An empty table is enough: once the file exists, the stored id is returned by the same call
    // that gave 4 above.
    rig.table("");
    EXPECT_EQ(rig.run({"-registry", "Get_Abstract_Chassis_ID"}).out, "Get_Abstract_Chassis_ID = 0 \"STORED\"\n");
}

// A registry that refuses writes: the value is found, the result says 55.
TEST(HwprobeIdent, RegistryWriteRefused) {
    // The two functions report a refused write differently: the chassis query returns 55 and the
    // board query returns 0, but both still deliver their text. Without "set" nothing is written,
    // and the chassis query returns 0 again.
    HwprobeRig rig;
    rig.system(kobhw("M", "S-D2939", "ZJ42"));
    rig.system(R"({"registry": {"denyWrite": true}})");
    rig.table("");
    EXPECT_EQ(rig.run({"Get_Chassis_ID", "set", "+", "Get_Systemboard_D_Nummer", "set", "+", "Get_Chassis_ID"}).out,
              "Get_Chassis_ID = 55 \"ZJ42\"\nGet_Systemboard_D_Nummer = 0 \"D2939\"\nGet_Chassis_ID = 0 \"ZJ42\"\n");
}

// Debug texts reach standard error only when the host asks, up to its level.
TEST(HwprobeIdent, DebugLevels) {
    HwprobeRig rig;
    rig.system(kobhw("M", "D2939", "ZJ42"));
    rig.table("D2939 | | ABS | | no\n");
    const std::vector<std::string> call = {"Get_Abstract_Chassis_ID"};
    EXPECT_EQ(rig.run(call).err, "");
    // A level without -screen prints nothing, however high it is.
    std::vector<std::string> args = {"-verbose", "9"};
    args.insert(args.end(), call.begin(), call.end());
    EXPECT_EQ(rig.run(args).err, "");
    // Level 4 lets the SMBIOS line through but holds back the table texts, which appear in the
    // next run, where no level is given.
    args = {"-screen", "-verbose", "4"};
    args.insert(args.end(), call.begin(), call.end());
    EXPECT_EQ(rig.run(args).err, "SMBIOS: 1 >D2939<\n");
    args = {"-screen"};
    args.insert(args.end(), call.begin(), call.end());
    EXPECT_EQ(rig.run(args).err,
              "SMBIOS: 1 >D2939<\nsystem-id-file: $ROOT\\bin\\System_Ids_2_Abstract_Ids.txt\n"
              " D2939      |                  | ABS                               no        \n"
              "Abstract IDs 'D2939' 'ABS'\n");
    // Without -external the CloseDebugFile results are 0 and then 1, and PrintDebug refuses its
    // text with 0.
    EXPECT_EQ(rig.run({"CloseDebugFile", "1", "+", "CloseDebugFile", "0", "+", "PrintDebug", "1", "x"}).out,
              "CloseDebugFile = 0\nCloseDebugFile = 1\nPrintDebug = 0\n");
    // With -external and level 2, a text of level 2 is printed and reported as 1, while one of
    // level 3 is dropped and reported as 0.
    RunResult r = rig.run({"-external", "-screen", "-verbose", "2", "CloseDebugFile", "1", "+", "PrintDebug", "2",
                           "shown\n", "+", "PrintDebug", "3", "hidden\n"});
    EXPECT_EQ(r.out, "CloseDebugFile = 2\nPrintDebug = 1\nPrintDebug = 0\n");
    EXPECT_EQ(r.err, "shown\n");
}

// The model name is published as delivered and returned cleaned.
TEST(HwprobeIdent, ModelName) {
    HwprobeRig rig;
    // The backslash escapes are decoded by the JSON parser, so the model really contains quotes, a
    // tab and a newline. In the returned name each quote and the tab become a blank and the end is
    // trimmed, but the front is not: a blank and a quote before QX give two leading blanks.
    rig.system(R"({"kobhw": {"wmi": {"0": " \"QX\"\t300 \n"}}})");
    EXPECT_EQ(rig.run({"Get_Model_Name", "set", "+", "env", "CHASSISMODEL"}).out,
              "Get_Model_Name = 0 \"  QX  300\"\nCHASSISMODEL = \" \"QX\"\t300 \n\"\n");
    // A model of blanks alone counts as missing: the result is 4 and CHASSISMODEL is not
    // published.
    rig.system(R"({"kobhw": {"wmi": {"0": "   "}}})");
    EXPECT_EQ(rig.run({"Get_Model_Name", "set", "+", "env", "CHASSISMODEL"}).out,
              "Get_Model_Name = 4 \"\"\nCHASSISMODEL unset\n");
}

}  // namespace ident_e2e_test
