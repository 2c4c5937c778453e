/*
 * Keeps the controller's event log and turns its entries into 256-byte firmware records. logEvent
 * takes an event's data from the table and logRawEvent takes it from its caller; both end in
 * append, which adds the event, hands it to a running capture and then trims the log to its
 * capacity. The argument builders make byte areas that append stores as hex text and encodeEvent
 * turns back into bytes. The state shared by these steps lies in the controller's JSON, under
 * "events" and "eventCapture".
 */
#include "sim/events.h"

#include <algorithm>
#include <cstring>

#include "sim/SimClock.h"

namespace sim {

namespace {

// events.h expands the same EventTable.def into the Event enum, so an entry's position equals its
// enum value and eventEntry can index without a search. Both expansions must see the same entries
// in the same order.
constexpr EventEntry kEventTable[] = {
#define SIM_EVENT(name, code, cls, locale, type, text) {#name, code, kEv##cls, kLoc##locale, kArg##type, text},
#include "sim/EventTable.def"
#undef SIM_EVENT
};
constexpr size_t kEventCount = sizeof kEventTable / sizeof kEventTable[0];

constexpr size_t kDefaultCapacity = 4096;
constexpr size_t kEventRecordBytes = 256;
constexpr size_t kCaptureCapacity = 1024;  // event records: eight segments of 32,768 bytes

Json& events(Json& controller) {
    Json& ev = controller["events"];
    if (!ev.is_object()) ev = Json::object();
    if (!ev["log"].is_array()) ev["log"] = Json::array();
    return ev;
}

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Low byte first, as the record and its argument areas are stored: 0x1234 becomes 34 12.
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> pdEventArg(const Json& drive) {
    std::vector<uint8_t> a(4);
    put16(a.data(), static_cast<uint16_t>(drive.value("deviceId", 0)));
    a[2] = static_cast<uint8_t>(drive.value("enclosureIndex", 0));
    a[3] = static_cast<uint8_t>(drive.value("slot", 0));
    return a;
}

std::vector<uint8_t> pdStateEventArg(const Json& drive, int from, int to) {
    std::vector<uint8_t> a = pdEventArg(drive);
    a.resize(12);
    put32(a.data() + 4, static_cast<uint32_t>(from));
    put32(a.data() + 8, static_cast<uint32_t>(to));
    return a;
}

std::vector<uint8_t> ldEventArg(uint8_t targetId) { return {targetId, 0, 0, 0}; }

std::vector<uint8_t> ldStateEventArg(uint8_t targetId, int from, int to) {
    std::vector<uint8_t> a = ldEventArg(targetId);
    a.resize(12);
    put32(a.data() + 4, static_cast<uint32_t>(from));
    put32(a.data() + 8, static_cast<uint32_t>(to));
    return a;
}

std::vector<uint8_t> spareEventArg(const Json& drive, const Json& spare) {
    std::vector<uint8_t> a = pdEventArg(drive);
    a.resize(12);
    // Named so that it outlives the reference below, which binds to it when the spare has no
    // dedicatedTo array.
    const Json none = Json::array();
    auto to = spare.find("dedicatedTo");
    const Json& arrays = to != spare.end() && to->is_array() ? *to : none;
    a[8] = static_cast<uint8_t>((arrays.empty() ? 0 : 1) | (spare.value("revertible", false) ? 2 : 0) |
                                (spare.value("affinity", false) ? 4 : 0));
    // As many array references as the argument area holds after its first 12 bytes.
    size_t n = 0;
    for (const Json& ref : arrays) {
        // 12 + 42 * 2 = 96 bytes, the most encodeEvent copies. Entries that are not integers are
        // passed over and not counted in byte 11.
        if (n == 42) break;
        if (!ref.is_number_integer()) continue;
        a.resize(a.size() + 2);
        put16(a.data() + 12 + 2 * n++, static_cast<uint16_t>(ref.get<int64_t>()));
    }
    a[11] = static_cast<uint8_t>(n);
    return a;
}

const EventEntry& eventEntry(Event event) { return kEventTable[static_cast<size_t>(event)]; }

const EventEntry* eventTable(size_t* count) {
    *count = kEventCount;
    return kEventTable;
}

namespace {

// A running capture (controller["eventCapture"]) takes the firmware record of each
// event into its "data": up to the number of events it was started with (0: as many
// as its buffer holds); a full capture then takes no more, a continuous one drops its
// oldest record.
void captureEvent(Json& controller, const Json& event) {
    auto found = controller.find("eventCapture");
    if (found == controller.end() || !found->is_object() || !found->value("running", false)) return;
    Json& cap = *found;
    uint8_t record[kEventRecordBytes];
    encodeEvent(event, record);
    std::string data = cap.value("data", std::string());
    size_t most = cap.value("value", 0u);
    // 0 means the full buffer and a larger number is cut to it, so most lies between 1 and 1024
    // and most - 1 below cannot wrap.
    most = most == 0 ? kCaptureCapacity : std::min(most, kCaptureCapacity);
    const size_t recordHex = 2 * kEventRecordBytes;
    if (data.size() / recordHex >= most) {
        if (cap.value("mode", 0) != 0) return;  // full
        // Lengths count hex digits, 512 to a record. With most = 4 and 2048 digits held, 2048 - 3
        // * 512 = 512 digits go from the front, which makes room for one record.
        data.erase(0, data.size() - (most - 1) * recordHex);
    }
    data += hexBytes(std::vector<uint8_t>(record, record + sizeof record));
    cap["data"] = data;
}

// The firmware's time stamp of a moment: seconds since 2000, or seconds since the
// start with the top byte 0xFF before then.
uint32_t stampOf(int64_t t) {
    // A moment 5 seconds after the epoch gives 5; t = 100, long before it, gives 0xFF000064.
    return t >= kFirmwareEpoch ? static_cast<uint32_t>(t - kFirmwareEpoch)
                               : 0xFF000000u | uint32_t(uint64_t(t) & 0xFFFFFF);
}

uint32_t append(Json& controller, uint64_t time, uint32_t code, int8_t eventClass, uint16_t locale,
                const std::string& description, uint8_t argType, const std::vector<uint8_t>& args) {
    Json extra = Json::object();
    if (argType) extra["argType"] = argType;
    if (!args.empty()) extra["args"] = hexBytes(args);
    // A controller whose time was set (-AdpSetTime) stamps its events with its own time.
    const int64_t offset = controllerClockOffset(controller);
    // Without an offset no stamp is stored, and encodeEvent derives one from the event's time.
    if (offset != 0) extra["stamp"] = stampOf(controllerClock(controller, time));
    Json& e = addEvent(controller, time, code, eventClass, locale, description, extra);
    // Read before the trim, which can remove or move the entry that e refers to. The capture runs
    // before the trim for the same reason.
    uint32_t seq = e.value("seq", 0u);
    captureEvent(controller, e);
    Json& log = events(controller)["log"];
    const size_t capacity = eventLogCapacity(controller);
    if (log.size() > capacity) log.erase(log.begin(), log.begin() + (log.size() - capacity));
    return seq;
}

uint32_t appendEvent(Json& controller, uint64_t time, Event event, const std::vector<uint8_t>& args,
                     const std::vector<std::string>& words, int eventClass) {
    const EventEntry& entry = eventEntry(event);
    std::string text;
    size_t next = 0;
    // Each %s takes the next word, or nothing once the words run out; surplus words are ignored
    // and other percent signs are copied as they are.
    for (const char* p = entry.description; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < words.size()) text += words[next];
            ++next;
            ++p;
        } else {
            text += *p;
        }
    }
    // kTableClass is 0x100, outside the int8_t range, so it cannot be mistaken for a real class
    // given by the caller.
    return append(controller, time, entry.code,
                  static_cast<int8_t>(eventClass == kTableClass ? entry.eventClass : eventClass), entry.locale, text,
                  entry.argType, args);
}

}  // namespace

uint32_t logEvent(Json& system, Json& controller, Event event, const std::vector<uint8_t>& args,
                  const std::vector<std::string>& words, int eventClass) {
    return appendEvent(controller, system.value("clock", uint64_t(0)), event, args, words, eventClass);
}

uint32_t logRawEvent(Json& system, Json& controller, uint32_t code, int8_t eventClass, uint16_t locale,
                     const std::string& description, uint8_t argType, const std::vector<uint8_t>& args) {
    return append(controller, system.value("clock", uint64_t(0)), code, eventClass, locale, description, argType, args);
}

uint32_t newestEventSeq(const Json& controller) {
    const Json ev = controller.value("events", Json::object());
    // Without a nextSeq this answers 0, while oldestEventSeq answers 1 for an empty log.
    return ev.value("nextSeq", 1u) - 1;
}

uint32_t oldestEventSeq(const Json& controller) {
    const Json ev = controller.value("events", Json::object());
    const Json log = ev.value("log", Json::array());
    if (log.empty() || !log.front().is_object()) return ev.value("nextSeq", 1u);
    return log.front().value("seq", 0u);
}

size_t eventLogCapacity(const Json& controller) {
    auto ev = controller.find("events");
    const size_t capacity = ev != controller.end() && ev->is_object() ? ev->value("capacity", kDefaultCapacity)
                                                                      : kDefaultCapacity;
    // A capacity of 0 counts as 1, so the trim in append leaves at least the newest event.
    return capacity ? capacity : 1;
}

void skipEventSeqs(Json& controller, uint32_t count) {
    Json& ev = events(controller);
    // The sum is made in 64 bits so that a large count cannot wrap before it is capped at one past
    // kLastEventSeq.
    ev["nextSeq"] = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t(ev.value("nextSeq", 1u)) + count, kLastEventSeq + 1ull));
}

void encodeEvent(const Json& e, uint8_t* out) {
    memset(out, 0, 256);
    put32(out + 0, e.value("seq", 0u));
    uint32_t stamp;
    if (e.contains("stamp")) {
        stamp = e.value("stamp", 0u);
    } else {
        stamp = stampOf(static_cast<int64_t>(e.value("time", uint64_t(0))));
    }
    put32(out + 4, stamp);
    put32(out + 8, e.value("code", 0u));
    put16(out + 12, static_cast<uint16_t>(e.value("locale", 0)));
    out[15] = static_cast<uint8_t>(e.value("class", 0));
    out[16] = static_cast<uint8_t>(e.value("argType", 0));
    std::string args = e.value("args", std::string());
    // Stops after 96 bytes, so the arguments end at byte 127, just before the text. An odd last
    // digit is dropped, and the first character that is not hex ends the copy.
    for (size_t i = 0; i + 1 < args.size() && i / 2 < 96; i += 2) {
        int hi = nibble(args[i]), lo = nibble(args[i + 1]);
        if (hi < 0 || lo < 0) break;
        out[32 + i / 2] = static_cast<uint8_t>(hi << 4 | lo);
    }
    std::string text = e.value("description", std::string());
    // A text of 128 bytes or more fills the field with no terminating zero; a shorter one is
    // followed by zeros from the memset.
    memcpy(out + 128, text.data(), text.size() < 128 ? text.size() : 128);
}

}  // namespace sim
