// What the adapter reports on the simulator: slot statuses of the enclosure services
// by the drive in each slot, events stamped with the controller's own time, and cache
// drives made only where the adapter says it supports them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/pdcmd_fixture.h"

namespace adapter_report_test {

namespace {

using Json = nlohmann::json;

class Adapter : public PdCmd {
protected:
    void sim(const std::vector<std::string>& args) {
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // The slot statuses -EncStatus shows, in slot order.
    std::vector<std::string> slotStatuses() {
        RunResult r = tarnix({"-EncStatus", "-a0"});
        std::vector<std::string> out;
        const std::string label = "Slot Status                  : ";
        for (size_t at = r.out.find(label); at != std::string::npos; at = r.out.find(label, at + 1))
            out.push_back(r.out.substr(at + label.size(), r.out.find('\n', at) - at - label.size()));
        return out;
    }
    // The time line and the description of the newest event.
    std::string newestEvent() {
        EXPECT_EQ(tarnix({"-AdpEventLog", "-GetLatest", "1", "-f", "ev.txt", "-a0"}).code, 0);
        std::string text = dir_.read("ev.txt");
        size_t time = text.find("Time: ");
        size_t description = text.find("Event Description: ");
        if (time == std::string::npos || description == std::string::npos) return text;
        return text.substr(time, text.find('\n', time) + 1 - time) +
               text.substr(description, text.find('\n', description) + 1 - description);
    }
};

// A slot without a drive is "Not Installed", one with a failed or bad drive "Critical",
// every other "OK"; a status the enclosure is given stands.
TEST_F(Adapter, EnclosureSlotsShowTheDriveInThem) {
    const std::vector<std::string> allOk(8, "OK");
    EXPECT_EQ(slotStatuses(), allOk);
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"});
    EXPECT_EQ(slotStatuses(), allOk);
    struct Step {
        std::vector<std::string> drill;
        std::vector<std::string> statuses;
    } steps[] = {
        {{"drive", "remove", "252:3"}, {"OK", "OK", "OK", "Not Installed", "OK", "OK", "OK", "OK"}},
        // An unconfigured drive that fails is Unconfigured Bad.
        {{"drive", "fail", "252:4"}, {"OK", "OK", "OK", "Not Installed", "Critical", "OK", "OK", "OK"}},
        // A member that fails is replaced by the spare and becomes Unconfigured Bad.
        {{"drive", "fail", "252:0"}, {"Critical", "OK", "OK", "Not Installed", "Critical", "OK", "OK", "OK"}},
        {{"drive", "insert", "252:3"}, {"Critical", "OK", "OK", "OK", "Critical", "OK", "OK", "OK"}},
        {{"drive", "replace", "252:4"}, {"Critical", "OK", "OK", "OK", "OK", "OK", "OK", "OK"}},
        // A member that fails with no spare left stays Failed in its row.
        {{"drive", "fail", "252:1"}, {"Critical", "Critical", "OK", "OK", "OK", "OK", "OK", "OK"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.drill[0] + " " + s.drill[1] + " " + s.drill[2]);
        sim(s.drill);
        EXPECT_EQ(slotStatuses(), s.statuses);
    }
    EXPECT_EQ(driveState(1), 17);
    // The other elements keep their own statuses.
    RunResult r = tarnix({"-EncStatus", "-a0"});
    const std::string rest = r.out.substr(r.out.find("Number of Power Supplies"));
    EXPECT_EQ(rest.find("Critical"), std::string::npos) << rest;
    EXPECT_NE(rest.find("Power Supply                 : 1 \nPower Supply Status          : OK\n"), std::string::npos);
    editState(dir_, [](Json& st) {
        st["controllers"][0]["enclosures"][0]["ses"]["slot"] = Json::array({{4, 0, 0, 0}});
    });
    EXPECT_EQ(slotStatuses()[0], "Unrecoverable");
    // Slots past the drives of a larger enclosure are empty.
    editState(dir_, [](Json& st) { st["controllers"][0]["enclosures"][0]["slots"] = 12; });
    std::vector<std::string> twelve = slotStatuses();
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(twelve.begin() + 8, twelve.end()), std::vector<std::string>(4, "Not Installed"));
    EXPECT_EQ(twelve[2], "OK");
}

// Once the controller's time is set, each event carries that time, as the clock moves on.
TEST_F(Adapter, EventsAreStampedWithTheControllersOwnTime) {
    sim({"drive", "fail", "252:5"});
    EXPECT_EQ(newestEvent(),
              "Time: Mon Jan  5 09:00:00 2026\n"
              "Event Description: State change on PD 252:5 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD\n");
    ASSERT_EQ(tarnix({"-AdpSetTime", "20270315", "14:30:00", "-a0"}).code, 0);
    EXPECT_EQ(newestEvent(), "Time: Mon Mar 15 14:30:00 2027\nEvent Description: Time established since power on\n");
    clock(3600);
    sim({"drive", "fail", "252:6"});
    EXPECT_EQ(newestEvent(),
              "Time: Mon Mar 15 15:30:00 2027\n"
              "Event Description: State change on PD 252:6 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD\n");
    // A time set back stamps earlier than the clock.
    ASSERT_EQ(tarnix({"-AdpSetTime", "20200101", "00:00:00", "-a0"}).code, 0);
    EXPECT_EQ(newestEvent(), "Time: Wed Jan  1 00:00:00 2020\nEvent Description: Time established since power on\n");
    // The stamp is the controller's, the log's own order the clock's.
    Json log = show("/controllers/0/events/log");
    const Json& last = log.back();
    EXPECT_EQ(last["stamp"], 1577836800u - 946684800u);
    EXPECT_GT(last["time"].get<uint64_t>(), 1767603600u);
}

// -CfgLumidexAdd makes a cache drive only on an adapter whose OEM information reports
// the feature; there -CfgLdDel asks for -Force before it deletes one.
TEST_F(Adapter, CacheDrivesOnlyWhereTheAdapterSupportsThem) {
    for (int slot = 4; slot < 8; ++slot) set("/controllers/0/drives/" + std::to_string(slot) + "/media", "\"SSD\"");
    set("/controllers/0/oem/lumidex", "0");
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    RunResult refused = tarnix({"-CfgLumidexAdd", "-PhysDrv[252:4,252:5]", "-Name", "cache1", "-a0"});
    EXPECT_EQ(refused.out, screen("SSC is not supported \n", 1));
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 1u);
    EXPECT_EQ(driveState(4), 0);
    EXPECT_EQ(tarnix({"-CfgLumidexDel", "-LALL", "-a0"}).out, screen("Lumidex is not supported \n", 1));

    set("/controllers/0/oem/lumidex", "1");
    EXPECT_EQ(tarnix({"-CfgLumidexAdd", "-PhysDrv[252:4,252:5]", "-Name", "cache1", "-a0"}).out,
              screen("Adapter 0: Created VD 1\n", 0));
    EXPECT_EQ(show("/controllers/0/config/virtualDrives/1/lumidex"), true);
    EXPECT_EQ(tarnix({"-CfgLdDel", "-L1", "-a0"}).out,
              screen("You have chosen to delete Virtual Disk . All the data on the virtual disk will be lost and the "
                     "preserved cache for this virtual drives will be discarded. You have TO use the -force option "
                     "to proceed.\n",
                     1));
    EXPECT_EQ(tarnix({"-CfgLdDel", "-LALL", "-a0"}).out,
              screen("Adapter 0: Deleted Virtual Drive-0(target id-0)\n", 0));
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 1u);
    EXPECT_EQ(tarnix({"-CfgLdDel", "-L1", "-Force", "-a0"}).out,
              screen("Adapter 0: Deleted Virtual Drive-1(target id-1)\n", 0));
    EXPECT_TRUE(show("/controllers/0/config/virtualDrives").empty());
}

// A write-back virtual drive that goes offline keeps its cache; the list shows it until
// it is discarded, the drive comes back or is deleted. A write-through one keeps none.
TEST_F(Adapter, PreservedCacheOfAnOfflineWriteBackDrive) {
    const std::string none = "Adapter 0: No Virtual Drive has Preserved Cache Data.\n";
    const std::string kept = "Adapter #0\n\nVirtual Drive:00(Target ID 00): Size:768MB, Offline .\n";
    make({"-CfgLdAdd", "-r0[252:0]", "WB", "-a0"});
    make({"-CfgLdAdd", "-r0[252:1]", "WT", "-a0"});
    EXPECT_EQ(tarnix({"-GetPreservedCacheList", "-a0"}).out, screen(none, 0));
    sim({"drive", "fail", "252:1"});
    EXPECT_EQ(tarnix({"-GetPreservedCacheList", "-a0"}).out, screen(none, 0));
    sim({"drive", "fail", "252:0"});
    EXPECT_EQ(tarnix({"-GetPreservedCacheList", "-a0"}).out, screen(kept, 0));
    EXPECT_EQ(show("/controllers/0/preservedCache"), Json::array({0}));
    // -LDInfo says so of the drive that keeps it, and only of that one.
    EXPECT_NE(tarnix({"-LDInfo", "-L0", "-a0"}).out.find("Preserved Cache Data: Yes\n"), std::string::npos);
    EXPECT_EQ(tarnix({"-LDInfo", "-L1", "-a0"}).out.find("Preserved Cache Data"), std::string::npos);
    // Back online, the cache is written out.
    make({"-PDOnline", "-PhysDrv[252:0]", "-a0"});
    EXPECT_EQ(tarnix({"-GetPreservedCacheList", "-a0"}).out, screen(none, 0));
    EXPECT_EQ(tarnix({"-LDInfo", "-L0", "-a0"}).out.find("Preserved Cache Data"), std::string::npos);
    sim({"drive", "fail", "252:0"});
    EXPECT_EQ(tarnix({"-GetPreservedCacheList", "-a0"}).out, screen(kept, 0));
    EXPECT_EQ(tarnix({"-DiscardPreservedCache", "-L0", "-a0"}).out,
              screen("Adapter #0\n\n\n One or more virtual drives are Offline. In order to discard preserved cache use "
                     "-force option. This will discard the preserved cache & delete the offline virtual drives.\n",
                     0));
    EXPECT_EQ(tarnix({"-DiscardPreservedCache", "-L0", "-Force", "-a0"}).out,
              screen("Adapter #0\n\nVirtual Drive(Target ID 00): Preserved Cache Data Cleared.\n", 0));
    EXPECT_EQ(tarnix({"-GetPreservedCacheList", "-a0"}).out, screen(none, 0));
    // Deleted with its cache.
    make({"-CfgLdAdd", "-r0[252:2]", "WB", "-a0"});
    sim({"drive", "fail", "252:2"});
    EXPECT_EQ(show("/controllers/0/preservedCache").size(), 1u);
    make({"-CfgLdDel", "-LALL", "-a0"});
    EXPECT_TRUE(show("/controllers/0/preservedCache").empty());
    // A cleared configuration takes every preserved cache along.
    make({"-CfgLdAdd", "-r0[252:3]", "WB", "-a0"});
    sim({"drive", "fail", "252:3"});
    EXPECT_EQ(show("/controllers/0/preservedCache").size(), 1u);
    make({"-CfgClr", "-Force", "-a0"});
    EXPECT_EQ(tarnix({"-GetPreservedCacheList", "-a0"}).out, screen(none, 0));
}

// With spin-down of unconfigured drives on, an idle unconfigured drive and a hot spare
// spin down after the spin-down time, each logged at its moment; a spare whose spin-down
// is disabled, a drive at work and an array member stay up. A spare taken into use
// spins up again.
TEST_F(Adapter, IdleDrivesSpinDownOnTheClock) {
    auto states = [this] {
        std::vector<std::string> out;
        RunResult r = tarnix({"-PDList", "-a0"});
        const std::string label = "Firmware state: ";
        for (size_t at = r.out.find(label); at != std::string::npos; at = r.out.find(label, at + 1))
            out.push_back(r.out.substr(at + label.size(), r.out.find('\n', at) - at - label.size()));
        return out;
    };
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"});
    set("/controllers/0/clearSeconds", "10800");
    make({"-PDClear", "-Start", "-PhysDrv[252:3]", "-a0"});
    clock(7200);
    const std::string up = "Unconfigured(good), Spun Up";
    EXPECT_EQ(states()[4], up);  // off by default
    make({"-AdpSetProp", "EnblSpinDownUnConfigDrvs", "1", "-a0"});
    make({"-AdpSetProp", "SpinDownTime", "60", "-a0"});
    clock(3600 - 1);
    EXPECT_EQ(states()[4], up);
    clock(1);
    std::vector<std::string> s = states();
    EXPECT_EQ(s[0], "Online, Spun Up");
    EXPECT_EQ(s[2], "Hotspare, Spun down");
    EXPECT_EQ(s[4], "Unconfigured(good), Spun down");
    // Spun down before the clear that ends at the same moment.
    EXPECT_EQ(newestEvent(), "Time: Mon Jan  5 12:00:00 2026\nEvent Description: Clear complete on PD 252:3\n");
    EXPECT_EQ(show("/controllers/0/drives/4/spunUp"), false);
    // The drive at work (its clear ends now) stays up.
    EXPECT_EQ(s[3], "Unconfigured(good), Spun Up");

    // A spare whose spin-down is disabled stays up.
    sim({"drive", "replace", "252:5"});
    make({"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"});
    make({"-AdpSetProp", "DsblSpinDownHSP", "1", "-a0"});
    sim({"drive", "replace", "252:6"});
    clock(3600);
    s = states();
    EXPECT_EQ(s[5], "Hotspare, Spun Up");
    EXPECT_EQ(s[6], "Unconfigured(good), Spun down");
    EXPECT_EQ(s[3], "Unconfigured(good), Spun down");  // an hour after its clear

    // The spun-down spare rebuilds a failed member: it spins up first, logged before its rebuild starts.
    sim({"drive", "fail", "252:0"});
    EXPECT_EQ(show("/controllers/0/drives/2/state"), 20);
    EXPECT_EQ(show("/controllers/0/drives/2/spunUp"), true);
    const Json log = show("/controllers/0/events/log");
    std::vector<std::string> last;
    for (size_t i = log.size() - 3; i < log.size(); ++i) last.push_back(log[i].value("description", ""));
    EXPECT_EQ(last, (std::vector<std::string>{"Drive spun up", "State change on PD 252:2 from HOT_SPARE to REBUILD",
                                              "Rebuild started on PD 252:2"}));
}

// A drive is idle from the moment it last came free: time spent in use does not count.
TEST_F(Adapter, IdleTimeStartsAgainWhenADriveComesFree) {
    make({"-AdpSetProp", "EnblSpinDownUnConfigDrvs", "1", "-a0"});
    make({"-AdpSetProp", "SpinDownTime", "60", "-a0"});
    clock(1800);
    make({"-CfgLdAdd", "-r0[252:4]", "-a0"});
    clock(1);
    make({"-CfgLdDel", "-L0", "-a0"});
    clock(1800);
    EXPECT_EQ(show("/controllers/0/drives/4/spunUp"), true);
    EXPECT_EQ(show("/controllers/0/drives/5/spunUp"), false);
    clock(1800);
    EXPECT_EQ(show("/controllers/0/drives/4/spunUp"), false);
    EXPECT_EQ(newestEvent(), "Time: Mon Jan  5 10:30:01 2026\nEvent Description: Drive spun down\n");
}

}  // namespace

}  // namespace adapter_report_test
