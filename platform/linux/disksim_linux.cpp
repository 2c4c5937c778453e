/*
 * Answers disk requests from a table built once per process and from the "disks" object of the
 * system state. The first call that needs the table queries every controller through dcmd; a
 * disk's number is its index there. diskOpen checks that number and applies simulated open errors,
 * and diskIoControl then serves the address and identification page from the table. Lock, unlock
 * and flush change no disk: they append to the log in the state, which is loaded afresh for each
 * request.
 */
#include "platform/linux/disksim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/device.h"
#include "platform/winerr.h"
#include "platform/linux/scsisim.h"
#include "sim/LibBlock.h"
#include "platform/linux/simstate.h"

namespace plat {

namespace {

struct Disk {
    uint8_t port, path, target;
    std::vector<uint8_t> page;  // VPD page 0x83
};

// Little-endian. The top byte is widened before its shift, since 0x80 << 24 would overflow a
// signed int.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

int dcmd(uint32_t controller, uint32_t opcode, uint32_t mbox0, std::vector<uint8_t>& buf) {
    sim::DcmdBlock d = {};
    d.dataLength = uint32_t(buf.size());
    d.opcode = opcode;
    d.direction = 2;
    d.mbox[0] = mbox0;
    d.buffer = buf.data();
    sim::LibBlock b = {};
    b.cmdType = sim::kGroupFirmware;
    b.cmd = sim::kReqDcmd;
    b.ctrlId = controller;
    b.dataSize = sizeof d;
    b.dataAddr = &d;
    return quarnlibCall(&b);
}

// Byte 3 counts what follows the 4-byte header: 20 gives 24 bytes, while 200 is cut to 64. The
// image must therefore have 64 readable bytes; the callers leave 80 (384 - 304) and 72 (144 - 72).
std::vector<uint8_t> pageOf(const uint8_t* image) {
    size_t n = size_t(image[3]) + 4;
    return std::vector<uint8_t>(image, image + (n > 64 ? 64 : n));
}

std::vector<Disk> loadDisks() {
    std::vector<Disk> disks;
    // The system disk: an NAA designator no controller hands out.
    Disk system = {0, 0, 0, {0, 0x83, 0, 20, 1, 3, 0, 16, 0x50, 0, 0x0C, 0x29, 0x11, 0x22, 0x33, 0x44}};
    // The 16 bytes above declare a length of 20, so the page is zero-filled to 4 + 20 = 24.
    system.page.resize(24, 0);
    disks.push_back(system);
    uint8_t port = 0;
    for (const SimAdapter& a : simAdapters()) {
        // Counted before the skip, so an adapter without a controller still uses up a port number.
        ++port;
        if (a.controller < 0) continue;
        uint32_t ctrl = uint32_t(a.controller);
        std::vector<uint8_t> list(1032);
        if (dcmd(ctrl, 0x03010000, 0, list) == 0) {
            uint32_t n = u32(&list[0]);
            // The list has room for 64 entries (8 + 16 * 64 = 1032), so a larger reported count
            // must not drive the index.
            for (uint32_t i = 0; i < n && i < 64; ++i) {
                uint8_t t = list[8 + 16 * i];
                std::vector<uint8_t> info(384);
                // A drive that fails its query gets no entry, and the disks after it move down one
                // number.
                if (dcmd(ctrl, 0x03020000, t, info) != 0) continue;
                disks.push_back({port, 2, t, pageOf(&info[304])});
            }
        }
        std::vector<uint8_t> views(152 + 144 * 128);
        if (dcmd(ctrl, 0x030F0A00, 0, views) == 0) {
            uint32_t n = u32(&views[4]);
            for (uint32_t i = 0; i < n && i < 128; ++i) {
                uint8_t t = views[8 + 144 * i + 65];
                std::vector<uint8_t> rec(144);
                if (dcmd(ctrl, 0x030F0900, t, rec) != 0) continue;
                disks.push_back({port, 2, t, pageOf(&rec[72])});
            }
        }
    }
    return disks;
}

// Filled on first use and then fixed, so disk numbers stay stable while the process runs, even if
// drives or views change.
const std::vector<Disk>& disks() {
    static const std::vector<Disk> table = loadDisks();
    return table;
}

// The state's "disks" object (empty when there is none), or the refusal of the state.
int diskState(nlohmann::json& d) {
    nlohmann::json state;
    d = nlohmann::json::object();
    if (int err = simLoad(state)) return err;
    auto it = state.find("disks");
    if (it != state.end() && it->is_object()) d = *it;
    return 0;
}

// Records what was done to the disk; 0 or the error of the save.
int logEvent(const char* what, int disk) {
    // Held from load to save, so that another holder's log entry is not overwritten.
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    if (!s["disks"].is_object()) s["disks"] = nlohmann::json::object();
    if (!s["disks"]["log"].is_array()) s["disks"]["log"] = nlohmann::json::array();
    s["disks"]["log"].push_back(std::string(what) + " " + std::to_string(disk));
    return simSave(s);
}

}  // namespace

int diskNumberOf(const char* path) {
    static const char kPrefix[] = "\\\\.\\PhysicalDrive";
    size_t n = sizeof kPrefix - 1;
    if (!path || strncasecmp(path, kPrefix, n) != 0 || !path[n]) return -1;
    char* end = nullptr;
    long v = strtol(path + n, &end, 10);
    // Trailing text gives -1, as does a number too large for long, which strtol clamps above
    // 0xFFFF.
    return *end || v < 0 || v > 0xFFFF ? -1 : int(v);
}

int diskOpen(int disk) {
    if (disk < 0 || size_t(disk) >= disks().size()) return ERR_FILE_NOT_FOUND;
    nlohmann::json d;
    if (int err = diskState(d)) return err;
    nlohmann::json errors = d.value("openError", nlohmann::json::object());
    std::string key = std::to_string(disk);
    if (errors.is_object() && errors.contains(key)) return errors[key].get<int>();
    return ERR_SUCCESS;
}

// The disk number must be one diskOpen accepted, as it indexes the table directly.
int diskIoControl(int disk, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                  uint32_t* returned) {
    const Disk& d = disks()[size_t(disk)];
    uint8_t* o = static_cast<uint8_t*>(out);
    switch (code) {
    case IOCTL_SCSI_GET_ADDRESS:
        if (outSize < 8) return ERR_INSUFFICIENT_BUFFER;
        memset(o, 0, 8);
        o[0] = 8;
        o[4] = d.port;
        o[5] = d.path;
        o[6] = d.target;
        if (returned) *returned = 8;
        return ERR_SUCCESS;
    case IOCTL_SCSI_PASS_THROUGH: {
        const ScsiPassThrough* rq = static_cast<const ScsiPassThrough*>(in);
        if (!rq || inSize < sizeof *rq || !o || outSize < sizeof *rq) return ERR_INVALID_PARAMETER;
        ScsiPassThrough* answer = static_cast<ScsiPassThrough*>(out);
        uint32_t length = rq->dataTransferLength, offset = rq->dataBufferOffset;
        const uint8_t* cdb = rq->cdb;
        // Summed in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (offset + uint64_t(length) > outSize) return ERR_INVALID_PARAMETER;
        if (answer != rq) memcpy(answer, rq, sizeof *rq);
        if (cdb[0] == 0x12 && (cdb[1] & 1) && cdb[2] == 0x83) {
            uint32_t n = uint32_t(d.page.size()) < length ? uint32_t(d.page.size()) : length;
            memset(o + offset, 0, length);
            memcpy(o + offset, d.page.data(), n);
            answer->scsiStatus = 0;
        } else {
            // The call itself still succeeds, so callers must read scsiStatus too.
            answer->scsiStatus = 2;  // check condition
        }
        if (returned) *returned = outSize;
        return ERR_SUCCESS;
    }
    case FSCTL_LOCK_VOLUME:
    case FSCTL_UNLOCK_VOLUME: {
        bool lock = code == FSCTL_LOCK_VOLUME;
        nlohmann::json state;
        if (int err = diskState(state)) return err;
        // Returns before logging, so a refused lock leaves no entry; unlock ignores this setting.
        if (lock && state.contains("lockError")) return state["lockError"].get<int>();
        if (int err = logEvent(lock ? "lock" : "unlock", disk)) return err;
        return state.value("lockPending", false) ? int(ERR_IO_PENDING) : int(ERR_SUCCESS);
    }
    default: return ERR_INVALID_FUNCTION;
    }
}

int diskFlush(int disk) { return logEvent("flush", disk); }

}  // namespace plat
