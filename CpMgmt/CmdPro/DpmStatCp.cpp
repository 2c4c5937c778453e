// Drive performance statistics processor: shows the controller's per-drive statistics
// (longest commands, response-time histogram, running averages, extended counters) or
// clears them.
#include "CpMgmt/CmdPro/DpmStatCp.h"
#include "util/EnclSlotId.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "parsers/DpmStat.h"
#include "raid/OzmData.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "cli/ParserUtil.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "TokenIds.h"
#include "util/Bytes.h"
#include "raid/DpmRecords.h"

namespace {
// Constructed during static initialisation, before main() runs, so no code here has to call it.
CpRegistration<DpmStatCp> dpmStatCpRegistration;

// An all-ones command counter carries no count. showExtended() tests for it because the cast to
// int would otherwise print -1.
const uint32_t kNotAvailable = 0xFFFFFFFFu;

// The longest-commands page: a header, then ten entries of start and end time, time
// stamp and CDB.
enum {
    // LATENCY_ENTRIES is the page offset of the first entry, LATENCY_ENTRY the stride, and the
    // rest are offsets inside an entry. The last byte read, CDB byte 15 of entry 9, lies at 12 +
    // 360 + 12 + 15 = 399, the final byte of the 400-byte buffer in showLongestCommands().
    LATENCY_ENTRIES = 12,
    LATENCY_ENTRY = 40,
    LATENCY_START = 0,
    LATENCY_END = 4,
    LATENCY_STAMP = 8,
    LATENCY_CDB = 12
};

// Text through message 1, a line or the start of one.
void emit(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output beyond 255 characters is cut, since vsnprintf keeps the last byte for the terminator;
// long tables are therefore built from several calls.
void emit(const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    printMessage(kMsgText, text);
}

// The 1000.0 factor moves the product into floating point, so large counts do not overflow 32
// bits. 50 units at 100 per second give 500.0; a rate of zero gives 0.0 instead of a division by
// zero.
double milliseconds(uint32_t units, uint32_t unitsPerSecond) {
    return unitsPerSecond ? units * 1000.0 / unitsPerSecond : 0.0;
}

// The page 4 summary and data; false when either cannot be read.
bool readPage(PhysicalDevice* pd, uint32_t page, uint8_t* summary, uint8_t* data) {
    // The data is not requested once the summary has failed. Callers supply 56 bytes for the
    // summary and 400 for the data.
    return pd->getDpmStats(page, summary) == 0 && pd->getDpmStatData(page, data) == 0;
}

// The century rule matters here: a 32-bit count of seconds from 2000 reaches into 2136, past 2100,
// which is not a leap year.
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// One kind of statistics that can be cleared: its option token, the bit mask handed to
// controlDpm(), and the texts for failure and success.
struct Clear {
    unsigned short type;
    uint32_t mask;
    const char* failed;
    const char* done;
};
// Masks are single bits, and the last row's 30 is their sum, 2 + 4 + 8 + 16. process() starts from
// index 4 as its default, so the catch-all row must keep that position.
const Clear kClears[] = {
    {TOKEN_DPM_LCT, 2, "failed to Clear LCT", "Successfully cleared DPM Logest command statistics\n"},
    {TOKEN_DPM_HIST, 4, "failed to Clear HIST", "Successfully cleared DPM Histogram\n"},
    {TOKEN_RA, 8, "failed to Clear RA", "Successfully cleared DPM Running average statistics\n"},
    {TOKEN_DPM_EXT, 16, "failed to Clear EXT", "Successfully cleared DPM Extended drive statistics\n"},
    {255, 30, "failed to Clear all logs", "Successfully cleared DPM"},
};
}  // namespace

// Peels whole years and then whole months off the day count. Stamp 5101261 is 59 days and 3661
// seconds: January takes 31, the remaining 28 fit in the leap February, and the result is
// "00-02-29,01:01:01 ".
string formatDpmTime(uint32_t stamp) {
    uint32_t days = stamp / 86400, rest = stamp % 86400;
    int year = 2000, month = 1;
    // February is stored with 28 days; the month loop adds the leap day. In the year loop, year++
    // yields the old value, so the length subtracted is that of the year being left.
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    while (days >= static_cast<uint32_t>(leapYear(year) ? 366 : 365)) days -= leapYear(year++) ? 366 : 365;
    // Ends by December at the latest, because the year loop has left fewer days than the current
    // year holds.
    for (;;) {
        uint32_t len = static_cast<uint32_t>(kMonthDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0));
        if (days < len) break;
        days -= len;
        ++month;
    }
    char text[40];
    // The remaining days count from zero, hence the + 1. The comma and the trailing blank are part
    // of the layout that showLongestCommands() cuts up by position.
    snprintf(text, sizeof text, "%02d-%02d-%02d,%02u:%02u:%02u ", year - 2000, month, static_cast<int>(days) + 1,
             rest / 3600, rest / 60 % 60, rest % 60);
    return string(text);
}

// The slots are read only when both enclosure ids match, so drives in different enclosures are
// ordered even if a slot is unreadable.
int comparePdByLocation(PhysicalDevice* a, PhysicalDevice* b) {
    uint16_t ea = 0, eb = 0;
    uint8_t sa = 0, sb = 0;
    if (a->getEnclosureId(&ea) != 0 || b->getEnclosureId(&eb) != 0) return 0;
    if (ea != eb) return ea < eb ? -1 : 1;
    if (a->getSlotNumber(&sa) != 0 || b->getSlotNumber(&sb) != 0) return 0;
    // Widening to int keeps the sign: slot 2 against slot 10 gives -8.
    return static_cast<int>(sa) - static_cast<int>(sb);
}

// Null has two causes: a nonzero oemId, or a failed allocation, which nothrow turns into null
// instead of an exception.
CommandProcessor* DpmStatCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) DpmStatCp : nullptr;
}

ArrayList<unsigned short>* DpmStatCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_DPMSTAT}); }

// Writes one table row; the column headings come from process(), once, before its drive loop.
int DpmStatCp::showRunningAverages(PhysicalDevice* pd, uint16_t enclosureId, uint8_t slot, uint32_t unitsPerSecond) {
    if (enclosureId == kNoEnclosure) emit("%12s", "N/A");
    else emit("%-12d", enclosureId);
    emit("%-9d", slot);
    uint16_t deviceId = 0;
    // A missing device id returns 0, which lets process() go on to the next drive, while
    // unreadable statistics return -1 and end the command.
    if (pd->getDeviceId(&deviceId) != 0) return 0;
    emit("%-11d", deviceId);
    uint8_t summary[56], data[400];
    if (!readPage(pd, 4, summary, data)) return -1;
    const DpmSummary& s = recordAt<DpmSummary>(summary);
    emit("%-9d", static_cast<int>(s.iops));
    emit("%-10d", static_cast<int>(s.queueDepth));
    // Scaled by 1024 to match the MB/s heading: 1536 prints as 1.5000.
    emit("%-12.4f ", s.transferRate / 1024.0);
    emit("%-10.4f ", milliseconds(s.responseTime, unitsPerSecond));
    printMessage(kMsgNewline);
    return 0;
}

// Nothing from the summary is printed, but the page still counts as unreadable when the summary
// fails.
int DpmStatCp::showLongestCommands(PhysicalDevice* pd, uint32_t unitsPerSecond) {
    uint8_t summary[56], data[400];
    if (!readPage(pd, 2, summary, data)) return -1;
    emit("                    Resp \n");
    emit("Date    |   Time  | Time(ms) | CDB/ATA Task File(hex)\n");
    emit("-----------------------------------------------------------------------------\n");
    printMessage(kMsgNewline);
    for (int n = 0; n < 10; ++n) {
        const uint8_t* e = data + LATENCY_ENTRIES + LATENCY_ENTRY * n;
        uint32_t stamp = rdU32(e + LATENCY_STAMP);
        // A zero stamp prints plain zeros; formatting it would show the date 2000-01-01.
        if (stamp != 0) {
            string text = formatDpmTime(stamp);
            // Characters 0 to 7 are the date, 8 is the comma, and the time runs from 9 to the end.
            string date = text.substr(0, 8);
            string time = text.length() > 9 ? text.substr(9, text.length() - 9) : string();
            emit("%-9s", date.c_str());
            emit(" %-9s", time.c_str());
        } else {
            emit("%-9d", 0);
            emit("%-9d", 0);
        }
        // Unsigned subtraction stays right when the counter wraps between start and end: from
        // 0xFFFFFFF0 to 0x10 is 32 units.
        emit(" %-10.4f", milliseconds(rdU32(e + LATENCY_END) - rdU32(e + LATENCY_START), unitsPerSecond));
        for (int i = 0; i < 16; ++i) emit("%02x ", e[LATENCY_CDB + i]);
        printMessage(kMsgNewline);
    }
    printMessage(kMsgNewline);
    return 0;
}

// The 152 bytes are 38 counters of 4 bytes, one per bin. Page 3 is read as well and none of it is
// printed, yet its failure fails the table.
int DpmStatCp::showHistogram(PhysicalDevice* pd) {
    uint8_t counts[152], data[400];
    if (pd->getDpmHistogram(counts) != 0 || pd->getDpmStatData(3, data) != 0) return -1;
    const char* dashes = "------------------------------------------  \n";
    printMessage(kMsgNewline);
    emit("%s", dashes);
    emit("Bin       Respose Time (ms)   IO Count \n");
    emit("%s", dashes);
    // Steps grow by decade: bins 1 to 10 are 1 to 10 ms, bin 19 is 100, bin 28 is 1000 and bin 37
    // is 10000. Bin 38 reaches 11000 and is printed as "10000+", the open-ended last bin.
    uint32_t bound = 1;
    for (int b = 1; b <= 38; ++b) {
        emit("%-4d     ", b);
        if (bound < 10000) emit(" %-10u   ", bound);
        else if (bound == 10000) emit(" %d  %-6s", 10000, " ");
        else emit(" %d+ %-6s", 10000, " ");
        emit("       %u\n", rdU32(counts + 4 * (b - 1)));
        bound += bound < 10 ? 1 : bound < 100 ? 10 : bound < 1000 ? 100 : 1000;
    }
    emit("%s", dashes);
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    return 0;
}

int DpmStatCp::showExtended(PhysicalDevice* pd) {
    uint8_t summary[56], data[400];
    if (!readPage(pd, 4, summary, data)) return -1;
    emit("  Sectors                                      Commands\n");
    emit("-------------------------------------------------------------------------------\n");
    emit("Read        Write       Write-FUA      Read        Write       Write-FUA  Flush \n");
    emit("------------------------------------------------------------------------------- \n");
    const DpmSummary& s = recordAt<DpmSummary>(summary);
    emit("%-12llu", static_cast<unsigned long long>(s.sectorsRead));
    emit("%-12llu", static_cast<unsigned long long>(s.sectorsWritten));
    emit("%-15llu", static_cast<unsigned long long>(s.sectorsWrittenFua));
    // Read, write and write-FUA commands, in the order of the headings above.
    for (int i = 0; i < 3; ++i) {
        uint32_t c = s.commands[i];
        if (c == kNotAvailable) emit("%-12s", "########");
        else emit("%-12d", static_cast<int>(c));
    }
    emit("%-10d\n", static_cast<int>(s.flushCommands));
    printMessage(kMsgNewline);
    return 0;
}

// Clears, or prints the configuration followed by the chosen table for the drives. The adapter is
// refreshed before the record is even checked, and the configuration must be read before a table
// because it supplies the time unit.
int DpmStatCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (refreshedAdapter(cp, &rm, &ad) != 0) return -1;
    DpmStatParsedObject* po = static_cast<DpmStatParsedObject*>(record);
    if (!po) {
        printMessage(kMsgOperationFailed, adapter, " Dpm stat");
        return -1;
    }
    unsigned short type = po->getType();
    if (po->getAction() == TOKEN_CLEAR) {
        const Clear* c = &kClears[4];
        // A type without a row of its own keeps the default and clears the four kinds together.
        for (const Clear& k : kClears)
            if (k.type == type) c = &k;
        int st = ad->controlDpm(2, c->mask);
        printMessage(kMsgText, st != 0 ? c->failed : c->done);
        return st;
    }
    // An action that is neither clear nor display succeeds without output.
    if (po->getAction() != TOKEN_DISPLAY) return 0;
    uint8_t enabled = 0, config[16] = {};
    if (ad->getDpmConfig(&enabled, config) != 0) {
        printMessage(kMsgOperationFailed, adapter, "get DPM performance monitoring configuration");
        return -1;
    }
    const DpmConfig& dpm = recordAt<DpmConfig>(config);
    uint32_t units = dpm.unitsPerSecond;
    emit("Drive Performance Monitor Configuration for %d\n", adapter);
    emit("Performance Monitor: %s\n", dpm.enabled ? "ON" : "OFF");
    emit("Max commands for averaging: %d\n", dpm.maxAveragingCommands);
    emit("Max latency commands to save: %d\n", dpm.maxLatencyCommands);
    printMessage(kMsgNewline);
    // Running averages take one line per drive under shared headings; the other tables print their
    // own headings for each drive.
    if (type == TOKEN_RA) {
        emit("Requested data: Running Average Drive Statistics\n");
        printMessage(kMsgNewline);
        emit("Enclosure   Slot                           Queue      Xfer       Resp\n");
        emit("Device ID | Number | Device Id |  IOPs  |  Depth  |   Rate    |  Time\n");
        emit("          |        |           |        |         |   (MB/s)  |  (ms)\n");
        printMessage(kMsgNewline);
    }
    std::vector<PhysicalDevice*> drives;
    ArrayList<EnclSlotId*>* list = po->getDriveList();
    if (list) {
        // The walk merely gathers pointers, so the tables start after the whole list has been
        // resolved. Drives named by the user keep the walk's order and are not sorted.
        int st = walkDrivesOf(
            this, cp, rm, enclSlotItems(list),
            [&drives](PhysicalDevice* pd, unsigned short, int) {
                drives.push_back(pd);
                return 0;
            },
            missingDriveSkipped(po->getAdapter(), kMsgDriveNotFound));
        if (st != 0) return st;
    } else {
        PdList* all = nullptr;
        int st = rm->getAllPds(&all);
        if (st != 0 || !all) {
            printMessage(kMsgOperationFailed, po->getAdapter(), "get PD list");
            return st != 0 ? st : -1;
        }
        for (unsigned i = 0; i < all->count(); ++i) drives.push_back(all->get(static_cast<unsigned char>(i)));
        // A stable sort leaves drives that compare equal, including unreadable ones, in the order
        // of the controller's list.
        std::stable_sort(drives.begin(), drives.end(),
                         [](PhysicalDevice* a, PhysicalDevice* b) { return comparePdByLocation(a, b) < 0; });
    }
    for (PhysicalDevice* pd : drives) {
        uint16_t encl = 0;
        uint8_t slot = 0;
        // A drive whose enclosure id cannot be read is passed over without a message.
        if (pd->getEnclosureId(&encl) != 0) continue;
        if (type != TOKEN_RA) {
            if (pd->getSlotNumber(&slot) != 0) continue;
            if (encl == kNoEnclosure) emit("Enclosure Device ID: %s\n", "N/A");
            else emit("Enclosure Device ID: %d\n", encl);
            emit("Slot Number: %d\n", slot);
            uint16_t deviceId = 0;
            if (pd->getDeviceId(&deviceId) != 0) continue;
            emit("Device Id: %d\n", deviceId);
        } else {
            // The result is ignored: an unreadable slot stays 0 and the row is still printed.
            pd->getSlotNumber(&slot);
        }
        int st = 0;
        switch (type) {
        case TOKEN_DPM_LCT: st = showLongestCommands(pd, units); break;
        case TOKEN_DPM_HIST: st = showHistogram(pd); break;
        case TOKEN_RA: st = showRunningAverages(pd, encl, slot, units); break;
        case TOKEN_DPM_EXT: st = showExtended(pd); break;
        // This continue belongs to the drive loop, so the status test below is skipped and the
        // next drive follows.
        default: emit("Invalid Option"); continue;
        }
        // The first failed table ends the command; output for earlier drives has already been
        // printed.
        if (st != 0) {
            printMessage(kMsgOperationFailed, adapter, "get DPM data");
            return -1;
        }
    }
    return 0;
}
