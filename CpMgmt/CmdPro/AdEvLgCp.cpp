// Event log processor and the event record printer.
#include "CpMgmt/CmdPro/AdEvLgCp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "parsers/AdpEventLog.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/FileIO.h"
#include "util/FwTime.h"
#include "util/Logger.h"
#include "raid/OzmData.h"
#include "raid/RaidManager.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "util/Bytes.h"

namespace {
// Reads events from the controller's log and prints them as text, shows the log's sequence
// numbers, or clears it. process picks one path by subcommand: a forward batch read, a walk back
// from the newest event, or a per-disk list of consistency-check findings. The printing paths pass
// their chosen records to printEvent and end in closeOutput, which turns a failed close into a
// failed result. The first two reading paths clear noMatch when a record passes the class filter,
// and process returns that flag as the status of a filtered run.
CpRegistration<AdpEventLogCp> adpEventLogCpRegistration;

const char kSource[] = "CpMgmt/CmdPro/AdEvLgCp";

const uint32_t kEventBatchBytes = EVENT_BATCH * EVENT_RECORD_SIZE + EVENT_LIST_HEADER;  // 32,776
const uint32_t kOneEventBytes = EVENT_RECORD_SIZE + EVENT_LIST_HEADER;                  // 264
const uint32_t kCcEventCode = 0x0000003F;
const uint8_t kArgVdStrip = 9;
const int kStNotExist = 0x23;

// A record with a text of its own, module 3, to the application or the debug log.
void textRecord(FileLogger* log, unsigned char mode, int line, unsigned int level, const char* format, int value) {
    if (!log || mode == LogModeOff || level < log->getLevel()) return;
    char text[128];
    snprintf(text, sizeof text, format, value);
    log->write(kSource, line, ModPravik, level, string(text));
}

void debugText(int line, unsigned int level, const char* format, int value) {
    textRecord(getDebugLogger(), getDebugLogMode(), line, level, format, value);
}

void appText(int line, unsigned int level, const char* format, int value) {
    textRecord(getAppLogger(), getAppLogMode(), line, level, format, value);
}

const char kEventListFailed[] = "Failed to get event list - error code %d";

// The forward fetch's record of a batch request (count 0) and of its reply, in the application log.
void logBatchRead(int line, uint32_t start, uint32_t count) {
    appLog(kSource, line, ModPravik, LogDebug, kLogAdpAlarmStarted, (unsigned)OPC_EVENT_LIST, start, 0, count);
}

// The record's event count, bounded by what the buffer holds.
uint32_t listCount(const uint8_t* list, uint32_t capacity) {
    uint32_t n = rdU32(list);
    return n < capacity ? n : capacity;
}


// Opens the output file: "a+" when appending, else "w". Null on failure (debug-logged).
FileHandle* openOutput(AdpEventLogPo* po) {
    string name = po->getFileName();
    FileHandle* f = FileIO::getInstance()->open(name.c_str(), po->isAppend() ? "a+" : "w");
    if (!f) debugLog(kSource, __LINE__, ModPravik, LogError, kDbgFileOpenFailed, name.c_str());
    return f;
}

// Closes the output file and gives the result. A file that did not reach the disk
// whole (a replaced one keeps its older content) is a failed write: 0x36078 unless
// one was shown already, and -1 in place of a result of 0.
int closeOutput(FileHandle* f, int result, bool failureShown) {
    if (!f || FileIO::getInstance()->close(f) == 0) return result;
    if (!failureShown) printMessage(kMsgWriteFailed);
    return result == 0 ? -1 : result;
}

}  // namespace

CommandProcessor* AdpEventLogCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpEventLogCp : nullptr;
}

ArrayList<unsigned short>* AdpEventLogCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPEVENTLOG}); }

// ---- event record printer -------------------------------------------------------

bool eventLocalTime(uint32_t stamp, struct tm* out) {
    time_t t0 = firmwareEpoch(0);
    if (t0 == (time_t)-1) return false;
    time_t t = t0 + (time_t)stamp;
    if (!localtime_r(&t, out)) return false;
    // The first conversion also tells whether the moment lies in daylight saving time. Only then
    // is the offset taken off and the conversion run again, overwriting out.
    if (out->tm_isdst == 1) {
        t = t0 + (time_t)stamp - dstOffset();
        if (!localtime_r(&t, out)) return false;
    }
    return true;
}

namespace {

// "Time: " line of a date stamp: asctime's text, which ends in its own newline.
int printDate(uint32_t stamp, FileHandle* f) {
    struct tm when;
    // The text stays empty when the stamp cannot be converted, so the line still appears, without
    // a date, and the result tells only of the write.
    char text[64] = "";
    if (eventLocalTime(stamp, &when)) {
        if (!asctime_r(&when, text)) text[0] = '\0';
    }
    return fprintMessage(f, kMsgTime, text);
}

// Each of `count` bytes from p as message 4.
int printHexBytes(const uint8_t* p, unsigned count, FileHandle* f) {
    for (unsigned i = 0; i < count; ++i)
        if (fprintMessage(f, kMsgHex4, (unsigned)p[i]) != 0) return -1;
    return 0;
}

int printLdProps(const EventLdProps& p, FileHandle* f) {
    return fprintMessage(f, kMsgLdProps, (int)p.accessPolicy, (int)p.currentCachePolicy, (int)p.defaultCachePolicy,
                         (int)p.diskCachePolicy, p.name, (int)p.bgiDisabled);
}

}  // namespace

int AdpEventLogCp::printPdRef(const EventPdRef& ref, FileHandle* file) {
    return fprintMessage(file, kMsgPdRef, (int)ref.deviceId, (int)ref.enclosureIndex, (int)ref.slotNumber);
}

int AdpEventLogCp::printLdRef(const EventLdRef& ref, FileHandle* file) {
    return fprintMessage(file, kMsgLdRef, (int)ref.targetId);
}

// Leaves the enclosing function with -1 when the call reports a failure. The do/while makes it one
// statement, which the unbraced if and else on the time stamp rely on.
#define EMIT(call) \
    do { \
        if ((call) != 0) return -1; \
    } while (0)

// The fixed heading lines come first, then argType selects how the argument area is read and
// printed. A failed write returns at once, so the file can be left with part of a block.
int AdpEventLogCp::printEvent(const EventRecord& ev, FileHandle* f) {
    EMIT(fprintMessage(f, kMsgSeqNum, ev.seqNum));
    // A stamp with 0xFF in its top byte is no date: the low 24 bits count from the last reboot, so
    // 0xFF00003C prints 60. Smaller stamps go through the calendar conversion.
    if (ev.timeStamp >= 0xFF000000u) EMIT(fprintMessage(f, kMsgSinceReboot, (int)(ev.timeStamp & 0xFFFFFF)));
    else EMIT(printDate(ev.timeStamp, f));
    EMIT(fprintMessage(f, kMsgCodeClass, ev.code, (int)ev.eventClass, (unsigned)ev.locale));
    EMIT(fprintMessage(f, kMsgDescription, ev.description));
    EMIT(fprintMessage(f, kMsgEventData));
    // These layouts serve several cases, so they are taken once here. Each is a different reading
    // of the same arguments, and just the one belonging to argType holds meaningful values.
    const auto& ld = eventArgs<EventArgLd>(ev);
    const auto& ldBlock = eventArgs<EventArgLdBlock>(ev);
    const auto& pd = eventArgs<EventArgPd>(ev);
    const auto& pdBlock = eventArgs<EventArgPdBlock>(ev);
    const auto& values = eventArgs<EventArgValues>(ev);
    switch (ev.argType) {
    case 0: EMIT(fprintMessage(f, kMsgNone)); break;
    case 1: {
        const auto& a = eventArgs<EventArgCdbSense>(ev);
        EMIT(printPdRef(a.pd, f));
        EMIT(fprintMessage(f, kMsgCdb, (int)a.cdbLength));
        // The whole array is printed whatever cdbLength says, so the loop's bound is the array's
        // size and not a number from the record. The sense bytes work the same way.
        EMIT(printHexBytes(a.cdb, sizeof a.cdb, f));
        EMIT(fprintMessage(f, kMsgSense, (int)a.senseLength));
        EMIT(printHexBytes(a.sense, sizeof a.sense, f));
        break;
    }
    case 2: EMIT(printLdRef(ld.ld, f)); break;
    case 3:
        EMIT(fprintMessage(f, kMsgLdCount, (int)ld.value));
        EMIT(printLdRef(ld.ld, f));
        break;
    case 4:
        EMIT(fprintMessage(f, kMsgLba, (unsigned long long)ldBlock.block));
        EMIT(printLdRef(ldBlock.ld, f));
        break;
    case 5:
        EMIT(fprintMessage(f, kMsgOwner, (int)ld.value, (int)ld.value2));
        EMIT(printLdRef(ld.ld, f));
        break;
    case 6: {
        const auto& a = eventArgs<EventArgLdPdBlock>(ev);
        EMIT(fprintMessage(f, kMsgVdLba, (unsigned long long)a.vdLba));
        EMIT(fprintMessage(f, kMsgPdLba, (unsigned long long)a.pdLba));
        EMIT(printLdRef(a.ld, f));
        EMIT(printPdRef(a.pd, f));
        break;
    }
    case 8:
        EMIT(printLdRef(ld.ld, f));
        EMIT(fprintMessage(f, kMsgState, (int)ld.value, (int)ld.value2));
        break;
    case 9:
        EMIT(printLdRef(ldBlock.ld, f));
        EMIT(fprintMessage(f, kMsgStrip, (unsigned long long)ldBlock.block));
        break;
    case 10: EMIT(printPdRef(pd.pd, f)); break;
    case 11:
        EMIT(printPdRef(pd.pd, f));
        EMIT(fprintMessage(f, kMsgError, (int)pd.value));
        break;
    case 12:
        EMIT(printPdRef(pdBlock.pd, f));
        EMIT(fprintMessage(f, kMsgLba, (unsigned long long)pdBlock.lba));
        break;
    case 13:
        EMIT(printPdRef(pdBlock.pd, f));
        EMIT(printLdRef(pdBlock.ld, f));
        EMIT(fprintMessage(f, kMsgLba, (unsigned long long)pdBlock.lba));
        break;
    case 14: break;
    case 15:
        EMIT(printPdRef(pd.pd, f));
        EMIT(fprintMessage(f, kMsgState, (int)pd.value, (int)pd.value2));
        break;
    case 16: {
        const auto& a = eventArgs<EventArgPci>(ev);
        EMIT(fprintMessage(f, kMsgPciIds, (unsigned)a.vendorId, (unsigned)a.deviceId, (unsigned)a.subVendorId,
                           (unsigned)a.subDeviceId));
        break;
    }
    case 17: EMIT(fprintMessage(f, kMsgRate, (int)values.value)); break;
    case 18: EMIT(fprintMessage(f, kMsgStringField, reinterpret_cast<const char*>(ev.args))); break;
    case 19:
        EMIT(fprintMessage(f, kMsgPowerOn, (int)values.value2));
        EMIT(printDate(values.value, f));
        break;
    case 20: EMIT(fprintMessage(f, kMsgRegisters, values.value, values.value2, values.text)); break;
    case 21: {
        const auto& a = eventArgs<EventArgLdProps>(ev);
        EMIT(printLdRef(a.ld, f));
        EMIT(fprintMessage(f, kMsgPrevLdProps));
        EMIT(printLdProps(a.before, f));
        EMIT(fprintMessage(f, kMsgNewLdProps));
        EMIT(printLdProps(a.after, f));
        break;
    }
    case 22: {
        const auto& a = eventArgs<EventArgSpare>(ev);
        EMIT(printPdRef(a.pd, f));
        // Each of the low three bits picks a word or an empty string: 3 prints Dedicated and
        // Revertible and leaves the third blank.
        uint8_t kind = a.spareType;
        EMIT(fprintMessage(f, kMsgSpareTypeArraysDedicated, (kind & 1) ? "Dedicated" : "",
                           (kind & 2) ? "Revertible" : "", (kind & 4) ? "Enclosure Affinity" : ""));
        // The array numbers run to the end of the argument area.
        unsigned arrays = a.arrayCount;
        const unsigned maxArrays = sizeof a.arrays / sizeof a.arrays[0];
        // A recorded count above the array's capacity is cut to it, so the loop cannot read past
        // the argument area.
        if (arrays > maxArrays) arrays = maxArrays;
        for (unsigned i = 0; i < arrays; ++i) EMIT(fprintMessage(f, kMsgNumber, (int)a.arrays[i]));
        EMIT(fprintMessage(f, kMsgNewline));
        break;
    }
    case 23:
        EMIT(printPdRef(pd.pd, f));
        EMIT(fprintMessage(f, kMsgIndex, (long)pd.value));
        break;
    case 24: {
        const auto& a = eventArgs<EventArgDiag>(ev);
        EMIT(fprintMessage(f, kMsgDiag, (long)a.passCount, a.name));
        break;
    }
    case 25: {
        const auto& a = eventArgs<EventArgDiagFailure>(ev);
        EMIT(fprintMessage(f, kMsgPassCountOffsetFailure, (long)a.passCount, (long)a.failureOffset, (int)a.goodData,
                           (int)a.badData, a.name));
        break;
    }
    case 26: {
        const auto& a = eventArgs<EventArgBadLba>(ev);
        EMIT(printPdRef(a.pd, f));
        EMIT(fprintMessage(f, kMsgBadLba, (unsigned long long)a.badLba, (unsigned long long)a.remappedLba));
        break;
    }
    case 27: EMIT(fprintMessage(f, kMsgPortPhy, (unsigned long)values.value, (unsigned long)values.value2)); break;
    case 28:
        EMIT(printPdRef(pd.pd, f));
        EMIT(fprintMessage(f, kMsgArrayRow, (unsigned long)pd.value, (unsigned long)pd.value2));
        break;
    case 29: {
        const auto& a = eventArgs<EventArgSasDevice>(ev);
        EMIT(fprintMessage(f, kMsgSasDevice, (int)a.deviceId, (int)a.enclosureId, (int)a.enclosureIndex,
                           (int)a.slotNumber, (unsigned long long)a.sasAddress));
        EMIT(fprintMessage(f, kMsgSasDeviceSecondAddress, (unsigned long long)a.sasAddress2));
        break;
    }
    case 34: EMIT(fprintMessage(f, kMsgRedundantPath, (int)values.value2)); break;
    default: EMIT(fprintMessage(f, kMsgNoneOther)); break;  // 7, 30 to 33, 35 and above
    }
    return 0;
}

#undef EMIT

// ---- the command ------------------------------------------------------------------

bool AdpEventLogCp::passesFilter(const EventRecord& ev, uint8_t classFilter) const {
    // Zero stands for no filter and lets every class through, even those outside 0 to 3. Once a
    // bit is set, such classes are rejected, and each class from 0 to 3 needs its own bit.
    if (classFilter == 0) return true;
    switch (ev.eventClass) {
    case 0: return (classFilter & EVLOG_FILTER_INFO) != 0;
    case 1: return (classFilter & EVLOG_FILTER_WARNING) != 0;
    case 2: return (classFilter & EVLOG_FILTER_CRITICAL) != 0;
    case 3: return (classFilter & EVLOG_FILTER_FATAL) != 0;
    default: return false;
    }
}

int AdpEventLogCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int number = adapterNumber(cp);
    auto* po = parsedRecord<AdpEventLogPo>(record, number, "AdpEventLogPo *");
    if (!po) return -1;
    int result = -1;
    RaidManager* rm = RaidManager::getInstance(controller);
    Adapter* adapter = nullptr;
    if (!rm) {
        printMessage(kMsgNoRaidManager, number);
    } else if (rm->getAdapter(&adapter) != 0 || !adapter) {
        printMessage(kMsgNoAdapter, number);
    } else {
        switch (po->getSubCommand()) {
        case EVLOG_CLEAR: result = clearLog(adapter); break;
        case EVLOG_SINCE_REBOOT:
        case EVLOG_SINCE_SHUTDOWN:
        case EVLOG_GET_EVENTS:
        case EVLOG_INCLUDE_DELETED: result = getEventsFrom(adapter, po, number); break;
        case EVLOG_INFO: result = showLogInfo(adapter, number); break;
        case EVLOG_LATEST: result = getLatestEvents(adapter, po, number); break;
        case EVLOG_CC_INCON: result = getCcInconsistencies(cp, adapter, po, number); break;
        default: result = -1; break;
        }
    }
    if (result != 0) {
        printMessage(kMsgText, "AdpEventLog failed\n");
        return result;
    }
    printMessage(kMsgText, "Success in AdpEventLog\n");
    // Set after the failure return, so foundNothing can be true only for a run that succeeded. A
    // filtered run returns 1 when no event passed the filter, even though the success text has
    // been printed.
    filtered = po->getClassFilter() != 0;
    return filtered ? noMatch : 0;
}

int AdpEventLogCp::clearLog(Adapter* adapter) { return adapter->clearEventLog(); }

int AdpEventLogCp::showLogInfo(Adapter* adapter, int number) {
    EventLogInfo* info = nullptr;
    int st = adapter->getEventLogInfo(&info);
    if (st != 0) return st;
    printMessage(kMsgAdapterHeader, number);
    printMessage(kMsgLogInfo, (unsigned long)info->newestSeq, (unsigned long)info->oldestSeq,
                 (unsigned long)info->clearSeq, (unsigned long)info->shutdownSeq, (unsigned long)info->rebootSeq);
    printMessage(kMsgNewline);
    return 0;
}

// Reads forward from a start that depends on the subcommand. With a file name it writes the events
// that pass the filter; without one it stops at the first match, since noMatch is then all the
// caller needs.
int AdpEventLogCp::getEventsFrom(Adapter* adapter, AdpEventLogPo* po, int number) {
    EventLogInfo* info = nullptr;
    int st = adapter->getEventLogInfo(&info);
    if (st != 0) return st;
    uint32_t start;
    // EVLOG_GET_EVENTS starts at the last clear, while the default, which serves
    // EVLOG_INCLUDE_DELETED, goes back to the oldest record still held.
    switch (po->getSubCommand()) {
    case EVLOG_SINCE_REBOOT: start = info->rebootSeq; break;
    case EVLOG_SINCE_SHUTDOWN: start = info->shutdownSeq; break;
    case EVLOG_GET_EVENTS: start = info->clearSeq; break;
    default: start = info->oldestSeq; break;
    }
    // A marker can point at an event the log no longer holds: with the reboot at 100 and the
    // oldest at 500, the read starts at 500.
    if (start < info->oldestSeq) start = info->oldestSeq;
    // The user's class choice is not part of this query but is applied afterwards by passesFilter,
    // so the count in the file's heading can include events that the listing leaves out.
    const uint32_t filter = eventClassLocale(0xFFFF, 0);
    const uint8_t classFilter = po->getClassFilter();

    uint8_t* batch = new (std::nothrow) uint8_t[kEventBatchBytes];
    if (!batch) {
        printMessage(kMsgNoMemory, "getting events");
        return -1;
    }
    uint32_t count = 0;
    st = adapter->getEventCount(&count, start, filter);
    // An empty range is an ordinary result, so the run goes on and the file still gets its
    // heading.
    if (st == kStNotExist) st = 0;
    if (st != 0) {
        debugText(__LINE__, LogDebug, "Failed to get event count - error code %d", st);
        delete[] batch;
        return -1;
    }
    // Opened after the buffer and the count are in hand, so a failure there never opens the file,
    // which in "w" mode would replace its content.
    FileHandle* file = nullptr;
    if (po->getFileName().length() != 0) {
        file = openOutput(po);
        if (!file) {
            delete[] batch;
            return -1;
        }
        if (fprintMessage(file, kMsgNewline) != 0 ||
            fprintMessage(file, kMsgEventCount, number, (unsigned long)count) != 0) {
            printMessage(kMsgWriteFailed);
            delete[] batch;
            return closeOutput(file, -1, true);
        }
    }
    int result = 0;
    bool writeFailed = false;
    uint32_t got = 0;
    // The listing holds the range the count heads: the first `count` records from the
    // start on. Events logged during the read lie past it; a full batch that ends the
    // range still asks once more, as it does when nothing arrives.
    uint32_t left = count;
    bool inRange;
    do {
        // Taken before the read, as left changes below. With count equal to EVENT_BATCH, a full
        // first pass takes left to 0 but was in range, so a second request goes out; that pass is
        // out of range, lists nothing and ends the loop.
        inRange = left > 0;
        logBatchRead(__LINE__, start, 0);
        memset(batch, 0, kEventBatchBytes);
        st = adapter->getEvents(start, batch, kEventBatchBytes, filter);
        if (st != 0) {
            appText(__LINE__, LogDebug, kEventListFailed, st);
            result = st;
            break;
        }
        got = listCount(batch, EVENT_BATCH);
        logBatchRead(__LINE__, start, got);
        // New events can make a reply longer than what is left: with 10 left and 12 received, 10
        // are listed and 2 ignored.
        const uint32_t counted = std::min(got, left);
        left -= counted;
        for (uint32_t i = 0; i < counted; ++i) {
            const EventRecord& ev = eventAt(batch, i);
            if (!passesFilter(ev, classFilter)) continue;
            noMatch = 0;
            // Without a file a single match answers the question. This leaves the for loop, and
            // the test after it ends the outer one.
            if (!file) break;
            if (printEvent(ev, file) != 0) {
                printMessage(kMsgWriteFailed);
                writeFailed = true;
                result = -1;
                break;
            }
        }
        if (result != 0 || (!file && noMatch == 0) || got == 0) break;
        uint32_t last = eventAt(batch, got - 1).seqNum;
        // The next batch starts after this one; a sequence number that does not move on ends the walk.
        if (last == 0xFFFFFFFFu || last < start) break;
        start = last + 1;
    } while (got == EVENT_BATCH && inRange);
    delete[] batch;
    return closeOutput(file, result, writeFailed);
}

// Reads one record at a time from the newest sequence number down to the oldest, so the output
// runs newest first. Records the filter refuses do not use up the requested number: asking for 5
// goes on until 5 are printed or the oldest is reached.
int AdpEventLogCp::getLatestEvents(Adapter* adapter, AdpEventLogPo* po, int number) {
    EventLogInfo* info = nullptr;
    int st = adapter->getEventLogInfo(&info);
    if (st != 0) return st;
    const uint32_t newest = info->newestSeq;
    const uint32_t oldest = info->oldestSeq;
    uint32_t start = newest;
    const uint32_t filter = eventClassLocale(0xFFFF, -2);
    const uint8_t classFilter = po->getClassFilter();
    FileHandle* file = nullptr;
    if (po->getFileName().length() != 0) {
        file = openOutput(po);
        if (!file) return -1;
    }
    uint8_t* buf = new (std::nothrow) uint8_t[kOneEventBytes];
    if (!buf) {
        printMessage(kMsgNoMemory, "getting events");
        return closeOutput(file, -1, false);
    }
    int result = 0;
    bool writeFailed = false;
    uint16_t printed = 0;
    uint32_t lastPrinted = 0xFFFFFFFFu;
    // The walk stays within the log's range: an empty log (newest below oldest) sends nothing.
    bool more = newest >= oldest;
    while (more && printed < po->getLatestCount()) {
        debugLog(kSource, __LINE__, ModPravik, LogDebug, kDbgEventRead, (unsigned)OPC_EVENT_LIST, start, 0, 0);
        memset(buf, 0, kOneEventBytes);
        st = adapter->getEvents(start, buf, kOneEventBytes, filter);
        if (st != 0) {
            debugText(__LINE__, LogDebug, kEventListFailed, st);
            result = st;
            break;
        }
        if (listCount(buf, 1) != 0) {
            const EventRecord& ev = eventAt(buf, 0);
            if (passesFilter(ev, classFilter)) {
                noMatch = 0;
                if (!file) break;
                // Neighbouring start numbers can return the same record, for instance when a
                // number has no matching event and the read moves on to the next one up. Comparing
                // with the last printed number keeps it from being printed and counted twice.
                if (ev.seqNum != lastPrinted) {
                    if (printEvent(ev, file) != 0) {
                        printMessage(kMsgWriteFailed, number);
                        writeFailed = true;
                        result = -1;
                        break;
                    }
                    lastPrinted = ev.seqNum;
                    ++printed;
                }
            }
        }
        // Tested before the decrement, so with an oldest number of 0 the start stops at 0 and does
        // not wrap to 0xFFFFFFFF.
        if (start <= oldest) break;
        --start;
    }
    delete[] buf;
    return closeOutput(file, result, writeFailed);
}

// Works in stages: it collects the events since the last reboot in one memory list, refreshes the
// virtual disks, then goes through the chosen disks and writes the matching events of each. The
// output is thus grouped by disk, with log order kept inside a group. The events are read before
// the file is opened, so a read failure does not touch it.
int AdpEventLogCp::getCcInconsistencies(CpController* cp, Adapter* adapter, AdpEventLogPo* po, int number) {
    EventLogInfo* info = nullptr;
    int st = adapter->getEventLogInfo(&info);
    if (st != 0) return st;
    const uint32_t newest = info->newestSeq, oldest = info->oldestSeq;
    uint32_t start = info->rebootSeq;
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    uint8_t vdCount = 0;
    if (!rm || rm->getVdCount(&vdCount) != 0) {
        printMessage(kMsgOperationFailed, number, "VD count");
        return -1;
    }
    ArrayList<unsigned char>* list = po->getVdList();
    // The all marker counts only as the first entry. A null or empty list selects no disk, which
    // ends in the message that no errors were found.
    bool all = list && list->count() > 0 && list->get(0) == LdObjectsParser::kAllLds;
    unsigned selected = all ? vdCount : (list ? list->count() : 0);
    if (vdCount == 0) {
        printMessage(kMsgNoVd, number);
        return -1;
    }
    const uint32_t filter = eventClassLocale(0x0001, 0);
    uint32_t count = 0;
    st = adapter->getEventCount(&count, start, filter);
    if (st == kStNotExist) st = 0;
    if (st != 0) return st;
    // Returns success before any file is opened, so this outcome neither creates nor changes the
    // output file.
    if (count == 0) {
        printMessage(kMsgNoEvents, number, "VD");
        return 0;
    }
    // The firmware's count is bounded by the log's range, and the buffer size by 32 bits.
    uint32_t range = newest >= oldest ? newest - oldest + 1 : 0;
    if (count > range) count = range;
    uint32_t allBytes = eventListBytes(count);
    uint8_t* events = allBytes ? new (std::nothrow) uint8_t[allBytes] : nullptr;
    uint8_t* batch = events ? new (std::nothrow) uint8_t[kEventBatchBytes] : nullptr;
    if (!events || !batch) {
        printMessage(kMsgNoMemory, "getting events");
        // The second allocation is tried only after the first succeeded, so batch is null here and
        // events is the one that may need freeing.
        delete[] events;
        return -1;
    }
    memset(events, 0, EVENT_LIST_HEADER);
    uint32_t total = 0, remaining = count;
    st = 0;
    while (remaining > 0) {
        uint32_t want = remaining < (uint32_t)EVENT_BATCH ? remaining : (uint32_t)EVENT_BATCH;
        memset(batch, 0, kEventBatchBytes);
        st = adapter->getEvents(start, batch, eventListBytes(want), filter);
        if (st != 0) break;
        uint32_t got = listCount(batch, want);
        memcpy(events + EVENT_LIST_HEADER + (size_t)total * EVENT_RECORD_SIZE, batch + EVENT_LIST_HEADER,
               (size_t)got * EVENT_RECORD_SIZE);
        total += got;
        // Drops by what was asked, not by what arrived. As got never exceeds want, total stays
        // within count and the copies fit in events; a short reply means fewer records, not extra
        // requests.
        remaining -= want;
        // An empty reply, a number about to wrap or one that fails to advance ends the collection
        // with what has been gathered so far.
        if (got == 0) break;
        uint32_t last = eventAt(batch, got - 1).seqNum;
        if (last == 0xFFFFFFFFu || last < start) break;
        start = last + 1;
    }
    wrU32(events, total);
    delete[] batch;
    if (st != 0) {
        delete[] events;
        return st;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    // The disk list is fetched after a refresh, while vdCount was read before it, so the two may
    // differ in length; the loop below checks both.
    if (rm->refresh() != 0 || rm->getVds(&vds) != 0 || !vds) {
        delete[] events;
        return -1;
    }
    rm->sortVds(vds);
    FileHandle* file = FileIO::getInstance()->open(po->getFileName().c_str(), po->isAppend() ? "a+" : "w");
    if (!file) {
        printMessage(kMsgOpenFailed, po->getFileName().c_str());
        delete[] events;
        return -1;
    }
    // These are declared ahead of the first goto because C++ does not allow a jump past the
    // initialisation of a local into its scope.
    int result = 0;
    bool written = false, writeFailed = false;
    if (fprintMessage(file, kMsgAdapterHeader, number) != 0) {
        printMessage(kMsgWriteFailed, number);
        writeFailed = true;
        result = -1;
        goto done;
    }
    for (unsigned i = 0; i < selected; ++i) {
        VdIdOzm* id = nullptr;
        if (all) {
            if (i >= vds->count()) break;
            id = dynamic_cast<VdIdOzm*>(vds->get((unsigned char)i)->getId());
        } else {
            unsigned char wanted = list->get((unsigned char)i);
            // A disk that does not exist is reported both through printMessage and in the file and
            // makes the final result -1, but the remaining disks are still handled.
            if (!rm->vdExists(wanted, 0)) {
                printMessage(kMsgVdMissing, number, (int)wanted);
                if (fprintMessage(file, kMsgVdMissing, number, (int)wanted) != 0) {
                    printMessage(kMsgWriteFailed, number);
                    writeFailed = true;
                    result = -1;
                    goto done;
                }
                result = -1;
                continue;
            }
            // The user names a disk by number, while events carry a target id, so the number is
            // looked up here and exchanged for the id below.
            for (unsigned k = 0; k < vds->count() && !id; ++k) {
                VdIdOzm* candidate = dynamic_cast<VdIdOzm*>(vds->get((unsigned char)k)->getId());
                if (candidate && candidate->getNumber() == wanted) id = candidate;
            }
        }
        if (!id) continue;
        uint16_t target = id->getTargetId();
        for (uint32_t e = 0; e < total; ++e) {
            const EventRecord& ev = eventAt(events, e);
            // The argument type is tested before the arguments are read, since reading them with
            // this layout makes sense only once the type is known.
            if (ev.code != kCcEventCode || ev.argType != kArgVdStrip ||
                eventArgs<EventArgLdBlock>(ev).ld.targetId != target)
                continue;
            if (printEvent(ev, file) != 0) {
                printMessage(kMsgWriteFailed, number);
                writeFailed = true;
                result = -1;
                goto done;
            }
            written = true;
        }
    }
    // One message stands for all chosen disks, written only if none of them had a matching event.
    // It does not change result, which stays -1 if a disk was missing.
    if (!written) {
        if (fprintMessage(file, kMsgNoCcErrors) != 0) {
            printMessage(kMsgWriteFailed, number);
            writeFailed = true;
            result = -1;
            goto done;
        }
        printMessage(kMsgNoCcErrors);
    }
// Every path after the file is opened ends here, so events and the file are released once.
done:
    delete[] events;
    return closeOutput(file, result, writeFailed);
}
