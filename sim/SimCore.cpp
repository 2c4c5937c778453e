// Request accessors, handler registry and state helpers.
#include "sim/SimCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

namespace sim {

// The request holds references to the state and the data area, so they must outlive it. The
// transferred count starts at the full length, for handlers that never set it.
Request::Request(Kind kind, Json& system, Json& controller, uint32_t opcode, Direction dir, std::vector<uint8_t>& data)
    : kind_(kind), system_(system), controller_(controller), opcode_(opcode), dir_(dir), data_(data),
      transferred_(static_cast<uint32_t>(data.size())) {}

// Byte 5, for example, is bits 8 to 15 of mbox[1]. Past the last byte it reads 0, so mboxU16(11)
// yields byte 11 alone.
uint8_t Request::mboxByte(unsigned i) const {
    if (i >= 12) return 0;
    return static_cast<uint8_t>(mbox[i / 4] >> (8 * (i % 4)));
}

uint16_t Request::mboxU16(unsigned byteOffset) const {
    return static_cast<uint16_t>(mboxByte(byteOffset) | (mboxByte(byteOffset + 1) << 8));
}

void Request::setMboxByte(unsigned i, uint8_t v) {
    if (i >= 12) return;
    unsigned shift = 8 * (i % 4);
    mbox[i / 4] = (mbox[i / 4] & ~(0xFFu << shift)) | (static_cast<uint32_t>(v) << shift);
}

// Subtracts instead of adding off and width, whose sum could wrap. For a size of 8, offset 6 and
// width 4 fail because 4 is more than the 2 left.
static bool inside(size_t off, size_t width, size_t size) { return off <= size && width <= size - off; }

bool Request::putBytes(size_t off, const void* src, size_t n) {
    if (!inside(off, n, data_.size())) return false;
    // With n 0, src or the vector's data may be null, which memcpy must not be given.
    if (n) memcpy(data_.data() + off, src, n);
    return true;
}

template <typename T>
static bool putLe(std::vector<uint8_t>& d, size_t off, T v) {
    if (!inside(off, sizeof(T), d.size())) return false;
    // Shifting byte by byte gives little-endian order on any host and needs no alignment of off.
    for (size_t i = 0; i < sizeof(T); ++i) d[off + i] = static_cast<uint8_t>(v >> (8 * i));
    return true;
}

template <typename T>
static T getLe(const std::vector<uint8_t>& d, size_t off) {
    if (!inside(off, sizeof(T), d.size())) return 0;
    T v = 0;
    // Widened to T before the shift, so that the upper bytes of a 64-bit value are not shifted out
    // of an int.
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(d[off + i]) << (8 * i));
    return v;
}

bool Request::put8(size_t off, uint8_t v) { return putLe(data_, off, v); }
bool Request::put16(size_t off, uint16_t v) { return putLe(data_, off, v); }
bool Request::put32(size_t off, uint32_t v) { return putLe(data_, off, v); }
bool Request::put64(size_t off, uint64_t v) { return putLe(data_, off, v); }
uint8_t Request::get8(size_t off) const { return getLe<uint8_t>(data_, off); }
uint16_t Request::get16(size_t off) const { return getLe<uint16_t>(data_, off); }
uint32_t Request::get32(size_t off) const { return getLe<uint32_t>(data_, off); }
uint64_t Request::get64(size_t off) const { return getLe<uint64_t>(data_, off); }

// Unlike putLe, writes as much of the field as fits instead of refusing it. The text "ABC" in a
// width of 8 leaves five fill bytes.
static void putField(std::vector<uint8_t>& d, size_t off, size_t width, const std::string& text, uint8_t fill) {
    for (size_t i = 0; i < width; ++i) {
        size_t at = off + i;
        if (at < off || at >= d.size()) return;
        d[at] = i < text.size() ? static_cast<uint8_t>(text[i]) : fill;
    }
}

void Request::putText(size_t off, size_t width, const std::string& text) { putField(data_, off, width, text, 0); }

void Request::putPadded(size_t off, size_t width, const std::string& text) { putField(data_, off, width, text, ' '); }

std::string Request::getText(size_t off, size_t width) const {
    std::string s;
    for (size_t i = 0; i < width; ++i) {
        size_t at = off + i;
        if (at < off || at >= data_.size() || data_[at] == 0) break;
        s.push_back(static_cast<char>(data_[at]));
    }
    return s;
}

uint64_t Request::now() const {
    auto it = system_.find("clock");
    return it != system_.end() && it->is_number_integer() ? it->get<uint64_t>() : 0;
}

void Request::setPassThrough(uint16_t deviceId, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength) {
    deviceId_ = deviceId;
    lun_ = lun;
    cdbLength_ = cdbLength > 16 ? 16 : cdbLength;
    // Cleared first so that bytes past a short command read 0 and not those of an earlier one.
    memset(cdb_, 0, sizeof cdb_);
    memcpy(cdb_, cdb, cdbLength_);
}

// ---- registry ----

namespace {
struct Registry {
    std::map<uint32_t, Handler> dcmd;
    std::map<uint8_t, Handler> passThrough;
    std::vector<std::string> duplicates;
};
// Built on first use, because registrations run in the constructors of static objects in the
// handler files, whose order between files the language does not fix.
Registry& registry() {
    static Registry r;
    return r;
}
std::string hexOpcode(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}
}  // namespace

DcmdRegistration::DcmdRegistration(uint32_t opcode, Handler h) {
    Registry& r = registry();
    if (!r.dcmd.emplace(opcode, h).second) r.duplicates.push_back("dcmd " + hexOpcode(opcode));
}

PassThroughRegistration::PassThroughRegistration(uint8_t scsiOpcode, Handler h) {
    Registry& r = registry();
    if (!r.passThrough.emplace(scsiOpcode, h).second) r.duplicates.push_back("scsi " + hexOpcode(scsiOpcode));
}

Handler findDcmdHandler(uint32_t opcode) {
    const auto& t = registry().dcmd;
    auto it = t.find(opcode);
    return it == t.end() ? nullptr : it->second;
}

Handler findPassThroughHandler(uint8_t scsiOpcode) {
    const auto& t = registry().passThrough;
    auto it = t.find(scsiOpcode);
    return it == t.end() ? nullptr : it->second;
}

const std::vector<std::string>& duplicateRegistrations() { return registry().duplicates; }

// ---- state helpers ----

static Json* findIn(Json& controller, const char* list, const char* key, uint32_t value) {
    auto it = controller.find(list);
    if (it == controller.end() || !it->is_array()) return nullptr;
    for (Json& e : *it) {
        auto k = e.find(key);
        if (k != e.end() && k->is_number_integer() && k->get<int64_t>() == int64_t(value)) return &e;
    }
    return nullptr;
}

namespace {

// Positions of a controller's drives by device id, so a lookup costs the same
// whatever the number of drives. Checked on every hit and rebuilt when the
// list changed shape or an id is not found, so it never answers wrongly.
struct DriveIndex {
    // Kept only to be compared with the list's present address, never followed.
    const Json* drives = nullptr;
    size_t size = 0;
    std::unordered_map<uint16_t, size_t> at;
};

std::unordered_map<const Json*, DriveIndex>& driveIndexes() {
    static std::unordered_map<const Json*, DriveIndex> indexes;
    return indexes;
}

void rebuildIndex(DriveIndex& index, const Json& drives) {
    index.drives = &drives;
    index.size = drives.size();
    index.at.clear();
    for (size_t i = 0; i < drives.size(); ++i) {
        auto k = drives[i].find("deviceId");
        if (k != drives[i].end() && k->is_number_integer())
            index.at.emplace(static_cast<uint16_t>(k->get<int64_t>()), i);
    }
}

// A stored position may be stale after the list was edited in place, so the range and the entry's
// own id are checked before it is answered.
Json* hit(DriveIndex& index, Json& drives, uint16_t deviceId) {
    auto it = index.at.find(deviceId);
    if (it == index.at.end() || it->second >= drives.size()) return nullptr;
    Json& d = drives[it->second];
    auto k = d.find("deviceId");
    if (k == d.end() || !k->is_number_integer() || k->get<int64_t>() != int64_t(deviceId)) return nullptr;
    return &d;
}

}  // namespace

void forgetIndexes() { driveIndexes().clear(); }

Json* findDrive(Json& controller, uint16_t deviceId) {
    auto list = controller.find("drives");
    if (list == controller.end() || !list->is_array()) return nullptr;
    Json& drives = *list;
    DriveIndex& index = driveIndexes()[&controller];
    if (index.drives == &drives && index.size == drives.size()) {
        if (Json* d = hit(index, drives, deviceId)) return d;
    }
    // Reached when the list moved or changed size, or when the id was not found: ids may have
    // changed in a list of the same size. An id that no drive has thus costs a rebuild on each
    // call.
    rebuildIndex(index, drives);
    return hit(index, drives, deviceId);
}

Json* findEnclosure(Json& controller, uint16_t deviceId) {
    return findIn(controller, "enclosures", "deviceId", deviceId);
}

int refuseScsi(Request& rq) {
    rq.setScsiStatus(kScsiCheckCondition);
    rq.setTransferred(0);
    return kStScsiError;
}

Json& addEvent(Json& controller, uint64_t time, uint32_t code, int8_t eventClass, uint16_t locale,
               const std::string& description, const Json& extra) {
    Json& ev = controller["events"];
    if (!ev.is_object()) ev = Json::object();
    // The last number stores nextSeq as 0xFFFFFFFF, which min brings back to 0xFFFFFFFE for the
    // next event, so the counter never wraps.
    const uint32_t seq = std::min(ev.value("nextSeq", 1u), kLastEventSeq);
    ev["nextSeq"] = seq + 1;
    Json& log = ev["log"];
    if (!log.is_array()) log = Json::array();
    // Only an entry that already bears the last number is replaced; the first event to take it is
    // added after 0xFFFFFFFD as usual.
    if (seq == kLastEventSeq && !log.empty() && log.back().is_object() && log.back().value("seq", 0u) == seq)
        log.erase(log.size() - 1);
    Json e = {{"seq", seq},          {"time", time},     {"code", code},
              {"class", eventClass}, {"locale", locale}, {"description", description}};
    // Copied last, so a key in extra overrides the standard field of the same name.
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
    log.push_back(std::move(e));
    // The reference points into the log array and holds only until the next change to it.
    return log.back();
}

uint32_t operationElapsed(const Json& op, uint64_t now) {
    uint64_t start = op.value("startedAt", uint64_t(0));
    uint64_t duration = op.value("durationSec", uint64_t(0));
    // A start in the future counts as 0 elapsed; the unsigned difference would wrap.
    uint64_t elapsed = now > start ? now - start : 0;
    if (elapsed > duration) elapsed = duration;
    return elapsed > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(elapsed);
}

uint16_t operationProgress(const Json& op, uint64_t now) {
    uint64_t duration = op.value("durationSec", uint64_t(0));
    // An operation without a duration counts as complete, which also avoids a division by zero.
    if (duration == 0) return 0xFFFF;
    uint64_t elapsed = operationElapsed(op, now);
    // Elapsed fits 32 bits, so the product fits 64. After 30 of 120 seconds, 30 * 65535 / 120
    // gives 16383, rounded down.
    return static_cast<uint16_t>(elapsed * 0xFFFF / duration);
}

bool propertyOn(const Json& c, const char* key, bool def) {
    auto props = c.find("properties");
    if (props == c.end() || !props->is_object()) return def;
    auto it = props->find(key);
    if (it == props->end()) return def;
    if (it->is_boolean()) return it->get<bool>();
    // Numbers are cut to an int first, so 0.5 reads as off; a string or null falls back to def.
    return it->is_number() ? it->get<int>() != 0 : def;
}

}  // namespace sim
