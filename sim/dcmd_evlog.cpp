// Event log (0x010401xx..0x010404xx), firmware terminal log (0x01090100, 0x01090200), event capture
// (0x011801xx..0x011803xx) and the controller commands without a record: cache flush
// (0x01101000), shutdown (0x01050000), diagnostics (0x01120100, 0x01120200) and the
// preserved cache (0x030D0000, 0x030D0100).
#include <algorithm>
#include <string>

#include "sim/SimCore.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/events.h"

namespace {

using sim::Json;

constexpr size_t kEventHeader = 8;
constexpr size_t kEventRecord = 256;
constexpr size_t kTermHeader = 8;
constexpr uint32_t kCaptureBlock = 0x8000;
constexpr int kStCaptureEmpty = 0x03;
constexpr int kStCaptureRunning = 97;  // stop the capture before reading it
constexpr uint32_t kArrivedCode = 0xFFFF;

Json& eventState(Json& c) {
    Json& ev = c["events"];
    if (!ev.is_object()) ev = Json::object();
    if (!ev["log"].is_array()) ev["log"] = Json::array();
    return ev;
}

// Class/locale word: locale bits (0xFFFF every locale), lowest class in the top byte.
bool passes(const Json& e, uint32_t filter) {
    uint16_t locale = static_cast<uint16_t>(filter & 0xFFFF);
    int8_t lowest = static_cast<int8_t>(filter >> 24);
    int cls = static_cast<int8_t>(e.value("class", 0));
    if (cls < lowest) return false;
    if (locale == 0xFFFF) return true;
    return (static_cast<uint16_t>(e.value("locale", 0)) & locale) != 0;
}

int getEventLogInfo(sim::Request& rq) {
    Json& c = rq.controller();
    const Json& ev = eventState(c);
    rq.put32(0, sim::newestEventSeq(c));
    rq.put32(4, sim::oldestEventSeq(c));
    rq.put32(8, ev.value("clearedSeq", 0u));
    rq.put32(12, ev.value("shutdownSeq", 0u));
    rq.put32(16, ev.value("bootSeq", 0u));
    return sim::kStOk;
}

// The cleared events stay in the log, as deleted ones, until newer events push them
// out: only a fetch from the oldest event shows them. The reboot and shutdown marks
// that point into them move up to the clear, so that the fetches from there begin
// with it.
int clearEventLog(sim::Request& rq) {
    Json& c = rq.controller();
    Json& ev = eventState(c);
    const uint32_t cleared = ev.value("nextSeq", 1u);
    ev["clearedSeq"] = cleared;
    for (const char* mark : {"bootSeq", "shutdownSeq"}) ev[mark] = std::max(ev.value(mark, 0u), cleared);
    sim::logEvent(rq.system(), c, sim::Event::kLogCleared);
    rq.markDirty();
    return sim::kStOk;
}

int getEventCount(sim::Request& rq) {
    Json& c = rq.controller();
    uint32_t start = rq.mbox[0];
    if (start > sim::newestEventSeq(c)) {
        rq.put32(0, 0);
        return sim::kStNotExist;
    }
    uint32_t n = 0;
    for (const Json& e : eventState(c)["log"])
        if (e.value("seq", 0u) >= start && passes(e, rq.mbox[1])) ++n;
    // A test may make the firmware report a count of its own.
    rq.put32(0, eventState(c).value("countOverride", n));
    return sim::kStOk;
}

// As many records from the start sequence number on as the length holds.
int getEventList(sim::Request& rq) {
    if (rq.length() < kEventHeader) return sim::kStInvalidParameter;
    Json& c = rq.controller();
    // A test may have events arrive while the log is read: one before each such read.
    Json& ev = eventState(c);
    const uint32_t arriving = ev.value("arriving", 0u);
    if (arriving > 0) {
        sim::logRawEvent(rq.system(), c, kArrivedCode, sim::kEvInfo, sim::kLocCtrl, "Event arrived during a read");
        ev["arriving"] = arriving - 1;
        rq.markDirty();
    }
    size_t room = (rq.length() - kEventHeader) / kEventRecord;
    uint32_t start = rq.mbox[0];
    uint32_t n = 0;
    uint8_t rec[kEventRecord];
    for (const Json& e : eventState(c)["log"]) {
        if (n == room) break;
        if (e.value("seq", 0u) < start || !passes(e, rq.mbox[1])) continue;
        sim::encodeEvent(e, rec);
        rq.putBytes(kEventHeader + kEventRecord * n, rec, sizeof rec);
        ++n;
    }
    rq.put32(0, n);
    return sim::kStOk;
}

// One block of the terminal log text from the offset in mailbox word 0: +4 the byte
// count, the text from +8.
int readTermLog(sim::Request& rq) {
    const Json& c = rq.controller();
    std::string text = c.value("termLog", std::string());
    uint32_t offset = rq.mbox[0];
    size_t room = rq.length() > kTermHeader ? rq.length() - kTermHeader : 0;
    size_t n = offset < text.size() ? text.size() - offset : 0;
    if (n > room) n = room;
    if (n) rq.putBytes(kTermHeader, text.data() + offset, n);
    rq.put32(4, static_cast<uint32_t>(n));
    return sim::kStOk;
}

int clearTermLog(sim::Request& rq) {
    Json& c = rq.controller();
    c["termLog"] = "";
    sim::logEvent(rq.system(), c, sim::Event::kTermLogCleared);
    rq.markDirty();
    return sim::kStOk;
}

Json& captureRecord(Json& c) {
    Json& cap = c["eventCapture"];
    if (!cap.is_object()) cap = Json::object();
    return cap;
}

// A start begins a new capture of the events from then on (its own start the first);
// a stop keeps what was captured for reading; disabling drops it.
int captureControl(sim::Request& rq) {
    Json& c = rq.controller();
    Json& cap = captureRecord(c);
    const bool running = cap.value("running", false);
    switch (rq.mbox[0]) {
    case 0:
        cap["enabled"] = false;
        cap["running"] = false;
        cap.erase("data");
        if (running) sim::logEvent(rq.system(), c, sim::Event::kCaptureStopped);
        break;
    case 1:
        cap["running"] = false;
        if (running) sim::logEvent(rq.system(), c, sim::Event::kCaptureStopped);
        break;
    case 2:
        cap["enabled"] = true;
        cap["running"] = true;
        cap["value"] = rq.mbox[1];
        cap.erase("data");
        sim::logEvent(rq.system(), c, sim::Event::kCaptureStarted);
        break;
    case 3: cap["mode"] = rq.mbox[1] & 0xFF; break;
    case 4:
    case 5: {
        Json& filters = cap["filters"];
        if (!filters.is_array()) filters = Json::array();
        Json f = {{"kind", rq.mbox[1] & 0xFF}, {"code", rq.mbox[2]}};
        Json kept = Json::array();
        for (const Json& g : filters)
            if (g != f) kept.push_back(g);
        if (rq.mbox[0] == 4) kept.push_back(f);
        filters = kept;
        break;
    }
    default: return sim::kStInvalidParameter;
    }
    rq.markDirty();
    return sim::kStOk;
}

// Capture data: the hex text "data" of the controller's "eventCapture", in blocks of 0x8000 bytes;
// refused with 97 while the capture runs.
int readCaptureBlock(sim::Request& rq) {
    Json& cap = captureRecord(rq.controller());
    if (cap.value("running", false)) return kStCaptureRunning;
    std::string hex = cap.value("data", std::string());
    size_t total = hex.size() / 2;
    size_t offset = static_cast<size_t>(rq.mboxByte(0)) * kCaptureBlock;
    if (offset >= total) return kStCaptureEmpty;
    size_t n = total - offset;
    if (n > kCaptureBlock) n = kCaptureBlock;
    if (n > rq.length()) n = rq.length();
    auto nibble = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return 0;
    };
    for (size_t i = 0; i < n; ++i) {
        size_t at = 2 * (offset + i);
        rq.put8(i, static_cast<uint8_t>(nibble(hex[at]) << 4 | nibble(hex[at + 1])));
    }
    rq.mbox[1] = static_cast<uint32_t>(n);
    return sim::kStOk;
}

int getCaptureSettings(sim::Request& rq) {
    Json& cap = captureRecord(rq.controller());
    rq.put8(0, cap.value("enabled", false) ? 1 : 0);
    rq.put8(1, cap.value("running", false) ? 1 : 0);
    rq.put8(2, static_cast<uint8_t>(cap.value("mode", 0)));
    rq.put32(4, cap.value("value", 0u));
    // Events captured (whole event records in the captured data), segments of the data,
    // and the filter masks: group 0 filters the host's events, every other group the firmware's.
    size_t bytes = cap.value("data", std::string()).size() / 2;
    rq.put32(8, static_cast<uint32_t>(bytes / kEventRecord));
    rq.put32(12, static_cast<uint32_t>((bytes + kCaptureBlock - 1) / kCaptureBlock));
    uint32_t hostMask = 0, firmwareMask = 0;
    for (const Json& f : cap.value("filters", Json::array()))
        (f.value("kind", 0) == 0 ? hostMask : firmwareMask) |= f.value("code", 0u);
    rq.put32(16, hostMask);
    rq.put32(20, firmwareMask);
    return sim::kStOk;
}

int flushCache(sim::Request& rq) {
    if (rq.mbox[0] != 3) return sim::kStInvalidParameter;
    sim::logEvent(rq.system(), rq.controller(), sim::Event::kCacheFlushed);
    rq.markDirty();
    return sim::kStOk;
}

int shutDown(sim::Request& rq) {
    Json& c = rq.controller();
    uint32_t seq = sim::logEvent(rq.system(), c, sim::Event::kShutdown);
    eventState(c)["shutdownSeq"] = seq;
    c["shutdown"] = true;
    rq.markDirty();
    return sim::kStOk;
}

int runDiagnostic(sim::Request& rq) {
    if (!simctrl::supports(rq.controller(), simctrl::Op::kSelfDiagnostic)) return simctrl::kStUnsupported;
    sim::logEvent(rq.system(), rq.controller(), sim::Event::kDiagnostics, {}, {std::to_string(rq.mbox[0])});
    rq.markDirty();
    return sim::kStOk;
}

int diagnosticControl(sim::Request&) { return sim::kStOk; }

// Preserved cache: the target ids in the controller's "preservedCache" array.
int getPreservedCacheList(sim::Request& rq) {
    uint64_t map = 0;
    for (const Json& t : rq.controller().value("preservedCache", Json::array()))
        if (t.is_number_unsigned() && t.get<uint32_t>() < 64) map |= 1ull << t.get<uint32_t>();
    rq.put64(0, map);
    return sim::kStOk;
}

int discardPreservedCache(sim::Request& rq) {
    Json& c = rq.controller();
    uint8_t target = rq.mboxByte(0);
    Json kept = Json::array();
    bool found = false;
    for (const Json& t : c.value("preservedCache", Json::array())) {
        if (t.is_number_unsigned() && t.get<uint32_t>() == target) found = true;
        else kept.push_back(t);
    }
    if (!found) return sim::kStNotExist;
    c["preservedCache"] = kept;
    sim::logEvent(rq.system(), c, sim::Event::kPreservedCacheDiscarded, sim::ldEventArg(target));
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x01040100, getEventLogInfo);
SIM_DCMD(0x01040200, clearEventLog);
SIM_DCMD(0x01040300, getEventList);
SIM_DCMD(0x01040400, getEventCount);
SIM_DCMD(0x01090200, readTermLog);
SIM_DCMD(0x01090100, clearTermLog);
SIM_DCMD(0x01180100, captureControl);
SIM_DCMD(0x01180200, readCaptureBlock);
SIM_DCMD(0x01180300, getCaptureSettings);
SIM_DCMD(0x01101000, flushCache);
SIM_DCMD(0x01050000, shutDown);
SIM_DCMD(0x01120100, runDiagnostic);
SIM_DCMD(0x01120200, diagnosticControl);
SIM_DCMD(0x030D0000, getPreservedCacheList);
SIM_DCMD(0x030D0100, discardPreservedCache);
