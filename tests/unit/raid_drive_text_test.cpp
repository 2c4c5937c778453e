// Drive information texts built on hand-made drive records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "raid/PdInfoText.h"

namespace raid_drive_text_test {

namespace {

// Stands in for the controller queries behind the texts. A status of 0 means success. The defaults
// describe a drive outside any array (position 255), with an adapter, whose identify, temperature
// log and bridge log reads all fail with -1, so a test sets just the answers it is about.
struct FakeSource : PdTextSource {
    bool adapter = true;
    int position = 255;
    uint8_t dg = 0, span = 0, arm = 0;
    int spareInfoStatus = 0;
    uint8_t spareInfo = 0;
    int ugStatus = 0;
    uint8_t ug = 0;
    int multipathStatus = 0;
    uint8_t multipath = 0;
    uint32_t oem = 0;
    uint8_t tempSupported = 0;
    int identifyStatus = -1;
    char identify[68] = {};
    uint8_t fruPresent = 0;
    uint8_t fru[12] = {};
    int tempLogStatus = -1;
    uint8_t tempLog9 = 0;
    int bridgeStatus = -1;
    // Counts the reads of the temperature log, failed ones included, so a test can prove that a
    // read was skipped.
    int tempLogCalls = 0;

    // Any result but 0 leaves the three outputs untouched, so the caller must look at the result
    // before it uses them.
    int findDrivePosition(uint8_t* d, uint8_t* s, uint8_t* a) override {
        if (position == 0) {
            *d = dg;
            *s = span;
            *a = arm;
        }
        return position;
    }
    bool hasAdapter() override { return adapter; }
    // On failure the output is not written, just as in the two queries below that carry a status.
    // The caller needs a start value of its own or must skip the output.
    int isEmergencySpareInfoSupported(uint8_t* o) override {
        if (!spareInfoStatus) *o = spareInfo;
        return spareInfoStatus;
    }
    int getEmergencyUgSpareEnabled(uint8_t* o) override {
        if (!ugStatus) *o = ug;
        return ugStatus;
    }
    int isMultipathPortInfoSupported(uint8_t* o) override {
        if (!multipathStatus) *o = multipath;
        return multipathStatus;
    }
    int getOemId(uint32_t* o) override {
        *o = oem;
        return 0;
    }
    int isPdTemperatureSupported(uint8_t* o) override {
        *o = tempSupported;
        return 0;
    }
    // Copies 68 fixed-width bytes with no terminator added, so the receiving buffer needs at least
    // 68 bytes and must not be read as a C string unless the caller ends it.
    int getIdentifyText(char* o) override {
        if (!identifyStatus) memcpy(o, identify, 68);
        return identifyStatus;
    }
    int getFruCruCode(uint8_t* p, uint8_t* o) override {
        *p = fruPresent;
        memcpy(o, fru, 12);
        return 0;
    }
    int readTemperatureLog(uint8_t* o) override {
        ++tempLogCalls;
        if (!tempLogStatus) o[9] = tempLog9;
        return tempLogStatus;
    }
    // The three fields lie back to back: 126 + 12 = 138, 138 + 12 = 150, 150 + 8 = 158. The
    // caller's buffer must therefore hold at least 158 bytes. The fields are padded with blanks
    // and not terminated.
    int readBridgeLog(uint8_t* o) override {
        if (bridgeStatus) return bridgeStatus;
        memcpy(o + 126, "FW1.2.3     ", 12);
        memcpy(o + 138, "BL0.9       ", 12);
        memcpy(o + 150, "CFG7    ", 8);
        return 0;
    }
};

// A SAS hard disk in enclosure 252, slot 3, online.
PdInfo sasDisk() {
    PdInfo p;
    // Fields not set below stay 0. Tests rely on that: the zero diagnostics date prints as N/A,
    // and zero ddfFlags mean the drive is not foreign.
    memset(&p, 0, sizeof(p));
    p.deviceId = 14;
    p.sequenceNumber = 2;
    // 28 bytes fill offsets 8 to 35: 8 for the vendor, 16 for the product and 4 for the revision.
    // The serial number follows directly at 36, which is why the expected text runs "0008" and
    // "3SJ1ABCD" together.
    memcpy(p.inquiry + 8, "SEAGATE ST3300657SS     0008", 28);
    memcpy(p.inquiry + 36, "3SJ1ABCD                    ", 20);
    p.deviceSpeed = 3;
    // Code 3 prints as 6.0Gb/s and code 2 as 3.0Gb/s. The two link speeds differ so that the
    // features tests can see which port gets which.
    p.linkSpeed = 3;
    p.otherLinkSpeed = 2;
    p.mediaErrorCount = 1;
    p.fwState = 24;
    // The record holds the interface twice, and the texts do not share one field: changing
    // interfaceCode alone to 0x30 is enough for the SATA identify data in the status text, while
    // idInterfaceCode 3 alone brings the NCQ line in the features text.
    p.interfaceCode = 0x20;
    p.idInterfaceCode = 2;
    p.pathCount = 2;
    p.sasAddress[0] = 0x5000c50012345679ULL;
    p.sasAddress[1] = 0;
    // Sizes are counts of 512-byte sectors, so 2097152 of them make 1 GB. 0x22ecb25c is 585937500
    // sectors, or 279.3967 GB, and the expected 279.396 shows that the third decimal is cut off,
    // not rounded.
    p.rawSize = 0x22ecb25c;
    p.nonCoercedSize = 0x22dcb25c;
    p.coercedSize = 0x22d00000;
    p.enclosureId = 252;
    p.slotNumber = 3;
    p.enclosurePosition = 1;
    p.temperature = 35;
    p.connectedPort = 0x01;
    // Identification page: one SCSI name string designator "naa.5000C500".
    uint8_t page[128] = {};
    page[3] = 16;
    page[4 + 1] = 0x08;
    page[4 + 3] = 12;
    memcpy(page + 12, "naa.5000C500", 12);
    // The record stores the page as two halves of 64 bytes, so it is built in one piece and then
    // split.
    memcpy(p.vpd83First, page, 64);
    memcpy(p.vpd83Second, page + 64, 64);
    return p;
}

std::string identity(const PdInfo& p, FakeSource& s) {
    char buf[512];
    pdIdentityText(p, s, buf, sizeof(buf));
    return buf;
}
// 0xFFFF stands for "no override", in which case the state stored in the record is used. Any other
// value passed here takes its place.
std::string status(const PdInfo& p, FakeSource& s, uint16_t ov = 0xFFFF) {
    char buf[512];
    pdStatusText(p, ov, s, buf, sizeof(buf));
    return buf;
}
std::string features(const PdInfo& p, FakeSource& s, uint16_t ov = 0xFFFF) {
    char buf[1024];
    pdFeaturesText(p, ov, s, buf, sizeof(buf));
    return buf;
}

}  // namespace

TEST(DriveText, IdentityOfAnArrayMember) {
    PdInfo p = sasDisk();
    FakeSource s;
    // Position 0 makes the source hand out the group, span and arm, which brings in the position
    // line. The three values differ, so a mix-up between them would show.
    s.position = 0;
    s.dg = 1;
    s.span = 0;
    s.arm = 2;
    EXPECT_EQ(identity(p, s),
              "Enclosure Device ID: 252\n"
              "Slot Number: 3\n"
              "Drive's postion: DiskGroup: 1, Span: 0, Arm: 2\n"
              "Enclosure position: 1\n"
              "Device Id: 14\n"
              "WWN: naa.5000C500\n"
              "Sequence Number: 2\n"
              "Media Error Count: 1\n"
              "Other Error Count: 0\n"
              "Predictive Failure Count: 0\n"
              "Last Predictive Failure Event Seq Number: 0\n"
              "PD Type: SAS");
}

TEST(DriveText, IdentityWithoutEnclosureOrArrayAndSataWwn) {
    PdInfo p = sasDisk();
    p.enclosureId = 0xFFFF;
    p.interfaceCode = 0x30;
    p.idInterfaceCode = 3;
    const uint8_t wwn[8] = {0x50, 0x01, 0x4e, 0xe2, 0x05, 0xa6, 0xb7, 0xc8};
    // For a SATA drive the eight bytes at offset 8 are printed as plain hex digits, although the
    // page header still announces the name string set by sasDisk().
    memcpy(p.vpd83First + 8, wwn, 8);
    FakeSource s;
    std::string t = identity(p, s);
    // 25 characters for the enclosure line, 15 for the slot line and 3 more. The "Enc" at the end
    // proves that the enclosure position comes right after the slot, with no array position in
    // between.
    EXPECT_EQ(t.substr(0, 43), "Enclosure Device ID: N/A\nSlot Number: 3\nEnc");
    EXPECT_NE(t.find("WWN: 50014EE205A6B7C8\n"), std::string::npos);
    EXPECT_EQ(t.find("postion"), std::string::npos);
    EXPECT_NE(t.find("PD Type: SATA"), std::string::npos);
}

TEST(DriveText, StatusOfAnOnlineSasDisk) {
    PdInfo p = sasDisk();
    // The parts of the date are printed without leading zeros, so these single digits come out as
    // 7-4-2012 and 9:5:0.
    p.diagYear = 2012;
    p.diagMonth = 7;
    p.diagDay = 4;
    p.diagHour = 9;
    p.diagMinute = 5;
    p.diagSecond = 0;
    FakeSource s;
    // With the spare query answering 1 and bit 0x80 set, an online drive is expected to report
    // itself as a commissioned spare. The table in the next test covers the emergency spare line
    // of other states.
    s.spareInfo = 1;
    p.piFlags = 0x80;
    EXPECT_EQ(status(p, s),
              "Raw Size: 279.396 GB [0x22ecb25c Sectors]\n"
              "Non Coerced Size: 278.896 GB [0x22dcb25c Sectors]\n"
              "Coerced Size: 278.5 GB [0x22d00000 Sectors]\n"
              "Firmware state: Online, Spun Up\n"
              "Is Commissioned Spare : YES\n"
              "Device Firmware Level: 0008\n"
              "Shield Counter: 0\n"
              "Successful diagnostics completion on (MM-DD-YYYY):  7-4-2012  9:5:0\n"
              "SAS Address(0): 0x5000c50012345679\n"
              "SAS Address(1): 0x0\n"
              "Connected Port Number: 0 \n"
              "Inquiry Data: SEAGATE ST3300657SS     00083SJ1ABCD            ");
}

TEST(DriveText, StatusStateNamesSpareLinesAndOverride) {
    struct Case {
        uint16_t state;
        uint8_t power;
        uint8_t flags;
        uint16_t ov;
        int ugStatus;
        const char* expect;
        const char* absent;
    };
    // Power 0, 1 and 255 give Spun Up, Spun down and Transition. A failing spare query (5) still
    // prints its line, with "Not able to get.". A hot spare shows that line with flag 0x04 but not
    // without it. Override 17 turns an unconfigured drive into a failed one, which drops both the
    // power suffix and the spare line. State 99 has no name and prints as Unknown. Where the
    // expected text ends in "Device", the firmware level line must follow at once.
    const Case cases[] = {
        {0, 0, 0, 0xFFFF, 0, "Firmware state: Unconfigured(good), Spun Up\nIs Emergency Spare    : NO\n", nullptr},
        {0, 1, 0, 0xFFFF, 5,
         "Firmware state: Unconfigured(good), Spun down\nIs Emergency Spare    : Not able to get.\n", nullptr},
        {2, 255, 0x04, 0xFFFF, 0, "Firmware state: Hotspare, Transition\nIs Emergency Spare    : NO\n", nullptr},
        {2, 0, 0, 0xFFFF, 0, "Firmware state: Hotspare, Spun Up\nDevice", "Emergency"},
        {0, 0, 0, 17, 0, "Firmware state: Failed\nDevice", "Emergency"},
        {144, 0, 0, 0xFFFF, 0, "Firmware state: Configured - shielded\n", nullptr},
        {99, 0, 0, 0xFFFF, 0, "Firmware state: Unknown\n", nullptr},
    };
    for (const Case& c : cases) {
        PdInfo p = sasDisk();
        p.fwState = c.state;
        p.powerState = c.power;
        p.ddfFlags = c.flags;
        FakeSource s;
        s.spareInfo = 1;
        s.ugStatus = c.ugStatus;
        std::string t = status(p, s, c.ov);
        EXPECT_NE(t.find(c.expect), std::string::npos) << c.state << "\n" << t;
        if (c.absent) {
            EXPECT_EQ(t.find(c.absent), std::string::npos) << t;
        }
    }
}

TEST(DriveText, StatusWithoutAdapterSataIdentifyAndFruCode) {
    PdInfo p = sasDisk();
    // Each of these settings removes or replaces something: the SATA code swaps the inquiry data
    // for the identify text, a path count of 1 drops the second SAS address, and the missing
    // adapter drops the connected port line.
    p.interfaceCode = 0x30;
    p.pathCount = 1;
    FakeSource s;
    s.adapter = false;
    s.identifyStatus = 0;
    // The identify data is fixed-width and blank-padded, so the gaps must hold blanks rather than
    // zero bytes.
    memset(s.identify, ' ', 68);
    memcpy(s.identify, "WD-WCAW12345678", 15);
    // Starting at 20, this puts the FRU code at 40 and "IBM" at 56. The FRU line then shows the 12
    // bytes from 40 to 51, which are the 8 characters of the code and 4 blanks.
    memcpy(s.identify + 20, "WDC WD5003ABYX-23   FRU12345        IBM", 39);
    memcpy(s.identify + 60, "01.01S02", 8);
    std::string t = status(p, s);
    EXPECT_EQ(t.find("Connected Port"), std::string::npos);
    EXPECT_EQ(t.find("SAS Address(1)"), std::string::npos);
    size_t at = t.find("Inquiry Data: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(t.substr(at),
              "Inquiry Data: WD-WCAW12345678     WDC WD5003ABYX-23   FRU12345        IBM 01.01S02"
              "\nIBM FRU/CRU: FRU12345    ");
}

TEST(DriveText, MultipathPortsAndMissingDiagnostics) {
    PdInfo p = sasDisk();
    p.sasAddress[1] = 0x5000c5001234567aULL;
    // With multipath each half of the byte is a port: the low half 1 belongs to path0 and the high
    // half 2 to path1. Without multipath, the 0x01 of sasDisk() prints as port 0.
    p.connectedPort = 0x21;
    FakeSource s;
    s.multipath = 1;
    std::string t = status(p, s);
    EXPECT_NE(t.find("Successful diagnostics completion on :  N/A\n"), std::string::npos);
    EXPECT_NE(t.find("Connected Port Number: 1(path0) 2(path1) \n"), std::string::npos);
}

TEST(DriveText, FeaturesOfASasDisk) {
    PdInfo p = sasDisk();
    p.pathFlags = 0x01 | 0x80;  // path 0 passive, wide port
    p.piFlags = 0x10 | 0x08 | 0x02 | 0x40;
    p.userDataPerLba = 512;
    p.security = 0x01;
    FakeSource s;
    // The sensor is supported and the record holds a plausible 35, so that value is used: 35 * 9 /
    // 5 + 32 = 95.00 F.
    s.tempSupported = 1;
    EXPECT_EQ(features(p, s),
              "FDE Capable: Capable\n"
              "FDE Enable: Disable\n"
              "Secured: Unsecured\n"
              "Locked: Unlocked\n"
              "Needs EKM Attention: No\n"
              "Foreign State: None \n"
              "Device Speed: 6.0Gb/s \n"
              "Link Speed: 6.0Gb/s \n"
              "Media Type: Hard Disk Device\n"
              "Drive Temperature :35C (95.00 F)\n"
              "PI Eligibility:  Yes \n"
              "Number of bytes of user data in LBA: 512 \n"
              "Drive is formatted for PI information:  Yes \n"
              "PI: PI with type 2\n"
              "Drive's write cache : Enabled\n"
              "Port-0 :\n"
              "Port status: Passive\n"
              "Port's Linkspeed: 3.0Gb/s \n"
              "Port-1 :\n"
              "Port status: Active\n"
              "Port's Linkspeed: 6.0Gb/s \n"
              "Drive has flagged a S.M.A.R.T alert : No\n"
              "Wide Port Capable\n"
              "\n\n");
}

// Each security bit alone turns exactly its own line (a foreign drive shows bit 0x10).
TEST(DriveText, FeaturesSecurityBitsEachAlone) {
    const struct {
        uint8_t bits;
        const char* lines;
    } cases[] = {
        {0x00,
         "FDE Capable: Not Capable\nFDE Enable: Disable\nSecured: Unsecured\nLocked: Unlocked\n"
         "Needs EKM Attention: No\n"},
        {0x01,
         "FDE Capable: Capable\nFDE Enable: Disable\nSecured: Unsecured\nLocked: Unlocked\n"
         "Needs EKM Attention: No\n"},
        {0x02,
         "FDE Capable: Not Capable\nFDE Enable: Enable\nSecured: Unsecured\nLocked: Unlocked\n"
         "Needs EKM Attention: No\n"},
        {0x04,
         "FDE Capable: Not Capable\nFDE Enable: Disable\nSecured: Secured\nLocked: Unlocked\n"
         "Needs EKM Attention: No\n"},
        {0x08,
         "FDE Capable: Not Capable\nFDE Enable: Disable\nSecured: Unsecured\nLocked: Locked\n"
         "Needs EKM Attention: No\n"},
        {0x10,
         "FDE Capable: Not Capable\nFDE Enable: Disable\nSecured: Unsecured\nLocked: Unlocked\n"
         "Needs EKM Attention: No\n"},
        {0x20,
         "FDE Capable: Not Capable\nFDE Enable: Disable\nSecured: Unsecured\nLocked: Unlocked\n"
         "Needs EKM Attention: Yes\n"},
    };
    for (const auto& c : cases) {
        PdInfo p = sasDisk();
        // The foreign flag is needed in each row, because the line about the foreign lock key
        // follows a "Foreign" state.
        p.ddfFlags = 0x10;
        p.security = c.bits;
        FakeSource s;
        std::string t = features(p, s);
        const std::string expected = std::string(c.lines) + "Foreign State: Foreign \nForeign Secure: Drive is " +
                                     (c.bits == 0x10 ? "" : "not ") + "secured by a foreign lock key\n";
        // Everything before "Device Speed" is compared as a whole, so a bit that changed a second
        // line or added one would fail its row.
        EXPECT_EQ(t.substr(0, t.find("Device Speed")), expected) << "bits " << int(c.bits);
    }
}

TEST(DriveText, FeaturesTemperatureForeignOemAndSataLines) {
    struct Case {
        uint8_t tempSupported;
        uint8_t temp;
        uint8_t power;
        int logStatus;
        uint8_t log9;
        const char* expect;
        int logCalls;
    };
    // A reading of 255 is not taken as a temperature, so the log is read and its 40 becomes 104.00
    // F. Without sensor support the 30 in the record is ignored too. A failed log read or a logged
    // 0 gives N/A. At power state 1 the log is not read at all, even though it would have answered
    // 40.
    const Case cases[] = {
        {1, 255, 0, 0, 40, "Drive Temperature :40C (104.00 F)\n", 1},
        {0, 30, 0, -1, 0, "Drive Temperature : N/A\n", 1},
        {0, 30, 1, 0, 40, "Drive Temperature : N/A\n", 0},
        {0, 30, 0, 0, 0, "Drive Temperature : N/A\n", 1},
    };
    for (const Case& c : cases) {
        PdInfo p = sasDisk();
        p.temperature = c.temp;
        p.powerState = c.power;
        FakeSource s;
        s.tempSupported = c.tempSupported;
        s.tempLogStatus = c.logStatus;
        s.tempLog9 = c.log9;
        std::string t = features(p, s);
        EXPECT_NE(t.find(c.expect), std::string::npos) << t;
        EXPECT_EQ(s.tempLogCalls, c.logCalls);
    }

    PdInfo p = sasDisk();
    p.ddfFlags = 0x10;
    p.security = 0x10;
    p.idInterfaceCode = 3;
    p.piFlags = 0x20;
    p.notCertified = 1;
    p.pathCount = 2;
    FakeSource s;
    s.oem = 2;
    std::string t = features(p, s);
    EXPECT_NE(t.find("Foreign State: Foreign \nForeign Secure: Drive is secured by a foreign lock key\n"),
              std::string::npos);
    EXPECT_NE(t.find("Drive:  Not Certified\n"), std::string::npos);
    EXPECT_NE(t.find("Drive's NCQ setting : Enabled\n"), std::string::npos);
    // With path 0 active, Port-0 shows linkSpeed (6.0) and Port-1 shows otherLinkSpeed (3.0). In
    // the SAS test above path 0 is passive and the two speeds change places.
    EXPECT_NE(t.find("Port-0 :\nPort status: Active\nPort's Linkspeed: 6.0Gb/s \n"
                     "Port-1 :\nPort status: Active\nPort's Linkspeed: 3.0Gb/s \n"),
              std::string::npos);
    // An explicit override of 24 hides the foreign state, although flag 0x10 is still set and the
    // record's own state is 24 as well.
    EXPECT_NE(features(p, s, 24).find("Foreign State: None \n"), std::string::npos);
}

TEST(DriveText, BridgeLinesAndTapeDrive) {
    PdInfo p = sasDisk();
    p.sasSataBridge = 1;
    // Vendor and product fill their 8 bytes completely and have no terminator, so the text has to
    // take them by width.
    memcpy(p.bridgeVendor, "BRIDGECO", 8);
    memcpy(p.bridgeProductId, "SB-100  ", 8);
    memcpy(p.bridgeRevision, "A1\0\0", 4);
    FakeSource s;
    s.bridgeStatus = 0;
    std::string t = features(p, s);
    // Revision bytes run on into the bridge flag and the bytes after it.
    EXPECT_NE(t.find("SasSataBridge Vendor :  BRIDGECO\nSasSataBridge Product Id :  SB-100  \n"
                     "SasSataBridge Product Revision Level :  A1    # \n"
                     "SasSataBridge FW Version: FW1.2.3     \nSasSataBridge BTLDR Ver: BL0.9       \n"
                     "SasSataBridge CFG Ver: CFG7    \n\n"),
              std::string::npos)
        << t;

    PdInfo tape = sasDisk();
    // Device type 1 selects a short tape layout in the identity text and leaves the other two
    // texts empty.
    tape.scsiDeviceType = 1;
    tape.idInterfaceCode = 2;
    // No speed name belongs to 9, hence the expected "Unknown".
    tape.linkSpeed = 9;
    // The SAS inquiry data must go first, or its serial number would remain behind the shorter
    // tape text. The zero bytes left at the end are expected as blanks.
    memset(tape.inquiry, 0, sizeof(tape.inquiry));
    memcpy(tape.inquiry + 8, "TAPECO  ULT3580-TD5      C7RC", 29);
    FakeSource ts;
    EXPECT_EQ(identity(tape, ts),
              "Device Id: 14\nInquiry Data: TAPECO  ULT3580-TD5      C7RC                   \n"
              "SCSI Device Type : Tape\nInterface Type: SAS\nLink Speed: Unknown \n");
    EXPECT_EQ(status(tape, ts), "");
    EXPECT_EQ(features(tape, ts), "");
}

}  // namespace raid_drive_text_test
