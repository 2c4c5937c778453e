// The Fibre Channel inventory through the host program, over the stand-in
// HBA library: two adapters, failing queries, a missing entry point, a fault
// inside the library and no library at all.
#include "tests/hwprobe/hwprobe_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hba_e2e_test {

static const char kTwoHbas[] = R"({"hba": {"adapters": [
  {"name": "fc-a", "manufacturer": "Acme\t", "serial": "SN1", "model": "  FC-2 ", "description": "Dual port",
   "nodeWWN": "20:00:00:00:C9:00:00:01", "symbolicName": "a", "hardware": "hw1", "driver": "drv1",
   "optionRom": "rom1", "firmware": "fw1", "driverName": "fcdrv",
   "ports": [
     {"portWWN": "10:00:00:00:C9:00:00:01", "nodeWWN": "20:00:00:00:C9:00:00:01", "fcId": 66048, "type": 5,
      "state": 2, "supportedSpeed": 12, "speed": 8, "maxFrame": 2048, "symbolicName": "port \"0\"", "osDevice": "\\\\.\\Scsi2:",
      "discovered": [
        {"portWWN": "50:06:01:60:00:00:00:01", "state": 9, "vendor": "ACME    ", "product": "ARRAY 9000      ", "revision": "0001"},
        {"status": 1},
        {"portWWN": "50:06:01:60:00:00:00:03", "state": 2, "inquiryStatus": 2}]},
     {"state": 6}]},
  {"name": "broken", "nameStatus": 1},
  {"name": "closed", "open": false},
  {"name": "noattrs", "attrStatus": 3},
  {"name": "fc-b", "manufacturer": "Bolt", "model": "B1", "ports": [{"status": 2}, {"portWWN": "10:00:00:00:00:00:0B:02", "state": 3}]}]}})";

// Adapter numbers count the records kept, so fc-b, fifth in the JSON, is adapter 1 after three
// failures. The port and discovered counts are those the library reports: "discovered 3" is
// followed by two records because the entry with status 1 is dropped, and a failed inquiry loses
// only its inquiry line. Text is trimmed and quotes become blanks, so port "0" ends up as "port
// 0" with two spaces. The fcId 66048 is 0x010200, printed as 010200, and fields absent from the
// JSON show as zeros or empty text.
static const char kInventory[] =
    "Get_FC_Ctrl_Peripherals = 0\n"
    "  adapter 0: [Acme] [SN1] [FC-2] [Dual port] node 20:00:00:00:C9:00:00:01 [a] hw [hw1] drv [drv1] rom [rom1] fw [fw1] ports 2 [fcdrv]\n"
    "    port 10:00:00:00:C9:00:00:01 node 20:00:00:00:C9:00:00:01 id 010200 type 5 state 2 speed 12/8 frame 2048 [port  0] [\\\\.\\Scsi2:] discovered 3 reserved -1\n"
    "      port 50:06:01:60:00:00:00:01 node 00:00:00:00:00:00:00:00 id 000000 type 0 state 9 speed 0/0 frame 0 [] [] discovered 0 reserved -1\n"
    "        inquiry [ACME] [ARRAY 9000] [0001] owner adapter\n"
    "      port 50:06:01:60:00:00:00:03 node 00:00:00:00:00:00:00:00 id 000000 type 0 state 2 speed 0/0 frame 0 [] [] discovered 0 reserved -1\n"
    "    port 00:00:00:00:00:00:00:00 node 00:00:00:00:00:00:00:00 id 000000 type 0 state 6 speed 0/0 frame 0 [] [] discovered 0 reserved -1\n"
    "  adapter 1: [Bolt] [] [B1] [] node 00:00:00:00:00:00:00:00 [] hw [] drv [] rom [] fw [] ports 2 []\n"
    "    port 10:00:00:00:00:00:0B:02 node 00:00:00:00:00:00:00:00 id 000000 type 0 state 3 speed 0/0 frame 0 [] [] discovered 0 reserved -1\n";

TEST(HwprobeHba, TwoAdapters) {
    HwprobeRig rig(true);
    rig.system(kTwoHbas);
    RunResult r = rig.run({"Get_FC_Ctrl_Peripherals"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kInventory);
    // Several queries fail in this run, yet without -screen nothing about them may reach standard
    // error.
    EXPECT_EQ(r.err, "");
}

// The trace of the first adapter's first port, its discovered ports and the
// failures that leave records out.
TEST(HwprobeHba, Trace) {
    HwprobeRig rig(true);
    rig.system(kTwoHbas);
    RunResult r = rig.run({"-screen", "Get_FC_Ctrl_Peripherals"});
    // Here adapters carry the library's own index, 00 to 04, so fc-b is 04 although the inventory
    // calls it adapter 1. The parenthesised pair of literals is a single fragment spanning three
    // failures in a row, which proves that the walk goes on after each. "Failed 3AdapterName" is
    // intended: that message ends without a line break. A discovered port whose attributes fail
    // with 1 also reports a failed inquiry with 1.
    const char* fragments[] = {
        "AdapterName 00    : fc-a\n\n    Manufacturer    : Acme\n    SerialNumber    : SN1\n    Model           : >FC-2<\n",
        "\n  AttribDiscovPort  : 0:0 (1)\n    NodeWWN         : 0x00:00:00:00:00:00:00:00\n    PortWWN         : 0x50:06:01:60:00:00:00:01\n",
        "\n    PortState       : 0x00000009 (UNDEFINED )\n",
        "\n  SendScsiInquiry   : 0\n    Vendor          : ACME\n    Product         : ARRAY 9000\n    Revision        : 0001",
        "\nGetDiscoveredPort Failed 1\n         FiberChl   : SendScsiInquiry Failed 1",
        "\n         FiberChl   : SendScsiInquiry Failed 2\n\n",
        "\n    PortState       : 0x00000006 (Link Down)\n",
        "    DiscoveredPorts : 0x00000000\n         FiberChl   : NO SE's DETECTED\n",
        ("AdapterName 01 (no status): broken\nAdapterName 02    : closed\nAdapter Handle Invalid\n"
         "AdapterName 03    : noattrs\n\n         FiberChl   : GetAttributes Failed 3AdapterName 04    : fc-b\n"),
        "\n         FiberChl   : GetPortAttributes Failed 2\n  AttribPortNumber  : 1 (5)",
    };
    // Each fragment is searched from the start of the trace, so their order relative to each other
    // is not checked.
    for (const char* p : fragments) EXPECT_NE(r.err.find(p), std::string::npos) << p;
}

TEST(HwprobeHba, LibraryMissing) {
    HwprobeRig rig(false);
    // The adapters are still configured, so the empty inventory and the result 53 can only come
    // from the library that cannot be opened.
    rig.system(kTwoHbas);
    RunResult r = rig.run({"-screen", "Get_FC_Ctrl_Peripherals"});
    EXPECT_EQ(r.out, "Get_FC_Ctrl_Peripherals = 53\n");
    EXPECT_EQ(r.err, "\n         FiberChl   : ERROR! Open HbaApi FAILED (0000000000000000000000000000007E)!");
}

// Missing entry points answer as failed queries; a second inventory appends.
TEST(HwprobeHba, MissingEntryPoints) {
    HwprobeRig rig(true);
    rig.system(kTwoHbas);
    rig.system(
        R"({"dynlib": {"hidden": {"HbaApi.dll": ["HBA_SendScsiInquiry", "HBA_GetDiscoveredPortAttributes", "HBA_GetRNIDMgmtInfo"]}}})");
    RunResult r = rig.run({"Get_FC_Ctrl_Peripherals", "+", "Get_FC_Ctrl_Peripherals"});
    // Without the discovered-port query the count of 3 remains, as it comes from the port's own
    // attributes, but no discovered record follows. %A and %B stand for the adapter numbers, which
    // differ between the two passes.
    std::string once =
        "  adapter %A: [Acme] [SN1] [FC-2] [Dual port] node 20:00:00:00:C9:00:00:01 [a] hw [hw1] drv [drv1] rom [rom1] fw [fw1] ports 2 [fcdrv]\n"
        "    port 10:00:00:00:C9:00:00:01 node 20:00:00:00:C9:00:00:01 id 010200 type 5 state 2 speed 12/8 frame 2048 [port  0] [\\\\.\\Scsi2:] discovered 3 reserved -1\n"
        "    port 00:00:00:00:00:00:00:00 node 00:00:00:00:00:00:00:00 id 000000 type 0 state 6 speed 0/0 frame 0 [] [] discovered 0 reserved -1\n"
        "  adapter %B: [Bolt] [] [B1] [] node 00:00:00:00:00:00:00:00 [] hw [] drv [] rom [] fw [] ports 2 []\n"
        "    port 10:00:00:00:00:00:0B:02 node 00:00:00:00:00:00:00:00 id 000000 type 0 state 3 speed 0/0 frame 0 [] [] discovered 0 reserved -1\n";
    auto numbered = [&](const char* a, const char* b) {
        // Works on a copy so that the placeholders in the template survive for the next call.
        std::string t = once;
        t.replace(t.find("%A"), 2, a);
        t.replace(t.find("%B"), 2, b);
        return t;
    };
    // Both commands run in one process and share the list: the first prints adapters 0 and 1, the
    // second prints those again followed by its own two as 2 and 3.
    EXPECT_EQ(r.out, "Get_FC_Ctrl_Peripherals = 0\n" + numbered("0", "1") + "Get_FC_Ctrl_Peripherals = 0\n" +
                         numbered("0", "1") + numbered("2", "3"));
    rig.system(R"({"dynlib": {"hidden": {"HbaApi.dll": ["HBA_GetNumberOfAdapters"]}}})");
    // A library that opens but cannot count its adapters gives result 0 and an empty list, unlike
    // the 53 of a library that cannot be opened. This is a new run, so no earlier records appear.
    EXPECT_EQ(rig.run({"Get_FC_Ctrl_Peripherals"}).out, "Get_FC_Ctrl_Peripherals = 0\n");
}

// A fault raised inside the library ends the inventory with what it has.
TEST(HwprobeHba, FaultInsideLibrary) {
    HwprobeRig rig(true);
    rig.system(kTwoHbas);
    rig.system(
        R"({"hba": {"adapters": [{"name": "ok", "model": "M1"}, {"name": "bad", "throw": true}, {"name": "late", "model": "M3"}]}})");
    // With -verbose 1 the usual trace lines are absent, which lets the fault banner be compared as
    // the whole of standard error.
    RunResult r = rig.run({"-screen", "-verbose", "1", "Get_FC_Ctrl_Peripherals"});
    // The healthy adapter "late" is missing because the walk stops at the fault in "bad"; the
    // record gathered before it is kept and the result is still 0.
    EXPECT_EQ(r.out,
              "Get_FC_Ctrl_Peripherals = 0\n"
              "  adapter 0: [] [] [M1] [] node 00:00:00:00:00:00:00:00 [] hw [] drv [] rom [] fw [] ports 0 []\n");
    EXPECT_EQ(r.err,
              "\n\n####################################################################"
              "\n####                   Exception in CHBAAPI !!                  ####"
              "\n####################################################################\n");
}

// The stand-in library answers the version its system state names, else 2.
TEST(HwprobeHba, LibraryVersionComesFromTheSystem) {
    for (const auto& [state, version] : std::vector<std::pair<std::string, int>>{{R"({"hba": {"version": 3}})", 3},
                                                                                 {R"({"hba": {"adapters": []}})", 2},
                                                                                 {"{}", 2}}) {
        SCOPED_TRACE(state);
        TempDir dir;
        dir.write("winsim.json", state);
        // A child process per state keeps the environment change and the loaded library out of the
        // test process, so no state can affect the next one.
        pid_t pid = fork();
        if (pid == 0) {
            setenv("TARNIX_WINSIM", dir.file("winsim.json").c_str(), 1);
            void* lib = dlopen((binDir() + "/standins/libHbaApi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            auto get = lib ? reinterpret_cast<uint32_t (*)()>(dlsym(lib, "HBA_GetVersion")) : nullptr;
            // The version travels back as the exit status, which holds only eight bits; 100 marks
            // a failed load or lookup and differs from both expected versions. _exit skips the
            // exit handlers and stream flushing inherited from the test process.
            _exit(get ? static_cast<int>(get()) : 100);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit status to read, so that case must fail before the
        // version is compared.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), version);
    }
}

}  // namespace hba_e2e_test
