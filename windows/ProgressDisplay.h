// Live progress displays of the Windows build: a full-screen table redrawn
// once a second, re-read from the controller every 15th pass, until no shown
// operation runs or ESC is pressed. The processors of the background
// operations supply the rows and the reading; this holds the pass loop and the
// line format shared by all six displays.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ProgressEntry {
    uint16_t progress = 0;   // 65535 = complete; 0xFFFF also marks "not running at the last reading"
    uint16_t elapsed = 0;    // seconds
    uint8_t error = 0;       // the last reading failed
};

enum class ProgressStyle : uint8_t {
    DriveClear,      // zero rule: 100; no error flag
    DriveRebuild,    // zero rule: 0; error flag
    DriveCopyback,   // zero rule: 100; error flag
    DriveErase,      // zero rule: 0; error flag
    VdOperation,     // consistency check, initialisation, background initialisation
    VdErase,
    VdReconstruct,   // zero rule: 100
};

struct ProgressRow {
    uint16_t enclosure = 0xFFFF;   // drive rows
    uint8_t slot = 0;
    uint8_t vd = 0;                // virtual drive rows
};

// Result of one reading.
enum : int { PROGRESS_RUNNING = 0, PROGRESS_NOT_RUNNING = 1, PROGRESS_GONE = 2 };

class ProgressDisplay {
public:
    ProgressDisplay(ProgressStyle style, uint32_t titleMessage, uint32_t headerMessage);
    virtual ~ProgressDisplay() {}
    void addRow(const ProgressRow& row) { rows_.push_back(row); }

    // Reads row i: PROGRESS_RUNNING with *progress and *elapsed set, PROGRESS_NOT_RUNNING,
    // PROGRESS_GONE (a virtual drive that no longer exists: no line this pass), or a
    // negative value / firmware status for a failed reading (kept as *status).
    virtual int read(size_t i, uint16_t* progress, uint16_t* elapsed, int* status) = 0;

    // The pass loop; the status of the last reading (0 when none failed).
    int run();

    // One line, bytes exactly as drawn (code page 437 shades, "\n\r" at the end).
    static std::string formatLine(ProgressStyle style, const ProgressRow& row, const ProgressEntry& e,
                                  bool firstReading);

    enum { REFRESH_PASSES = 15, PASS_MS = 1000, CELLS = 50 };

private:
    bool isDrive() const { return style_ <= ProgressStyle::DriveErase; }
    bool hasErrorFlag() const;

    ProgressStyle style_;
    uint32_t title_;
    uint32_t header_;
    std::vector<ProgressRow> rows_;
};

// Message 21 and a wait for any key (read and dropped).
void waitForAnyKey();
