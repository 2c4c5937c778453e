// ProcessLibCommand: the library's one entry point. Translates a command block
// into a request on the simulated system, applies injected faults, runs the
// registered handler, writes results back, saves the state and traces.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "sim/LibBlock.h"
#include "sim/ClockStep.h"
#include "sim/SimClock.h"
#include "sim/SimCore.h"
#include "sim/SimState.h"
#include "sim/dcmd_pdstate.h"
#include "sim/security.h"

namespace simctrl {
extern const char* const kInfoDriveMembers[];
}

namespace sim {
namespace {

constexpr int kLibNoState = 0x8004;   // the state file cannot be read
constexpr int kLibInternal = 0x8005;  // the state holds values of the wrong kind
constexpr int kStIoFailed = 0x2E;     // firmware: the requested I/O operation failed
constexpr uint32_t kOpCtrlInfo = 0x01010000;

const char* dirName(unsigned d) {
    static const char* const names[] = {"none", "to", "from", "both"};
    return names[d & 3];
}

const char* tracePath() {
    const char* path = getenv("QUARNLIB_SIM_TRACE");
    return path && *path ? path : nullptr;
}

// Says once per process on stderr why the trace cannot be written.
void traceRefused(const char* path, const char* why) {
    static bool said = false;
    if (said) return;
    said = true;
    fprintf(stderr, "quarnlib: cannot write trace file %s: %s\n", path, why);
}

// One trace line per request, appended to $QUARNLIB_SIM_TRACE.
void trace(const std::string& line) {
    const char* path = tracePath();
    if (!path) return;
    // Only a regular file: a link there is refused, and a FIFO is not waited on
    // (without a reader its open fails at once with ENXIO).
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        traceRefused(path, errno == ENXIO ? "not a regular file" : strerror(errno));
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        traceRefused(path, "not a regular file");
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "a");
    if (!f) {
        close(fd);
        return;
    }
    fputs(line.c_str(), f);
    fputc('\n', f);
    fclose(f);
}

// Says once per process on stderr why the state cannot be used or saved.
void reportOnce(const std::string& why) {
    static std::string said;
    if (why == said) return;
    said = why;
    fprintf(stderr, "quarnlib: %s\n", why.c_str());
}

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// The caller's clock, when the caller handed one (QuarnSimFollowClock) and
// $QUARNLIB_SIM_FOLLOW_CLOCK is set: the virtual clock then moves by as much as
// the caller's clock moved since its previous request.
typedef time_t (*CallerClock)();
CallerClock g_callerClock = nullptr;
bool g_callerSeen = false;
time_t g_callerLast = 0;

void followCallerClock(Json& state, bool& changed) {
    if (!g_callerClock) return;
    time_t now = g_callerClock();
    if (g_callerSeen && now > g_callerLast) {
        advanceClock(state, static_cast<uint64_t>(now - g_callerLast));
        changed = true;
    }
    g_callerSeen = true;
    g_callerLast = now;
}

// Takes the first matching fault; answers true and its status when one applies.
// A fault with "skip" lets that many matching requests through first. Sets
// `changed` when a fault's count went down.
bool takeFault(Json& state, const char* target, bool hasOpcode, uint32_t opcode, uint32_t ctrlId, int& status,
               bool& changed) {
    Json& faults = state["faults"];
    if (!faults.is_array()) return false;
    for (size_t i = 0; i < faults.size(); ++i) {
        Json& f = faults[i];
        if (f.value("target", "") != target) continue;
        if (f.contains("opcode") && (!hasOpcode || f["opcode"].get<uint32_t>() != opcode)) continue;
        if (f.contains("controller") && f["controller"].get<uint32_t>() != ctrlId) continue;
        int64_t count = f.value("count", int64_t(1));
        if (count == 0) continue;
        int64_t skip = f.value("skip", int64_t(0));
        if (skip > 0) {
            f["skip"] = skip - 1;
            changed = true;
            continue;
        }
        status = f.value("status", 0);
        if (count > 0) {
            changed = true;
            if (count == 1) faults.erase(i);
            else f["count"] = count - 1;
        }
        return true;
    }
    return false;
}

struct Outcome {
    bool tracing = false;  // the line is wanted (built only then)
    int status = 0;
    bool stateChanged = false;    // anything changed, the clock and faults included
    bool requestChanged = false;  // the request's own handler changed the state
    std::string line;
};

void ctrlList(Json& state, const LibBlock& b, Outcome& o) {
    o.line = fmt("ctrllist ctrl=0x%08X length=%u", b.ctrlId, b.dataSize);
    if (takeFault(state, "ctrllist", false, 0, b.ctrlId, o.status, o.stateChanged)) return;
    if (!b.dataAddr || b.dataSize < 4) {
        o.status = kLibBadBlock;
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(b.dataAddr);
    uint32_t count = static_cast<uint32_t>(controllerCount(state));
    uint16_t c16 = count > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count);
    memcpy(out, &c16, 2);
    uint32_t room = (b.dataSize - 4) / 4;
    if (room > kCtrlListMax) room = kCtrlListMax;
    for (uint32_t i = 0; i < count && i < room; ++i) {
        uint32_t id = controllerIdAt(state, i, 0u);
        memcpy(out + 4 + 4 * i, &id, 4);
    }
}

// Runs a direct command against `ctrl` on a private copy of the caller's data.
int runDcmd(Json& state, Json& ctrl, uint32_t opcode, uint32_t mbox[3], Direction dir, uint8_t* buffer, uint32_t length,
            bool& dirty) {
    Handler h = findDcmdHandler(opcode);
    if (!h) return kStInvalidOpcode;
    std::vector<uint8_t> data(buffer ? length : 0);
    if ((dir & kDirToCtrl) && !data.empty()) memcpy(data.data(), buffer, data.size());
    Request rq(Request::kDcmd, state, ctrl, opcode, dir, data);
    memcpy(rq.mbox, mbox, sizeof rq.mbox);
    int status = h(rq);
    if ((dir & kDirFromCtrl) && !data.empty()) memcpy(buffer, data.data(), data.size());
    memcpy(mbox, rq.mbox, sizeof rq.mbox);
    dirty = rq.dirty();
    return status;
}

void ctrlInfo(Json& state, const LibBlock& b, Outcome& o) {
    o.line = fmt("ctrlinfo ctrl=0x%08X length=%u", b.ctrlId, b.dataSize);
    // The record reads a few members of each drive, so only those are read of the drives.
    Json partial;
    Json* ctrl = findControllerWithDriveMembers(state, b.ctrlId, partial, simctrl::kInfoDriveMembers);
    if (!ctrl) {
        o.status = kLibUnknownController;
        return;
    }
    if (takeFault(state, "ctrlinfo", false, 0, b.ctrlId, o.status, o.stateChanged)) return;
    if (!b.dataAddr) {
        o.status = kLibBadBlock;
        return;
    }
    // The library's controller information is the firmware's record.
    uint32_t mbox[3] = {0, 0, 0};
    bool dirty = false;
    uint32_t length = b.dataSize < kCtrlInfoSize ? b.dataSize : kCtrlInfoSize;
    o.status = runDcmd(state, *ctrl, kOpCtrlInfo, mbox, kDirFromCtrl, static_cast<uint8_t*>(b.dataAddr), length, dirty);
    if (dirty && ctrl == &partial) {
        // A change is made on the whole controller.
        dirty = false;
        o.status = runDcmd(state, *findController(state, b.ctrlId), kOpCtrlInfo, mbox, kDirFromCtrl,
                           static_cast<uint8_t*>(b.dataAddr), length, dirty);
    }
    o.stateChanged |= dirty;
    o.requestChanged |= dirty;
}

void dcmd(Json& state, const LibBlock& b, Outcome& o) {
    if (!b.dataAddr || b.dataSize < kDcmdBlockMin) {
        o.line = fmt("dcmd ctrl=0x%08X blocksize=%u", b.ctrlId, b.dataSize);
        o.status = kLibBadBlock;
        return;
    }
    DcmdBlock* blk = static_cast<DcmdBlock*>(b.dataAddr);
    uint32_t opcode = blk->opcode;
    uint32_t mbox[3];
    memcpy(mbox, blk->mbox, sizeof mbox);
    Direction dir = static_cast<Direction>(blk->direction & 3);
    uint32_t length = blk->dataLength;
    if (o.tracing) {
        o.line = fmt("%s ctrl=0x%08X opcode=0x%08X mbox=0x%08X,0x%08X,0x%08X length=%u dir=%s",
                     (opcode >> 24) == 0xF0 ? "driver" : "dcmd", b.ctrlId, opcode, mbox[0], mbox[1], mbox[2], length,
                     dirName(dir));
        // With $QUARNLIB_SIM_TRACE_DATA set, data sent to the controller is traced as hex
        // too; each byte of a key or pass phrase shows as "**".
        const char* withData = getenv("QUARNLIB_SIM_TRACE_DATA");
        if (withData && *withData && (dir & kDirToCtrl) && blk->buffer) {
            o.line += " data=";
            const uint8_t* p = static_cast<const uint8_t*>(blk->buffer);
            for (uint32_t i = 0; i < length; ++i)
                o.line += simsec::secretByte(opcode, i) ? std::string("**") : fmt("%02X", p[i]);
        }
    }
    Json* ctrl = findController(state, b.ctrlId);
    if (!ctrl) {
        o.status = kLibUnknownController;
        return;
    }
    if (takeFault(state, "dcmd", true, opcode, b.ctrlId, o.status, o.stateChanged)) return;
    bool dirty = false;
    o.status = runDcmd(state, *ctrl, opcode, mbox, dir, static_cast<uint8_t*>(blk->buffer), length, dirty);
    memcpy(blk->mbox, mbox, sizeof mbox);
    // Every change passes here: the firmware's rules settle on it (sim/Operations.h).
    if (dirty) simops::settle(state, *ctrl);
    o.stateChanged |= dirty;
    o.requestChanged |= dirty;
}

void passThrough(Json& state, const LibBlock& b, Outcome& o) {
    if (!b.dataAddr || b.dataSize < sizeof(PassThroughBlock)) {
        o.line = fmt("pd ctrl=0x%08X blocksize=%u", b.ctrlId, b.dataSize);
        o.status = kLibBadBlock;
        return;
    }
    PassThroughBlock* hdr = static_cast<PassThroughBlock*>(b.dataAddr);
    uint8_t* area = static_cast<uint8_t*>(b.dataAddr) + sizeof(PassThroughBlock);
    // Never reach past the data area the caller gave.
    uint32_t length = hdr->dataLength;
    if (length > b.dataSize - sizeof(PassThroughBlock)) length = b.dataSize - sizeof(PassThroughBlock);
    Direction dir = static_cast<Direction>(hdr->direction & 3);
    uint8_t cdbLength = hdr->cdbLength > 16 ? 16 : hdr->cdbLength;
    if (o.tracing) {
        std::string cdbHex;
        for (unsigned i = 0; i < cdbLength; ++i) cdbHex += fmt("%02X", hdr->cdb[i]);
        o.line = fmt("pd ctrl=0x%08X device=%u lun=%u cdb=%s length=%u dir=%s", b.ctrlId, hdr->deviceId, hdr->lun,
                     cdbHex.empty() ? "-" : cdbHex.c_str(), length, dirName(dir));
    }
    Json* ctrl = findController(state, b.ctrlId);
    if (!ctrl) {
        o.status = kLibUnknownController;
        return;
    }
    uint8_t scsiOp = cdbLength ? hdr->cdb[0] : 0;
    if (takeFault(state, "pd", true, scsiOp, b.ctrlId, o.status, o.stateChanged)) return;
    if (!findDrive(*ctrl, hdr->deviceId) && !findEnclosure(*ctrl, hdr->deviceId)) {
        o.status = kStNoDevice;
        return;
    }
    Handler h = findPassThroughHandler(scsiOp);
    if (!h) {
        hdr->scsiStatus = kScsiCheckCondition;  // unsupported SCSI command
        o.line += " scsi=0x02";
        return;
    }
    std::vector<uint8_t> data(length);
    if ((dir & kDirToCtrl) && length) memcpy(data.data(), area, length);
    Request rq(Request::kPassThrough, state, *ctrl, scsiOp, dir, data);
    rq.setPassThrough(hdr->deviceId, hdr->lun, hdr->cdb, cdbLength);
    o.status = h(rq);
    // A pass-through request that changes the state settles as a DCMD does.
    if (rq.dirty()) simops::settle(state, *ctrl);
    o.stateChanged |= rq.dirty();
    o.requestChanged |= rq.dirty();
    if (dir & kDirFromCtrl) {
        if (rq.transferred()) memcpy(area, data.data(), rq.transferred());
        hdr->dataLength = rq.transferred();
    }
    hdr->scsiStatus = rq.scsiStatus();
    if (o.tracing) o.line += fmt(" scsi=0x%02X", rq.scsiStatus());
}

// Runs one request on `state`.
void run(Json& state, const LibBlock& b, Outcome& o) {
    followCallerClock(state, o.stateChanged);
    if (followWallClock(state)) o.stateChanged = true;
    if (b.cmdType == kGroupLibrary && b.cmd == kReqInit) {
        o.line = fmt("init length=%u", b.dataSize);
        takeFault(state, "init", false, 0, b.ctrlId, o.status, o.stateChanged);
    } else if (b.cmdType == kGroupLibrary && b.cmd == kReqCtrlList) {
        ctrlList(state, b, o);
    } else if (b.cmdType == kGroupCtrl && b.cmd == kReqCtrlInfo) {
        ctrlInfo(state, b, o);
    } else if (b.cmdType == kGroupFirmware && b.cmd == kReqDcmd) {
        dcmd(state, b, o);
    } else if (b.cmdType == kGroupFirmware && b.cmd == kReqPassThrough) {
        passThrough(state, b, o);
    } else {
        o.line = fmt("request=%u,%u ctrl=0x%08X length=%u", b.cmdType, b.cmd, b.ctrlId, b.dataSize);
        o.status = kLibBadRequest;
    }
}

// What a request may overwrite of the caller's data and of this library's
// view of the caller's clock, kept so that the request can run again.
class Replay {
public:
    // Only what the request reads of a block it accepts.
    explicit Replay(const LibBlock& b) : seen_(g_callerSeen), last_(g_callerLast) {
        if (!b.dataAddr || b.cmdType != kGroupFirmware) return;
        if (b.cmd == kReqDcmd && b.dataSize >= kDcmdBlockMin) {
            const DcmdBlock* blk = static_cast<const DcmdBlock*>(b.dataAddr);
            keep(b.dataAddr, std::min<size_t>(b.dataSize, sizeof(DcmdBlock)), block_);
            if ((blk->direction & kDirToCtrl) && blk->buffer) {
                buffer_ = blk->buffer;
                keep(blk->buffer, blk->dataLength, data_);
            }
        } else if (b.cmd == kReqPassThrough && b.dataSize >= sizeof(PassThroughBlock)) {
            const PassThroughBlock* hdr = static_cast<const PassThroughBlock*>(b.dataAddr);
            size_t room = b.dataSize - sizeof(PassThroughBlock);
            keep(b.dataAddr, sizeof(PassThroughBlock) + std::min<size_t>(hdr->dataLength, room), block_);
        } else {
            return;
        }
        area_ = b.dataAddr;
    }
    void restore() const {
        g_callerSeen = seen_;
        g_callerLast = last_;
        if (area_) memcpy(area_, block_.data(), block_.size());
        if (buffer_) memcpy(buffer_, data_.data(), data_.size());
    }
private:
    static void keep(const void* p, size_t n, std::vector<uint8_t>& out) {
        const uint8_t* bytes = static_cast<const uint8_t*>(p);
        out.assign(bytes, bytes + n);
    }
    bool seen_;
    time_t last_;
    void* area_ = nullptr;
    void* buffer_ = nullptr;
    std::vector<uint8_t> block_, data_;
};

// Drops the process's copy of the state unless the request on it ended.
struct CopyInUse {
    bool ended = false;
    ~CopyInUse() {
        if (!ended) dropCopy();
    }
};

int answer(Outcome& o) {
    if (o.tracing) trace(o.line + fmt(" status=0x%X", o.status));
    return o.status;
}

// A state that could not be saved. Firmware keeps a change whole or refuses
// it: a change the request made is refused as a write that failed, with the
// caller's block as it was (the process's copy of the state was dropped with
// the failed save), and why is said once on stderr. A read answers all the same;
// only the clock's move or a fault's count it brought is not kept.
int answerUnsaved(Outcome& o, const Replay& replay, const std::string& why) {
    o.line += " save=failed";
    if (o.requestChanged && o.status == kStOk) {
        replay.restore();
        o.status = kStIoFailed;
        reportOnce(why);
    }
    return answer(o);
}

// A request on a state that cannot be read: said once on stderr and traced.
int answerNoState(const LibBlock& b, const std::string& why) {
    reportOnce(why);
    trace(fmt("request=%u,%u status=0x%X", b.cmdType, b.cmd, kLibNoState));
    return kLibNoState;
}

int process(LibBlock* block) {
    if (!block) return kLibBadBlock;
    LibBlock b;
    memcpy(&b, block, sizeof b);
    const bool tracing = tracePath() != nullptr;
    Replay replay(b);
    // Most requests only read: while no other process saved the file they run
    // on this process's copy without taking the lock. One that changed the copy
    // is saved under the lock, unless the file changed meanwhile: then it runs
    // again, locked, on the fresh state and the caller's original data.
    if (Json* state = currentCopy()) {
        Outcome o;
        o.tracing = tracing;
        CopyInUse use;
        run(*state, b, o);
        use.ended = true;
        if (!o.stateChanged) return answer(o);
        std::string why;
        Commit c = commitCopy(&why);
        if (c == Commit::kSaved) return answer(o);
        if (c == Commit::kFailed) return answerUnsaved(o, replay, why);
        replay.restore();
    }
    StateSession session;
    Json* state = session.state();
    if (!state) return answerNoState(b, session.error());
    Outcome o;
    o.tracing = tracing;
    run(*state, b, o);
    if (!session.finish(o.stateChanged)) return answerUnsaved(o, replay, session.error());
    return answer(o);
}

}  // namespace
}  // namespace sim

// A program that keeps its own (virtual) clock hands it over; honoured only with
// $QUARNLIB_SIM_FOLLOW_CLOCK set, so that tests choose it.
extern "C" __attribute__((visibility("default"))) void QuarnSimFollowClock(time_t (*clock)()) {
    const char* on = getenv("QUARNLIB_SIM_FOLLOW_CLOCK");
    sim::g_callerClock = on && *on ? clock : nullptr;
    sim::g_callerSeen = false;
}

extern "C" __attribute__((visibility("default"))) int ProcessLibCommand(void* block) {
    try {
        return sim::process(static_cast<sim::LibBlock*>(block));
    } catch (...) {
        // A state file edited into an unexpected shape: refuse the request.
        return sim::kLibInternal;
    }
}
