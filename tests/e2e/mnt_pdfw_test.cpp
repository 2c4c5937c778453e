// Drive firmware download end to end: the prepare command and the blocks the simulated
// devices receive, the retries, the refusals of the parser, the tool and the firmware.
#include <fstream>

#include "tests/e2e/mnt_fixture.h"

namespace mnt_pdfw_test {

namespace {

using mnt::Case;
using mnt::kRefused;

// The three values in parentheses are the size's low 24 bits, high byte first, as in bytes 6 to 8
// of the SCSI command block. 100000 is 0x186a0 and prints (0x1 0x86 0xa0); 1696 is 0x6a0 and
// prints (0x0 0x6 0xa0).
std::string flashing(uint32_t size) {
    char line[96];
    snprintf(line, sizeof line, "Flashing firmware image size 0x%x (0x%x 0x%x 0x%x). Please wait...\n", size,
             (size >> 16) & 0xFF, (size >> 8) & 0xFF, size & 0xFF);
    return line;
}

// The line of an ATA block: bytes 6 to 8 of its command block are 0, 0 and the device byte.
std::string flashingAta(uint32_t size) {
    char line[96];
    // Only the first number follows the size here, because the ATA command block keeps its block
    // count in another byte.
    snprintf(line, sizeof line, "Flashing firmware image size 0x%x (0x0 0x0 0xa0). Please wait...\n", size);
    return line;
}

// The screen of a 100,000-byte image sent in chunks after the prepare step's line break.
const std::string kChunks = "\n" + flashing(0x8000) + flashing(0x8000) + flashing(0x8000) + flashing(1696);
// Same split as for SAS: three chunks of 32768 bytes make 98304, which leaves 1696 of the 100000.
const std::string kAtaChunks = "\n" + flashingAta(0x8000) + flashingAta(0x8000) + flashingAta(0x8000) +
                               flashingAta(1696);
const std::string kParseFailed = mnt::kParseFailed;

// Adds to the base fixture a way to make image files and two views of the result: the pass-through
// commands in the trace, and the download counters in the saved state of the simulator.
class PdFwDownload : public mnt::MntTest {
protected:
    void SetUp() override {
        mnt::MntTest::SetUp();
        image("fw.bin", 100000);
    }
    // Any size works, and 0 leaves an empty file. The stream closes on return, so the file is
    // complete before the tool opens it.
    void image(const std::string& name, size_t size) {
        std::ofstream f(dir_.file(name), std::ios::binary);
        for (size_t i = 0; i < size; ++i) f.put(static_cast<char>(i * 7));
    }
    // Pass-through lines of the trace: "device=N cdb=HEX length=N".
    std::vector<std::string> blocks() {
        // Returns the commands of the whole test so far, because nothing here clears the trace
        // between runs. Tests with several runs must count the earlier blocks too.
        std::vector<std::string> out;
        std::istringstream in(dir_.read("trace"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("pd ", 0) != 0) continue;
            // Keeps the text from the device up to the direction, then drops the six characters of
            // " lun=0". A line without that text would make erase throw.
            size_t a = line.find("device="), b = line.find(" dir=");
            std::string part = line.substr(a, b - a);
            part.erase(part.find(" lun=0"), 6);
            out.push_back(part);
        }
        return out;
    }
    // Takes a position in the drive list, not a device id: position 0 is device 8 by default. The
    // state file is read again on each call, so the values follow the latest run.
    nlohmann::json drive(int index) { return controller()["drives"][index]; }
};

TEST_F(PdFwDownload, ChunksToASasDrive) {
    runCases({{"sas", {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.bin", "-a0"}, kChunks, 0}});
    // After 3B, mode 07 and a zero byte come a three-byte offset and a three-byte length. The last
    // chunk has offset 0x018000 = 98304 and length 0x0006A0 = 1696, which together reach 100000.
    EXPECT_EQ(std::vector<std::string>(
                  {"device=8 cdb=3B070000000000800000 length=32768", "device=8 cdb=3B070000800000800000 length=32768",
                   "device=8 cdb=3B070001000000800000 length=32768", "device=8 cdb=3B07000180000006A000 length=1696"}),
              blocks());
    // One prepare command, naming device 8, covers all four chunks.
    EXPECT_EQ(std::vector<std::string>({"0x01130200 0x00000008 40 0x0"}), requests("0x0113"));
    // The four chunks count as a single download whose size is the whole image.
    EXPECT_EQ(1, drive(0)["firmwareDownloads"]);
    EXPECT_EQ(100000, drive(0)["firmwareImageBytes"]);
}

TEST_F(PdFwDownload, DeferredActivationToAnEnclosureById) {
    // With -ForceActivate the chunks go out in mode 0E, which stores the image without starting
    // it. A last command in mode 0F with no data activates it, hence the extra line for size 0.
    runCases({{"enclosure",
               {"-PdFwDownload", "-ForceActivate", "-EncdevId", "[252]", "-f", "fw.bin", "-a0"},
               kChunks + flashing(0),
               0}});
    EXPECT_EQ(std::vector<std::string>({"device=252 cdb=3B0E0000000000800000 length=32768",
                                        "device=252 cdb=3B0E0000800000800000 length=32768",
                                        "device=252 cdb=3B0E0001000000800000 length=32768",
                                        "device=252 cdb=3B0E000180000006A000 length=1696",
                                        "device=252 cdb=3B0F0000000000000000 length=0"}),
              blocks());
    EXPECT_EQ(1, controller()["enclosures"][0]["firmwareDownloads"]);
}

TEST_F(PdFwDownload, SataDrivesAndTheWholeImageForm) {
    // The rows run on the same system, so the blocks gather in one trace: four, then one, then
    // one.
    runCases({
        {"sata chunks", {"-PdFwDownload", "-PhysDrv", "[252:1]", "-f", "fw.bin", "-a0"}, kAtaChunks, 0},
        {"sata whole",
         {"-PdFwDownload", "-PhysDrv", "[252:1]", "-f", "fw.bin", "-mode", "5", "-a0"},
         "\n" + flashingAta(100000),
         0},
        {"sas whole",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.bin", "-mode", "5", "-a0"},
         "\n" + flashing(100000),
         0},
    });
    std::vector<std::string> b = blocks();
    ASSERT_EQ(6u, b.size());
    // Byte 4 of the ATA command block holds the number of whole 512-byte blocks: 32768 / 512 = 64
    // = 0x40, and 100000 / 512 rounds down to 195 = 0xC3. The length still gives the exact bytes.
    EXPECT_EQ("device=9 cdb=A10AC60740000000A0920000 length=32768", b[0]);   // 64 blocks
    EXPECT_EQ("device=9 cdb=A10AC60703000000A0920000 length=1696", b[3]);    // 3 blocks
    EXPECT_EQ("device=9 cdb=A10AC607C3000000A0920000 length=100000", b[4]);  // 195 blocks
    // For SAS the whole image goes out in mode 05 with offset 0 and length 0x0186A0 = 100000, in a
    // command block of sixteen bytes instead of ten.
    EXPECT_EQ("device=8 cdb=3B05000000000186A000000000000000 length=100000", b[5]);
    EXPECT_EQ(2, drive(1)["firmwareDownloads"]);
}

TEST_F(PdFwDownload, FailedChunkIsRetriedAsOneWholeImage) {
    // Fails just the next pass-through command with opcode 3B, so the first chunk is lost and the
    // retry gets through.
    fault("pd:0x3B", "0x2D");
    runCases({{"retry",
               {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.bin", "-a0"},
               "\n" + flashing(0x8000) + flashing(100000),
               0}});
    std::vector<std::string> b = blocks();
    // The failed chunk is traced as well, so the retry is the second entry. It uses mode 05
    // although the command line asked for no mode.
    ASSERT_EQ(2u, b.size());
    EXPECT_EQ("device=8 cdb=3B05000000000186A000000000000000 length=100000", b[1]);
    EXPECT_EQ(1, drive(0)["firmwareDownloads"]);
}

TEST_F(PdFwDownload, FullSixteenBitDeviceIds) {
    // Device 0x105 must be prepared and flashed as 0x105, never as device 5.
    edit([](nlohmann::json& s) { s["controllers"][0]["drives"][0]["deviceId"] = 0x105; });
    // 0x105 is 261, and its low byte alone would be 5. The two rows reach the same drive by slot
    // and by id. Addressed by id it is sent chunks even with -mode 5.
    runCases({
        {"by slot",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.bin", "-mode", "5", "-a0"},
         "\n" + flashing(100000),
         0},
        {"by id", {"-PdFwDownload", "-EncdevId", "[261]", "-f", "fw.bin", "-mode", "5", "-a0"}, kChunks, 0},
    });
    EXPECT_EQ(std::vector<std::string>({"0x01130200 0x00000105 40 0x0", "0x01130200 0x00000105 40 0x0"}),
              requests("0x0113"));
    // The space after 261 makes the id match as a whole. An empty trace would pass this loop, so
    // the download count below is what shows that both runs arrived.
    for (const std::string& b : blocks()) EXPECT_EQ(0u, b.find("device=261 ")) << b;
    EXPECT_EQ(2, drive(0)["firmwareDownloads"]);
}

TEST_F(PdFwDownload, TargetsInOrderAndMissingDrivesSkipped) {
    // The missing drive gets its message and the loop goes on to the next one. The blank line
    // belongs to the prepare step of slot 0, and the exit code stays 0.
    runCases({{"missing first",
               {"-PdFwDownload", "-PhysDrv", "[252:9,252:0]", "-f", "fw.bin", "-mode", "5", "-a0"},
               "Adapter 0: Device at Enclosure - 252, Slot - 9 is not found.\n\n" + flashing(100000),
               0}});
    EXPECT_EQ(1, drive(0)["firmwareDownloads"]);
}

TEST_F(PdFwDownload, RefusedBeforeTheController) {
    // The files exist, so the refusals below come from the extension and not from a failed open.
    image("fw.dlp", 10);
    image("FW.DLP", 10);
    image("fw.Dlp", 512);
    // Rows with code 1 are refused after the accepted line. The kRefused rows stop in the grammar,
    // which has already echoed the opening bracket, and runCases checks that they trace nothing.
    // 65536 is the first id that needs more than 16 bits.
    runCases({
        {"offline",
         {"-PdFwDownload", "-Offline", "-EncdevId", "[252]", "-f", "fw.bin", "-a0"},
         "Invalid command.\n" + kParseFailed,
         1},
        {"deprecated",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.dlp", "-a0"},
         "This command is deprecated.\n" + kParseFailed,
         1},
        {"deprecated upper",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "FW.DLP", "-a0"},
         "This command is deprecated.\n" + kParseFailed,
         1},
        {"mode 6",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.bin", "-mode", "6", "-a0"},
         "Unsupported mode \n" + kParseFailed,
         1},
        {"device id beyond 16 bits", {"-PdFwDownload", "-EncdevId", "[65536]", "-f", "fw.bin", "-a0"}, kParseFailed, 1},
        {"letters in a device id",
         {"-PdFwDownload", "-EncdevId", "[5a]", "-f", "fw.bin", "-a0"},
         "[" + mnt::invalidInput("5"),
         kRefused},
        {"bad drive list",
         {"-PdFwDownload", "-PhysDrv", "[252:x]", "-f", "fw.bin", "-a0"},
         "[" + mnt::invalidInput("252"),
         kRefused},
        {"mixed case is not deprecated",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.Dlp", "-mode", "5", "-a0"},
         "\n" + flashing(512),
         0},
    });
    // The single prepare command belongs to the last row, so none of the refused rows got that
    // far.
    EXPECT_EQ(1u, requests("0x0113").size());
}

TEST_F(PdFwDownload, ImagesTheCommandsCannotDescribe) {
    image("empty.bin", 0);
    {
        // Seeking to the last position and writing one byte gives exactly 0x1000000 bytes, one
        // more than a three-byte length can hold. The inner scope closes the file before the tool
        // reads it.
        std::ofstream f(dir_.file("big.bin"), std::ios::binary);
        f.seekp(16 * 1024 * 1024 - 1);
        f.put(0);
    }
    {
        std::ofstream f(dir_.file("many.bin"), std::ios::binary);  // 256 chunks
        // 255 full chunks plus one byte need a 256th chunk. At about 8 MB the file is well under
        // the 16 MiB limit, so it is the chunk count that is refused.
        f.seekp(255 * 32768);
        f.put(0);
    }
    const std::string tooLarge =
        "Firmware image size is not supported for drive download.\n"
        "Firmware Download on Device at Enclosure - 252, Slot - 0 in Adapter 0 Failed \n";
    // The empty image gets the same message as the oversized ones. Since 16 MiB is tried as a
    // whole image and the 256 chunks without a mode, each limit is tested alone.
    runCases({
        {"16 MiB", {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "big.bin", "-mode", "5", "-a0"}, tooLarge, 1},
        {"256 chunks", {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "many.bin", "-a0"}, tooLarge, 1},
        {"empty", {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "empty.bin", "-a0"}, tooLarge, 1},
        {"missing file",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "none.bin", "-a0"},
         "ERROR: Failed to open file none.bin.\n"
         "Firmware Download on Device at Enclosure - 252, Slot - 0 in Adapter 0 Failed \n",
         1},
    });
    // The size and the file are checked before the prepare step, so the drive is not disturbed by
    // an image that cannot be sent.
    EXPECT_TRUE(requests("0x0113").empty());
    EXPECT_TRUE(blocks().empty());
}

TEST_F(PdFwDownload, BlockedDrivesAndFirmwareAnswers) {
    edit([](nlohmann::json& s) {
        nlohmann::json& c = s["controllers"][0];
        c["drives"][2]["fwDownloadBlocked"] = true;
        c["info"]["rawBytes"] = {{"1506", {0x50}}};  // the drive allowed-operations query is offered
    });
    // The message has no line break before it, unlike the next case, because the tool stops before
    // the prepare step that prints one.
    runCases({{"blocked",
               {"-PdFwDownload", "-PhysDrv", "[252:2]", "-f", "fw.bin", "-a0"},
               "Firmware Download on Device at Enclosure - 252, Slot - 2 in Adapter 0 is not allowed\n",
               1}});
    EXPECT_TRUE(requests("0x0113").empty());
    // Here the prepare command itself is refused. Its status 12 selects the message text and also
    // becomes the exit code, and no image data follows.
    fault("0x01130200", "12");
    runCases({{"invalid device",
               {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.bin", "-a0"},
               "\ninvalid device ID\n"
               "Firmware Download on Device at Enclosure - 252, Slot - 0 in Adapter 0 Failed \n",
               12}});
    EXPECT_TRUE(blocks().empty());
}

TEST_F(PdFwDownload, BusyControllerIsAskedAgainSevenTimes) {
    const std::string wait = "\nMicroCode Update is already in progress. Please wait...";
    // Nine busy answers are shared by two runs: the first uses seven and gives up, the second
    // meets the remaining two and then succeeds.
    edit([](nlohmann::json& s) { s["controllers"][0]["pdFwDownload"] = {{"busyAnswers", 9}}; });
    // The 30-second waits return at once (no_sleep), each one noted in the log.
    std::map<std::string, std::string> env = noSleepEnv(dir_.file("sleeps"));
    // run() sets a fixed environment, so this test calls runTarnix itself and must add the trace
    // and -NoLog by hand.
    env.emplace("QUARNLIB_SIM_TRACE", dir_.file("trace"));
    RunResult r = runTarnix(dir_, {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.bin", "-a0", "-NoLog"}, env);
    std::string waits, sleeps;
    // Each busy answer prints one wait line and asks for one sleep of 30000 ms.
    for (int i = 0; i < 7; ++i) {
        waits += wait;
        sleeps += "30000\n";
    }
    EXPECT_EQ(mnt::screen(waits + "\nMicroCode Update is already in progress. try again later\n"
                                  "Firmware Download on Device at Enclosure - 252, Slot - 0 in Adapter 0 Failed \n",
                          50),
              r.out);
    EXPECT_EQ(50, r.code);
    EXPECT_EQ(sleeps, dir_.read("sleeps"));
    // The state is kept between runs, so two wait lines are expected before the image goes out as
    // a whole.
    r = runTarnix(dir_, {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "fw.bin", "-mode", "5", "-a0", "-NoLog"},
                  noSleepEnv());
    EXPECT_EQ(mnt::screen(wait + wait + "\n" + flashing(100000), 0), r.out);
    EXPECT_EQ(1, drive(0)["firmwareDownloads"]);
}

}  // namespace

}  // namespace mnt_pdfw_test
