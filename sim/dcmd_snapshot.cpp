// Snapshots (0x030F0100 to 0x030F0D00): a source virtual drive bound to a
// repository drive, its point-in-time snapshots and the views that expose them.
//
// State: a source drive's entry holds "snapshot": {"repository", "sectors",
// "auto", "keepOldest", "snapshots": [{"time": [y, mo, d, h, mi, s], "name"}]};
// a repository drive's entry holds "repository": true; the controller holds
// "snapshotViews": [{"source", "targetId", "time", "snapshotName", "name",
// "sectors", "access", "created"}]. Every request is validated before the
// state changes.
#include "sim/dcmd_snapshot.h"

#include <ctime>
#include <string>

#include "sim/SimClock.h"
#include "sim/ConfigState.h"

namespace simsnap {

namespace {

using sim::Json;
using sim::Request;

// Byte sizes of the request and reply layouts. info writes one header, then its snapshot entries,
// then its view entries, so with two snapshots the first view starts at 56 + 2 * 88 = 232. take
// steps through its request in blocks of kBlock.
const size_t kInfoHeader = 56, kSnapEntry = 88, kViewEntry = 144, kBlock = 72;

Json* vdEntry(Request& rq, uint8_t target) { return simcfg::findVirtualDrive(rq.controller(), target); }

// Puts an empty array in place when the key is absent or holds something else, so callers can
// iterate and push without a check. A request that only reads can add the key this way too,
// without marking the state dirty.
Json& views(Request& rq) {
    Json& c = rq.controller();
    if (!c.contains("snapshotViews") || !c["snapshotViews"].is_array()) c["snapshotViews"] = Json::array();
    return c["snapshotViews"];
}

// UTC fields of the virtual clock shifted by the controller's own offset. Snapshots are found
// again by comparing these arrays whole with the result of timeAt, so order and units must agree:
// tm_year counts from 1900 and tm_mon from 0, hence the corrections.
Json timeNow(Request& rq) {
    time_t t = static_cast<time_t>(static_cast<int64_t>(rq.now()) + sim::controllerClockOffset(rq.controller()));
    struct tm tm;
    gmtime_r(&t, &tm);
    return Json::array({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

Json timeAt(const Request& rq, size_t off) {
    return Json::array(
        {rq.get16(off), rq.get8(off + 2), rq.get8(off + 3), rq.get8(off + 4), rq.get8(off + 5), rq.get8(off + 6)});
}

// Year in two bytes, then one byte each for month to second: i = 1 puts the month at off + 2 and i
// = 5 the seconds at off + 6. A value that is not an array of six writes nothing, which leaves
// those reply bytes as they were.
void putTime(Request& rq, size_t off, const Json& t) {
    if (!t.is_array() || t.size() != 6) return;
    rq.put16(off, t[0].get<uint16_t>());
    for (int i = 1; i < 6; ++i) rq.put8(off + 1 + i, t[i].get<uint8_t>());
}

// The view entry layout of the information record, the view list and the view record.
void putView(Request& rq, size_t at, const Json& v) {
    putTime(rq, at + 4, v["time"]);
    rq.putText(at + 12, 16, v.value("snapshotName", ""));
    rq.put64(at + 32, v.value("sectors", uint64_t(0)));
    rq.putText(at + 40, 16, v.value("name", ""));
    putTime(rq, at + 56, v["created"]);
    rq.put8(at + 64, v.value("access", 0));
    rq.put8(at + 65, v.value("targetId", 0));
    rq.put8(at + 137, 3);  // optimal
}

bool isSource(const Json* vd) { return vd && vd->contains("snapshot"); }

// Lowest id from 128 to 254 that no view holds; with 128 and 129 taken it answers 130. The default
// -1 matches no id in that range, so a view without the key blocks nothing.
uint8_t freeViewTarget(Request& rq) {
    for (int t = 128; t < 255; ++t) {
        bool used = false;
        for (const Json& v : views(rq)) used |= v.value("targetId", -1) == t;
        if (!used) return uint8_t(t);
    }
    return 255;
}

// Reads name, sectors and access at the offsets where putView writes them, relative to block. The
// target id is taken only once the caller pushes the result, so push each view before building the
// next.
Json newView(Request& rq, uint8_t source, const Json& snap, size_t block) {
    return Json{{"source", source},
                {"targetId", freeViewTarget(rq)},
                {"time", snap["time"]},
                {"snapshotName", snap.value("name", "")},
                {"name", rq.getText(block + 40, 16)},
                {"sectors", rq.get64(block + 32)},
                {"access", rq.get8(block + 64)},
                {"created", timeNow(rq)}};
}

int enable(Request& rq) {
    Json* vd = vdEntry(rq, rq.mboxByte(0));
    if (!vd) return sim::kStNotExist;
    uint8_t repo = rq.get8(8);
    Json* r = vdEntry(rq, repo);
    if (!r) return sim::kStNotExist;
    // A drive can be a source or a repository, not both, and cannot be its own repository. A drive
    // that already is a repository passes, so several sources can share one, which is why disable
    // scans for other users.
    if (isSource(vd) || vd->value("repository", false) || isSource(r) || repo == rq.mboxByte(0))
        return sim::kStWrongState;
    (*vd)["snapshot"] = Json{{"repository", repo},
                             {"sectors", rq.get64(0)},
                             {"auto", rq.get8(9) == 1},
                             {"keepOldest", false},
                             {"snapshots", Json::array()}};
    (*r)["repository"] = true;
    rq.markDirty();
    return sim::kStOk;
}

int disable(Request& rq) {
    uint8_t target = rq.mboxByte(0);
    Json* vd = vdEntry(rq, target);
    if (!vd) return sim::kStNotExist;
    if (!isSource(vd)) return sim::kStWrongState;
    for (const Json& v : views(rq))
        if (v.value("source", -1) == target) return sim::kStWrongState;
    uint8_t repo = (*vd)["snapshot"].value("repository", 0);
    vd->erase("snapshot");
    // The scan comes after the erase so that this drive no longer counts as a user. The repository
    // mark goes only when no other source names the same drive.
    bool stillUsed = false;
    for (Json& other : rq.controller()["config"]["virtualDrives"])
        stillUsed |= other.contains("snapshot") && other["snapshot"].value("repository", -1) == repo;
    if (Json* r = vdEntry(rq, repo); r && !stillUsed) r->erase("repository");
    rq.markDirty();
    return sim::kStOk;
}

int take(Request& rq) {
    uint8_t n = rq.mboxByte(0);
    bool withView = rq.mboxByte(1) != 0;
    if (n == 0 || rq.length() < n * kBlock) return sim::kStInvalidParameter;
    // All blocks are checked before the first snapshot is added; otherwise a bad third block would
    // fail the request with two snapshots already taken.
    for (uint8_t i = 0; i < n; ++i)
        if (!isSource(vdEntry(rq, rq.get8(i * kBlock)))) return sim::kStWrongState;
    // Read once, so the snapshots of one request carry the same time.
    Json now = timeNow(rq);
    for (uint8_t i = 0; i < n; ++i) {
        size_t b = i * kBlock;
        uint8_t source = rq.get8(b);
        Json& list = (*vdEntry(rq, source))["snapshot"]["snapshots"];
        Json snap{{"time", now}, {"name", rq.getText(b + 12, 16)}};
        list.push_back(snap);
        putTime(rq, b + 4, now);
        // The reply goes into the request's own block, at putView's offsets: creation time at 56,
        // target id at 65. These writes do not touch the name, sectors and access that newView
        // reads there.
        if (withView) {
            Json v = newView(rq, source, snap, b);
            views(rq).push_back(v);
            putTime(rq, b + 56, v["created"]);
            rq.put8(b + 65, v["targetId"].get<uint8_t>());
        }
    }
    rq.markDirty();
    return sim::kStOk;
}

int deleteSnapshot(Request& rq) {
    uint8_t target = rq.mboxByte(0);
    Json* vd = vdEntry(rq, target);
    if (!isSource(vd)) return vd ? sim::kStWrongState : sim::kStNotExist;
    Json& list = (*vd)["snapshot"]["snapshots"];
    // With all set, the time is ignored and an empty list still succeeds; without it, a time that
    // matches nothing answers kStNotExist.
    bool all = rq.mbox[1] != 0;
    Json when = timeAt(rq, 0);
    Json kept = Json::array();
    bool found = false;
    for (const Json& s : list) {
        if (all || s["time"] == when) found = true;
        else kept.push_back(s);
    }
    if (!found && !all) return sim::kStNotExist;
    // A snapshot's views go with it.
    Json keptViews = Json::array();
    // Both filtered lists are complete before either is stored. The source must match as well as
    // the time, since one take request can give several drives snapshots of equal time.
    for (const Json& v : views(rq)) {
        bool gone = v.value("source", -1) == target && (all || v["time"] == when);
        if (!gone) keptViews.push_back(v);
    }
    list = kept;
    rq.controller()["snapshotViews"] = keptViews;
    rq.markDirty();
    return sim::kStOk;
}

int createView(Request& rq) {
    uint8_t target = rq.mboxByte(0);
    Json* vd = vdEntry(rq, target);
    if (!isSource(vd)) return vd ? sim::kStWrongState : sim::kStNotExist;
    // The time sits at byte 4, as in a view entry, whereas deleteSnapshot and deleteView read it
    // at byte 0.
    Json when = timeAt(rq, 4);
    for (const Json& s : (*vd)["snapshot"]["snapshots"]) {
        if (s["time"] != when) continue;
        for (const Json& v : views(rq))
            if (v.value("source", -1) == target && v["time"] == when) return sim::kStWrongState;
        views(rq).push_back(newView(rq, target, s, 0));
        rq.markDirty();
        return sim::kStOk;
    }
    return sim::kStNotExist;
}

int deleteView(Request& rq) {
    uint8_t target = rq.mboxByte(0);
    Json when = timeAt(rq, 0);
    Json& list = views(rq);
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].value("source", -1) != target || list[i]["time"] != when) continue;
        list.erase(i);
        rq.markDirty();
        return sim::kStOk;
    }
    return sim::kStNotExist;
}

int info(Request& rq) {
    uint8_t target = rq.mboxByte(0);
    Json* vd = vdEntry(rq, target);
    if (!isSource(vd)) return vd ? sim::kStWrongState : sim::kStNotExist;
    const Json& s = (*vd)["snapshot"];
    std::vector<const Json*> mine;
    for (const Json& v : views(rq))
        if (v.value("source", -1) == target) mine.push_back(&v);
    const Json& snaps = s["snapshots"];
    // The size comes from the configuration, not from the sectors kept with the snapshot state,
    // and stays 0 if the drive is not listed there.
    uint64_t sectors = 0;
    for (const simcfg::Vd& v : simcfg::virtualDrives(rq.controller(), rq.controller()["config"]))
        if (v.targetId == target) sectors = v.size;
    rq.put64(16, sectors);
    rq.put8(24, s.value("repository", 0));
    rq.put8(32, uint8_t(snaps.size()));
    rq.put8(33, uint8_t(mine.size()));
    rq.put8(34, 0);
    rq.put8(35, target);
    rq.put16(36, 0xFFFF - uint16_t(snaps.size() * 0x0800));
    for (size_t i = 0; i < snaps.size(); ++i) {
        size_t at = kInfoHeader + kSnapEntry * i;
        putTime(rq, at + 4, snaps[i]["time"]);
        rq.putText(at + 12, 16, snaps[i].value("name", ""));
        rq.put8(at + 76, 3);
    }
    for (size_t k = 0; k < mine.size(); ++k)
        putView(rq, kInfoHeader + kSnapEntry * snaps.size() + kViewEntry * k, *mine[k]);
    return sim::kStOk;
}

int viewInfo(Request& rq) {
    for (const Json& v : views(rq)) {
        if (v.value("targetId", -1) != rq.mboxByte(0)) continue;
        putView(rq, 0, v);
        // The 64 image bytes fill 72 to 135, a range putView leaves alone, just below its byte
        // 137.
        std::vector<uint8_t> image = deviceIdImage(rq.controller(), rq.mboxByte(0), true);
        rq.putBytes(72, image.data(), image.size());
        return sim::kStOk;
    }
    return sim::kStNotExist;
}

int viewList(Request& rq) {
    const Json& list = views(rq);
    rq.put32(4, uint32_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i) putView(rq, 8 + kViewEntry * i, list[i]);
    return sim::kStOk;
}

int repositoryMapping(Request& rq) {
    uint8_t repo = rq.mboxByte(0);
    Json* r = vdEntry(rq, repo);
    if (!r) return sim::kStNotExist;
    // The ids go out from byte 11 on while they are counted, and the count follows at byte 4. A
    // drive that no source uses answers a count of 0 with success.
    uint32_t n = 0;
    for (Json& vd : rq.controller()["config"]["virtualDrives"]) {
        if (!vd.contains("snapshot") || vd["snapshot"].value("repository", -1) != repo) continue;
        rq.put8(11 + n, vd.value("targetId", 0));
        ++n;
    }
    rq.put32(4, n);
    return sim::kStOk;
}

// No free fragments are kept in the repository.
int repositorySpace(Request& rq) {
    if (!vdEntry(rq, rq.mboxByte(0))) return sim::kStNotExist;
    rq.put32(8, 0);
    return sim::kStOk;
}

int cleanRepository(Request& rq) {
    Json* r = vdEntry(rq, rq.mboxByte(0));
    if (!r) return sim::kStNotExist;
    return r->value("repository", false) ? sim::kStOk : sim::kStWrongState;
}

}  // namespace

std::vector<uint8_t> deviceIdImage(const sim::Json& controller, uint8_t targetId, bool view) {
    std::vector<uint8_t> d(64, 0);
    d[1] = 0x83;
    d[3] = 20;    // one designator of 4 + 16 bytes
    d[4] = 0x01;  // binary
    d[5] = 0x03;  // NAA
    d[7] = 16;
    uint32_t lib = controller.value("libraryId", 0u);
    d[8] = 0x60;  // NAA 6
    d[9] = 0x0C;
    d[10] = 0x7E;
    d[11] = 0x50;
    // High byte first: a libraryId of 0x12345678 fills bytes 12 to 15 with 12 34 56 78.
    for (int i = 0; i < 4; ++i) d[12 + i] = uint8_t(lib >> (24 - 8 * i));
    // Tells a view from a virtual drive with the same target id, which would otherwise get an
    // equal identifier.
    d[22] = view ? 1 : 0;
    d[23] = targetId;
    return d;
}

bool snapshotEnabled(const sim::Json& vd) { return vd.contains("snapshot"); }

// enable stores keepOldest as false, so a newly enabled drive gives 0 or 1; with both set the
// result is 3.
uint8_t snapshotFlags(const sim::Json& vd) {
    if (!vd.contains("snapshot")) return 0;
    const sim::Json& s = vd["snapshot"];
    return uint8_t((s.value("auto", false) ? 1 : 0) | (s.value("keepOldest", false) ? 2 : 0));
}

}  // namespace simsnap

SIM_DCMD(0x030F0100, simsnap::enable);
SIM_DCMD(0x030F0200, simsnap::disable);
SIM_DCMD(0x030F0300, simsnap::take);
SIM_DCMD(0x030F0400, simsnap::deleteSnapshot);
SIM_DCMD(0x030F0500, simsnap::createView);
SIM_DCMD(0x030F0600, simsnap::deleteView);
SIM_DCMD(0x030F0800, simsnap::info);
SIM_DCMD(0x030F0900, simsnap::viewInfo);
SIM_DCMD(0x030F0A00, simsnap::viewList);
SIM_DCMD(0x030F0B00, simsnap::repositoryMapping);
SIM_DCMD(0x030F0C00, simsnap::repositorySpace);
SIM_DCMD(0x030F0D00, simsnap::cleanRepository);
