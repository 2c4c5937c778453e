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
#include "raid/CtrlInfoRecord.h"

namespace {
CpRegistration<PerfMonCp> perfMonCpRegistration;

const char kSource[] = "CpMgmt/CmdPro/PerfMonCp";
const uint32_t kCacheRecord = 104;
const uint32_t kSscRecord = 116;
const uint32_t kOverallRecord = 120;

int32_t rdS32(const uint8_t* p) { return static_cast<int32_t>(rdU32(p)); }

void line(FileHandle* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void line(FileHandle* f, const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    FileIO::getInstance()->write(text, 1, strlen(text), f);
}

void sixCounts(FileHandle* f, const char* label, const uint8_t* p) {
    line(f, "%s,%u,%u,%u,%u,%u,%u\n", label, rdU32(p), rdU32(p + 4), rdU32(p + 8), rdU32(p + 12), rdU32(p + 16),
         rdU32(p + 20));
}

void elevenCounts(FileHandle* f, const uint8_t* p) {
    for (int i = 0; i < 11; ++i) line(f, " ,%d", rdS32(p + 4 * i));
}

void overallCounts(FileHandle* f, const char* label, const uint8_t* size, const uint8_t* rnd) {
    line(f, ",,,%s,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u\n", label, rdU32(size), rdU32(size + 4), rdU32(size + 8),
         rdU32(size + 12), rdU32(size + 16), rdU32(size + 20), rdU32(rnd), rdU32(rnd + 4), rdU32(rnd + 8),
         rdU32(rnd + 12), rdU32(rnd + 16), rdU32(rnd + 20), rdU32(rnd + 24));
}

const char kSscRange[] = ",,,Range,No accesses,<=100,<=500,<=1K,<=5K,<=10K,<=50K,<=100K, <=500K, <=1M, >1Million\n,,,";
}  // namespace

int writePerfMonResults(const uint8_t* block, FileHandle* f, uint32_t size) {
    uint32_t overall = size >= 4 ? rdU32(block) : size;
    bool hasOverall = size >= 8 && overall < size - 8;
    uint32_t overallCount = hasOverall ? rdU32(block + overall) / kOverallRecord : 0;
    if (size >= 40 && rdU32(block + 4) != 0) {
        line(f, "CACHE METRICS\n");
        line(f, ",Collection Period (sec),%u\n", rdU32(block + 4));
        line(f, ",Avg Dirty Cache (pct cache size),%u\n", rdU32(block + 8));
        line(f, ",Avg Cache Used (pct cache size),%u\n", rdU32(block + 12));
        line(f, ",Read Ahead Cache (MB),%u\n", rdU32(block + 16));
        line(f, ",Unused Read Ahead Cache (MB),%u\n", rdU32(block + 24));
        line(f, ",Read Ahead SSC (MB),%u\n", rdU32(block + 20));
        line(f, ",Unused Read Ahead SSC (MB),%u\n", rdU32(block + 28));
        line(f, ",Flush Block Time (ms),%u\n", rdU32(block + 32));
        uint32_t sscCount = rdU16(block + 36), cacheCount = rdU16(block + 38);
        uint32_t at = 40;
        for (uint32_t i = 0; i < cacheCount && at + kCacheRecord <= size; ++i, at += kCacheRecord) {
            const uint8_t* r = block + at;
            line(f, ",Target LD,%u\n", r[0]);
            line(f, ",,,Histogram,Size\n");
            line(f, ",,,Range,<=512Bytes,<=4KB,<=16KB,<=64KB,<=256KB,>256KB\n");
            sixCounts(f, ",,,Cache Read Count", r + 8);
            sixCounts(f, ",,,Cache Write Count", r + 32);
            sixCounts(f, ",,,SSC Read Count", r + 56);
            sixCounts(f, ",,,SSC Write Count", r + 80);
        }
        for (uint32_t i = 0; i < sscCount && at + kSscRecord <= size; ++i, at += kSscRecord) {
            const uint8_t* r = block + at;
            line(f, ",Target ID,%u\n", r[0]);
            line(f, ",Number of SSC windows currently allocated for LD,%d\n", rdS32(r + 4));
            line(f, ",Number of new SSCD windows allocated for LD in this collection period,%d\n", rdS32(r + 8));
            line(f, ",Number of cache lines in use,%u\n", r[12]);
            line(f, ", Number of windows with numCacheLines in use,%d\n", rdS32(r + 16));
            line(f, ", Number of reads,%d\n", rdS32(r + 20));
            line(f, ", Number of writes,%d\n", rdS32(r + 24));
            line(f, ",,,Histogram,Read Access\n");
            line(f, "%s", kSscRange);
            elevenCounts(f, r + 28);
            line(f, "\n,,,Histogram,Write Access\n");
            line(f, "%s", kSscRange);
            elevenCounts(f, r + 72);
            line(f, "\n");
        }
    } else {
        line(f, "CACHE METRICS,None to Report\n");
    }
    if (hasOverall && rdU32(block + overall + 4) != 0 && overallCount > 0) {
        line(f, "LD OVERALL METRICS\n");
        line(f, ",Collection Period (sec),%u\n", rdU32(block + overall + 4));
        uint32_t at = overall + 8;
        for (uint32_t i = 0; i < overallCount && at + kOverallRecord <= size; ++i, at += kOverallRecord) {
            const uint8_t* r = block + at;
            line(f, ",Target LD,%u\n", r[0]);
            line(f, ",,,Idle Time (sec),%u\n", rdU16(r + 2));
            line(f, ",,,Read MB,%u\n", rdU32(r + 8));
            line(f, ",,,Write MB,%u\n", rdU32(r + 12));
            line(f, ",,,Histogram,Size,,,,,,Randomness\n");
            line(f,
                 ",,,Range,<=512Bytes,<=4KB,<=16KB,<=64KB,<=256KB,>256KB,Sequential,<=64K,<=512K,<=16M,<=256MB,"
                 "<=1GB,>1GB\n");
            overallCounts(f, "Read Count", r + 16, r + 64);
            overallCounts(f, "Write Count", r + 40, r + 92);
        }
    } else {
        line(f, "LD OVERALL METRICS,None to Report\n");
    }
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
    PerfMonParsedObject* po = static_cast<PerfMonParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "PerfMonParsedObject *");
        return -1;
    }
    uint8_t* info = new (std::nothrow) uint8_t[CTRL_INFO_SIZE];
    if (!info) return -1;
    int st = readDcmd(controller, OPC_CTRL_INFO_GET, info, CTRL_INFO_SIZE);
    bool supported = (controllerInfoOf(info).vdOps[1] & 0x08) != 0;
    delete[] info;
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
        uint8_t plain = static_cast<uint8_t>(vds - sscds);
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
            string name = po->getFileName();
            FileHandle* f = io ? io->open(name.c_str(), "a+") : nullptr;
            // A file that cannot be opened, or that the results did not reach, is
            // reported as a file that could not be written.
            if (!f) {
                debugLog(kSource, __LINE__, ModPravik, LogError, kDbgFileOpenFailed, name.c_str());
                printMessage(kMsgWriteFailed);
                delete[] block;
                return -1;
            }
            writePerfMonResults(block, f, size);
            if (io->close(f) != 0) {
                debugLog(kSource, __LINE__, ModPravik, LogError, kDbgFileOpenFailed, name.c_str());
                printMessage(kMsgWriteFailed);
                delete[] block;
                return -1;
            }
        }
        delete[] block;
        break;
    }
    default:
        printMessage(kMsgText, "Invalid sub-option");
        st = -1;
        break;
    }
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "PerfMonCp");
        return st;
    }
    return 0;
}
