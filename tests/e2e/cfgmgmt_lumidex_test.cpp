// Cache drives (-CfgLumidexAdd) and the virtual drives they serve (-Lumidex -assign/-remove).
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_lumidex_test {
namespace {

// Solid-state drives in slots 4 to 7; VDs 0 (RAID 1, slots 0 and 1) and 1 (RAID 0, slot 2); an
// adapter with cache drives.
class Lumidex : public CfgMgmt {
protected:
    // Order matters: the two -CfgLdAdd calls take ids 0 and 1, so the first cache drive a test
    // makes becomes VD 2, the number the expected outputs and served() rely on.
    void SetUp() override {
        CfgMgmt::SetUp();
        for (int slot = 4; slot < 8; ++slot) set("/controllers/0/drives/" + std::to_string(slot) + "/media", "\"SSD\"");
        set("/controllers/0/info/lumidexManualAssociation", "true");
        set("/controllers/0/oem/lumidex", "1");  // the adapter has the SSD cache feature
        make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        make({"-CfgLdAdd", "-r0[252:2]", "-a0"});
    }
    // Looks at the third virtual drive, so it fits only while VDs 0 and 1 both exist. A drive
    // without an association list reads as an empty one.
    Json served() {
        Json vd = show("/controllers/0/config/virtualDrives/2");
        return vd.value("associations", Json::array());
    }
};

TEST_F(Lumidex, ACacheDriveIsMadeFromSolidStateDrivesAndServesTheVirtualDrivesNamed) {
    RunResult made = tarnix({"-CfgLumidexAdd", "-PhysDrv[252:4,252:5]", "-assign", "-L1", "-a0"});
    EXPECT_EQ(made.out, out("Adapter 0: Created VD 2\nSuccessfully assigned VD to Cache  \n", 0));
    Json vd = show("/controllers/0/config/virtualDrives/2");
    EXPECT_EQ(vd["lumidex"], true);
    // No level was given on the command line, so this fixes RAID 0 as the default for a cache
    // drive.
    EXPECT_EQ(vd["raidLevel"], 0);
    EXPECT_EQ(vd["name"], "");
    EXPECT_EQ(served(), Json::array({1}));

    // A number typed twice is written once.
    RunResult twice = traced({"-Lumidex", "-assign", "-L0,0", "-a0"});
    // A list with a comma in it puts a "," in front of the output, which the single-number
    // commands below don't show.
    EXPECT_EQ(twice.out, "," + out("Successfully assigned VD to Cache  \n", 0));
    EXPECT_EQ(traceDcmds(dir_.read("trace.txt"), "0x03100100"),
              std::vector<std::string>{"0x03100100 0x000000FF 24 0x0"});
    // A new association goes to the end, so the order is that of assignment and not of the drive
    // numbers.
    EXPECT_EQ(served(), Json::array({1, 0}));
    EXPECT_EQ(tarnix({"-Lumidex", "-assign", "-L0", "-a0"}).out, out("failed to add VD to Cache \n", 1));
    EXPECT_EQ(tarnix({"-Lumidex", "-remove", "-L0", "-a0"}).out, out("Successfully removed VD from Cache  \n", 0));
    EXPECT_EQ(tarnix({"-Lumidex", "-remove", "-L0", "-a0"}).out, out("VD is not associated with Lumidex\n", 1));
    // The cache drive can't serve itself, so VD 2 is reported and passed over without failing the
    // command. VD 1 is already associated, which is an error when named alone but not under -LALL.
    EXPECT_EQ(tarnix({"-Lumidex", "-assign", "-LALL", "-a0"}).out,
              out(" VD : 2  is SSCD VD, Can't associate to Lumidex Pool\nSuccessfully assigned VD to Cache  \n", 0));
    EXPECT_EQ(served(), Json::array({1, 0}));
    EXPECT_EQ(tarnix({"-Lumidex", "-remove", "-LALL", "-a0"}).out, out("Successfully removed VD from Cache  \n", 0));
    EXPECT_EQ(served(), Json::array());
    EXPECT_EQ(tarnix({"-Lumidex", "-assign", "-L5", "-a0"}).out,
              out("Adapter 0: Virtual Drive 5 Does not Exist.\n", 1));
}

// The cache drives are held to the room the adapter reports for them, and it reports the
// size they take (a part of a GB counted whole).
TEST_F(Lumidex, CacheDrivesAreHeldToTheRoomTheAdapterReports) {
    // Returns the text between the label and the end of its line; 31 is the label's length,
    // including the colon and the space after it.
    const auto cacheSize = [this] {
        const std::string all = tarnix({"-AdpAllInfo", "-a0"}).out;
        const size_t at = all.find("Current Size of Lumidex      : ");
        return all.substr(at + 31, all.find('\n', at) - at - 31);
    };
    // 1u << 21 is 2097152 blocks of 512 bytes, which is 1 GB. kLarge is 1117.75 of these, so it is
    // reported as 1118 GB.
    const uint64_t gb = 1u << 21;         // blocks
    const uint64_t kLarge = 2344091648u;  // a 1.09 TB drive's, a whole number of strips
    // A cache drive made while the adapter reports `max` GB of room.
    struct Cache {
        const char* max;
        std::string level, drives;
        uint64_t blocks;  // per drive
    };
    // The room is divided among the members: 512 GB over two drives gives 256 GB each. In the
    // third row the first cache drive uses 512 of 600 GB, which leaves 88 GB for the next.
    const struct {
        const char* name;
        std::vector<Cache> caches;
        const char* size;
    } rows[] = {
        {"a RAID 0 of two", {{"512", "-r0", "[252:4,252:5]", 256 * gb}}, "512 GB"},
        {"one drive", {{"100", "-r0", "[252:4]", 100 * gb}}, "100 GB"},
        {"the room a first cache drive left",
         {{"512", "-r0", "[252:4,252:5]", 256 * gb}, {"600", "-r0", "[252:6]", 88 * gb}},
         "600 GB"},
        {"a cache drive smaller than the room", {{"2000", "-r0", "[252:6]", kLarge}}, "1118 GB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        // The drives are enlarged so that the reported room is what limits the size, except in the
        // last row, where 2000 GB is more than one drive holds.
        for (int slot : {4, 5, 6})
            set("/controllers/0/drives/" + std::to_string(slot) + "/coercedBlocks", std::to_string(kLarge));
        for (size_t k = 0; k < row.caches.size(); ++k) {
            // The room is set anew before each creation because one row may raise it between two
            // cache drives, as from 512 to 600.
            const Cache& cache = row.caches[k];
            set("/controllers/0/info/maxLumidexGB", cache.max);
            EXPECT_EQ(tarnix({"-CfgLumidexAdd", cache.level, "-PhysDrv" + cache.drives, "-a0"}).out,
                      out("Adapter 0: Created VD " + std::to_string(2 + k) + "\n", 0));
            EXPECT_EQ(show("/controllers/0/config/virtualDrives/" + std::to_string(2 + k) + "/blocksPerDrive")
                          .get<uint64_t>(),
                      cache.blocks);
        }
        // The reported size is the sum over all cache drives, so 512 and 88 give 600 GB.
        EXPECT_EQ(cacheSize(), row.size);
    }
}

TEST_F(Lumidex, AssociationsWorkWhileTheCacheRoomIsFull) {
    set("/controllers/0/info/maxLumidexGB", "1");
    // This one cache drive uses up the whole 1 GB, so the next creation is refused while an
    // association, which takes no room, still works.
    make({"-CfgLumidexAdd", "-PhysDrv[252:4]", "-a0"});
    EXPECT_EQ(tarnix({"-CfgLumidexAdd", "-PhysDrv[252:5]", "-a0"}).out,
              out("Maximum SSC is already configured to 1 \n", 1));
    EXPECT_EQ(tarnix({"-Lumidex", "-assign", "-L0", "-a0"}).out, out("Successfully assigned VD to Cache  \n", 0));
    EXPECT_EQ(served(), Json::array({0}));
}

// The creations in the table all fail, so no cache drive ever exists here. The -assign cases
// depend on that for their message. Slot 3 lies just below the solid-state slots 4 to 7.
TEST_F(Lumidex, CacheDrivesThatCannotBeMadeAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string body;
    } cases[] = {
        {{"-CfgLumidexAdd", "-PhysDrv[252:4,252:3]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 3 is not Solid State Device.\n"},
        {{"-CfgLumidexAdd", "-PhysDrv[252:4,252:9]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 9 is not found.\n"},
        {{"-CfgLumidexAdd", "-r6", "-PhysDrv[252:4,252:5,252:6]", "-a0"},
         "Unsupported RAID level \n\nAdapter 0: Configure Adapter Failed\n"},
        {{"-CfgLumidexAdd", "-PhysDrv[252:4]", "WB", "-a0"}, "SSC is not supported WriteBack Mode \n"},
        {{"-Lumidex", "-assign", "-L0", "-a0"}, "Failed to associate the VD as there is no Lumidex\n"},
        {{"-Lumidex", "-assign", "-L255", "-a0"}, "Failed to associate the VD as there is no Lumidex\n"},
        // Checked whole, not cut to 8 bits (a RAID 0 cache drive, virtual drive 0, all of them).
        {{"-CfgLumidexAdd", "-r256", "-PhysDrv[252:4,252:5]", "-a0"}, kParseFailed},
        {{"-Lumidex", "-assign", "-L256", "-a0"}, kParseFailed},
        {{"-Lumidex", "-assign", "-L320", "-a0"}, kParseFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        RunResult r = tarnix(c.args);
        EXPECT_EQ(r.out, out(c.body, 1));
        EXPECT_EQ(r.code, 1);
    }
    // So is every number of a list.
    RunResult listed = tarnix({"-Lumidex", "-assign", "-L1,320", "-a0"});
    // The comma is printed before the list is rejected. A valid first number does not save the
    // command: 320 fails it as a whole.
    EXPECT_EQ(listed.out, "," + out(kParseFailed, 1));
    EXPECT_EQ(listed.code, 1);
    // Only the fixture's two virtual drives remain, so none of the refused commands left a cache
    // drive behind.
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 2u);
    set("/controllers/0/info/lumidexManualAssociation", "false");
    // There is still no cache drive, yet the answer names the setting, so the permission is
    // checked before the existence of a cache drive.
    EXPECT_EQ(tarnix({"-Lumidex", "-assign", "-L0", "-a0"}).out, out("Manual SSC Association is not allowed\n", 1));
}

TEST_F(Lumidex, DrivesOfADiskGroupAreReportedAndTheFirmwareRefusesThem) {
    make({"-CfgLdAdd", "-r1[252:6,252:7]", "-a0"});
    // The unformatted line comes first; the creation is tried all the same.
    RunResult same = tarnix({"-CfgLumidexAdd", "-PhysDrv[252:6,252:7]", "-a0"});
    // Both drives belong to one disk group, so the request still goes to the firmware and ends in
    // its code 0x32. The mixed pair below is turned down with exit code 1 instead.
    EXPECT_EQ(same.out, out("\n error in configuration \n\nAdapter 0: Configure Adapter Failed\n", 0x32));
    RunResult mixed = tarnix({"-CfgLumidexAdd", "-PhysDrv[252:6,252:4]", "-a0"});
    EXPECT_EQ(mixed.out, out("Mix of configured and unconfigured drives are not possible.\n", 1));
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 3u);
}

// A cache drive's association ends with the virtual drive it names: VD 0 deleted, the cache
// names none, and a new VD 0 is not associated. The control: VD 1 deleted, VD 0 stays
// associated.
TEST_F(Lumidex, AnAssociationEndsWithItsVirtualDrive) {
    // Returns the line from `key` up to its newline, or an empty string if the key is absent, so a
    // missing line fails the comparison.
    const auto line = [](const std::string& out, const std::string& key) {
        const size_t at = out.find(key);
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    for (const int deleted : {1, 0}) {
        SCOPED_TRACE("VD " + std::to_string(deleted) + " deleted");
        SetUp();
        make({"-CfgLumidexAdd", "-PhysDrv[252:4,252:5]", "-a0"});
        make({"-Lumidex", "-assign", "-L0", "-a0"});
        make({"-CfgLdDel", "-L" + std::to_string(deleted), "-a0"});
        // The new drive takes the freed id 0. If the old association had survived, it would now
        // point at this unrelated drive.
        if (deleted == 0) make({"-CfgLdAdd", "-r0[252:3]", "-a0"});
        Json cached;
        // The cache drive is found by its flag because deleting a virtual drive can shift
        // positions. If none is found, `cached` stays null and matches neither expected list.
        for (const Json& vd : show("/controllers/0/config/virtualDrives"))
            if (vd.value("lumidex", false)) cached = vd.value("associations", Json::array());
        EXPECT_EQ(cached, deleted == 0 ? Json::array() : Json::array({0}));
        EXPECT_EQ(line(tarnix({"-CfgLumidexDsply", "-a0"}).out, "Target Id of the Associated LDs"),
                  deleted == 0 ? "Target Id of the Associated LDs : None" : "Target Id of the Associated LDs : 0");
    }
}

}  // namespace
}  // namespace cfgmgmt_lumidex_test
}  // namespace cfgmgmt
