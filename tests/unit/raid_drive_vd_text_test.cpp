// Virtual drive information text built on hand-made records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "raid/VdInfoText.h"

namespace raid_drive_vd_text_test {

namespace {

// Answers the controller queries of the virtual drive text. Sizes are in 512-byte sectors. Just
// the controller info query can be made to fail; it then leaves its output untouched.
struct FakeVdSource : VdTextSource {
    uint64_t size = 0, redundancy = 0;
    bool adapter = true;
    uint8_t power = 0, maxWithout = 0, bbt = 0, pi = 0;
    int infoStatus = 0;
    uint8_t info1529 = 0;
    int getSizes(uint64_t* s, uint64_t* r) override {
        *s = size;
        *r = redundancy;
        return 0;
    }
    bool hasAdapter() override { return adapter; }
    int isPowerSavingSupported(uint8_t* o) override {
        *o = power;
        return 0;
    }
    int isMaxPowerSavingWithoutCaching(uint8_t* o) override {
        *o = maxWithout;
        return 0;
    }
    int isBadBlockTableSupported(uint8_t* o) override {
        *o = bbt;
        return 0;
    }
    int isPiSupported(uint8_t* o) override {
        *o = pi;
        return 0;
    }
    int getControllerInfoByte1529(uint8_t* o) override {
        if (!infoStatus) *o = info1529;
        return infoStatus;
    }
};

// Owns the records that text() points into, so they stay valid for the whole call. A fresh object
// is an optimal drive with one span of three disks and no association data.
struct Vd {
    LdInfo info;
    uint8_t assoc[24];
    size_t assocLen = 0;
    Vd() {
        memset(&info, 0, sizeof(info));
        memset(assoc, 0, sizeof(assoc));
        strcpy(info.properties.name, "data");
        info.properties.targetId = 1;
        info.parameters.state = 3;
        // The strip size is a power of two applied to 512 bytes: 7 gives 512 * 128 = 64 KB, 1
        // gives 1 KB and 0 gives 512 bytes.
        info.parameters.stripSize = 7;
        info.parameters.spanDepth = 1;
        info.parameters.drivesPerSpan = 3;
        // The two policies differ in all four parts of their printed lines, so swapping default
        // and current would be noticed.
        info.properties.defaultCachePolicy = 0x01 | 0x0C;
        info.properties.currentCachePolicy = 0x60 | 0x08 | 0x10;
    }
    // Builds the association record: a 32-bit count at offset 4 and the ids as single bytes from
    // offset 11. The length is 12 bytes per id, and 12 for an empty list. The buffer has 24 bytes,
    // so two ids are the most that may be passed.
    void associate(std::initializer_list<uint8_t> ids) {
        uint32_t n = static_cast<uint32_t>(ids.size());
        memcpy(assoc + 4, &n, 4);
        int i = 0;
        for (uint8_t id : ids) assoc[11 + i++] = id;
        assocLen = n ? n * 12 : 12;
    }
    std::string text(FakeVdSource& s) {
        // Until associate() has been called the length is 0 and the text gets a null pointer
        // instead of the zeroed buffer.
        VdTextRecords r{&info,    &info.properties,        &info.parameters, assocLen ? assoc : nullptr,
                        assocLen, info.properties.targetId};
        char buf[2048];
        vdInfoText(r, s, buf, sizeof(buf));
        return buf;
    }
};

}  // namespace

TEST(VdText, Raid5WithProgressAndAdapterLines) {
    Vd v;
    v.info.parameters.primaryRaidLevel = 5;
    v.info.parameters.raidQualifier = 3;
    v.info.parameters.encryptionType = 2;
    v.info.parameters.powerCaps = 0x05;
    v.info.parameters.piType = 8;
    v.info.properties.currentPowerPolicy = 6;
    // These bits choose which progress lines appear: two are set, and two are expected.
    v.info.running = 0x02 | 0x08;
    // Progress is a share of 65535 and the time is in seconds, both cut down to whole numbers:
    // 32767 is 49.99 and prints as 49%, and 125 seconds print as 2 min. The 59 seconds below print
    // as 0 min.
    v.info.bgi = {32767, 125};
    v.info.reconstruction = {65535, 59};
    v.associate({4, 1});
    FakeVdSource s;
    // 2048 sectors make 1 MB, so 6000 MB print as 5.859 GB and the 2000 MB of parity as 1.953 GB.
    s.size = 6000 * 2048;
    s.redundancy = 2000 * 2048;
    s.power = 1;
    s.maxWithout = 1;
    s.bbt = 1;
    s.pi = 1;
    s.info1529 = 0x02;
    EXPECT_EQ(v.text(s),
              "Name                :data\n"
              "RAID Level          : Primary-5, Secondary-0, RAID Level Qualifier-3\n"
              "Size                : 5.859 GB\n"
              "Parity Size         : 1.953 GB\n"
              "State               : Optimal\n"
              "Strip Size          : 64 KB\n"
              "Number Of Drives    : 3\n"
              "Span Depth          : 1\n"
              "Default Cache Policy: WriteBack, ReadAdaptive, Direct, No Write Cache if Bad BBU\n"
              "Current Cache Policy: WriteThrough, ReadAheadNone, Cached, Write Cache OK if Bad BBU\n"
              "Default Access Policy: Read/Write\n"
              "Current Access Policy: Read/Write\n"
              "Disk Cache Policy   : Disk's Default\n"
              "Ongoing Progresses:\n"
              "  Background Initialization: Completed 49%, Taken 2 min.\n"
              "  Reconstruction           : Completed 100%, Taken 0 min.\n"
              "Encryption Type     : Controller Based\n"
              "Default Power Savings Policy: Controller Defined\n"
              "Current Power Savings Policy: Maximum without caching\n"
              "Can spin up in 1 minute: Yes\n"
              "LD has drives that support T10 power conditions: No\n"
              "LD's IO profile supports MAX power savings with cached writes: Yes\n"
              "Bad Blocks Exist: No\n"
              "PI type:  Proprietary type\n\n"
              "Is VD Cached: Yes\nLumidex Type : Read and Write\n");
}

TEST(VdText, LevelLinesStripAndAccess) {
    struct Case {
        uint8_t level;
        uint8_t depth;
        uint8_t strip;
        const char* expect;
    };
    // All rows get 1000 redundant sectors, or 500 KB. Level 1 calls them mirror data, level 6
    // calls them parity, and level 0 prints 0 whatever the source says. Level 17 is shown as
    // Primary-1. With two spans the drive count is labelled as per span.
    const Case cases[] = {
        {1, 2, 7,
         "Mirror Data         : 500 KB\nState               : Optimal\nStrip Size          : 64 KB\nNumber Of Drives per span:3\nSpan Depth          : 2\n"},
        {17, 1, 0, "Primary-1, "},
        {0, 1, 0,
         "Parity Size         : 0\nState               : Optimal\nStrip Size          : 512Bytes\nNumber Of Drives    : 3\n"},
        {6, 1, 1, "Parity Size         : 500 KB\nState               : Optimal\nStrip Size          : 1 KB\n"},
    };
    for (const Case& c : cases) {
        Vd v;
        v.info.parameters.primaryRaidLevel = c.level;
        v.info.parameters.spanDepth = c.depth;
        v.info.parameters.stripSize = c.strip;
        FakeVdSource s;
        s.size = 2000;
        s.redundancy = 1000;
        std::string t = v.text(s);
        EXPECT_NE(t.find(c.expect), std::string::npos) << t;
        EXPECT_NE(t.find("Is VD Cached: No\n"), std::string::npos);
        EXPECT_EQ(t.find("Power Savings"), std::string::npos);
    }
    Vd v;
    // Level 3 yields no text at all, not even the name line.
    v.info.parameters.primaryRaidLevel = 3;
    FakeVdSource s;
    EXPECT_EQ(v.text(s), "");

    Vd b;
    // Default 2 prints as Read Only and current 3 as Blocked. The reason line explains the
    // difference between them through the offline flag.
    b.info.properties.accessPolicy = 2;
    b.info.parameters.currentAccessPolicy = 3;
    b.info.parameters.sscdOffline = 1;
    std::string t = b.text(s);
    EXPECT_NE(t.find("Default Access Policy: Read Only\nCurrent Access Policy: Blocked\n"
                     "Reason for difference in Access Policy: Associated Lumidex - SSD Caching "
                     "virtual drive is offline\n"),
              std::string::npos)
        << t;
}

TEST(VdText, RepositoryAndLumidexDrives) {
    Vd r;
    r.info.parameters.primaryRaidLevel = 9;
    r.info.flags303 = 1;
    // The source reports size 0 here, so the expected 2.0 MB comes from the record itself: 4096 *
    // 512 bytes. "State" follows at once, which means no parity or mirror line is printed.
    r.info.size = 4096;
    FakeVdSource s;
    std::string t = r.text(s);
    EXPECT_NE(t.find("Size                : 2.0 MB\nState"), std::string::npos) << t;

    Vd l;
    // This flag switches to a short layout without RAID level, state or access lines. Its size
    // also comes from the record: 2097152 sectors are 1.0 GB.
    l.info.parameters.isSscd = 1;
    l.info.size = 2 * 1024 * 1024;
    EXPECT_EQ(l.text(s),
              "Virtual Drive Type: Lumidex \nName:data\nSize:1.0 GB\n"
              "Target Id of the Associated LDs : None\n"
              "Default Cache Policy: WriteBack, ReadAdaptive, Direct, No Write Cache if Bad BBU\n"
              "Current Cache Policy: WriteThrough, ReadAheadNone, Cached, Write Cache OK if Bad BBU\n");
    // The same drive is printed again with associations, which replace "None". Target id 0 is a
    // valid id and must be listed.
    l.associate({0, 2});
    EXPECT_NE(l.text(s).find("Associated LDs : 0,2\nDefault"), std::string::npos);
}

}  // namespace raid_drive_vd_text_test
