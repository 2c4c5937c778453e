// Performance monitor: 0x01170100 starts a collection (mailbox bytes 0-1: interval in
// minutes) or stops it (interval 0); 0x01170200 answers the result block: cache metrics
// with one cache record per virtual drive, then the overall section. The controller's
// "perfMon" object holds { "interval", "startedAt", "running", "period" (seconds of the
// last finished collection), "metrics": { "dirty", "used", "readAhead", ... } }; the
// counts of the records are derived from the target ids so that tests can predict them.
#include <algorithm>
#include <vector>

#include "sim/SimCore.h"
#include "sim/events.h"

namespace {

using sim::Json;

// Times a collection on the virtual clock and answers a result block for it, with figures made
// from stored metrics and target ids. Starting notes the time, stopping turns it into a stored
// period, and the results use the time elapsed so far while running or the stored period
// afterwards. These sizes drive both the fit calculation and the record offsets, so they must
// change together with the writes in the records.
constexpr uint32_t kPerfHeader = 40;
constexpr uint32_t kCacheRecord = 104;
constexpr uint32_t kOverallRecord = 120;

Json& perfMon(Json& c) {
    // Indexing creates the member when absent, and anything but an object is replaced, so callers
    // can always write keys through the reference.
    Json& p = c["perfMon"];
    if (!p.is_object()) p = Json::object();
    return p;
}

int control(sim::Request& rq) {
    Json& c = rq.controller();
    Json& p = perfMon(c);
    uint16_t interval = rq.mboxU16(0);
    if (interval == 0) {
        // Only a running collection sets the period, so a second stop keeps the first result.
        // Started at 100 and stopped at 700, it stores 600.
        if (p.value("running", false)) p["period"] = rq.now() - p.value("startedAt", rq.now());
        p["running"] = false;
        sim::logEvent(rq.system(), c, sim::Event::kPerfMonStopped);
    } else {
        // The limit, one day in minutes, is tested before any key is set, so a refused start
        // leaves a running collection untouched.
        if (interval > 1440) return sim::kStInvalidParameter;
        p["running"] = true;
        p["interval"] = interval;
        // Starting again while running restarts the clock and drops the time gathered so far.
        p["startedAt"] = rq.now();
        sim::logEvent(rq.system(), c, sim::Event::kPerfMonStarted);
    }
    rq.markDirty();
    return sim::kStOk;
}

int results(sim::Request& rq) {
    Json& c = rq.controller();
    const Json& p = perfMon(c);
    rq.zero();
    uint64_t period = p.value("running", false) ? rq.now() - p.value("startedAt", rq.now()) : p.value("period", 0u);
    std::vector<int> targets;
    auto cfg = c.find("config");
    if (cfg != c.end() && cfg->contains("virtualDrives"))
        for (const Json& vd : (*cfg)["virtualDrives"]) targets.push_back(vd.value("targetId", 0));
    // Records go out in target id order whatever the configuration's order, so a short reply keeps
    // the lowest ids.
    std::sort(targets.begin(), targets.end());
    // Each drive costs 104 + 120 = 224 bytes beyond the 48 for both headers: a 500-byte reply fits
    // (500 - 48) / 224 = 2. The length test keeps the unsigned subtraction from wrapping.
    uint32_t fit = rq.length() >= kPerfHeader + 8 ? (rq.length() - kPerfHeader - 8) / (kCacheRecord + kOverallRecord)
                                                  : 0;
    if (targets.size() > fit) targets.resize(fit);
    uint32_t count = static_cast<uint32_t>(targets.size());
    uint32_t overall = kPerfHeader + kCacheRecord * count;
    // The fit already leaves room for the records, so this refuses only replies under 48 bytes.
    if (rq.length() < overall + 8) return sim::kStInvalidParameter;
    rq.put32(0, overall);
    // With no time measured, the reply holds just the offset of the overall section; all else
    // stays zero, the record count included.
    if (period == 0) return sim::kStOk;
    const Json m = p.value("metrics", Json::object());
    rq.put32(4, static_cast<uint32_t>(period));
    rq.put32(8, m.value("dirty", 10u));
    rq.put32(12, m.value("used", 35u));
    rq.put32(16, m.value("readAhead", 64u));
    rq.put32(20, m.value("readAheadSsc", 0u));
    rq.put32(24, m.value("unusedReadAhead", 8u));
    rq.put32(28, m.value("unusedReadAheadSsc", 0u));
    rq.put32(32, m.value("flushBlockMs", 12u));
    rq.put16(38, static_cast<uint16_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = kPerfHeader + kCacheRecord * i, t = static_cast<uint32_t>(targets[i]);
        rq.put8(at, static_cast<uint8_t>(t));
        // Four groups of six counters fill the record exactly, 8 + 4 * 24 = 104. Target 2, group
        // 1, counter 3 holds 200 + 10 + 3 = 213.
        for (uint32_t h = 0; h < 4; ++h)
            for (uint32_t k = 0; k < 6; ++k) rq.put32(at + 8 + 24 * h + 4 * k, t * 100 + h * 10 + k);
    }
    // This length covers the records alone, without the section's own 8-byte header.
    rq.put32(overall, kOverallRecord * count);
    rq.put32(overall + 4, static_cast<uint32_t>(period));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = overall + 8 + kOverallRecord * i, t = static_cast<uint32_t>(targets[i]);
        rq.put8(at, static_cast<uint8_t>(t));
        rq.put16(at + 2, static_cast<uint16_t>(period / 2));
        rq.put32(at + 8, 100 + t);
        rq.put32(at + 12, 50 + t);
        // Two runs of six values and then two of seven fill bytes 16 to 119, the end of the
        // 120-byte record; they are the same for every target.
        for (uint32_t k = 0; k < 6; ++k) {
            rq.put32(at + 16 + 4 * k, k + 1);
            rq.put32(at + 40 + 4 * k, k + 2);
        }
        for (uint32_t k = 0; k < 7; ++k) {
            rq.put32(at + 64 + 4 * k, k);
            rq.put32(at + 92 + 4 * k, 7 - k);
        }
    }
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x01170100, control);
SIM_DCMD(0x01170200, results);
