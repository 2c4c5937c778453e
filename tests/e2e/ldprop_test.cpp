// -LDGetProp and -LDSetProp against the simulator: every property changed and read back,
// the write-back battery guard, protection information, blocked access and the name rule.
#include "tests/e2e/ldprop_fixture.h"

namespace ldprop_test {

namespace {

using ldtest::Json;
using ldtest::screen;

class LdProp : public ldtest::LdTest {};

// The line the tool prints for a drive it has changed; joined in the order of the writes, these
// lines make up the whole body. One number serves as both position and target id, which holds for
// drives created in order with none deleted.
std::string success(const std::string& what, int vd = 0) {
    return "Set " + what + " on Adapter 0, VD " + std::to_string(vd) + " (target id: " + std::to_string(vd) +
           ") success\n";
}

TEST_F(LdProp, EverySettingIsWrittenAndReadBack) {
    twoDrives();
    set("/controllers/0/config/virtualDrives/0/defaultCache", "13");  // WB, adaptive read ahead
    // The rows build on each other, so their order matters. From 0x0D, -RA clears the adaptive bit
    // 0x08 and leaves 0x05, -NORA clears 0x04 and -WT clears 0x01. -Cached sets 0x60 and
    // -CachedBadBBU adds 0x10. -ForcedWB sets 0x01 and 0x10 together; -WB after it still gives
    // 0x11, as it does not take the 0x10 away.
    struct Case {
        const char* keyword;
        const char* result;
        const char* key;
        Json value;
    } cases[] = {
        {"-RA", "Read Policy to ReadAhead", "defaultCache", 0x05},  // adaptive becomes plain read ahead
        {"-NORA", "Read Policy to NoReadAhead", "defaultCache", 0x01},
        {"-WT", "Write Policy to WriteThrough", "defaultCache", 0x00},
        {"-Cached", "Cache Policy to Cached", "defaultCache", 0x60},
        {"-CachedBadBBU", "Write Cache OK if bad BBU", "defaultCache", 0x70},
        {"-NoCachedBadBBU", "No Write Cache if bad BBU", "defaultCache", 0x60},
        {"-Direct", "Cache Policy to Direct", "defaultCache", 0x00},
        {"-ForcedWB", "Write Policy to Forced WriteBack", "defaultCache", 0x11},
        {"-WB", "Write Policy to WriteBack", "defaultCache", 0x11},
        {"-RO", "Access Policy to Read Only", "access", 2},
        {"-Blocked", "Access Policy to Blocked", "access", 3},
        {"-RW", "Access Policy to Read/Write", "access", 0},
        {"-EnDskCache", "Disk Cache Policy to Enabled", "diskCache", 1},
        {"-DisDskCache", "Disk Cache Policy to Disabled", "diskCache", 2},
        {"-Consistent", "target Consistent", "consistent", true},
        {"-Inconsistent", "target Inconsistent", "consistent", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        RunResult r = run({"-LDSetProp", c.keyword, "-L0", "-a0"});
        EXPECT_EQ(r.out, screen(success(c.result), 0));
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(vd(0)[c.key], c.value);
        EXPECT_EQ(vd(1)["defaultCache"], 0x05) << "the other drive is untouched";
    }
    RunResult name = run({"-LDSetProp", "-Name", "fifteen-chars-0", "-LAll", "-a0"});
    EXPECT_EQ(name.out, screen(success("name to fifteen-chars-0") + success("name to fifteen-chars-0", 1), 0));
    // Read back through the display of each property.
    struct Get {
        // These texts follow from where the rows above ended: cache 0x11 reads as write back, no
        // read ahead, direct, cache kept with a bad battery; access is 0, disk cache 2, and the
        // drive was last marked inconsistent.
        const char* keyword;
        std::string shown;
    } gets[] = {
        {"-Cache",
         "Adapter 0-VD 0(target id: 0): Cache Policy:WriteBack, ReadAheadNone, Direct, Write Cache OK if "
         "bad BBU\n"},
        {"-Access", "Adapter 0-VD 0(target id: 0): Access Policy: Read/Write\nCurrent Access Policy: Read/Write\n\n"},
        {"-DskCache", "Adapter 0-VD 0(target id: 0): Disk Write Cache : Disabled\n"},
        {"-Name", "Adapter 0-VD 0(target id: 0): Name: fifteen-chars-0\n"},
        {"-Consistency", "Virtual Drive:00(Target ID 00): Inconsistent.\n"},
    };
    for (const Get& g : gets) {
        SCOPED_TRACE(g.keyword);
        RunResult r = run({"-LDGetProp", g.keyword, "-L0", "-a0"});
        EXPECT_EQ(r.out, screen(g.shown, 0));
        EXPECT_EQ(r.code, 0);
    }
}

TEST_F(LdProp, DisplaysDecodeTheFirmwareBytes) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    set("/controllers/0/info/protectionInformation", "true");
    const std::string vd0 = "/controllers/0/config/virtualDrives/0/";
    // 117 is 0x75: 0x01 write back, 0x04 read ahead, 0x60 cached, 0x10 cache kept with a bad
    // battery. 12 is 0x0C: without 0x01 it is write through, and 0x08 makes the read ahead
    // adaptive. A name of 20 characters is shown cut to 15, a power value of 3 leaves the text
    // empty and a PI type of 9 reads as unknown.
    struct Case {
        // State key and new value as JSON text, which is why the name carries its own quotes.
        // Values stay set for the rows that follow.
        std::vector<std::pair<std::string, std::string>> fields;
        const char* keyword;
        std::string shown;
    } cases[] = {
        {{{"currentCache", "117"}},
         "-Cache",  // 0x75
         "Adapter 0-VD 0(target id: 0): Cache Policy:WriteBack, ReadAhead, Cached, Write Cache OK if bad BBU\n"},
        {{{"currentCache", "12"}},
         "-Cache",  // 0x0C
         "Adapter 0-VD 0(target id: 0): Cache Policy:WriteThrough, ReadAdaptive, Direct, No Write Cache if bad "
         "BBU\n"},
        {{{"access", "2"}},
         "-Access",
         "Adapter 0-VD 0(target id: 0): Access Policy: ReadOnly\nCurrent Access Policy: ReadOnly\n\n"},
        {{{"access", "0"}, {"currentAccess", "3"}, {"sscdOffline", "true"}},
         "-Access",
         "Adapter 0-VD 0(target id: 0): Access Policy: Read/Write\nCurrent Access Policy: Blocked\n"
         "Reason for difference in Access Policy: Associated Lumidex - SSD Caching virtual drive is offline\n\n"},
        {{{"diskCache", "0"}}, "-DskCache", "Adapter 0-VD 0(target id: 0): Disk Write Cache : Disk's Default\n"},
        {{{"name", "\"twenty-characters-xy\""}}, "-Name", "Adapter 0-VD 0(target id: 0): Name: twenty-characte\n"},
        {{{"powerPolicy", "254"}},
         "-PSPolicy",
         "\nVirtual Drive:00(Target ID 00):  .\n\n\nDefault power saving policy : None\n"
         "Current power saving policy : None\n\n"},
        {{{"powerPolicy", "3"}},
         "-PSPolicy",
         "\nVirtual Drive:00(Target ID 00):  .\n\n\nDefault power saving policy : \n"
         "Current power saving policy : \n\n"},
        {{{"powerPolicy", "6"}},
         "-PSPolicy",
         "\nVirtual Drive:00(Target ID 00):  .\n\n\nDefault power saving policy : Maximum\n"
         "Current power saving policy : Maximum\n\n"},
        {{{"pi", "0"}}, "-DsblPI", "Virtual Drive:00(Target ID 00): .\nPI Enabled :  No \n "},
        {{{"pi", "3"}}, "-DsblPI", "Virtual Drive:00(Target ID 00): .\nPI Enabled :  Yes,PI with type 3\n"},
        {{{"pi", "9"}}, "-DsblPI", "Virtual Drive:00(Target ID 00): .\nPI Enabled :  Unknown \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        for (const auto& f : c.fields) set(vd0 + f.first, f.second);
        RunResult r = run({"-LDGetProp", c.keyword, "-L0", "-a0"});
        EXPECT_EQ(r.out, screen(c.shown, 0));
        EXPECT_EQ(r.code, 0);
    }
}

// The exit codes differ by case: no drive at all ends with 1, a single missing drive with 0, and a
// property the controller does not support with 1.
TEST_F(LdProp, UnsupportedDisplaysAndMissingDrives) {
    RunResult none = run({"-LDGetProp", "-Cache", "-LAll", "-a0"});
    EXPECT_EQ(none.out, screen("No Logical drive configured.\n", 1));
    EXPECT_EQ(none.code, 1);
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    RunResult missing = run({"-LDGetProp", "-Cache", "-L7", "-a0"});
    EXPECT_EQ(missing.out, screen("Adapter 0: Virtual Drive 7 Does not Exist.\n", 0));
    EXPECT_EQ(missing.code, 0);
    RunResult pi = run({"-LDGetProp", "-DsblPI", "-L0", "-a0"});
    EXPECT_EQ(pi.out, screen("\nThis feature is not supported on Adapter\n", 1));
    EXPECT_EQ(pi.code, 1);
    set("/controllers/0/info/powerSaving", "false");
    RunResult ps = run({"-LDGetProp", "-PSPolicy", "-L0", "-a0"});
    EXPECT_EQ(ps.out, screen("Adapter does not support Power savings on logical drives.\n", 1));
    EXPECT_EQ(ps.code, 1);
}

// Write back with the battery check: without -Immediate a warning and the policy is written;
// with it the change is refused and the drive keeps write through.
TEST_F(LdProp, WriteBackIsGuardedByTheBattery) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "WT", "-a0"});
    const std::string battery = "/controllers/0/battery/";
    const std::string later = "\nSo policy Change to WB will not come into effect immediately\n\n";
    const std::string refused = "\nAdapter 0: Set Property Failed on Vd object\n";
    // A row changes only the battery fields it lists, so "low capacity" still has the type 4 set
    // by the row before. A learn cycle holds write back off with type 4 but not with type 2. 4128
    // is 4096 + 32, the learn request of the row above with the periodic mark added, and then
    // there is no reason to warn.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> fields;
        std::string reason;  // empty: write back takes effect at once
    } cases[] = {
        {"no battery", {{"present", "false"}}, "No battery present\n"},
        {"replacement", {{"present", "true"}, {"typeCode", "4"}, {"fwStatus", "1024"}}, "Battery needs replacement\n"},
        {"low capacity", {{"fwStatus", "2048"}}, "Battery capacity is below the threshold value\n"},
        {"learn, other kind", {{"fwStatus", "64"}}, "Learn cycle is active currently\n"},
        {"learn requested", {{"fwStatus", "32"}}, "Learn cycle is active currently\n"},
        {"learn requested, periodic", {{"fwStatus", "4128"}}, ""},
        {"discharging", {{"fwStatus", "16"}}, "Learn cycle is active currently\n"},
        {"voltage low", {{"fwStatus", "2"}}, "Learn cycle is active currently\n"},
        {"learn, plain battery unit", {{"typeCode", "2"}, {"fwStatus", "64"}}, ""},
        {"good", {{"typeCode", "4"}, {"fwStatus", "0"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : c.fields) set(battery + f.first, f.second);
        set("/controllers/0/config/virtualDrives/0/defaultCache", "4");
        // The policy has just been put to 4, read ahead without the write-back bit, so the 5 read
        // below can come only from this run. Without -Immediate it is stored in each row, whatever
        // the battery's state.
        RunResult later1 = run({"-LDSetProp", "-WB", "-L0", "-a0"});
        std::string warn = c.reason.empty() ? "" : c.reason + later;
        EXPECT_EQ(later1.out, screen(warn + success("Write Policy to WriteBack"), 0));
        EXPECT_EQ(later1.code, 0);
        EXPECT_EQ(vd(0)["defaultCache"], 5);
        // The battery shows in the policy in effect, not in the stored one: it stays 4 while there
        // is a reason and becomes 5 otherwise.
        EXPECT_EQ(vd(0)["currentCache"], c.reason.empty() ? 5 : 4) << "the simulator's rule is the tool's";

        set("/controllers/0/config/virtualDrives/0/defaultCache", "4");
        // The policy was set back to 4 before this run. With -Immediate a reason leads to a
        // refusal with exit code 1, and the 4 must still be there afterwards.
        RunResult now = run({"-LDSetProp", "-WB", "-Immediate", "-L0", "-a0"});
        if (c.reason.empty()) {
            EXPECT_EQ(now.out, screen(success("Write Policy to WriteBack"), 0));
            EXPECT_EQ(now.code, 0);
            EXPECT_EQ(vd(0)["defaultCache"], 5);
        } else {
            EXPECT_EQ(now.out, screen(c.reason + refused, 1));
            EXPECT_EQ(now.code, 1);
            EXPECT_EQ(vd(0)["defaultCache"], 4);
        }
    }
    // A running reconstruction, then an unreadable battery record.
    set("/controllers/0/config/virtualDrives/0/defaultCache", "4");
    set("/controllers/0/backgroundOps",
        R"([{"kind":"reconstruct","target":0,"startedAt":0,"durationSec":99999999999,"paused":false}])");
    // The last row left a good battery, so the reconstruction alone causes this refusal. Its huge
    // duration keeps it from ending during the test.
    RunResult recon = run({"-LDSetProp", "-WB", "-Immediate", "-L0", "-a0"});
    EXPECT_EQ(recon.out, screen("Reconstruction is in progress\n" + refused, 1));
    set("/controllers/0/backgroundOps", "[]");
    // Makes one read of the battery status fail. An unreadable status also stops the change, and
    // the exit code is the 1 of a refusal, not the status 4.
    fault("0x05010000", "4");
    RunResult unread = run({"-LDSetProp", "-WB", "-Immediate", "-L0", "-a0"});
    EXPECT_EQ(unread.out, screen("Adapter 0: Get BBU Status Failed.\n" + refused, 1));
    EXPECT_EQ(vd(0)["defaultCache"], 4);
}

// The firmware works out the policy in effect again whenever the battery changes: a
// write-back drive writes through while the battery cannot back it (a failed pack, a
// learn cycle), unless its policy keeps the cache with a bad battery.
TEST_F(LdProp, CurrentCachePolicyFollowsTheBattery) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "WB", "-a0"});
    make({"-CfgLdAdd", "-r1[252:2,252:3]", "WB", "CachedBadBBU", "-a0"});
    // Gives one word per drive, in display order. The prefix is 22 characters long, so the text
    // from there to the first comma is the write policy: "Current Cache Policy: WriteBack, ..."
    // adds "WriteBack " with the trailing space that the expected strings have.
    auto policies = [&] {
        std::string shown;
        std::istringstream in(run({"-LDInfo", "-LAll", "-a0"}).out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Current Cache Policy: ", 0) == 0) shown += line.substr(22, line.find(',') - 22) + " ";
        return shown;
    };
    // A step runs a simulator command or a tool command; the first has neither and only looks at
    // the drives as made. The renaming steps show that a properties write does not bring back a
    // policy the battery holds off. The learn cycle lasts 14400 s: after 14399 it is still
    // running, and one more second ends it.
    struct Step {
        const char* what;
        std::vector<std::string> quarnsim;  // or else
        std::vector<std::string> tarnix;
        std::string shown;  // each drive's current write policy
    } steps[] = {
        {"made", {}, {}, "WriteBack WriteBack "},
        {"battery fails", {"battery", "fail"}, {}, "WriteThrough WriteBack "},
        {"made while failed",
         {},
         {"-CfgLdAdd", "-r1[252:4,252:5]", "WB", "-a0"},
         "WriteThrough WriteBack WriteThrough "},
        {"renamed while failed",
         {},
         {"-LDSetProp", "-Name", "x", "-L0", "-a0"},
         "WriteThrough WriteBack WriteThrough "},
        {"battery replaced", {"battery", "replace"}, {}, "WriteBack WriteBack WriteBack "},
        {"renamed", {}, {"-LDSetProp", "-Name", "y", "-L0", "-a0"}, "WriteBack WriteBack WriteBack "},
        {"learn starts", {}, {"-AdpBbuCmd", "-BbuLearn", "-a0"}, "WriteThrough WriteBack WriteThrough "},
        {"learning", {"clock", "+14399"}, {}, "WriteThrough WriteBack WriteThrough "},
        {"learn ends", {"clock", "+1"}, {}, "WriteBack WriteBack WriteBack "},
        {"a day later", {"clock", "+86400"}, {}, "WriteBack WriteBack WriteBack "},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (!s.quarnsim.empty()) {
            // A failure ends the test here, since each later step starts from the state this one
            // leaves.
            ASSERT_EQ(runQuarnsim(dir_, s.quarnsim).code, 0);
        } else if (!s.tarnix.empty()) {
            make(s.tarnix);
        }
        EXPECT_EQ(policies(), s.shown);
    }
}

TEST_F(LdProp, ForcedWriteBackNeedsNoBattery) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "WT", "-a0"});
    set("/controllers/0/battery/present", "false");
    RunResult r = run({"-LDSetProp", "-ForcedWB", "-L0", "-a0"});
    EXPECT_EQ(r.out, screen(success("Write Policy to Forced WriteBack"), 0));
    // This is the battery status read that the guard test makes fail. Forcing write back does not
    // ask for it at all.
    EXPECT_TRUE(requests("0x05010000").empty());
    // Only the write-back and bad-battery bits must be set; the mask leaves the read-ahead bits
    // free.
    EXPECT_EQ(vd(0)["defaultCache"].get<int>() & 0x11, 0x11);
}

// The record holds 15 characters: a longer name is refused, not cut.
TEST_F(LdProp, NameLongerThanTheRecordIsRefused) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    RunResult r = run({"-LDSetProp", "-Name", "sixteen-chars-01", "-L0", "-a0"});
    // The name is refused while the command line is parsed, so no properties write is sent and the
    // drive stays unnamed.
    EXPECT_EQ(r.out, screen("Failed to parse command. Use -h option for usage.\n", 1));
    EXPECT_EQ(r.code, 1);
    // value() gives the empty string when the record has no name field at all.
    EXPECT_EQ(vd(0).value("name", ""), "");
    EXPECT_TRUE(requests("0x03040000").empty());
}

TEST_F(LdProp, ProtectionInformationDisable) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    RunResult unsupported = run({"-LDSetProp", "-DsblPI", "-L0", "-a0"});
    EXPECT_EQ(unsupported.out, screen("\nThis feature is not supported on Adapter\n", 1));
    set("/controllers/0/info/protectionInformation", "true");
    // The controller now supports the feature but the drive's type is 0, so there is nothing to
    // disable, and that counts as a failure.
    RunResult off = run({"-LDSetProp", "-DsblPI", "-L0", "-a0"});
    EXPECT_EQ(off.out, screen("Adapter 0: PI is not enabled on LD.\n", 1));
    EXPECT_EQ(off.code, 1);
    set("/controllers/0/config/virtualDrives/0/pi", "2");
    RunResult on = run({"-LDSetProp", "-DsblPI", "-L0", "-a0"});
    EXPECT_EQ(on.out, screen(success("PI Disabled"), 0));
    EXPECT_EQ(vd(0)["pi"], 0);
    // Nothing has emptied the trace since the test began, so this counts over all three runs.
    EXPECT_EQ(requests("0x03140100").size(), 2u);
}

TEST_F(LdProp, RemoveBlockedAccessOnlyWhereTheCacheDriveIsOffline) {
    twoDrives();
    // No drive qualifies, which is not a failure: a message, exit code 0 and no command sent.
    RunResult none = run({"-LDSetProp", "-RemoveBlocked", "-LAll", "-a0"});
    EXPECT_EQ(none.out, screen("Access Policy is not Blocked on Vd object or SSCD is not Offline \n", 0));
    EXPECT_EQ(none.code, 0);
    EXPECT_TRUE(requests("0x03040010").empty());
    set("/controllers/0/config/virtualDrives/1/currentAccess", "3");
    set("/controllers/0/config/virtualDrives/1/sscdOffline", "true");
    // Only VD 1 has blocked access and an offline cache drive, yet with -LAll a single command
    // goes out for all drives: target id 255 under sequence number 4 gives 0x000400FF.
    RunResult all = run({"-LDSetProp", "-RemoveBlocked", "-LAll", "-a0"});
    EXPECT_EQ(all.out, screen("Adapter 0: Remove Blocked access is Success\n", 0));
    std::vector<std::string> sent = requests("0x03040010");
    ASSERT_EQ(sent.size(), 1u);
    // Sequence 4: each of the two sets advanced it.
    EXPECT_EQ(mailbox(sent[0]).substr(0, 10), "0x000400FF") << "target id 255 names every drive";
    EXPECT_EQ(vd(1)["currentAccess"], 0);
}

TEST_F(LdProp, DiskCacheChangeRefusedForSolidStateDrivesWhenTheControllerSaysSo) {
    twoDrives();
    // Slots 2 to 4 are the members of VD 1; VD 0 stays on hard disks.
    for (int slot : {2, 3, 4}) set("/controllers/0/drives/" + std::to_string(slot) + "/media", "\"SSD\"");
    // Solid-state members alone do not prevent the change; it takes the controller bytes set next.
    RunResult allowed = run({"-LDSetProp", "-EnDskCache", "-L1", "-a0"});
    EXPECT_EQ(allowed.out, screen(success("Disk Cache Policy to Enabled", 1), 0));
    set("/controllers/0/info/rawBytes", R"({"1956": [192]})");  // suspend/resume and the SSD block
    RunResult refused = run({"-LDSetProp", "-EnDskCache", "-L1", "-a0"});
    EXPECT_EQ(refused.out, screen("Not Allowed To Change Disk Cache Policy. AdpID =0 \n", 1));
    EXPECT_EQ(refused.code, 1);
    // The block is tied to solid-state members, so the hard-disk drive can still be changed until
    // the controller loses the setting altogether.
    RunResult hdd = run({"-LDSetProp", "-DisDskCache", "-L0", "-a0"});
    EXPECT_EQ(hdd.out, screen(success("Disk Cache Policy to Disabled"), 0));
    set("/controllers/0/info/diskCachePolicy", "false");
    RunResult unsupported = run({"-LDSetProp", "-EnDskCache", "-L0", "-a0"});
    EXPECT_EQ(unsupported.out, screen("Change setting of DiskCache Policy on Adapter 0 is not supported.\n", 1));
}

// Every accepted properties write moves the drive's sequence number: a drive named twice in
// one command is written twice, the second time from the record read after the first.
TEST_F(LdProp, DriveNamedTwiceIsWrittenTwice) {
    twoDrives();
    const Json before = vd(1)["sequence"];
    RunResult r = run({"-LDSetProp", "-DisDskCache", "-L1,0,1", "-a0"});
    // This name hides the fixture's set() for the rest of the test.
    const std::string set = success("Disk Cache Policy to Disabled", 1);
    // The list 1,0,1 is worked through as typed, neither sorted nor made unique. Its commas are
    // echoed ahead of the cleared line: two here, one for the list 1,1 below.
    EXPECT_EQ(r.out, ",," + screen(set + success("Disk Cache Policy to Disabled") + set, 0));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(vd(1)["diskCache"], 2);
    EXPECT_EQ(vd(1)["sequence"], before.get<int>() + 2);
    r = run({"-LDSetProp", "-Name", "again", "-L1,1", "-a0"});
    EXPECT_EQ(r.out, "," + screen(success("name to again", 1) + success("name to again", 1), 0));
    EXPECT_EQ(vd(1)["name"], "again");
}

}  // namespace

}  // namespace ldprop_test
