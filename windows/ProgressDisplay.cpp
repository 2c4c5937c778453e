/*
 * Draws and refreshes the progress table of running operations. run() keeps a DisplayEntry for
 * each row across passes: a reading pass fills it through read(), the passes between advance its
 * clock by one second, and formatLine() turns it into text. A pass that finds nothing running ends
 * the loop after its table is drawn, so the final state stays on the screen. Rows must be added
 * before run(), which sizes its entries once at the start.
 */
#include "windows/ProgressDisplay.h"

#include <cstdio>

#include "util/CtMessage.h"
#include "ctrl/System.h"
#include "platform/clock.h"
#include "platform/conkeys.h"

namespace {

const int kEsc = 27;
const unsigned char kDark = 0xB2;
const unsigned char kLight = 0xB0;

}  // namespace

ProgressDisplay::ProgressDisplay(ProgressStyle style, uint32_t titleMessage, uint32_t headerMessage)
    : style_(style), title_(titleMessage), header_(headerMessage) {}

// formatLine() is static and tests the same three styles itself; a change here must be made there
// too.
bool ProgressDisplay::hasErrorFlag() const {
    return style_ == ProgressStyle::DriveRebuild || style_ == ProgressStyle::DriveCopyback ||
           style_ == ProgressStyle::DriveErase;
}

std::string ProgressDisplay::formatLine(ProgressStyle style, const ProgressRow& row, const DisplayEntry& e,
                                        bool firstReading) {
    // The division truncates, so 65534 still shows 99 and only 65535 reaches 100.
    uint8_t percent = uint8_t(uint32_t(e.progress) * 100 / 65535);
    // For these styles a progress of 0 after the first reading is drawn as complete; during the
    // first reading it is still shown as 0.
    if (e.progress == 0 && !firstReading &&
        (style == ProgressStyle::DriveClear || style == ProgressStyle::DriveCopyback ||
         style == ProgressStyle::VdReconstruct))
        percent = 100;
    char buf[64];
    // Relies on the enum order: the styles up to DriveErase are drive rows, the later ones virtual
    // drive rows. isDrive() makes the same comparison.
    if (style <= ProgressStyle::DriveErase) {
        if (row.enclosure == 0xFFFF) snprintf(buf, sizeof buf, "       -- :%.2d     ", int(row.slot));
        else snprintf(buf, sizeof buf, "       %.3d :%.2d     ", int(row.enclosure), int(row.slot));
    } else {
        snprintf(buf, sizeof buf, "         %2d         ", int(row.vd));
    }
    std::string line = buf;
    bool errorFlag = e.error && (style == ProgressStyle::DriveRebuild || style == ProgressStyle::DriveCopyback ||
                                 style == ProgressStyle::DriveErase);
    // A cell stands for 2 percent, and cells 22 to 26 carry the text over the bar. At 47 percent
    // cells 0 to 22 are dark and 23 to 26 read "47 %"; at 100 cell 22 adds the leading "1". An
    // error replaces this text, not the rest of the bar.
    for (int i = 0; i < CELLS; ++i) {
        char c = char(i < percent / 2 ? kDark : kLight);
        if (errorFlag) {
            if (i >= 22 && i <= 26) c = "ERROR"[i - 22];
        } else if (i == 25) {
            c = ' ';
        } else if (i == 26) {
            c = '%';
        } else if (i == 22 && percent == 100) {
            c = '1';
        } else if (i == 23) {
            c = char('0' + percent / 10 % 10);
        } else if (i == 24) {
            c = char('0' + percent % 10);
        }
        line += c;
    }
    // The largest elapsed value, 65535 seconds, prints as 18:12:15.
    snprintf(buf, sizeof buf, " %.2d:%.2d:%.2d\n\r", e.elapsed / 3600, e.elapsed / 60 % 60, e.elapsed % 60);
    return line + buf;
}

int ProgressDisplay::run() {
    std::vector<DisplayEntry> entries(rows_.size());
    bool firstReading = true;
    int status = 0;
    for (unsigned pass = 0;; ++pass) {
        if (!isDrive()) printMessage(kMsgNewline);
        fflush(stdout);
        plat::clearScreen();
        printMessage(title_);
        printMessage(header_);
        // Stays true unless a row counts as running, so rows that are absent or gone do not keep
        // the display open.
        bool done = true;
        bool reread = pass % REFRESH_PASSES == 0;
        // Turns false on pass 15, the second reading, and stays so.
        if (reread && pass > 0) firstReading = false;
        for (size_t i = 0; i < rows_.size(); ++i) {
            DisplayEntry& e = entries[i];
            if (!present(i, reread)) continue;
            if (reread) {
                uint16_t progress = 0, elapsed = 0;
                int st = 0;
                int r = read(i, &progress, &elapsed, &st);
                if (r == PROGRESS_GONE) continue;
                status = st;
                if (r == PROGRESS_RUNNING) {
                    e.progress = progress;
                    e.elapsed = elapsed;
                    e.error = 0;
                    done = false;
                } else if (r == PROGRESS_NOT_RUNNING) {
                    // Draws as 100 percent and tells the passes between readings to leave the
                    // row's clock alone; a later reading can still set it running again.
                    e.progress = 0xFFFF;
                    e.error = 0;
                } else {
                    // A failed reading: the time runs on; the line keeps the last progress.
                    ++e.elapsed;
                    if (hasErrorFlag()) e.error = 1;
                }
            } else if (e.progress != 0xFFFF) {
                // For these two styles the clock does not start by itself: it waits until a
                // reading has given a time other than 0.
                bool advance = style_ == ProgressStyle::VdOperation || style_ == ProgressStyle::VdErase ? e.elapsed != 0
                                                                                                        : true;
                if (advance) ++e.elapsed;
                done = false;
            }
            std::string line = formatLine(style_, rows_[i], e, firstReading);
            fwrite(line.data(), 1, line.size(), stdout);
        }
        printMessage(kMsgPressEscKeyQuit);
        if (done) break;
        // The key is read only when one is waiting, so the loop does not block; keys other than
        // ESC are dropped.
        if (plat::keyWaiting() && plat::readKeyNoEcho() == kEsc) break;
        fflush(stdout);
        displayWait(PASS_MS);
    }
    return status;
}

void waitForAnyKey() {
    printMessage(kMsgPressKeyContinue);
    fflush(stdout);
    while (!plat::keyWaiting()) displayWait(10);
    // Takes the key out of the input so that it cannot answer a later prompt.
    plat::readKeyNoEcho();
}

void displayWait(unsigned ms) {
    plat::clockSleepMs(ms);
    // Counted as a pause (of no further length): cached firmware reads are stale now.
    pauseSeconds(0);
}
