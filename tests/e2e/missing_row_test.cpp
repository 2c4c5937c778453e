// An array row whose drive is gone (device id 0xFFFF in the record) stays a member
// where it stands: the foreign listing says it is missing and warns before an
// import, the configuration display numbers the members as the rows stand, and the
// drive list shows only the drives there are.
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace missing_row_test {
namespace {

// The output with each drive's three texts (each with its line end) cut down to
// the line "[252:slot]".
std::string skeleton(std::string text) {
    const std::string head = "Enclosure Device ID: 252\nSlot Number: ", tail = "S.M.A.R.T alert : No\n\n\n\n";
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
        size_t end = text.find(tail, at);
        if (end == std::string::npos) break;
        size_t slotEnd = text.find('\n', at + head.size());
        std::string slot = text.substr(at + head.size(), slotEnd - at - head.size());
        text.replace(at, end + tail.size() - at, "[252:" + slot + "]\n");
    }
    return text;
}

// From the virtual drive's last line to the end.
std::string afterVd(const std::string& text) {
    size_t at = text.find("Is VD Cached: No\n");
    return at == std::string::npos ? text : text.substr(at);
}

class MissingRow : public CfgMgmt {
protected:
    void pull(const std::string& drive) { ASSERT_EQ(runQuarnsim(dir_, {"drive", "remove", drive}).code, 0); }
    void insert(const std::string& drive) { ASSERT_EQ(runQuarnsim(dir_, {"drive", "insert", drive}).code, 0); }
};

const char kMissingDrives[] =
    "Virtual disks could not be imported: One or more drives are missing. \nInsert the missing drive(s) and re-scan.\n";
const char kOutdated[] =
    "Import warning: Possible outdated drive data. \nInsert the missing drive(s) before importing the "
    "configuration.\nImporting the virtual disk without the missing drive may result in data loss.\n";

// A virtual drive whose members were all pulled, deleted, and partly put back is a
// foreign configuration with empty rows: each is listed as missing, and the preview
// warns once before the drives, by the RAID level.
TEST_F(MissingRow, ForeignPreviewListsEveryRowAndWarnsOnce) {
    struct Case {
        const char* what;
        const char* level;
        std::vector<std::string> members, pulled, back;
        const char* warning;
        std::string drives;  // the drive section after "Physical Disk Information:\n"
    };
    const Case cases[] = {
        {"RAID 0, one member back",
         "-r0",
         {"252:3", "252:4"},
         {"252:3", "252:4"},
         {"252:3"},
         kMissingDrives,
         "Physical Disk: 0\n[252:3]\nPhysical Disk: 1\nThis Physical Disk is Missing.\n"},
        {"RAID 1, the last pulled back alone",
         "-r1",
         {"252:3", "252:4"},
         {"252:3", "252:4"},
         {"252:4"},
         kOutdated,
         "Physical Disk: 0\nThis Physical Disk is Missing.\nPhysical Disk: 1\n[252:4]\n"},
        {"RAID 5, two of three missing",
         "-r5",
         {"252:2", "252:3", "252:4"},
         {"252:2", "252:3", "252:4"},
         {"252:4"},
         kMissingDrives,
         "Physical Disk: 0\nThis Physical Disk is Missing.\nPhysical Disk: 1\nThis Physical Disk is "
         "Missing.\nPhysical Disk: 2\n[252:4]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::string list;
        for (const std::string& m : c.members) list += (list.empty() ? "" : ",") + m;
        make({"-CfgLdAdd", std::string(c.level) + "[" + list + "]", "-a0"});
        for (const std::string& p : c.pulled) pull(p);
        make({"-CfgLdDel", "-L0", "-a0"});
        for (const std::string& b : c.back) insert(b);
        RunResult preview = tarnix({"-CfgForeign", "-Preview", "-a0"});
        EXPECT_EQ(skeleton(afterVd(preview.out)), std::string("Is VD Cached: No\n") + c.warning +
                                                      "Physical Disk Information:\n" + c.drives + exitCodeLine(0));
        EXPECT_EQ(preview.code, 0);
        // The plain listing names the missing rows without the import's warning.
        RunResult shown = tarnix({"-CfgForeign", "-Dsply", "-a0"});
        EXPECT_EQ(skeleton(afterVd(shown.out)),
                  "Is VD Cached: No\nPhysical Disk Information:\n" + c.drives + exitCodeLine(0));
        EXPECT_EQ(shown.code, 0);
    }
}

// A degraded RAID 5 of the controller's own: the configuration display and the
// virtual drive's drive list number the members as the rows stand, the empty row
// with its three empty texts; the drive list shows the seven drives there are.
TEST_F(MissingRow, OwnConfigurationNumbersTheRowsAsTheyStand) {
    make({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    pull("252:1");
    RunResult missing = tarnix({"-PdGetMissing", "-a0"});
    EXPECT_NE(missing.out.find("    0     0       1     "), std::string::npos) << missing.out;

    RunResult shown = tarnix({"-CfgDsply", "-a0"});
    EXPECT_EQ(skeleton(afterVd(shown.out)),
              "Is VD Cached: No\nPhysical Disk Information:\nPhysical Disk: 0\n[252:0]\n"
              "Physical Disk: 1\n\n\n\nPhysical Disk: 2\n[252:2]\n" +
                  exitCodeLine(0));
    EXPECT_EQ(shown.code, 0);

    RunResult pdInfo = tarnix({"-LdPdInfo", "-a0"});
    size_t span = pdInfo.out.find("Span: 0 - Number of PDs: 3\n");
    ASSERT_NE(span, std::string::npos) << pdInfo.out;
    EXPECT_EQ(skeleton(pdInfo.out.substr(span)),
              "Span: 0 - Number of PDs: 3\n\nPD: 0 Information\n[252:0]\n\n"
              "PD: 1 Information\n\n\n\n\nPD: 2 Information\n[252:2]\n" +
                  exitCodeLine(0));
    EXPECT_EQ(pdInfo.code, 0);

    RunResult list = tarnix({"-PDList", "-a0"});
    EXPECT_EQ(list.code, 0);
    std::string drives = skeleton(list.out);
    EXPECT_EQ(drives, std::string(kCleared) +
                          "Adapter #0\n\n[252:0]\n[252:2]\n[252:3]\n[252:4]\n[252:5]\n[252:6]\n[252:7]\n" +
                          exitCodeLine(0));
}

// Eight spans of 32 rows each: rows that name one drive over and over are more
// members than the drive list holds, and the run fails with 1 before anything is
// printed; the same rows empty are no drives, and the drive list shows the drives.
TEST_F(MissingRow, EmptyRowsAreNoEntriesOfTheDriveList) {
    for (int row : {8, 0xFFFF}) {
        SCOPED_TRACE(row);
        Json cfg = {{"arrays", Json::array()}, {"spares", Json::array()}};
        for (int k = 0; k < 8; ++k) cfg["arrays"].push_back({{"ref", k}, {"drives", std::vector<int>(32, row)}});
        cfg["virtualDrives"] = {
            {{"targetId", 0}, {"raidLevel", 0}, {"arrays", {0, 1, 2, 3, 4, 5, 6, 7}}, {"state", 0}}};
        set("/controllers/0/config", cfg.dump());
        RunResult r = tarnix({"-PDList", "-a0"});
        if (row == 8) {
            EXPECT_EQ(r.out, out("", 1));
            EXPECT_EQ(r.code, 1);
        } else {
            EXPECT_EQ(skeleton(r.out),
                      out("Adapter #0\n\n[252:0]\n[252:1]\n[252:2]\n[252:3]\n[252:4]\n[252:5]\n[252:6]\n[252:7]\n", 0));
            EXPECT_EQ(r.code, 0);
        }
    }
}

}  // namespace
}  // namespace missing_row_test
}  // namespace cfgmgmt
