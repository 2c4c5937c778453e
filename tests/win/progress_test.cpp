// The live progress display: line bytes and the pass loop, run in a child with
// a scripted key queue and a virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "windows/ProgressDisplay.h"
#include "tests/unit/util_child.h"

namespace progress_test {

namespace {

// Checks the progress display at two levels: the exact bytes of one line from formatLine, and the
// frames printed by run(). The loop tests start a child process in which ScriptedDisplay supplies
// the readings and environment variables supply the keys and the clock. The child's exit code
// brings back how many readings were made, next to its captured output.
std::string cells(const std::string& digits, int dark, bool errorText = false) {
    std::string s;
    for (int i = 0; i < 50; ++i) s += char(i < dark ? 0xB2 : 0xB0);
    if (errorText) {
        s.replace(22, 5, "ERROR");
    } else {
        // The text covers cells 22 to 26, so digits must be five characters long to keep the width
        // at 50: "100 %" fits, while "49 %" needs one cell character in front.
        s.replace(22, 5, digits);
    }
    return s;
}

struct LineCase {
    const char* name;
    ProgressStyle style;
    ProgressRow row;
    DisplayEntry entry;
    bool firstReading;
    std::string line;
};

TEST(ProgressLine, Bytes) {
    ProgressRow e32s4;
    e32s4.enclosure = 32;
    e32s4.slot = 4;
    ProgressRow noEncl;
    noEncl.slot = 7;
    ProgressRow vd3;
    vd3.vd = 3;
    DisplayEntry half;
    // 32767 / 65535 is just under one half: 49.99 % prints as 49, and 24.99 of 50 cells gives 24
    // dark ones. The 3725 seconds are 3600 + 120 + 5, or 01:02:05.
    half.progress = 32767;
    half.elapsed = 3725;
    DisplayEntry complete;
    complete.progress = 0xFFFF;
    DisplayEntry zero;
    DisplayEntry failed;
    failed.progress = 32767;
    failed.error = 1;
    std::string b22 = std::string(1, char(0xB0));
    // With 24 dark cells, the cell in front of "49 %" is dark as well, so those rows replace the
    // light one from b22. A zero reading shows as complete in the clear style after the first
    // reading, but not in the rebuild style.
    const LineCase cases[] = {
        {"half way, enclosure 32 slot 4", ProgressStyle::DriveRebuild, e32s4, half, true,
         "       032 :04     " + cells(b22 + "49 %", 24).replace(22, 1, 1, char(0xB2)) + " 01:02:05\n\r"},
        {"complete", ProgressStyle::DriveRebuild, e32s4, complete, false,
         "       032 :04     " + cells("100 %", 50) + " 00:00:00\n\r"},
        {"no enclosure", ProgressStyle::DriveClear, noEncl, complete, false,
         "       -- :07     " + cells("100 %", 50) + " 00:00:00\n\r"},
        {"zero after the first reading: clear shows 100", ProgressStyle::DriveClear, e32s4, zero, false,
         "       032 :04     " + cells("100 %", 50) + " 00:00:00\n\r"},
        {"zero at the first reading", ProgressStyle::DriveClear, e32s4, zero, true,
         "       032 :04     " + cells(b22 + "00 %", 0) + " 00:00:00\n\r"},
        {"zero after the first reading: rebuild shows 0", ProgressStyle::DriveRebuild, e32s4, zero, false,
         "       032 :04     " + cells(b22 + "00 %", 0) + " 00:00:00\n\r"},
        {"failed reading", ProgressStyle::DriveCopyback, e32s4, failed, false,
         "       032 :04     " + cells("", 24, true).replace(0, 22, std::string(22, char(0xB2))) + " 00:00:00\n\r"},
        {"clear keeps no error flag", ProgressStyle::DriveClear, e32s4, failed, false,
         "       032 :04     " + cells(b22 + "49 %", 24).replace(22, 1, 1, char(0xB2)) + " 00:00:00\n\r"},
        {"virtual drive", ProgressStyle::VdOperation, vd3, half, true,
         "          3         " + cells(b22 + "49 %", 24).replace(22, 1, 1, char(0xB2)) + " 01:02:05\n\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgressDisplay::formatLine(c.style, c.row, c.entry, c.firstReading), c.line);
    }
}

// Drive 0 rebuilds (32767 of 65535, 3725 s); drive 1 is not running.
class ScriptedDisplay : public ProgressDisplay {
public:
    ScriptedDisplay() : ProgressDisplay(ProgressStyle::DriveRebuild, 0x33306, 0x33100) {}
    int readings = 0;
    int stopAtPass15 = 0;
    // Counts calls per drive, not per pass: calls 1 and 2 are pass 0, calls 3 and 4 the next
    // reading. A drive that isn't running leaves progress and elapsed unwritten.
    int read(size_t i, uint16_t* progress, uint16_t* elapsed, int* status) override {
        ++readings;
        *status = 0;
        if (i == 1 || (stopAtPass15 && readings > 2)) return PROGRESS_NOT_RUNNING;
        *progress = 32767;
        *elapsed = 3725;
        return PROGRESS_RUNNING;
    }
};

std::string runDisplay(const char* keys, bool stopAtPass15, int* exitCode) {
    UtilTempDir dir;
    UtilChild child(dir.path(), [&] {
        setenv("TARNIX_KEYS", keys, 1);
        setenv("TARNIX_CLOCK", "1767603600", 1);
        ScriptedDisplay d;
        d.stopAtPass15 = stopAtPass15;
        ProgressRow a, b;
        a.enclosure = 32;
        a.slot = 4;
        b.enclosure = 32;
        b.slot = 5;
        d.addRow(a);
        d.addRow(b);
        int st = d.run();
        // The exit code carries the count; 200 can't be mistaken for the 2 or 4 readings the tests
        // expect.
        return st == 0 ? d.readings : 200;
    });
    child.closeInput();
    std::string out;
    *exitCode = child.finish(&out);
    return out;
}

TEST(ProgressLoop, EscEndsAfterTheCurrentPassOtherKeysAreDropped) {
    int readings = 0;
    // One entry is taken per pass: "-" is no key, 65 is the letter A and is dropped, 27 is Esc.
    // Esc arrives in the third pass, whose frame is still printed, so three frames come out.
    std::string out = runDisplay("-,65,27", false, &readings);
    const std::string head =
        "\f\n      Rebuild progress of physical drives...\n\n\r"
        "  Enclosure:Slot               Percent Complete                       Time Elps\n\r";
    const std::string tail = "\n\r    Press <ESC> key to quit...\n\r";
    std::string b22 = std::string(1, char(0xB0));
    std::string bar = cells(b22 + "49 %", 24).replace(22, 1, 1, char(0xB2));
    std::string other = "       032 :05     " + cells("100 %", 50) + " 00:00:00\n\r";
    std::string expected;
    for (const char* t : {" 01:02:05\n\r", " 01:02:06\n\r", " 01:02:07\n\r"})
        expected += head + "       032 :04     " + bar + t + other + tail;
    EXPECT_EQ(out, expected);
    EXPECT_EQ(readings, 2);  // one reading per drive, at pass 0
}

TEST(ProgressLoop, EndsAtTheFirstRereadingWithNothingRunning) {
    int readings = 0;
    std::string out = runDisplay("", true, &readings);
    size_t frames = 0;
    for (char c : out) frames += c == '\f';
    EXPECT_EQ(frames, 16u);  // passes 0 to 15
    EXPECT_EQ(readings, 4);
    // The last frame shows both drives complete.
    std::string last = out.substr(out.rfind('\f'));
    // The time grows by a second per pass up to pass 14, 3725 + 14 = 3739 or 01:02:19; pass 15
    // finds the drive stopped and keeps that time.
    EXPECT_NE(last.find("       032 :04     " + cells("100 %", 50) + " 01:02:19\n\r"), std::string::npos);
}

}  // namespace

}  // namespace progress_test
