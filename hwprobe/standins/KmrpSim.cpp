// Stand-in for the configuration service's automation object, driven by the
// simulated system state:
//   "kmrp": {"methods": ["CmdRequest", "VCRequestEx", "VCRequest"] (CmdRequest only),
//            "cabinetProperty": 3 (absent: no such property),
//            "cabinetReply": 7 (absent: the cabinet request is answered without data),
//            "status": [[0, 1], [50, 2]] (status byte from each second of the caller's
//                      clock on, counted from TARNIX_CLOCK; [[0, 2]] when absent),
//            "statusReply": 0 (status word of the replies),
//            "objects": {"0x0108": "text"} (an object not listed: answered without data),
//            "fail": ["status", "read", "cabinet"] (those calls fail)}
// Every call is recorded in "kmrpLog" as "+<seconds>s <method> <request>", and
// the client name put into "kmrpClient", each under the state's lock; a call whose
// record cannot be saved fails.
#include "platform/linux/comserver.h"
#include "platform/linux/simstate.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kNames[] = {"SyncRequest",          "DefaultTimeout", "VCRequest",  "ServerCabinetNumber",
                              "ServerControlVersion", "VCRequestEx",    "ClientName", "CmdRequest",
                              "EnableEvents",         "DisableEvents"};
enum { ID_VC = 3, ID_CABINET = 4, ID_VCEX = 6, ID_CLIENT = 7, ID_CMD = 8 };

struct Service {
    plat::ComSimClock clock;
    time_t start;
};

// A refused state has no configuration (the refusal is reported).
nlohmann::json config() {
    nlohmann::json state;
    plat::simLoad(state);
    auto k = state.find("kmrp");
    return k != state.end() && k->is_object() ? *k : nlohmann::json::object();
}

bool listed(const nlohmann::json& cfg, const char* key, const std::string& what, bool absent) {
    auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_array()) return absent;
    for (const auto& v : *it)
        if (v.is_string() && v.get<std::string>() == what) return true;
    return false;
}

// Notes the call in the log; false when that cannot be saved (the call then fails).
bool record(Service* s, const std::string& what) {
    // A change of the state, as every writer of it makes one: under its lock.
    plat::SimLock lock;
    if (lock.error() != 0) return false;
    nlohmann::json state;
    if (plat::simLoad(state) != 0) return false;
    nlohmann::json& log = state["kmrpLog"];
    if (!log.is_array()) log = nlohmann::json::array();
    log.push_back("+" + std::to_string(static_cast<long long>(s->clock() - s->start)) + "s " + what);
    return plat::simSave(state) == 0;
}

int32_t getDispId(void*, const char* name, int32_t* id) {
    nlohmann::json cfg = config();
    for (int i = 0; i < 10; ++i) {
        if (strcmp(name, kNames[i]) != 0) continue;
        int32_t n = i + 1;
        if ((n == ID_CMD || n == ID_VCEX || n == ID_VC) && !listed(cfg, "methods", name, n == ID_CMD))
            return plat::COM_E_UNKNOWNNAME;
        if (n == ID_CABINET && !cfg.contains("cabinetProperty")) return plat::COM_E_UNKNOWNNAME;
        *id = n;
        return 0;
    }
    return plat::COM_E_UNKNOWNNAME;
}

void setBytes(plat::Variant* v, const std::string& data) {
    free(v->bytes);
    v->bytes = nullptr;
    v->len = 0;
    if (data.empty()) return;
    v->bytes = static_cast<uint8_t*>(malloc(data.size()));
    memcpy(v->bytes, data.data(), data.size());
    v->len = uint32_t(data.size());
}

// Answers one request: false when the call fails.
bool answer(Service* s, const char* method, uint32_t cmd, uint32_t obj, uint32_t* status, std::string* data) {
    nlohmann::json cfg = config();
    char what[64];
    const char* kind = cmd == 0x0C80 ? "status" : cmd == 0x0C00 ? "read" : cmd == 0xE204 ? "cabinet" : "other";
    if (cmd == 0x0C00) snprintf(what, sizeof what, "%s read 0x%04X", method, obj);
    else snprintf(what, sizeof what, "%s %s", method, kind);
    if (!record(s, what) || listed(cfg, "fail", kind, false)) return false;
    *status = cfg.value("statusReply", 0u);
    data->clear();
    if (cmd == 0x0C80) {
        long long elapsed = static_cast<long long>(s->clock() - s->start);
        int byte = 2;
        if (cfg.contains("status") && cfg["status"].is_array()) {
            for (const auto& step : cfg["status"])
                if (step.is_array() && step.size() == 2 && step[0].get<long long>() <= elapsed)
                    byte = step[1].get<int>();
        }
        data->push_back(char(byte));
    } else if (cmd == 0x0C00) {
        char key[16];
        snprintf(key, sizeof key, "0x%04X", obj);
        if (cfg.contains("objects") && cfg["objects"].contains(key)) {
            *data = cfg["objects"][key].get<std::string>();
            data->push_back('\0');
        }
    } else if (cmd == 0xE204) {
        *status = 0;
        if (cfg.contains("cabinetReply")) {
            unsigned n = cfg["cabinetReply"].get<unsigned>();
            data->push_back(char(n & 0xFF));
            data->push_back(char(n >> 8));
        }
    }
    return true;
}

uint32_t get32(const uint8_t* p, int off) {
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24;
}

int32_t invoke(void* self, int32_t id, plat::InvokeKind kind, plat::Variant* args, unsigned count,
               plat::Variant* result) {
    auto* s = static_cast<Service*>(self);
    if (id == ID_CLIENT && kind == plat::INVOKE_PUT && count == 1 && args[0].type == plat::VT_TEXT) {
        plat::SimLock lock;
        if (lock.error() != 0) return plat::COM_E_FAIL;
        nlohmann::json state;
        if (plat::simLoad(state) != 0) return plat::COM_E_FAIL;
        state["kmrpClient"] = args[0].text ? args[0].text : "";
        return plat::simSave(state) == 0 ? 0 : plat::COM_E_FAIL;
    }
    if (id == ID_CABINET && kind == plat::INVOKE_GET && result) {
        if (!record(s, "ServerCabinetNumber")) return plat::COM_E_FAIL;
        nlohmann::json cfg = config();
        result->type = plat::VT_I2;
        result->i2 = int16_t(cfg.value("cabinetProperty", 0));
        return 0;
    }
    if (kind != plat::INVOKE_METHOD) return plat::COM_E_MEMBERNOTFOUND;
    uint32_t status = 0;
    std::string data;
    if (id == ID_CMD) {
        if (count != 3 || args[0].type != plat::VT_BYTES || !args[0].bytes || args[0].len < 48)
            return plat::COM_E_TYPEMISMATCH;
        uint8_t* h = args[0].bytes;
        if (!answer(s, "CmdRequest", get32(h, 12), get32(h, 16), &status, &data)) return plat::COM_E_FAIL;
        for (int i = 0; i < 4; ++i) {
            h[28 + i] = uint8_t(status >> (8 * i));
            h[8 + i] = uint8_t(uint32_t(data.size()) >> (8 * i));
        }
        setBytes(&args[1], data);
        return 0;
    }
    if (id == ID_VCEX || id == ID_VC) {
        if (count != (id == ID_VCEX ? 8u : 7u)) return plat::COM_E_TYPEMISMATCH;
        const char* name = id == ID_VCEX ? "VCRequestEx" : "VCRequest";
        if (!answer(s, name, uint16_t(args[0].i2), uint16_t(args[1].i2), &status, &data)) return plat::COM_E_FAIL;
        args[5].ui1 = uint8_t(status);
        setBytes(&args[4], data);
        return 0;
    }
    return plat::COM_E_MEMBERNOTFOUND;
}

void destroy(void* self) { delete static_cast<Service*>(self); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t comsimCreateObject(const char*, plat::ComSimClock clock,
                                                                             plat::ComServerObject* out) {
    const char* start = getenv("TARNIX_CLOCK");
    auto* s = new Service{clock, start && *start ? static_cast<time_t>(strtoll(start, nullptr, 10)) : clock()};
    out->self = s;
    out->getDispId = getDispId;
    out->invoke = invoke;
    out->destroy = destroy;
    return 0;
}
