#include "sim/events.h"

#include <cstring>

namespace sim {

namespace {

constexpr uint64_t kEpoch2000 = 946684800;  // 2000-01-01 00:00:00 UTC
constexpr size_t kDefaultCapacity = 4096;

Json& events(Json& controller) {
    Json& ev = controller["events"];
    if (!ev.is_object()) ev = Json::object();
    if (!ev["log"].is_array()) ev["log"] = Json::array();
    return ev;
}

std::string hex(const std::vector<uint8_t>& bytes) {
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

std::vector<uint8_t> ldEventArg(uint8_t targetId) { return {targetId, 0, 0, 0}; }

uint32_t logEvent(Json& system, Json& controller, uint32_t code, int8_t eventClass, uint16_t locale,
                  const std::string& description, uint8_t argType, const std::vector<uint8_t>& args) {
    uint64_t now = system.value("clock", uint64_t(0));
    Json extra = Json::object();
    if (argType) extra["argType"] = argType;
    if (!args.empty()) extra["args"] = hex(args);
    Json& e = addEvent(controller, now, code, eventClass, locale, description, extra);
    uint32_t seq = e.value("seq", 0u);
    Json& log = events(controller)["log"];
    size_t capacity = controller["events"].value("capacity", kDefaultCapacity);
    if (capacity == 0) capacity = 1;
    if (log.size() > capacity) log.erase(log.begin(), log.begin() + (log.size() - capacity));
    return seq;
}

uint32_t newestEventSeq(const Json& controller) {
    const Json ev = controller.value("events", Json::object());
    return ev.value("nextSeq", 1u) - 1;
}

uint32_t oldestEventSeq(const Json& controller) {
    const Json ev = controller.value("events", Json::object());
    const Json log = ev.value("log", Json::array());
    if (log.empty() || !log.front().is_object()) return ev.value("nextSeq", 1u);
    return log.front().value("seq", 0u);
}

void encodeEvent(const Json& e, uint8_t* out) {
    memset(out, 0, 256);
    put32(out + 0, e.value("seq", 0u));
    uint32_t stamp;
    if (e.contains("stamp")) {
        stamp = e.value("stamp", 0u);
    } else {
        uint64_t t = e.value("time", uint64_t(0));
        stamp = t >= kEpoch2000 ? static_cast<uint32_t>(t - kEpoch2000) : 0xFF000000u | uint32_t(t & 0xFFFFFF);
    }
    put32(out + 4, stamp);
    put32(out + 8, e.value("code", 0u));
    put16(out + 12, static_cast<uint16_t>(e.value("locale", 0)));
    out[15] = static_cast<uint8_t>(e.value("class", 0));
    out[16] = static_cast<uint8_t>(e.value("argType", 0));
    std::string args = e.value("args", std::string());
    for (size_t i = 0; i + 1 < args.size() && i / 2 < 96; i += 2) {
        int hi = nibble(args[i]), lo = nibble(args[i + 1]);
        if (hi < 0 || lo < 0) break;
        out[32 + i / 2] = static_cast<uint8_t>(hi << 4 | lo);
    }
    std::string text = e.value("description", std::string());
    memcpy(out + 128, text.data(), text.size() < 128 ? text.size() : 128);
}

}  // namespace sim
