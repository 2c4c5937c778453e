// Configuration save and restore (-CfgSave, -CfgRestore) and the checks of the save file.
#include <cstdint>
#include <cstring>

#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_saverestore_test {
namespace {

// Saves a controller's configuration to a file, clears the controller and restores from that file,
// then compares listings and simulator state. The file is an 88-byte header, a record whose size
// is at offset 40, and 64 bytes of properties; the header's word at offset 44 balances the
// record's sum. Tests that alter the record call reseal afterwards, so that the check under test
// is reached instead of the checksum. The offsets used rely on the two arrays and one spare made
// in SetUp.
const std::string kSaved = "Config data is saved to the file.\n";
const std::string kRestored = "Config data is restored to the adapter.\n";
const std::string kRestoreFailed = "Failed to restore config data.\n";

// Copies four bytes in the host's byte order, with no alignment needed; the string must hold at
// least at + 4 bytes.
uint32_t u32(const std::string& s, size_t at) {
    uint32_t v = 0;
    memcpy(&v, s.data() + at, 4);
    return v;
}
void put32(std::string& s, size_t at, uint32_t v) { memcpy(&s[at], &v, 4); }
void put16(std::string& s, size_t at, uint16_t v) { memcpy(&s[at], &v, 2); }

// Makes the header's checksum match the record again.
void reseal(std::string& file) {
    // The stored value makes the record's 32-bit words plus the checksum wrap to zero: a sum of 5
    // is stored as 0xFFFFFFFB. The length comes from the header, not from the record's own size
    // field, and a remainder of size / 4 is not summed. Call it after the last edit to the record.
    uint32_t size = u32(file, 40), sum = 0;
    for (uint32_t i = 0; i < size / 4; ++i) sum += u32(file, 88 + 4 * i);
    put32(file, 44, 0u - sum);
}

class CfgSaveRestore : public CfgMgmt {
protected:
    // Slots 0 and 1 hold the mirror, 2 to 4 the RAID 5, and 7 is the hot spare; 5 and 6 stay
    // unused. The mirror is the first array in the record, and the single spare is its last entry.
    void SetUp() override {
        CfgMgmt::SetUp();
        make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        make({"-CfgLdAdd", "-r5[252:2,252:3,252:4]", "-Hsp[252:7]", "-a0"});
    }
    // Leaves cfg.bin in the test directory as well as returning its bytes, so a caller can restore
    // by name or edit a copy.
    std::string saved() {
        RunResult r = tarnix({"-CfgSave", "-f", "cfg.bin", "-a0"});
        EXPECT_EQ(r.out, out(kSaved, 0));
        return dir_.read("cfg.bin");
    }
    // Restores `file` (written as bad.bin) onto a cleared controller; nothing may reach it.
    void refused(const std::string& file, const char* what) {
        SCOPED_TRACE(what);
        dir_.write("bad.bin", file);
        RunResult r = traced({"-CfgRestore", "-f", "bad.bin", "-a0"});
        EXPECT_EQ(r.out, out(kRestoreFailed, 1));
        EXPECT_EQ(r.code, 1);
        // The failure text alone would not show that the controller was left alone, so the trace
        // is searched for both commands.
        EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x0402").empty());
        EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x010202").empty());
        // Empties the trace for the next call, since one test makes many refusals in a row.
        dir_.write("trace.txt", "");
        EXPECT_TRUE(show("/controllers/0/config/virtualDrives").empty());
    }
};

TEST_F(CfgSaveRestore, SaveClearRestoreBringsTheVirtualDrivesBack) {
    RunResult before = tarnix({"-LDInfo", "-LAll", "-a0"});
    std::string file = saved();
    // Header, record of its own stated size, properties.
    uint32_t size = u32(file, 40);
    // 152 is the 88-byte header plus 64 bytes of properties.
    EXPECT_EQ(file.size(), size + 152u);
    EXPECT_EQ(u32(file, 88), size);
    // The explicit length 8 brings the terminating zero into the comparison; without it the text
    // would end after seven characters.
    EXPECT_EQ(file.substr(0, 8), std::string("1.00.00\0", 8));
    EXPECT_EQ(file.substr(8, 19), std::string("QelSASCONFIGSTRUCT\0", 19));

    make({"-CfgClr", "-a0"});
    RunResult r = tarnix({"-CfgRestore", "-f", "cfg.bin", "-a0"});
    EXPECT_EQ(r.out, out(kRestored, 0));
    EXPECT_EQ(r.code, 0);
    RunResult after = tarnix({"-LDInfo", "-LAll", "-a0"});
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(show("/controllers/0/config/spares").size(), 1u);
    // In slot order: five configured drives, two free ones, and the spare in slot 7.
    EXPECT_EQ(driveStates(), (std::vector<int>{24, 24, 24, 24, 24, 0, 0, 2}));
}

// A virtual drive saved with background initialisation turned off is restored with it off.
TEST_F(CfgSaveRestore, ARestoreKeepsBackgroundInitialisationOff) {
    make({"-LDBI", "-Dsbl", "-L1", "-a0"});
    saved();
    make({"-CfgClr", "-a0"});
    make({"-CfgRestore", "-f", "cfg.bin", "-a0"});
    EXPECT_EQ(show("/controllers/0/config/virtualDrives/1/bgiDisabled"), 1);
    // A virtual drive with the default setting has no such key at all, so absence is tested
    // instead of a zero.
    EXPECT_FALSE(show("/controllers/0/config/virtualDrives/0").contains("bgiDisabled"));
    RunResult r = tarnix({"-LDBI", "-GetSetting", "-L1", "-a0"});
    EXPECT_NE(r.out.find("Background Initialization is Disabled on VD 1 (target id: 1)"), std::string::npos) << r.out;
}

TEST_F(CfgSaveRestore, AVersionTextOfAnotherReleaseIsAccepted) {
    std::string file = saved();
    // Seven bytes leave the terminating zero in place. The checksum covers the record alone, so no
    // reseal is needed.
    memcpy(&file[0], "2.01.07", 7);
    make({"-CfgClr", "-a0"});
    dir_.write("other.bin", file);
    RunResult r = tarnix({"-CfgRestore", "-f", "other.bin", "-a0"});
    EXPECT_EQ(r.out, out(kRestored, 0));
}

TEST_F(CfgSaveRestore, DamagedOrCraftedFilesAreRefusedBeforeAnythingIsSent) {
    std::string file = saved();
    make({"-CfgClr", "-a0"});
    const size_t rec = 88, array0 = rec + 32;
    const uint32_t size = u32(file, 40);
    // The spare's entry takes the last 40 bytes of the record.
    const size_t spare0 = rec + size - 40;

    std::string flipped = file;
    flipped[rec + 100] ^= 0x10;
    refused(flipped, "one flipped bit");
    std::string lastWord = file;
    // size / 4 * 4 rounds down to whole words, so this is the final byte the checksum covers; it
    // catches a sum that stops one word early.
    lastWord[rec + size / 4 * 4 - 1] ^= 0x01;
    refused(lastWord, "a bit of the last checksummed word");
    // With the next case this pins the length exactly: one byte fewer or one more is refused.
    refused(file.substr(0, file.size() - 1), "truncated");
    refused(file + std::string(1, '\0'), "one byte appended");
    std::string signature = file;
    signature[8] = 'X';
    refused(signature, "signature");

    // Sealed with a correct checksum, but the counts do not fit the record.
    std::string drives = file;
    drives[array0 + 8] = 33;
    reseal(drives);
    refused(drives, "33 drives in an array");
    std::string refs = file;
    refs[spare0 + 7] = 17;
    reseal(refs);
    refused(refs, "17 arrays for a spare");
    std::string arrays = file;
    put16(arrays, rec + 4, 200);
    reseal(arrays);
    refused(arrays, "more arrays than the record holds");
    std::string own = file;
    // The header keeps the true size, so reseal still sums the whole record and the disagreement
    // between the two sizes is what remains to be caught.
    put32(own, rec, size - 4);
    reseal(own);
    refused(own, "record size field differs from the header");
    std::string stride = file;
    put16(stride, rec + 6, 8);
    reseal(stride);
    refused(stride, "array record size");
    // A file of header and properties with a record size of zero. An empty sum matches the zero
    // checksum, the signature is right and offset 48 holds 152, the file's full length, so the
    // refusal has to come from the missing record.
    std::string tiny(88, '\0');
    memcpy(&tiny[8], "QelSASCONFIGSTRUCT", 18);
    tiny[48] = (char)152;
    tiny += std::string(64, '\0');
    refused(tiny, "no record");
}

TEST_F(CfgSaveRestore, AMissingFileOrDriveFailsTheRestore) {
    RunResult missing = tarnix({"-CfgRestore", "-f", "missing.bin", "-a0"});
    EXPECT_EQ(missing.out, out(kRestoreFailed, 1));
    EXPECT_EQ(missing.code, 1);

    std::string file = saved();
    make({"-CfgClr", "-a0"});
    // The first array names a drive that is not on the controller.
    put16(file, 88 + 32 + 32, 77);
    // Without this the changed drive number would fail the checksum, and the search for the drive
    // would not be tested.
    reseal(file);
    dir_.write("gone.bin", file);
    RunResult r = traced({"-CfgRestore", "-f", "gone.bin", "-a0"});
    EXPECT_EQ(r.out, out(kRestoreFailed, 1));
    EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x0402").empty());
}

TEST_F(CfgSaveRestore, ControllerFailuresKeepTheirStatusOnSaveAndBecomeFailureOnRestore) {
    // The fault is spent by the first save, as the saved() call further down succeeds without
    // clearing it.
    fault("0x01020100", 0x32);
    RunResult save = tarnix({"-CfgSave", "-f", "cfg.bin", "-a0"});
    EXPECT_EQ(save.out, out("Failed to get config data.\n", 0x32));
    EXPECT_EQ(save.code, 0x32);

    std::string file = saved();
    // Restoring onto the configuration it came from: the controller refuses the drives.
    RunResult restore = tarnix({"-CfgRestore", "-f", "cfg.bin", "-a0"});
    // Unlike the save above, which exits with the controller's 0x32, a refused restore ends with
    // 1.
    EXPECT_EQ(restore.out, out(kRestoreFailed, 1));
    EXPECT_EQ(restore.code, 1);
}

TEST_F(CfgSaveRestore, TheAlternativeCommandWordsAreTheSameCommands) {
    RunResult save = tarnix({"-AdpCfgSave", "-f", "alt.bin", "-a0"});
    EXPECT_EQ(save.out, out(kSaved, 0));
    make({"-CfgClr", "-a0"});
    RunResult restore = tarnix({"-AdpCfgRestore", "-f", "alt.bin", "-a0"});
    EXPECT_EQ(restore.out, out(kRestored, 0));
    // Counting the virtual drives proves the restore took effect, beyond printing the same success
    // text.
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 2u);
}

}  // namespace
}  // namespace cfgmgmt_saverestore_test
}  // namespace cfgmgmt
