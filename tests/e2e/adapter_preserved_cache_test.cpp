// Preserved cache blocks new configuration, and the controller information says it is kept.
#include <string>

#include "tests/e2e/drill_fixture.h"

namespace adapter_preserved_cache_test {
namespace {

// The blanked line that opens the expected outputs below: a carriage return, 37 spaces and a
// newline. The comparisons are exact, so one space more or less fails them.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
// The label with its padding. offlineCacheLine() searches for it and returns it along with the
// value, so a check compares with this text plus "Yes" or "No".
const std::string kOfflineCache = "Any Offline VD Cache Preserved   : ";

// A write-back RAID 0 on 252:0, and a foreign RAID 1 of 252:2 and 252:4.
class PreservedCache : public drills::DrillSystem {
protected:
    // Also called by hand for each row of kAttempts, so it has to build the whole state anew, not
    // only add to what a former run left.
    void SetUp() override {
        ASSERT_EQ(0, initSasDisks(dir_, 8).code);
        tarnix({"-CfgLdAdd", "-r0[252:0]", "WB", "-a0"});
        tarnix({"-CfgLdAdd", "-r1[252:2,252:4]", "-a0"});
        // Both mirror members are pulled before VD 1 is deleted and put back afterwards, so they
        // return with a configuration the controller no longer holds, which makes it foreign.
        quarnsim({"drive", "remove", "252:2"});
        quarnsim({"drive", "remove", "252:4"});
        tarnix({"-CfgLdDel", "-L1", "-a0"});
        quarnsim({"drive", "insert", "252:2"});
        quarnsim({"drive", "insert", "252:4"});
    }
    // The report line from the label up to its newline, or "" when the label is absent, which then
    // fails the comparison.
    std::string offlineCacheLine() {
        const std::string out = tarnix({"-AdpAllInfo", "-a0"}).out;
        const size_t at = out.find(kOfflineCache);
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }
    size_t vdCount() { return show("/controllers/0/config/virtualDrives").size(); }
};

// One command run twice: first while cache is preserved, then after it is discarded. An empty
// `done` leaves the second output uncompared.
struct Attempt {
    const char* name;
    std::vector<std::string> args;
    std::string refused, done;  // what the tool prints
};

// The import's refusal speaks of a security key, yet it ends with the same 0x54 as the others. The
// creation gets number 0 again, because the forced discard deletes the offline drive that held it.
const Attempt kAttempts[] = {
    {"creation",
     {"-CfgLdAdd", "-r0[252:5]", "-a0"},
     kAccepted + "\nAdapter 0: Configure Adapter Failed\n\nExit Code: 0x54\n",
     kAccepted + "Adapter 0: Created VD 0\n\nAdapter 0: Configured the Adapter!!\n\nExit Code: 0x00\n"},
    {"every free drive",
     {"-CfgAllFreeDrv", "-r5", "-a0"},
     kAccepted + "\nAdapter 0: Configure Adapter Failed\n\nExit Code: 0x54\n",
     ""},
    {"foreign import",
     {"-CfgForeign", "-Import", "-a0"},
     kAccepted +
         "FW does not have Security key, create Security key first. \nFailed to import foreign configuration on "
         "controller 0.\n\nExit Code: 0x54\n",
     kAccepted + "Foreign configuration is imported on controller 0.\n\nExit Code: 0x00\n"},
};

TEST_F(PreservedCache, NewConfigurationWaitsUntilTheCacheIsGone) {
    for (const Attempt& a : kAttempts) {
        // Each row starts over, as the row before has used up the offline drive and configured
        // others.
        SetUp();
        EXPECT_EQ(kOfflineCache + "No", offlineCacheLine()) << a.name;
        // The only member of a RAID 0 fails, so the write-back drive goes offline with its cache.
        quarnsim({"drive", "fail", "252:0"});
        EXPECT_EQ(kOfflineCache + "Yes", offlineCacheLine()) << a.name;
        RunResult r = tarnix(a.args, 0x54);
        EXPECT_EQ(a.refused, r.out) << a.name;
        // Still the one offline drive: the refused command added nothing.
        EXPECT_EQ(1u, vdCount()) << a.name;
        tarnix({"-DiscardPreservedCache", "-L0", "-force", "-a0"});
        EXPECT_EQ(kOfflineCache + "No", offlineCacheLine()) << a.name;
        r = tarnix(a.args);
        if (!a.done.empty()) {
            EXPECT_EQ(a.done, r.out) << a.name;
        }
        // Checked for rows without a `done` text too, so the second run has to leave a drive
        // behind.
        EXPECT_LT(0u, vdCount()) << a.name;
    }
}

// A write-through drive keeps no cache when it goes offline, and so blocks nothing.
TEST_F(PreservedCache, AWriteThroughDriveBlocksNothing) {
    tarnix({"-CfgLdAdd", "-r0[252:6]", "WT", "-a0"});
    // Deletes the write-back drive of SetUp, so only the write-through one is left to report a
    // cache.
    tarnix({"-CfgLdDel", "-L0", "-a0"});
    quarnsim({"drive", "fail", "252:6"});
    EXPECT_EQ(kOfflineCache + "No", offlineCacheLine());
    tarnix({"-CfgLdAdd", "-r0[252:5]", "-a0"});
}

// A record without its current policy is in effect what it was made with: write back by
// default, so its cache is kept.
TEST_F(PreservedCache, ARecordWithoutItsPoliciesKeepsItsCache) {
    // Both policies go, current and default, so neither can supply the answer.
    editState(dir_, [](nlohmann::json& s) {
        for (auto& vd : s["controllers"][0]["config"]["virtualDrives"]) {
            vd.erase("currentCache");
            vd.erase("defaultCache");
        }
    });
    quarnsim({"drive", "fail", "252:0"});
    EXPECT_EQ(kOfflineCache + "Yes", offlineCacheLine());
    EXPECT_NE(std::string::npos, tarnix({"-LDInfo", "-L0", "-a0"}).out.find("Preserved Cache Data: Yes"));
}

}  // namespace
}  // namespace adapter_preserved_cache_test
