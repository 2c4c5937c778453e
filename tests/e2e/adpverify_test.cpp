// Settings verification command (-AdpSetVerify) end to end: files that match and
// differ, every kind of key it compares, the keys it skips, level keys, read failures
// of the three records, several controllers, and a file programmed by -AdpSettings
// verifying clean afterwards.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace adpverify_test {

namespace {

using nlohmann::json;

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kHeading = "\nDifferences Found:\n";

// Ends with a blank line, and the heading adds another line break before its text.
std::string adapterLine(int a) { return "Adapter #" + std::to_string(a) + "\n\n"; }
// Printed in the list among the names of differing settings, but it does not count as a
// difference: a run with only invalid keys still ends with None and exit code 0.
std::string invalidKey(const std::string& key) { return "\nInvalid Key: " + key + "\n"; }

class AdpSetVerify : public ::testing::Test {
protected:
    TempDir dir_;

    // Rewrites settings.txt on each call while the simulated controller in dir_ keeps its state. A
    // test can therefore check several files against one controller, or change the controller
    // between two calls.
    RunResult verify(const std::string& file, const std::string& adapter = "-a0") {
        dir_.write("settings.txt", file);
        return runTarnix(dir_, {"-AdpSetVerify", "-f", "settings.txt", adapter, "-NoLog"},
                         {{"QUARNLIB_SIM_TRACE", dir_.file("trace.txt")}});
    }
    void fault(const char* opcode, const char* status) {
        ASSERT_EQ(0, runQuarnsim(dir_, {"fault", opcode, status, "always"}).code);
    }
};

TEST_F(AdpSetVerify, MatchingFilePrintsNone) {
    RunResult r = verify(
        "# defaults of the simulated controller\n"
        "writeback = 1 # write back\n"
        " readahead=1\n"           // blanks around the key are trimmed
        "BACKGROUNDRATE==30==x\n"  // "=" runs count as one separator
        "SPINDOWNTIME=30\n"
        "STRIPESIZE=7\n"
        "ENABLEJBOD=0\n"
        "MAXDISKS=0\nENABLERAID6=1\nENABLESECURITY=1\n"
        "SUBVENDORID=1D6A\nSUBDEVICEID=0x4120\nVENDORID=0x11D6A\nDEVICEID=73\n"
        "OEM=0\n"
        "DISABLEONLINECTRLRESET=0\n"
        "SMARTERENABLED=0\n"
        "WRITEBACK=\n=5\nJUSTAWORD\n");
    // The IDs are read as hexadecimal with or without 0x, and 0x11D6A matches 1D6A because only
    // the low 16 bits count. A key without a value, a value without a key and a bare word give
    // neither a difference nor an invalid key.
    EXPECT_EQ(kAccepted + adapterLine(0) + kHeading + "None\n" + exitCodeLine(0), r.out);
    EXPECT_EQ(0, r.code);
}

TEST_F(AdpSetVerify, EachComparedKeyKind) {
    // Numbers beyond the field's width must not wrap into a match: 286 is 256 + 30 and 65566 is
    // 65536 + 30, and both settings match at 30. Skipped keys print None whatever their value,
    // with no invalid key line.
    struct Case {
        const char* line;
        const char* differs;  // the name printed, or null when it matches
    } cases[] = {
        {"WRITEBACK=2", "writeBack"},
        {"WRITEBACK=257", "writeBack"},  // the whole number, not its low byte
        {"BACKGROUNDRATE=286", "backGroundRate"},
        {"SPINDOWNTIME=65566", "spinDownTime"},
        {"SPINDOWNTIME=31", "spinDownTime"},
        {"ENABLEJBOD=1", "EnableJBOD"},
        {"SMARTERENABLED=1", "SMARTerEnabled"},
        {"DISABLEONLINECTRLRESET=1", "disableOnlineCtrlReset"},
        {"MAXDISKS=5", "maxDisks"},
        {"ENABLESSCWB=1", "EnableSSCWB"},
        {"CLUSTERDISABLE=1", "clusterDisable"},
        {"SUBVENDORID=1000", "subVendorId"},
        {"SUBDEVICEID=4121", "subDeviceId"},
        {"VENDORID=1D6B", "VendorId"},
        {"DEVICEID=0x10073", nullptr},  // the low 16 bits
        {"OEM=1", "OEM"},
        {"OEM=NoSuchOem", "OEM"},  // unknown names are OEM id 10
        {"OEM=10", "OEM"},
        {"SASADDRESS=00:00", nullptr},  // keys the command skips
        {"SERIALNUMBER=nothing", nullptr},
        {"MFGDATE=1999/01/01", nullptr},
        {"REWORKDATE=x", nullptr},
        {"REVISIONNUMBER=x", nullptr},
        {"CONTROLLERTYPE=x", nullptr},
        {"BATTERYFRU=x", nullptr},
        {"SUBOEM=99", nullptr},
    };
    for (const Case& c : cases) {
        // All cases can share one controller, because verifying changes nothing on it.
        RunResult r = verify(std::string(c.line) + "\n");
        std::string body = c.differs ? std::string(c.differs) + "\n" : "None\n";
        EXPECT_EQ(kAccepted + adapterLine(0) + kHeading + body + exitCodeLine(c.differs ? 1 : 0), r.out) << c.line;
        EXPECT_EQ(c.differs ? 1 : 0, r.code) << c.line;
    }
}

TEST_F(AdpSetVerify, DifferencesInFileOrderAndRepeatedKeys) {
    RunResult r = verify("WRITEBACK=0\nNOSUCHKEY=1\nENABLEJBOD=1\nwriteback=2\nWRITEBACK=1\n");
    // Lines are judged one by one in file order. writeBack appears twice, for the values 0 and 2;
    // the last line, with the matching value 1, adds nothing and takes back neither earlier entry.
    EXPECT_EQ(kAccepted + adapterLine(0) + kHeading + "writeBack\n" + invalidKey("NOSUCHKEY") +
                  "EnableJBOD\nwriteBack\n" + exitCodeLine(1),
              r.out);
    EXPECT_EQ(1, r.code);
}

TEST_F(AdpSetVerify, LevelKeysAndUnknownKeysLeaveTheResult) {
    RunResult r = verify("ENABLEPI=1\nENABLEEMERGENCYSPARE=1\nDETECTCMETIMER=0\n");
    // At the default layout level the first two keys are refused as invalid, while
    // DETECTCMETIMER=0 is accepted and matches. None still follows the invalid lines.
    EXPECT_EQ(kAccepted + adapterLine(0) + kHeading + invalidKey("ENABLEPI") + invalidKey("ENABLEEMERGENCYSPARE") +
                  "None\n" + exitCodeLine(0),
              r.out);
    // Raising the level to 72 makes the refused keys comparable, and the flag bytes are given the
    // values the second file asks for. The mask 0x0C covers bits 2 and 3, which read as 3. Only
    // DISABLEHII=1 is left to differ.
    editState(dir_, [](json& s) {
        json& m = s["controllers"][0]["manufacturing"];
        m["layoutLevel"] = 72;
        m["flags64"] = 0x20 | 0x0C;  // enablePI, breakMirrorRAIDSupport 3
        m["flags65"] = 0x02;         // enableEmergencySpare
    });
    r = verify("ENABLEPI=1\nBREAKMIRRORRAIDSUPPORT=3\nENABLEEMERGENCYSPARE=1\nTTYLOGINFLASH=0\nDISABLEHII=1\n");
    EXPECT_EQ(kAccepted + adapterLine(0) + kHeading + "disableHII\n" + exitCodeLine(1), r.out);
}

TEST_F(AdpSetVerify, UnreadableFilePrintsOnlyTheAdapterLine) {
    RunResult r = runTarnix(dir_, {"-AdpSetVerify", "-f", "absent.txt", "-a0", "-NoLog"});
    // No heading and no message, only the adapter line and exit code 1.
    EXPECT_EQ(kAccepted + adapterLine(0) + exitCodeLine(1), r.out);
    EXPECT_EQ(1, r.code);
}

TEST_F(AdpSetVerify, ReadFailuresEndWithTheStatus) {
    struct Case {
        const char* opcode;
        const char* text;
    } cases[] = {
        {"0x010E8481", "\nFailed to read MFC feature data from adapter\n"},
        {"0x010E0201", "\nFailed to read MFC default data from adapter\n"},
        {"0x010E0100", "\nFailed to read PCI data from adapter\n"},
    };
    for (const Case& c : cases) {
        // The faults are set to last, so each case needs its own directory; otherwise the first
        // record's failure would hide the later ones.
        TempDir d;
        ASSERT_EQ(0, runQuarnsim(d, {"fault", c.opcode, "4", "always"}).code);
        d.write("settings.txt", "WRITEBACK=1\n");
        RunResult r = runTarnix(d, {"-AdpSetVerify", "-f", "settings.txt", "-a0", "-NoLog"});
        // The adapter line is absent here but present for an unreadable file, so the records are
        // read before that line is printed and before the file matters. The exit code is the
        // controller's status.
        EXPECT_EQ(kAccepted + c.text + exitCodeLine(4), r.out) << c.opcode;
        EXPECT_EQ(4, r.code) << c.opcode;
    }
}

TEST_F(AdpSetVerify, EveryControllerPrintsItsOwnList) {
    ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2"}).code);
    // The two controllers exist only after init, so the edit must follow it. Controller 0 keeps
    // write policy 1 and matches the file; controller 1 now differs, and that alone makes the
    // common exit code 1.
    editState(dir_, [](json& s) { s["controllers"][1]["manufacturing"]["writePolicy"] = 0; });
    RunResult r = verify("WRITEBACK=1\n", "-aALL");
    EXPECT_EQ(kAccepted + adapterLine(0) + kHeading + "None\n" + adapterLine(1) + kHeading + "writeBack\n" +
                  exitCodeLine(1),
              r.out);
}

TEST_F(AdpSetVerify, ReadsEachRecordOnceAndWritesNothing) {
    verify("WRITEBACK=1\n");
    // The prefix takes in every command whose opcode starts with 0x010E, so comparing the full
    // list rules out a repeated read as well as any write in that group. The order is feature
    // data, defaults, then PCI data.
    std::vector<std::string> sent = traceDcmds(dir_.read("trace.txt"), "0x010E");
    EXPECT_EQ((std::vector<std::string>{"0x010E8481 0x00000000 24 0x0", "0x010E0201 0x00000000 72 0x0",
                                        "0x010E0100 0x00000000 8 0x0"}),
              sent);
}

TEST_F(AdpSetVerify, AProgrammedControllerVerifiesClean) {
    // The OEM id must equal the file's OEM=8, and level 72 is needed for keys such as ENABLEPI,
    // which are invalid at the default level.
    editState(dir_, [](json& s) {
        s["controllers"][0]["oem"]["oemId"] = 8;
        s["controllers"][0]["manufacturing"]["layoutLevel"] = 72;
    });
    // Many values differ from the defaults, such as WRITEBACK=2 and BACKGROUNDRATE=45, so a clean
    // result can only come from programming them. SPINDOWNTIME=600 also needs more than one byte.
    const std::string file =
        "OEM=8\nSUBVENDORID=1D6A\n"
        "PHYPOLARITY=5\nBACKGROUNDRATE=45\nSTRIPESIZE=4\nFLUSHTIME=9\nWRITEBACK=2\nREADAHEAD=0\n"
        "CACHEWHENBBUBAD=1\nCACHEDIO=1\nSMARTMODE=2\nALARMDISABLE=1\nCOERCION=2\nZCRCONFIG=17\n"
        "SPINDOWNMODE=3\nMAXCHAINEDENCLOSURES=4\nDISABLECTRLR=1\nQUADPORTCONNECTORMAP=200\n"
        "USEFDEONLY=3\nDELAYPOST=6\nALLOWUNCERTIFIEDHDDS=1\nTREATR1EASR10=1\nMAXLDSPERARRAY=1\n"
        "DISABLEPOWERSAVINGS=1\nSPINDOWNTIME=600\nVIEWSPACE=7\nENABLEJBOD=1\n"
        "TTYLOGINFLASH=1\nAUTOENHANCEDIMPORT=1\nBREAKMIRRORRAIDSUPPORT=2\nDISABLEJOINMIRROR=1\n"
        "ENABLEPI=1\nPREVENTPIIMPORT=1\nENABLESHIELDSTATE=1\nSMARTERENABLED=1\nSSDSMARTERENABLED=1\n"
        "DETECTCMETIMER=77\n";
    dir_.write("settings.txt", file);
    RunResult r = runTarnix(dir_, {"-AdpSettings", "Read", "-f", "settings.txt", "-a0", "-NoLog"});
    // Must succeed before verifying, or the check below would compare against an unprogrammed
    // controller.
    ASSERT_EQ(kAccepted + "OEM =8\n" + exitCodeLine(0), r.out);
    r = verify(file);
    EXPECT_EQ(kAccepted + adapterLine(0) + kHeading + "None\n" + exitCodeLine(0), r.out);
    // The file now holds FLUSHTIME twice: 9 matches what was programmed and the added 4 does not,
    // so the name is printed once. This also shows that the clean result above was a real
    // comparison.
    r = verify(file + "FLUSHTIME=4\n");
    EXPECT_EQ(kAccepted + adapterLine(0) + kHeading + "flushTime\n" + exitCodeLine(1), r.out);
}

}  // namespace

}  // namespace adpverify_test
