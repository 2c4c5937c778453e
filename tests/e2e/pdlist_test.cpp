// Drive list (-PDList) and drive information (-pdInfo) against the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace pdlist_test {

namespace {

// A drive of the simulated controller with every field the drive texts show.
std::string drive(int id, int encl, int slot, const char* iface, const char* media, int state, const char* product,
                  int temperature) {
    // Sets both speed codes: 3 for SATA, which the texts show as 6.0Gb/s, and 4 for SAS, shown as
    // 12.0Gb/s.
    bool sata = std::string(iface) == "SATA";
    char buf[1024];
    // Serial, WWN and SAS address are derived from the id, so each drive can be told apart in the
    // output: id 20 gives WBN0S020 and, from 0x100 + 20, a WWN ending in 0114. Enclosure 65535
    // means a directly attached drive and gets enclosure index 0 and port 4 instead of 1 and 0.
    snprintf(buf, sizeof buf,
             "{\"deviceId\":%d,\"sequence\":3,\"enclosureId\":%d,\"enclosureIndex\":%d,\"slot\":%d,"
             "\"interface\":\"%s\",\"media\":\"%s\",\"blockSize\":512,\"rawBlocks\":585937500,"
             "\"nonCoercedBlocks\":585871964,\"coercedBlocks\":585809920,\"state\":%d,"
             "\"vendor\":\"HALDEN\",\"product\":\"%s\",\"revision\":\"C204\",\"serial\":\"WBN0S%03d\","
             "\"wwn\":\"5000C500%08X\",\"sasAddresses\":[%llu,0],\"ports\":[%d,255],\"deviceSpeed\":%d,"
             "\"linkSpeed\":%d,\"temperature\":%d,\"mediaErrors\":0,\"otherErrors\":2,"
             "\"predictiveFailures\":0,\"foreign\":false,\"spunUp\":true,"
             "\"security\":{\"fdeCapable\":false,\"fdeEnabled\":false,\"secured\":false,\"locked\":false}}",
             id, encl, encl == 65535 ? 0 : 1, slot, iface, media, state, product, id, 0x100 + id,
             0x5000c50000000100ULL + id, encl == 65535 ? 4 : 0, sata ? 3 : 4, sata ? 3 : 4, temperature);
    return buf;
}

// Fixture that gives each test its own directory. The simulator tool and the tool under test are
// both run on that directory, so what a helper writes is what the next command reads. The helpers
// return void because the ASSERT macros need that; a failed ASSERT leaves the helper, not the
// calling test.
class PdList : public ::testing::Test {
protected:
    TempDir dir_;
    // Comes before any other helper, since set() edits what this creates. Tests that loop over
    // rows call it again for each row to start from a new controller.
    void init(const std::vector<std::string>& args) {
        std::vector<std::string> a = {"init"};
        a.insert(a.end(), args.begin(), args.end());
        ASSERT_EQ(runQuarnsim(dir_, a).code, 0);
    }
    // The pointer is a slash-separated path into the simulator's state and the value is JSON text,
    // from a plain 24 to a whole array. An array replaces the old one, so edits to single elements
    // have to come after it.
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Controller 0 with the given drives, no configuration.
    void drives(const std::vector<std::string>& list) {
        // Starts without drives, so the list below is the complete set and no generated drive
        // appears in the output.
        init({"--drives", "0"});
        std::string all = "[";
        // The comma goes before each element but the first; an empty list gives a valid [].
        for (size_t i = 0; i < list.size(); ++i) all += (i ? "," : "") + list[i];
        set("/controllers/0/drives", all + "]");
    }
    // The enclosure and slot of each drive block, in output order.
    static std::vector<std::string> order(const std::string& out) {
        std::vector<std::string> r;
        size_t at = 0;
        // Each block is found by its first label, and the slot is then searched from the end of
        // that line. This relies on a slot line following each enclosure line.
        while ((at = out.find("Enclosure Device ID: ", at)) != std::string::npos) {
            size_t eol = out.find('\n', at);
            size_t slot = out.find("Slot Number: ", eol);
            size_t eol2 = out.find('\n', slot);
            // 21 and 13 are the lengths of the two labels. A block that begins with enclosure 252
            // and slot 3 becomes 252:3, and a drive outside an enclosure keeps its printed N/A.
            r.push_back(out.substr(at + 21, eol - at - 21) + ":" + out.substr(slot + 13, eol2 - slot - 13));
            // Continuing after the slot line keeps the same block from being found again.
            at = eol2;
        }
        return r;
    }
};

// The start of the block for drive 20 as drive() builds it with state 0. It ends at the firmware
// state because it is only searched for inside a longer output; the later lines are compared by
// the exact-text tests. The hexadecimal sector counts are those of drive(): 585937500 is
// 0x22ecb25c.
const char kSasBlock[] =
    "Enclosure Device ID: 252\n"
    "Slot Number: 3\n"
    "Enclosure position: 1\n"
    "Device Id: 20\n"
    "WWN: 5000C50000000114\n"
    "Sequence Number: 3\n"
    "Media Error Count: 0\n"
    "Other Error Count: 2\n"
    "Predictive Failure Count: 0\n"
    "Last Predictive Failure Event Seq Number: 0\n"
    "PD Type: SAS\n"
    "Raw Size: 279.396 GB [0x22ecb25c Sectors]\n"
    "Non Coerced Size: 279.365 GB [0x22ebb25c Sectors]\n"
    "Coerced Size: 279.335 GB [0x22eac000 Sectors]\n"
    "Firmware state: Unconfigured(good), Spun Up\n";

}  // namespace

// With no drives the header is followed directly by the exit code: no block and no message about
// an empty list.
TEST_F(PdList, EmptyControllerPrintsOnlyTheHeader) {
    init({"--drives", "0"});
    RunResult r = runTarnix(dir_, {"-PDList", "-a0"});
    EXPECT_EQ(r.code, 0);
    const std::string tail = "Adapter #0\n\n\nExit Code: 0x00\n";
    // Guards the subtraction in the next line, which would wrap around for an output shorter than
    // the expected tail.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
}

// Drives are given in mixed order, so the expected order can come only from sorting.
TEST_F(PdList, SortsByEnclosureThenSlotWithDirectDrivesLast) {
    drives({drive(20, 252, 3, "SAS", "HDD", 0, "HD300SS", 33), drive(21, 65535, 0, "SATA", "SSD", 0, "TRL480", 28),
            drive(22, 8, 10, "SATA", "HDD", 0, "OKR2000", 35), drive(23, 252, 0, "SAS", "SSD", 0, "MRS800", 30),
            drive(24, 8, 2, "SAS", "HDD", 0, "HD300SS", 33)});
    set("/controllers/0/enclosures",
        "[{\"deviceId\":8,\"index\":1,\"position\":1,\"port\":0},{\"deviceId\":252,\"index\":2,\"position\":1,\"port\":1}]");
    RunResult r = runTarnix(dir_, {"-PDList", "-a0"});
    EXPECT_EQ(r.code, 0);
    // Enclosures and slots compare as numbers: as text, 252 would come before 8 and slot 10 before
    // slot 2. Id 65535 is the largest, prints as N/A and comes last.
    EXPECT_EQ(order(r.out), (std::vector<std::string>{"8:2", "8:10", "252:0", "252:3", "N/A:0"}));
    EXPECT_NE(r.out.find("Adapter #0\n\n"), std::string::npos);
    EXPECT_NE(r.out.find(kSasBlock), std::string::npos) << r.out;
    // A SATA drive shows its identify data, its NCQ line and one port.
    EXPECT_NE(r.out.find("Inquiry Data: WBN0S021            TRL480                                  C204    "),
              std::string::npos)
        << r.out;
    // The text runs from the NCQ line through port 0 straight to the alert line, so a second port
    // section in between would break the match.
    EXPECT_NE(r.out.find("Drive's NCQ setting : Enabled\nPort-0 :\nPort status: Active\n"
                         "Port's Linkspeed: 6.0Gb/s \nDrive has flagged"),
              std::string::npos);
    EXPECT_NE(r.out.find("Media Type: Solid State Device\n"), std::string::npos);
}

// Two controllers with two drives each; a section must hold its own header and its own drives.
TEST_F(PdList, AllAdaptersPrintOneSectionPerController) {
    init({"--controllers", "2", "--drives", "2", "--enclosures", "1", "--direct", "0"});
    RunResult r = runTarnix(dir_, {"-PDList", "-aALL"});
    EXPECT_EQ(r.code, 0);
    // The search text includes the start of the first block, so a header with nothing behind it
    // does not count.
    size_t a0 = r.out.find("Adapter #0\n\nEnclosure Device ID: ");
    size_t a1 = r.out.find("Adapter #1\n\nEnclosure Device ID: ");
    // Both positions must be real before they are compared, as a failed search returns the largest
    // value and would pass or fail for the wrong reason.
    ASSERT_NE(a0, std::string::npos) << r.out;
    ASSERT_NE(a1, std::string::npos) << r.out;
    EXPECT_LT(a0, a1);
    // Two drives on each of two controllers make four blocks, so none is lost or printed under
    // both headers.
    EXPECT_EQ(order(r.out).size(), 4u);
}

// One virtual drive spans two mirrors, with one dedicated and one global spare beside it, so
// position, state and spare texts appear in a single output.
TEST_F(PdList, ConfiguredDrivesShowPositionStateAndSpare) {
    drives({drive(20, 252, 0, "SAS", "HDD", 24, "HD300SS", 33), drive(21, 252, 1, "SAS", "HDD", 24, "HD300SS", 33),
            drive(22, 252, 2, "SAS", "HDD", 24, "HD300SS", 33), drive(23, 252, 3, "SAS", "HDD", 24, "HD300SS", 33),
            drive(24, 252, 4, "SATA", "SSD", 2, "TRL480", 28), drive(25, 252, 5, "SAS", "HDD", 2, "HD300SS", 33)});
    set("/controllers/0/enclosures", "[{\"deviceId\":252,\"index\":1,\"position\":1,\"port\":0}]");
    set("/controllers/0/config",
        "{\"arrays\":[{\"ref\":0,\"drives\":[20,21]},{\"ref\":1,\"drives\":[22,23]}],"
        "\"virtualDrives\":[{\"targetId\":0,\"name\":\"data\",\"raidLevel\":1,\"arrays\":[0,1]}],"
        "\"spares\":[{\"deviceId\":24,\"dedicatedTo\":[0,1],\"affinity\":true},{\"deviceId\":25}]}");
    RunResult r = runTarnix(dir_, {"-PDList", "-a0"});
    EXPECT_EQ(r.code, 0);
    // Slot 3 is drive 23, the second entry of the second array in the virtual drive's list.
    // Counting from 0, that makes span 1 and arm 1.
    EXPECT_NE(r.out.find("Slot Number: 3\nDrive's postion: DiskGroup: 0, Span: 1, Arm: 1\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Firmware state: Online, Spun Up\n"), std::string::npos);
    // The spare's text closes each of its drive's three texts.
    EXPECT_NE(r.out.find("PD Type: SATAHotspare Information: \nType: Dedicated, with enclosure affinity\n"
                         "Array #: 0, 1\n\nRaw Size"),
              std::string::npos);
    // Drive 25 has no dedicatedTo list and is therefore global; an empty line stands where the
    // dedicated spare has its array numbers.
    EXPECT_NE(r.out.find("PD Type: SASHotspare Information: \nType: Global\n\n\nRaw Size"), std::string::npos);
    EXPECT_NE(r.out.find("Firmware state: Hotspare, Spun Up\n"), std::string::npos);
}

// Unlike the list, this command keeps the order in which the addresses were typed, and an address
// without a drive is reported at its place without failing the command.
TEST_F(PdList, DriveInformationInTypedOrderReportsMissingDrives) {
    drives({drive(20, 252, 3, "SAS", "HDD", 0, "HD300SS", 33), drive(23, 252, 0, "SAS", "SSD", 0, "MRS800", 30)});
    set("/controllers/0/enclosures", "[{\"deviceId\":252,\"index\":1,\"position\":1,\"port\":0}]");
    set("/controllers/0/drives/1/foreign", "true");
    // An address with nothing before the colon means a drive outside any enclosure, so :5 is
    // reported with enclosure N/A.
    RunResult r = runTarnix(dir_, {"-pdInfo", "-PhysDrv", "[252:3,252:7,:5,252:0]", "-a0"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(order(r.out), (std::vector<std::string>{"252:3", "252:0"}));
    size_t first = r.out.find(kSasBlock);
    // The two messages and the start of the next block are searched as one text, which proves that
    // nothing is printed between them.
    size_t missing = r.out.find(
        "Adapter 0: Device at Enclosure - 252, Slot - 7 is not found.\n"
        "Adapter 0: Device at Enclosure - N/A, Slot - 5 is not found.\n"
        "Enclosure Device ID: 252\nSlot Number: 0\n");
    ASSERT_NE(first, std::string::npos) << r.out;
    ASSERT_NE(missing, std::string::npos) << r.out;
    EXPECT_LT(first, missing);
    // The adapter header belongs to the list only.
    EXPECT_EQ(r.out.find("Adapter #0"), std::string::npos);
    // Drive 252:0 carries a foreign configuration.
    size_t foreign = r.out.find(
        "Foreign State: Foreign \nForeign Secure: Drive is not secured by a foreign lock key\n");
    ASSERT_NE(foreign, std::string::npos);
    // Lying behind the start of the last block, the foreign lines can belong only to drive 252:0.
    EXPECT_GT(foreign, missing);
}

namespace {

// Begins each output that is compared in full: the carriage return goes back to the start of the
// line, and the spaces overwrite what stood there.
const char kCleared[] = "\r                                     \n";

// An online SAS disk on two active paths, and a spun-down SATA SSD outside any enclosure
// whose device id needs 16 bits on the pass-through path. The disk's predictive failure
// comes from the drill (twoDrives), which logs the event its sequence number names.
const char kTwoDrives[] =
    "[{\"deviceId\":20,\"sequence\":3,\"enclosureId\":252,\"enclosureIndex\":1,\"slot\":3,\"interface\":\"SAS\","
    "\"media\":\"HDD\",\"rawBlocks\":585937500,\"nonCoercedBlocks\":585871964,\"coercedBlocks\":585809920,"
    "\"state\":24,\"vendor\":\"HALDEN\",\"product\":\"HD300SS\",\"revision\":\"C204\",\"serial\":\"WBN0S020\","
    "\"wwn\":\"5000C50000000114\",\"sasAddresses\":[5764824126824906772,5764824126824906773],\"ports\":[0,1],"
    "\"deviceSpeed\":4,\"linkSpeed\":3,\"temperature\":33,\"mediaErrors\":1,\"otherErrors\":2,"
    "\"spunUp\":true},"
    "{\"deviceId\":300,\"sequence\":7,\"enclosureId\":65535,\"slot\":0,\"interface\":\"SATA\",\"media\":\"SSD\","
    "\"rawBlocks\":937703088,\"nonCoercedBlocks\":937637552,\"coercedBlocks\":937426944,\"state\":0,"
    "\"product\":\"TRL480\",\"revision\":\"SN05\",\"serial\":\"ZC1BA360\",\"wwn\":\"500605B00000012C\","
    "\"sasAddresses\":[5764607523034234924],\"ports\":[4],\"deviceSpeed\":3,\"linkSpeed\":3,"
    "\"temperature\":28,\"spunUp\":false}]";

// Controller 0's drives: the two above, then the disk's predictive failure.
void twoDrives(const TempDir& dir) {
    // Needs an initialized directory. The drives must be in place before the drill, which
    // addresses the disk as 252:3.
    ASSERT_EQ(runQuarnsim(dir, {"set", "/controllers/0/drives", kTwoDrives}).code, 0);
    RunResult r = runQuarnsim(dir, {"drive", "predict", "252:3"});
    ASSERT_EQ(r.code, 0) << r.err;
}

// The complete block of the first drive in kTwoDrives after the drill. The speed codes differ on
// purpose: device speed 4 reads 12.0Gb/s, while link speed 3 reads 6.0Gb/s and is repeated for
// each of the two ports. The decimal SAS addresses of the input appear in hexadecimal, the first
// ending in 14 for 20. The Fahrenheit value follows from 33 * 9 / 5 + 32 = 91.4.
const char kSasOnline[] =
    "Enclosure Device ID: 252\n"
    "Slot Number: 3\n"
    "Enclosure position: 1\n"
    "Device Id: 20\n"
    "WWN: 5000C50000000114\n"
    "Sequence Number: 3\n"
    "Media Error Count: 1\n"
    "Other Error Count: 2\n"
    "Predictive Failure Count: 1\n"
    "Last Predictive Failure Event Seq Number: 1\n"
    "PD Type: SAS\n"
    "Raw Size: 279.396 GB [0x22ecb25c Sectors]\n"
    "Non Coerced Size: 279.365 GB [0x22ebb25c Sectors]\n"
    "Coerced Size: 279.335 GB [0x22eac000 Sectors]\n"
    "Firmware state: Online, Spun Up\n"
    "Is Commissioned Spare : NO\n"
    "Device Firmware Level: C204\n"
    "Shield Counter: 0\n"
    "Successful diagnostics completion on :  N/A\n"
    "SAS Address(0): 0x5000c50000000014\n"
    "SAS Address(1): 0x5000c50000000015\n"
    "Connected Port Number: 0 1 \n"
    "Inquiry Data: HALDEN  HD300SS         C204WBN0S020            \n"
    "FDE Capable: Not Capable\n"
    "FDE Enable: Disable\n"
    "Secured: Unsecured\n"
    "Locked: Unlocked\n"
    "Needs EKM Attention: No\n"
    "Foreign State: None \n"
    "Device Speed: 12.0Gb/s \n"
    "Link Speed: 6.0Gb/s \n"
    "Media Type: Hard Disk Device\n"
    "Drive Temperature :33C (91.40 F)\n"
    "PI Eligibility:  No \n"
    "Drive is formatted for PI information:  No\n"
    "PI: No PI\n"
    "Drive's write cache : Disabled\n"
    "Port-0 :\n"
    "Port status: Active\n"
    "Port's Linkspeed: 6.0Gb/s \n"
    "Port-1 :\n"
    "Port status: Active\n"
    "Port's Linkspeed: 6.0Gb/s \n"
    "Drive has flagged a S.M.A.R.T alert : Yes\n"
    "\n\n\n";

// A format string whose one %s takes the temperature line, so a literal percent sign in it would
// have to be doubled. The sizes agree with a count in whole megabytes, cut to three digits: the
// raw size is 447 GB and 134 whole MB, and 134 / 1024 gives .130, where exact division would give
// .131. A size without a remainder reads 447.0.
const char kSataSpunDown[] =
    "Enclosure Device ID: N/A\n"
    "Slot Number: 0\n"
    "Enclosure position: 0\n"
    "Device Id: 300\n"
    "WWN: 500605B00000012C\n"
    "Sequence Number: 7\n"
    "Media Error Count: 0\n"
    "Other Error Count: 0\n"
    "Predictive Failure Count: 0\n"
    "Last Predictive Failure Event Seq Number: 0\n"
    "PD Type: SATA\n"
    "Raw Size: 447.130 GB [0x37e436b0 Sectors]\n"
    "Non Coerced Size: 447.099 GB [0x37e336b0 Sectors]\n"
    "Coerced Size: 447.0 GB [0x37e00000 Sectors]\n"
    "Firmware state: Unconfigured(good), Spun down\n"
    "Is Emergency Spare    : NO\n"
    "Device Firmware Level: SN05\n"
    "Shield Counter: 0\n"
    "Successful diagnostics completion on :  N/A\n"
    "SAS Address(0): 0x500000000000002c\n"
    "Connected Port Number: 4 \n"
    "Inquiry Data: ZC1BA360            TRL480                                  SN05    \n"
    "FDE Capable: Not Capable\n"
    "FDE Enable: Disable\n"
    "Secured: Unsecured\n"
    "Locked: Unlocked\n"
    "Needs EKM Attention: No\n"
    "Foreign State: None \n"
    "Device Speed: 6.0Gb/s \n"
    "Link Speed: 6.0Gb/s \n"
    "Media Type: Solid State Device\n"
    "%s"
    "PI Eligibility:  No \n"
    "Drive is formatted for PI information:  No\n"
    "PI: No PI\n"
    "Drive's write cache : Disabled\n"
    "Drive's NCQ setting : Enabled\n"
    "Port-0 :\n"
    "Port status: Active\n"
    "Port's Linkspeed: 6.0Gb/s \n"
    "Drive has flagged a S.M.A.R.T alert : No\n"
    "\n\n\n";

// The argument brings its own line end, so the caller replaces the whole line and not just the
// value.
std::string sataBlock(const char* temperatureLine) {
    char buf[4096];
    snprintf(buf, sizeof buf, kSataSpunDown, temperatureLine);
    return buf;
}

}  // namespace

// Whole blocks, byte for byte: typed order, no header, the missing drive reported in between.
TEST_F(PdList, DriveInformationBlocksReadExactly) {
    init({"--drives", "0"});
    set("/controllers/0/enclosures", "[{\"deviceId\":252,\"index\":1,\"position\":1,\"port\":0}]");
    twoDrives(dir_);
    // The typed order is disk, missing slot 4, then the SSD outside any enclosure, written as :0.
    RunResult r = runTarnix(dir_, {"-pdInfo", "-PhysDrv", "[252:3,252:4,:0]", "-a0"});
    EXPECT_EQ(r.code, 0);
    // Comparing the whole output also catches stray text between blocks, which the searches in the
    // tests above would let pass.
    EXPECT_EQ(r.out, std::string(kCleared) + kSasOnline +
                         "Adapter 0: Device at Enclosure - 252, Slot - 4 is not found.\n" +
                         sataBlock("Drive Temperature :28C (82.40 F)\n") + "\nExit Code: 0x00\n");

    r = runTarnix(dir_, {"-PDList", "-a0"});
    EXPECT_EQ(r.code, 0);
    // The same two blocks, now under the adapter header. The report about slot 4 is gone because
    // the list starts from existing drives and not from typed addresses.
    EXPECT_EQ(r.out, std::string(kCleared) + "Adapter #0\n\n" + kSasOnline +
                         sataBlock("Drive Temperature :28C (82.40 F)\n") + "\nExit Code: 0x00\n");
}

// Without the controller's temperature report a spun-up drive is asked through LOG SENSE;
// a spun-down drive is not asked.
TEST_F(PdList, TemperatureLinesFollowTheControllerAndThePowerState) {
    // The first three fields are JSON values written into the simulator; the last two are the
    // temperature lines expected for the disk and the SSD.
    struct Row {
        const char* pdTemperature;
        const char* sasTemperature;
        const char* sataSpunUp;
        const char* sas;
        const char* sata;
    };
    // With the controller's report on, even the spun-down SSD shows 28C. With it off, the SSD
    // reads N/A while spun down and 28C again once spun up. In the last row a reported 255 is no
    // temperature, so the disk reads N/A although the report is on.
    const Row rows[] = {
        {"true", "33", "false", "Drive Temperature :33C (91.40 F)\n", "Drive Temperature :28C (82.40 F)\n"},
        {"false", "33", "false", "Drive Temperature :33C (91.40 F)\n", "Drive Temperature : N/A\n"},
        {"false", "33", "true", "Drive Temperature :33C (91.40 F)\n", "Drive Temperature :28C (82.40 F)\n"},
        {"true", "255", "false", "Drive Temperature : N/A\n", "Drive Temperature :28C (82.40 F)\n"},
    };
    for (const Row& row : rows) {
        init({"--drives", "0"});
        set("/controllers/0/enclosures", "[{\"deviceId\":252,\"index\":1,\"position\":1,\"port\":0}]");
        // Writes the whole drive array, so it must come before the changes to single drives below;
        // afterwards index 0 is the disk and index 1 the SSD.
        twoDrives(dir_);
        set("/controllers/0/info/pdTemperature", row.pdTemperature);
        set("/controllers/0/drives/0/temperature", row.sasTemperature);
        set("/controllers/0/drives/1/spunUp", row.sataSpunUp);
        RunResult r = runTarnix(dir_, {"-pdInfo", "-PhysDrv", "[252:3,:0]", "-a0"});
        EXPECT_EQ(r.code, 0);
        std::string state = std::string("Unconfigured(good), ") +
                            (std::string(row.sataSpunUp) == "true" ? "Spun Up" : "Spun down");
        std::string sata = sataBlock(row.sata);
        // 29 is the length of the searched text. The firmware state line has to follow spunUp as
        // well, or the row with a spun-up SSD would fail on a line that is not its subject.
        sata.replace(sata.find("Unconfigured(good), Spun down"), 29, state);
        std::string sas = kSasOnline;
        // 33 is the length of the replaced line with its line end, which the row's text brings
        // again.
        sas.replace(sas.find("Drive Temperature :33C (91.40 F)\n"), 33, row.sas);
        EXPECT_EQ(r.out, std::string(kCleared) + sas + sata + "\nExit Code: 0x00\n")
            << row.pdTemperature << " " << row.sasTemperature << " " << row.sataSpunUp;
    }
}

// A refused identify or log page only replaces its part of the block; the command still yields 0.
TEST_F(PdList, RefusedDriveCommandsOnlyReplaceTheirLines) {
    // Holds the drive command to refuse and the two lines it can affect; each row expects one of
    // them to differ from the normal block and the other to stay.
    struct Row {
        const char* scsiOpcode;
        const char* inquiry;
        const char* temperature;
    };
    // 0xA1 is the SCSI opcode ATA PASS-THROUGH(12), which carries the identify request. Without it
    // the inquiry line falls back to the SCSI inquiry order: vendor ATA, product, revision, then
    // serial. 0x4D is LOG SENSE, the source of the temperature in this setup, so only that line
    // turns into N/A.
    const Row rows[] = {
        {"pd:0xA1", "Inquiry Data: ATA     TRL480          SN05ZC1BA360            \n",
         "Drive Temperature :28C (82.40 F)\n"},
        {"pd:0x4D", "Inquiry Data: ZC1BA360            TRL480                                  SN05    \n",
         "Drive Temperature : N/A\n"},
    };
    for (const Row& row : rows) {
        init({"--drives", "0"});
        twoDrives(dir_);
        set("/controllers/0/info/pdTemperature", "false");
        set("/controllers/0/drives/1/spunUp", "true");
        // The controller's report is off and the SSD spun up at this point, so its temperature has
        // to come from LOG SENSE. Otherwise refusing that opcode would change nothing and the
        // second row would prove nothing.
        ASSERT_EQ(runQuarnsim(dir_, {"fault", row.scsiOpcode, "2", "always"}).code, 0);
        RunResult r = runTarnix(dir_, {"-pdInfo", "-PhysDrv", "[:0]", "-a0"});
        EXPECT_EQ(r.code, 0);
        std::string sata = sataBlock(row.temperature);
        // 9 is the length of the replaced words; the template describes a drive at rest, while
        // this one is running.
        sata.replace(sata.find("Spun down"), 9, "Spun Up");
        size_t at = sata.find("Inquiry Data: ");
        // Replaces the line from its label through its line end, hence the + 1. Its old length is
        // measured, as the two inquiry layouts are not equally long.
        sata.replace(at, sata.find('\n', at) + 1 - at, row.inquiry);
        EXPECT_EQ(r.out, std::string(kCleared) + sata + "\nExit Code: 0x00\n") << row.scsiOpcode;
    }
}

// A degraded array whose middle position holds no drive: the empty row is a
// member whose reads fail, not a drive of the list; each model the run builds
// asks the firmware about device 0xFFFF once, the order holds and the member
// after the gap keeps its arm.
TEST_F(PdList, DegradedArrayKeepsOrderAndArms) {
    // Slot 2 is listed first, so the array and the drive list disagree about order. Drive 21 in
    // slot 1 is unconfigured: it appears in the list but does not fill the gap in the array.
    drives({drive(22, 252, 2, "SAS", "HDD", 24, "HD300SS", 33), drive(20, 252, 0, "SAS", "HDD", 24, "HD300SS", 33),
            drive(21, 252, 1, "SAS", "HDD", 0, "HD300SS", 33)});
    set("/controllers/0/enclosures", "[{\"deviceId\":252,\"index\":1,\"position\":1,\"port\":0}]");
    set("/controllers/0/config",
        "{\"arrays\":[{\"ref\":0,\"drives\":[20,65535,22]}],"
        "\"virtualDrives\":[{\"targetId\":0,\"name\":\"data\",\"raidLevel\":5,\"arrays\":[0],\"state\":2}],"
        "\"spares\":[]}");
    // The environment variable makes the simulated library record its requests in a file of the
    // test's directory, which is counted below.
    RunResult r = runTarnix(dir_, {"-PDList", "-a0"}, {{"QUARNLIB_SIM_TRACE", dir_.file("trace")}});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(order(r.out), (std::vector<std::string>{"252:0", "252:1", "252:2"})) << r.out;
    EXPECT_NE(r.out.find("Slot Number: 0\nDrive's postion: DiskGroup: 0, Span: 0, Arm: 0\n"), std::string::npos);
    // Drive 22 is the third entry of the array. Skipping the empty position while counting would
    // give it arm 1.
    EXPECT_NE(r.out.find("Slot Number: 2\nDrive's postion: DiskGroup: 0, Span: 0, Arm: 2\n"), std::string::npos);
    // A block ends with four line feeds, and the one before the exit code makes five after the
    // last block. Six in a row would mean that something empty was printed for the gap.
    EXPECT_EQ(r.out.find("\n\n\n\n\n\n"), std::string::npos) << "an empty block";
    const std::string trace = dir_.read("trace");
    size_t asked = 0;
    for (size_t at = trace.find("mbox=0x0000FFFF"); at != std::string::npos; at = trace.find("mbox=0x0000FFFF", at + 1))
        ++asked;
    // One request for each of the two models built in this run; a higher count would mean that the
    // failed read is repeated.
    EXPECT_EQ(asked, 2u) << trace;
}

// Drives whose record cannot be read are reported by address after the others,
// and the command fails with the firmware's status.
TEST_F(PdList, UnreadableDrivesAreReportedAndFailTheCommand) {
    // Places both drives in enclosure 252, slots 0 and 1, which are the addresses expected in the
    // messages.
    init({"--drives", "2", "--enclosures", "1", "--direct", "0"});
    ASSERT_EQ(runQuarnsim(dir_, {"fault", "0x02020000", "0x0C", "always"}).code, 0);
    RunResult r = runTarnix(dir_, {"-PDList", "-a0"});
    EXPECT_EQ(r.out, std::string(kCleared) + "Adapter #0\n\n" +
                         "Adapter 0: Failed to Get Drive Information on Device(Encl-252 Slot-0)\n"
                         "Adapter 0: Failed to Get Drive Information on Device(Encl-252 Slot-1)\n"
                         "\nExit Code: 0x0c\n");
    // The status is printed in hexadecimal as 0x0c and returned as the number 12.
    EXPECT_EQ(r.code, 0x0C);
}

// Every command that prints a drive's text block reports a drive whose record
// cannot be read as -PDList does: the failure line with its enclosure and slot in
// place of the block, the rest of its output unchanged, and the firmware's status.
// Virtual drive 0 is RAID 0 on slot 1, with a mirror on slot 3.
TEST_F(PdList, EveryDriveTextReportsAnUnreadableDrive) {
    // A single drive kind keeps the setup uniform, so the one-drive RAID 0 has the same size as
    // its mirror in the expected texts.
    init({"--drives", "4", "--enclosures", "1", "--direct", "0", "--kinds", "sas-hdd"});
    // Creates the virtual drive through the tool itself; the mirror is then written into the
    // simulator's state under it.
    ASSERT_EQ(runTarnix(dir_, {"-CfgLdAdd", "-r0[252:1]", "-a0"}).code, 0);
    set("/controllers/0/info/breakMirror", "true");
    set("/controllers/0/config/virtualDrives/0/mirror",
        R"({"config":{"arrays":[{"ref":10,"drives":[11]}],)"
        R"("virtualDrives":[{"targetId":0,"raidLevel":0,"arrays":[10],"name":"m0"}],"spares":[]}})");
    set("/controllers/0/drives/3/state", "24");
    // Builds the line that stands in for a drive's block. The slot is its only variable part, as
    // each drive of this test sits in enclosure 252.
    auto failed = [](int slot) {
        return "Adapter 0: Failed to Get Drive Information on Device(Encl-252 Slot-" + std::to_string(slot) + ")\n";
    };
    const std::string exit12 = "\nExit Code: 0x0c\n";
    // Virtual drive 0's description; the mirror's has its own name and read policy.
    auto vd = [](const std::string& name, const std::string& readPolicy) {
        // The same policy text is used for the default and the current line, so only the read
        // policy has to be passed.
        const std::string cache = "WriteBack, " + readPolicy + ", Direct, No Write Cache if Bad BBU\n";
        return "Virtual Drive: 0 (Target Id: 0)\n"
               "Name                :" +
               name +
               "\n"
               "RAID Level          : Primary-0, Secondary-0, RAID Level Qualifier-0\n"
               "Size                : 3.638 TB\n"
               "Parity Size         : 0\n"
               "State               : Optimal\n"
               "Strip Size          : 64 KB\n"
               "Number Of Drives    : 1\n"
               "Span Depth          : 1\n"
               "Default Cache Policy: " +
               cache + "Current Cache Policy: " + cache +
               "Default Access Policy: Read/Write\n"
               "Current Access Policy: Read/Write\n"
               "Disk Cache Policy   : Disk's Default\n"
               "Encryption Type     : None\n"
               "Default Power Savings Policy: Controller Defined\n"
               "Current Power Savings Policy: Controller Defined\n"
               "Can spin up in 1 minute: No\n"
               "LD has drives that support T10 power conditions: No\n"
               "LD's IO profile supports MAX power savings with cached writes: No\n"
               "Bad Blocks Exist: No\n"
               "Is VD Cached: No\n";
    };
    // A disk group of one span, one drive and one virtual drive.
    auto group = [](const std::string& spanReference) {
        // The span reference is the array's ref in hexadecimal: the array of virtual drive 0 gives
        // 0x00, and the mirror's ref 10 gives 0x0a.
        return "Number of DISK GROUPS: 1\n\nDISK GROUP: 0\nNumber of Spans: 1\nSPAN: 0\nSpan Reference: " +
               spanReference +
               "\nNumber of PDs: 1\nNumber of VDs: 1\nNumber of dedicated Hotspares: 0\n"
               "Virtual Drive Information:\n";
    };
    // Only -CfgDsply prints this banner; the mirror view begins directly with its disk groups.
    const std::string adapter =
        "==============================================================================\n"
        "Adapter: 0\nProduct Name: Corvane RC-9480 8i\nMemory: 2048MB\nBBU: Present\nSerial No: SK71234560\n"
        "==============================================================================\n";
    // Disks are numbered within their span, so the drives in slot 1 and in slot 3 both appear as
    // disk 0 in their own reports.
    const std::string disk0 = "Physical Disk Information:\nPhysical Disk: 0\n";
    struct Row {
        std::vector<std::string> args;
        std::string out;
    };
    // The second row mixes both kinds of report in typed order: slot 2 unreadable, slot 9 absent,
    // slot 0 unreadable. An absent drive alone leaves the exit code at 0, so the 12 comes from the
    // unreadable ones. In the last three rows the headings and descriptions around the failed
    // drive must still be complete.
    const std::vector<Row> rows = {
        {{"-PDInfo", "-PhysDrv[252:2]", "-a0"}, std::string(kCleared) + failed(2) + exit12},
        {{"-PDInfo", "-PhysDrv[252:2,252:9,252:0]", "-a0"},
         std::string(kCleared) + failed(2) + "Adapter 0: Device at Enclosure - 252, Slot - 9 is not found.\n" +
             failed(0) + exit12},
        {{"-PDList", "-a0"},
         std::string(kCleared) + "Adapter #0\n\n" + failed(0) + failed(1) + failed(2) + failed(3) + exit12},
        {{"-LdPdInfo", "-a0"},
         std::string(kCleared) + "Adapter #0\n\nNumber of Virtual Disks: 1\n" + vd("", "ReadAhead") +
             "Number of Spans: 1\nSpan: 0 - Number of PDs: 1\n\nPD: 0 Information\n" + failed(1) + exit12},
        {{"-CfgDsply", "-a0"},
         std::string(kCleared) + adapter + group("0x00") + vd("", "ReadAhead") + disk0 + failed(1) + exit12},
        {{"-LDViewMirror", "-L0", "-a0"},
         std::string(kCleared) + group("0x0a") + vd("m0", "ReadAdaptive") + disk0 + failed(3) + exit12},
    };
    // Set only after the whole configuration exists, so that the setup commands above can still
    // read the drives. It then holds for each row of the loop.
    ASSERT_EQ(runQuarnsim(dir_, {"fault", "0x02020000", "0x0C", "always"}).code, 0);
    for (const Row& row : rows) {
        RunResult r = runTarnix(dir_, row.args);
        EXPECT_EQ(r.out, row.out) << row.args[0];
        EXPECT_EQ(r.code, 0x0C) << row.args[0];
    }
}

// A configuration with more elements than the model's lists hold is refused
// with a message (and nothing built for it is left behind).
TEST_F(PdList, ConfigurationsBeyondTheModelsListsAreRefused) {
    // Names the state's list to fill, the format of one element with a single %d for its id, and
    // the words the message uses for it.
    struct Row {
        const char* list;
        const char* element;
        const char* what;
        int first;  // the first element's id
    };
    const Row rows[] = {
        {"spares", "{\"deviceId\":%d}", "spares", 1000},
        {"virtualDrives", "{\"targetId\":%d,\"raidLevel\":0,\"arrays\":[]}", "virtual drives", 0},
        {"arrays", "{\"ref\":%d,\"drives\":[]}", "arrays", 1000},
    };
    for (const Row& row : rows) {
        // A new controller for each row keeps the overfull list of the previous row from being the
        // one that is refused.
        init({"--drives", "2"});
        std::string list = "[";
        // 253 is one more than the 252 the message allows, the smallest count that must be
        // refused.
        for (int i = 0; i < 253; ++i) {
            char buf[128];
            // The ids run upward from the row's first value, 1000 to 1252 or 0 to 252, so no
            // element repeats another.
            snprintf(buf, sizeof buf, row.element, row.first + i);
            list += (i ? "," : "") + std::string(buf);
        }
        set(std::string("/controllers/0/config/") + row.list, list + "]");
        RunResult r = runTarnix(dir_, {"-PDList", "-a0"});
        // The message follows the cleared line directly. The adapter header is absent, so the
        // refusal comes before any part of the list is printed.
        EXPECT_EQ(r.out, std::string(kCleared) + "Adapter 0: 253 " + row.what + " found; at most 252 " + row.what +
                             " per adapter can be managed.\n\nExit Code: 0x01\n")
            << row.list;
        EXPECT_EQ(r.code, 1) << row.list;
    }
}

// Within one run each distinct read reaches the firmware once per controller;
// the output is the same as without the economy (checked by the exact-text tests).
TEST_F(PdList, NoReadRequestIsSentTwice) {
    // Two controllers with six drives each, one of them outside the enclosure, so both kinds of
    // drive and a second controller take part in the count.
    init({"--controllers", "2", "--drives", "6", "--enclosures", "1", "--direct", "1"});
    RunResult r = runTarnix(dir_, {"-PDList", "-aALL"}, {{"QUARNLIB_SIM_TRACE", dir_.file("trace")}});
    EXPECT_EQ(r.code, 0);
    // A complete list comes first: a run that left drives out would also send few requests.
    EXPECT_EQ(order(r.out).size(), 12u);
    std::map<std::string, int> seen;
    std::string trace = dir_.read("trace");
    size_t at = 0, drives = 0, requests = 0;
    while (at < trace.size()) {
        size_t eol = trace.find('\n', at);
        std::string line = trace.substr(at, eol - at);
        // Steps to the start of the next line and so relies on each trace line ending with a line
        // feed.
        at = eol + 1;
        // The request without what the firmware answered.
        std::string request = line.substr(0, std::min(line.find(" scsi="), line.find(" status=")));
        // The first sighting raises the count to 1. A repeat raises it to 2 and fails with the
        // request's text, even if the firmware answered differently the second time.
        EXPECT_EQ(++seen[request], 1) << request;
        ++requests;
        // The comparison adds 1 for a request with the drive information opcode and 0 for another.
        drives += line.find("opcode=0x02020000") != std::string::npos;
    }
    // Exactly one drive information request per drive: fewer would mean a drive shown without
    // being read, more a repeated read.
    EXPECT_EQ(drives, 12u);
    // Requests other than those for drive information must be in the trace as well, or the
    // uniqueness check would have covered only one kind.
    EXPECT_GT(requests, 12u);
}

}  // namespace pdlist_test
