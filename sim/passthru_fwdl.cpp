// Drive firmware download: the prepare command (0x01130200, device id in mailbox bytes
// 0-1, 40-byte record: +0 command count, +4 image size) and the image sent to the
// device with WRITE BUFFER (SCSI 0x3B: modes 0x07 and 0x0E in chunks at rising offsets,
// 0x0F activate, 0x05 whole image) or, for SATA drives, ATA DOWNLOAD MICROCODE.
// The controller's "pdFwDownload" object holds the prepared download:
//   { "deviceId", "commands", "size", "received", "sent", "deferred", "busyAnswers" }
// "busyAnswers": n makes the next n prepares answer 50 (busy, retry later). A device
// whose image is complete counts it in "firmwareDownloads" and keeps its size in
// "firmwareImageBytes".
#include "sim/passthru_fwdl.h"

#include <string>

#include "sim/DriveState.h"
#include "sim/events.h"

namespace {

using sim::Json;

constexpr uint32_t kPrepareSize = 40;
constexpr int kStBusy = 50;
constexpr int kStInvalidDevice = 12;
constexpr uint32_t kMaxChunk = 0x10000;

Json& session(Json& c) {
    Json& s = c["pdFwDownload"];
    if (!s.is_object()) s = Json::object();
    return s;
}

int prepare(sim::Request& rq) {
    Json& c = rq.controller();
    Json& s = session(c);
    int busy = s.value("busyAnswers", 0);
    if (busy > 0) {
        s["busyAnswers"] = busy - 1;
        rq.markDirty();
        return kStBusy;
    }
    if (rq.length() < kPrepareSize) return sim::kStInvalidParameter;
    uint16_t deviceId = rq.mboxU16(0);
    if (!sim::findDrive(c, deviceId) && !sim::findEnclosure(c, deviceId)) return kStInvalidDevice;
    uint8_t commands = rq.get8(0);
    uint32_t size = rq.get32(4);
    if (commands == 0 || size == 0) return sim::kStInvalidParameter;
    s["deviceId"] = deviceId;
    s["commands"] = commands;
    s["size"] = size;
    s["received"] = 0;
    s["sent"] = 0;
    s["deferred"] = false;
    rq.markDirty();
    return sim::kStOk;
}

// The prepared session of the addressed device, or null.
Json* sessionOf(sim::Request& rq) {
    Json& s = session(rq.controller());
    if (!s.contains("size") || s.value("deviceId", -1) != rq.deviceId()) return nullptr;
    if (s.value("sent", 0) >= s.value("commands", 0)) return nullptr;
    return &s;
}

void complete(sim::Request& rq, Json& s) {
    Json& c = rq.controller();
    uint16_t deviceId = rq.deviceId();
    uint32_t size = s.value("size", 0u);
    Json* target = sim::findDrive(c, deviceId);
    if (!target) target = sim::findEnclosure(c, deviceId);
    (*target)["firmwareDownloads"] = target->value("firmwareDownloads", 0) + 1;
    (*target)["firmwareImageBytes"] = size;
    int busy = s.value("busyAnswers", 0);
    s = Json::object();
    if (busy) s["busyAnswers"] = busy;
    if (sim::findDrive(c, deviceId))
        sim::logEvent(rq.system(), c, sim::Event::kDriveFirmware, sim::pdEventArg(*target));
    else sim::logEvent(rq.system(), c, sim::Event::kDeviceFirmware);
}

// One chunk at the offset the device expects next; false when it does not fit.
bool takeChunk(Json& s, uint32_t offset, uint32_t length) {
    uint32_t received = s.value("received", 0u), size = s.value("size", 0u);
    if (offset != received || length == 0 || length > kMaxChunk || length > size - received) return false;
    s["received"] = received + length;
    s["sent"] = s.value("sent", 0) + 1;
    return true;
}

uint32_t get24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }

int writeBuffer(sim::Request& rq) {
    Json& c = rq.controller();
    Json* d = sim::findDrive(c, rq.deviceId());
    if (d && simpd::isSata(*d)) return sim::refuseScsi(rq);
    Json* s = sessionOf(rq);
    if (!s || rq.cdbLength() < 10) return sim::refuseScsi(rq);
    const uint8_t* cdb = rq.cdb();
    uint32_t offset = get24(cdb + 3), length = get24(cdb + 6);
    if (length != rq.length()) return sim::refuseScsi(rq);
    uint32_t size = s->value("size", 0u);
    switch (cdb[1] & 0x1F) {
    case 0x07:
    case 0x0E:
        if (!takeChunk(*s, offset, length)) return sim::refuseScsi(rq);
        if ((cdb[1] & 0x1F) == 0x0E) (*s)["deferred"] = true;
        if (s->value("received", 0u) == size && (cdb[1] & 0x1F) == 0x07) complete(rq, *s);
        break;
    case 0x0F:
        if (!s->value("deferred", false) || s->value("received", 0u) != size || length != 0) return sim::refuseScsi(rq);
        complete(rq, *s);
        break;
    case 0x05:
        if (offset != 0 || length != size) return sim::refuseScsi(rq);
        complete(rq, *s);
        break;
    default: return sim::refuseScsi(rq);
    }
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

namespace simfwdl {

int ataDownloadMicrocode(sim::Request& rq) {
    Json* s = sessionOf(rq);
    const uint8_t* cdb = rq.cdb();
    uint32_t blocks = cdb[4] | (uint32_t(cdb[5]) << 8);
    if (!s || cdb[3] != 0x07 || blocks * 512 > rq.length()) return sim::refuseScsi(rq);
    uint32_t received = s->value("received", 0u);
    if (!takeChunk(*s, received, rq.length()) && !(s->value("commands", 0) == 1 && rq.length() == s->value("size", 0u)))
        return sim::refuseScsi(rq);
    if (s->value("commands", 0) == 1) (*s)["received"] = s->value("size", 0u);
    if (s->value("received", 0u) == s->value("size", 0u)) complete(rq, *s);
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace simfwdl

SIM_DCMD(0x01130200, prepare);
SIM_PASSTHROUGH(0x3B, writeBuffer);
