// Live progress displays of the Windows build: a full-screen table redrawn
// once a second, re-read from the controller every 15th pass, until no shown
// operation runs or ESC is pressed. The processors of the background
// operations supply the rows and the reading; this holds the pass loop and the
// line format shared by all six displays.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DisplayEntry {
    uint16_t progress = 0;  // 65535 = complete; 0xFFFF also marks "not running at the last reading"
    uint16_t elapsed = 0;   // seconds
    uint8_t error = 0;      // the last reading failed
};

enum class ProgressStyle : uint8_t {
    DriveClear,     // zero rule: 100; no error flag
    DriveRebuild,   // zero rule: 0; error flag
    DriveCopyback,  // zero rule: 100; error flag
    DriveErase,     // zero rule: 0; error flag
    VdOperation,    // consistency check, initialisation, background initialisation
    VdErase,
    VdReconstruct,  // zero rule: 100
};

struct ProgressRow {
    uint16_t enclosure = 0xFFFF;  // drive rows
    uint8_t slot = 0;
    uint8_t vd = 0;  // virtual drive rows
};

// Result of one reading.
enum : int { PROGRESS_FAILED = -1, PROGRESS_RUNNING = 0, PROGRESS_NOT_RUNNING = 1, PROGRESS_GONE = 2 };

class ProgressDisplay {
public:
    ProgressDisplay(ProgressStyle style, uint32_t titleMessage, uint32_t headerMessage);
    virtual ~ProgressDisplay() {}
    void addRow(const ProgressRow& row) { rows_.push_back(row); }
    size_t rowCount() const { return rows_.size(); }

    // Reads row i: PROGRESS_RUNNING with *progress and *elapsed set, PROGRESS_NOT_RUNNING,
    // PROGRESS_GONE (a virtual drive that cannot be had: no line this pass), or
    // PROGRESS_FAILED. *status is the reading's status (0 unless it failed).
    virtual int read(size_t i, uint16_t* progress, uint16_t* elapsed, int* status) = 0;
    // False when row i has no line this pass (a virtual drive that no longer
    // exists); `reread` on the passes that read the controller.
    virtual bool present(size_t, bool /*reread*/) { return true; }

    // The pass loop; the status of the last reading (0 when none failed).
    int run();

    // One line, bytes exactly as drawn (code page 437 shades, "\n\r" at the end).
    static std::string formatLine(ProgressStyle style, const ProgressRow& row, const DisplayEntry& e,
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

// Sleeps on the platform clock; the firmware reads after it are fresh.
void displayWait(unsigned ms);
