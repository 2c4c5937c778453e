// Performance monitor processor: starts and stops the controller's collection and appends
// the collected cache and virtual-drive metrics to a comma-separated result file.
#include "CpMgmt/CmdPro/PerfMonCp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "util/FileIO.h"
#include "util/Logger.h"
#include "raid/OzmData.h"
#include "parsers/PerfMon.h"
#include "raid/RaidManager.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/PerfMonRecords.h"

namespace {
CpRegistration<PerfMonCp> perfMonCpRegistration;

const char kSource[] = "CpMgmt/CmdPro/PerfMonCp";
// These sizes serve both as the step from record to record and as the bounds check, so the
// structures must match the layout of the result block exactly.
const uint32_t kCacheRecord = sizeof(PerfCacheRecord);
const uint32_t kSscRecord = sizeof(PerfSscRecord);
const uint32_t kOverallRecord = sizeof(PerfOverallRecord);

// Lets the compiler check the arguments against the format. GCC does not take the attribute in
// this place on a definition, hence the separate declaration.
void line(FileHandle* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void line(FileHandle* f, const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    // Text beyond 511 characters is cut, and the result is still terminated, so strlen below is
    // valid.
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    FileIO::getInstance()->write(text, 1, strlen(text), f);
}

void sixCounts(FileHandle* f, const char* label, const PerfSizeCounts& p) {
    line(f, "%s,%u,%u,%u,%u,%u,%u\n", label, p.count[0], p.count[1], p.count[2], p.count[3], p.count[4], p.count[5]);
}

// Writes no line end; the caller's next line supplies it. The blank before each comma fills the
// column under Range, so the first count falls under "No accesses".
void elevenCounts(FileHandle* f, const PerfAccessCounts& p) {
    for (int i = 0; i < 11; ++i) line(f, " ,%d", p.count[i]);
}

// Six size counts and seven randomness counts make the 13 columns of the heading written before
// the records.
void overallCounts(FileHandle* f, const char* label, const PerfSizeCounts& size, const PerfRandomCounts& rnd) {
    line(f, ",,,%s,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u\n", label, size.count[0], size.count[1], size.count[2],
         size.count[3], size.count[4], size.count[5], rnd.count[0], rnd.count[1], rnd.count[2], rnd.count[3],
         rnd.count[4], rnd.count[5], rnd.count[6]);
}

// The commas after the line break start the row of counts that elevenCounts then completes.
const char kSscRange[] = ",,,Range,No accesses,<=100,<=500,<=1K,<=5K,<=10K,<=50K,<=100K, <=500K, <=1M, >1Million\n,,,";
}  // namespace

// Goes through the block in two parts: the cache header with its cache and SSC records, then the
// overall header, found by an offset, with its own records. Each part is checked against size, and
// a part that is absent or empty gets a "None to Report" line.
int writePerfMonResults(const uint8_t* block, FileHandle* f, uint32_t size) {
    const PerfCacheHeader& cache = recordAt<PerfCacheHeader>(block, 0);
    // A block too short to hold the offset gets size instead, which the next test rejects.
    uint32_t overall = size >= sizeof cache.overallOffset ? cache.overallOffset : size;
    // The size is tested first because the unsigned subtraction would wrap for a shorter block.
    // With a header of 16 bytes and a size of 100, for instance, the offset must be below 84.
    bool hasOverall = size >= sizeof(PerfOverallHeader) && overall < size - sizeof(PerfOverallHeader);
    // Without an overall part the reference is merely bound to the start of the block; hasOverall
    // must be tested before any of its fields is read.
    const PerfOverallHeader& totals = recordAt<PerfOverallHeader>(block, hasOverall ? overall : 0);
    // The division drops an incomplete record at the end.
    uint32_t overallCount = hasOverall ? totals.bytes / kOverallRecord : 0;
    if (size >= sizeof cache && cache.collectionPeriod != 0) {
        line(f, "CACHE METRICS\n");
        line(f, ",Collection Period (sec),%u\n", cache.collectionPeriod);
        line(f, ",Avg Dirty Cache (pct cache size),%u\n", cache.avgDirtyCache);
        line(f, ",Avg Cache Used (pct cache size),%u\n", cache.avgCacheUsed);
        line(f, ",Read Ahead Cache (MB),%u\n", cache.readAheadCache);
        line(f, ",Unused Read Ahead Cache (MB),%u\n", cache.unusedReadAheadCache);
        line(f, ",Read Ahead SSC (MB),%u\n", cache.readAheadSsc);
        line(f, ",Unused Read Ahead SSC (MB),%u\n", cache.unusedReadAheadSsc);
        line(f, ",Flush Block Time (ms),%u\n", cache.flushBlockTime);
        uint32_t sscCount = cache.sscCount, cacheCount = cache.cacheCount;
        // This offset runs through both loops: the SSC records start where the cache records end,
        // so the order of the loops is part of the layout.
        uint32_t at = sizeof cache;
        // Stops at the header's count or at the last record that fits whole into the block,
        // whichever comes first.
        for (uint32_t i = 0; i < cacheCount && at + kCacheRecord <= size; ++i, at += kCacheRecord) {
            const PerfCacheRecord& r = recordAt<PerfCacheRecord>(block, at);
            line(f, ",Target LD,%u\n", r.targetId);
            line(f, ",,,Histogram,Size\n");
            line(f, ",,,Range,<=512Bytes,<=4KB,<=16KB,<=64KB,<=256KB,>256KB\n");
            sixCounts(f, ",,,Cache Read Count", r.cacheReads);
            sixCounts(f, ",,,Cache Write Count", r.cacheWrites);
            sixCounts(f, ",,,SSC Read Count", r.sscReads);
            sixCounts(f, ",,,SSC Write Count", r.sscWrites);
        }
        for (uint32_t i = 0; i < sscCount && at + kSscRecord <= size; ++i, at += kSscRecord) {
            const PerfSscRecord& r = recordAt<PerfSscRecord>(block, at);
            line(f, ",Target ID,%u\n", r.targetId);
            line(f, ",Number of SSC windows currently allocated for LD,%d\n", r.windowsAllocated);
            line(f, ",Number of new SSCD windows allocated for LD in this collection period,%d\n", r.newWindows);
            line(f, ",Number of cache lines in use,%u\n", r.cacheLinesInUse);
            line(f, ", Number of windows with numCacheLines in use,%d\n", r.windowsWithLines);
            line(f, ", Number of reads,%d\n", r.reads);
            line(f, ", Number of writes,%d\n", r.writes);
            line(f, ",,,Histogram,Read Access\n");
            line(f, "%s", kSscRange);
            elevenCounts(f, r.readAccesses);
            // The leading line break ends the row of read counts.
            line(f, "\n,,,Histogram,Write Access\n");
            line(f, "%s", kSscRange);
            elevenCounts(f, r.writeAccesses);
            line(f, "\n");
        }
    } else {
        line(f, "CACHE METRICS,None to Report\n");
    }
    // A collection period of 0 means that nothing was collected, as in the cache part.
    if (hasOverall && totals.collectionPeriod != 0 && overallCount > 0) {
        line(f, "LD OVERALL METRICS\n");
        line(f, ",Collection Period (sec),%u\n", totals.collectionPeriod);
        // The records follow directly on the overall header, and the offset is counted from the
        // start of the block.
        uint32_t at = overall + sizeof totals;
        for (uint32_t i = 0; i < overallCount && at + kOverallRecord <= size; ++i, at += kOverallRecord) {
            const PerfOverallRecord& r = recordAt<PerfOverallRecord>(block, at);
            line(f, ",Target LD,%u\n", r.targetId);
            line(f, ",,,Idle Time (sec),%u\n", r.idleTime);
            line(f, ",,,Read MB,%u\n", r.readMb);
            line(f, ",,,Write MB,%u\n", r.writeMb);
            line(f, ",,,Histogram,Size,,,,,,Randomness\n");
            line(f,
                 ",,,Range,<=512Bytes,<=4KB,<=16KB,<=64KB,<=256KB,>256KB,Sequential,<=64K,<=512K,<=16M,<=256MB,"
                 "<=1GB,>1GB\n");
            overallCounts(f, "Read Count", r.readSizes, r.readRandomness);
            overallCounts(f, "Write Count", r.writeSizes, r.writeRandomness);
        }
    } else {
        line(f, "LD OVERALL METRICS,None to Report\n");
    }
    // Sets this block apart from the next one, since results are appended to the same file.
    line(f, "\n\n\n");
    return 0;
}

CommandProcessor* PerfMonCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PerfMonCp : nullptr;
}

ArrayList<unsigned short>* PerfMonCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PERFMON}); }

int PerfMonCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    // The cast checks no type, so the caller must pass a record of this kind; only null is caught
    // below.
    PerfMonParsedObject* po = static_cast<PerfMonParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "PerfMonParsedObject *");
        return -1;
    }
    ControllerInfo info;
    int st = readControllerInfo(controller, &info);
    // Bit 3 of the second vdOps byte reports support: 0x08 means yes, 0x07 means no.
    bool supported = (info.vdOps[1] & 0x08) != 0;
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "PerfMon");
        return st;
    }
    if (!supported) {
        printMessage(kMsgText, "Performance Monitor is not supported\n");
        return -1;
    }
    switch (po->getSubCommand()) {
    case 0:
    case 1: {
        // Subcommand 1 sends interval 0 whatever the value. Subcommand 0 sends the value given, or
        // 5 in place of 0, since 0 would be the same request as subcommand 1.
        uint16_t interval = po->getSubCommand() == 1 ? 0 : po->getValue() == 0 ? 5 : po->getValue();
        st = sendDcmd(controller, OPC_PERFMON_CONTROL, nullptr, 0, interval);
        break;
    }
    case 2: {
        RaidManager* rm = RaidManager::getInstance(controller);
        if (!rm) {
            printMessage(kMsgNoRaidManager, adapter);
            return -1;
        }
        uint8_t vds = 0, sscds = 0;
        rm->getVdCount(&vds);
        rm->getSscdCount(&sscds);
        // The count of virtual drives includes the SSCDs, which have records of another size, so
        // they are taken out here.
        uint8_t plain = static_cast<uint8_t>(vds - sscds);
        // The buffer holds 224 bytes for each plain drive, 116 for each SSCD and 48 besides. With
        // 10 drives, 2 of them SSCDs, that is 1792 + 232 + 48 = 2072.
        uint32_t size = 224u * plain + 116u * sscds + 48u;
        uint8_t* block = new (std::nothrow) uint8_t[size];
        if (!block) {
            printMessage(kMsgText, "PerfMon GetResults : Memory Alloc failed\n");
            return -1;
        }
        st = readDcmd(controller, OPC_PERFMON_RESULTS, block, size);
        // Results that could not be read add nothing to the file.
        if (st == 0) {
            FileIO* io = FileIO::getInstance();
            // The name is kept in a local string so that its characters stay valid for both the
            // open and the later log calls.
            string name = po->getFileName();
            // Append mode keeps the results of earlier runs.
            FileHandle* f = io ? io->open(name.c_str(), "a") : nullptr;
            // A file that cannot be opened, or that the results did not reach, is
            // reported as a file that could not be written.
            if (!f) {
                debugLog(kSource, __LINE__, ModPravik, LogError, kDbgFileOpenFailed, name.c_str());
                printMessage(kMsgWriteFailed);
                delete[] block;
                return -1;
            }
            writePerfMonResults(block, f, size);
            // The writer returns 0 in every case, so the result of close is what tells whether the
            // file was completed.
            if (io->close(f) != 0) {
                debugLog(kSource, __LINE__, ModPravik, LogError, kDbgFileOpenFailed, name.c_str());
                printMessage(kMsgWriteFailed);
                delete[] block;
                return -1;
            }
        }
        // Reached after a successful write and after a failed read; the early returns above free
        // the block themselves.
        delete[] block;
        break;
    }
    default:
        printMessage(kMsgText, "Invalid sub-option");
        // The status set here also brings up the general failure message below, so this case
        // prints two messages.
        st = -1;
        break;
    }
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "PerfMonCp");
        return st;
    }
    return 0;
}
