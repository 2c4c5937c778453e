// quarnsim: sets up and inspects the controller simulator's state file.
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "SimState.h"
#include "events.h"
#include "platform/stdstreams.h"

namespace {

using sim::Json;

const char kUsage[] =
    "usage: quarnsim COMMAND ...\n"
    "  init [--controllers N] [--enclosures E] [--drives M] [--direct D]\n"
    "       [--kinds mix|sas-hdd|sas-ssd|sata-hdd|sata-ssd] [--size BLOCKS|NG|NT]\n"
    "  fault TARGET STATUS [COUNT|always] [--controller INDEX]\n"
    "        TARGET: a direct-command opcode, ctrlinfo, ctrllist, init, pd or pd:SCSIOPCODE\n"
    "  fault clear\n"
    "  clock +SECONDS\n"
    "  set JSON-POINTER JSON-VALUE\n"
    "  show [JSON-POINTER]\n"
    "  event CODE CLASS DESCRIPTION [--locale L] [--type T] [--args HEX] [--controller INDEX]\n"
    "The state file is $QUARNLIB_SIM_STATE, else quarnlib-sim.json here.\n";

constexpr uint64_t kClockMax = 0xFFFFFFFFull;

int usage() {
    fputs(kUsage, stderr);
    return 1;
}

bool parseNumber(const char* s, uint64_t& out) {
    if (!s || !*s || *s == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(s, &end, 0);
    if (errno || *end) return false;
    out = v;
    return true;
}

bool parseInt(const char* s, int& out, int max) {
    uint64_t v;
    if (!parseNumber(s, v) || v > static_cast<uint64_t>(max)) return false;
    out = static_cast<int>(v);
    return true;
}

// A size in blocks, or in decimal gigabytes/terabytes with a G or T suffix.
bool parseSize(const std::string& s, uint64_t& blocks) {
    if (s.empty()) return false;
    char last = static_cast<char>(toupper(static_cast<unsigned char>(s.back())));
    uint64_t scale = last == 'G' ? 1000000000ull : last == 'T' ? 1000000000000ull : 0;
    std::string digits = scale ? s.substr(0, s.size() - 1) : s;
    uint64_t v;
    if (!parseNumber(digits.c_str(), v) || v == 0) return false;
    if (scale && v > UINT64_MAX / scale) return false;   // would wrap
    blocks = scale ? v * scale / 512 : v;
    return blocks != 0;
}

// Every command reads, changes and writes the state under one hold of the lock.
bool loadOrDefault(sim::StateLock& lock, Json& state) {
    if (lock.ok() && lock.load(state)) return true;
    fprintf(stderr, "quarnsim: %s\n", lock.error().c_str());
    return false;
}

int save(const Json& state, sim::StateLock& lock) {
    if (lock.save(state)) return 0;
    fprintf(stderr, "quarnsim: %s\n", lock.error().c_str());
    return 2;
}

int cmdInit(int argc, char** argv, sim::StateLock& lock) {
    sim::SystemSpec plan;
    // Options come in pairs: NAME VALUE.
    for (int i = 0; i < argc; i += 2) {
        std::string opt = argv[i];
        const char* val = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!val) return usage();
        bool ok = true;
        if (opt == "--controllers") ok = parseInt(val, plan.controllers, 16 * 16);
        else if (opt == "--enclosures") ok = parseInt(val, plan.enclosures, 32);
        else if (opt == "--drives") ok = parseInt(val, plan.drives, 4000);
        else if (opt == "--direct") ok = parseInt(val, plan.directDrives, 4000);
        else if (opt == "--kinds") {
            plan.kinds = val;
            ok = plan.kinds == "mix" || plan.kinds == "sas-hdd" || plan.kinds == "sas-ssd" ||
                 plan.kinds == "sata-hdd" || plan.kinds == "sata-ssd";
        } else if (opt == "--size") ok = parseSize(val, plan.sizeBlocks);
        else ok = false;
        if (!ok) return usage();
    }
    if (!sim::specFits(plan)) {
        fprintf(stderr, "quarnsim: at most 255 drives per enclosure and 256 outside enclosures\n");
        return 1;
    }
    if (!lock.ok()) {
        fprintf(stderr, "quarnsim: %s\n", lock.error().c_str());
        return 2;
    }
    int rc = save(sim::buildSystem(plan), lock);
    if (rc == 0)
        printf("%d controller(s), %d enclosure(s) and %d drive(s) each: %s\n", plan.controllers,
               plan.enclosures, plan.drives, lock.path().c_str());
    return rc;
}

int cmdFault(int argc, char** argv, sim::StateLock& lock) {
    Json state;
    if (!loadOrDefault(lock, state)) return 2;
    if (argc == 1 && strcmp(argv[0], "clear") == 0) {
        state["faults"] = Json::array();
        return save(state, lock);
    }
    if (argc < 2) return usage();
    Json f = Json::object();
    std::string target = argv[0];
    uint64_t v;
    if (target == "ctrlinfo" || target == "ctrllist" || target == "init" || target == "pd") {
        f["target"] = target;
    } else if (target.compare(0, 3, "pd:") == 0) {
        if (!parseNumber(target.c_str() + 3, v) || v > 0xFF) return usage();
        f["target"] = "pd";
        f["opcode"] = v;
    } else if (parseNumber(target.c_str(), v) && v <= 0xFFFFFFFFull) {
        f["target"] = "dcmd";
        f["opcode"] = v;
    } else {
        return usage();
    }
    if (!parseNumber(argv[1], v) || v > 0x7FFFFFFF) return usage();   // any int result
    f["status"] = v;
    f["count"] = 1;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--controller" && i + 1 < argc) {
            int index;
            if (!parseInt(argv[++i], index, 4096)) return usage();
            const Json& ctrls = state["controllers"];
            if (!ctrls.is_array() || static_cast<size_t>(index) >= ctrls.size()) {
                fprintf(stderr, "quarnsim: no controller %d\n", index);
                return 1;
            }
            f["controller"] = ctrls[index].value("libraryId", 0u);
        } else if (a == "always") {
            f["count"] = -1;
        } else if (parseNumber(a.c_str(), v) && v > 0 && v < 0x7FFFFFFF) {
            f["count"] = v;
        } else {
            return usage();
        }
    }
    if (!state["faults"].is_array()) state["faults"] = Json::array();
    state["faults"].push_back(f);
    return save(state, lock);
}

int cmdClock(int argc, char** argv, sim::StateLock& lock) {
    if (argc != 1) return usage();
    const char* s = argv[0][0] == '+' ? argv[0] + 1 : argv[0];
    uint64_t seconds;
    if (!parseNumber(s, seconds)) return usage();
    Json state;
    if (!loadOrDefault(lock, state)) return 2;
    // Event and operation times are 32-bit on the controller.
    uint64_t now = state.value("clock", uint64_t(0));
    if (seconds > kClockMax || now > kClockMax - seconds) {
        fprintf(stderr, "quarnsim: the clock would pass 0x%llX\n", static_cast<unsigned long long>(kClockMax));
        return usage();
    }
    sim::advanceClock(state, seconds);
    return save(state, lock);
}

// A pointer that replaces the whole state, or that would make an array grow by
// more than one element, breaks the state: refused.
bool pointerFits(const Json& state, const std::string& text) {
    if (text.empty() || text[0] != '/') return false;
    const Json* at = &state;
    size_t pos = 1;
    for (;;) {
        size_t end = text.find('/', pos);
        std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        bool last = end == std::string::npos;
        for (size_t t = 0; (t = token.find('~', t)) != std::string::npos; ++t)
            token.replace(t, 2, token.compare(t, 2, "~1") == 0 ? "/" : "~");
        bool numeric = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
        if (at && at->is_array()) {
            if (token == "-") {
                if (!last) return false;
            } else if (!numeric || token.size() > 9 || std::stoul(token) > at->size()) {
                return false;
            }
            at = token != "-" && std::stoul(token) < at->size() ? &(*at)[std::stoul(token)] : nullptr;
        } else if (at && at->is_object()) {
            auto it = at->find(token);
            at = it == at->end() ? nullptr : &*it;
        } else if (at) {
            return false;   // a number or text holds no member
        } else if (numeric && token != "0") {
            return false;   // a new array starts at element 0
        }
        if (last) return true;
        pos = end + 1;
    }
}

int cmdSet(int argc, char** argv, sim::StateLock& lock) {
    if (argc != 2) return usage();
    Json state;
    if (!loadOrDefault(lock, state)) return 2;
    if (!pointerFits(state, argv[0])) {
        fprintf(stderr, "quarnsim: %s: not a place in the state\n", argv[0]);
        return usage();
    }
    if (!sim::jsonWithinDepth(argv[1])) {
        fprintf(stderr, "quarnsim: the value is nested too deep\n");
        return usage();
    }
    Json value = Json::parse(argv[1], nullptr, false);
    if (value.is_discarded()) value = std::string(argv[1]);   // a bare word is a text
    try {
        state[Json::json_pointer(argv[0])] = value;
    } catch (const std::exception& e) {
        fprintf(stderr, "quarnsim: %s\n", e.what());
        return 1;
    }
    return save(state, lock);
}

int cmdShow(int argc, char** argv, sim::StateLock& lock) {
    if (argc > 1) return usage();
    Json state;
    if (!loadOrDefault(lock, state)) return 2;
    try {
        const Json& j = argc ? state.at(Json::json_pointer(argv[0])) : state;
        printf("%s\n", j.dump(2).c_str());
    } catch (const std::exception& e) {
        fprintf(stderr, "quarnsim: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Appends an event to a controller's log, stamped by the virtual clock.
int cmdEvent(int argc, char** argv, sim::StateLock& lock) {
    if (argc < 3) return usage();
    uint64_t code, cls;
    if (!parseNumber(argv[0], code) || code > 0xFFFFFFFFull) return usage();
    // The class is a signed byte: 0..127, or 128..255 for the negative values.
    if (!parseNumber(argv[1], cls) || cls > 0xFF) return usage();
    std::string description = argv[2];
    int locale = 0x0020, type = 0, index = 0;
    std::vector<uint8_t> args;
    for (int i = 3; i < argc; i += 2) {
        std::string opt = argv[i];
        const char* val = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!val) return usage();
        bool ok = true;
        if (opt == "--locale") ok = parseInt(val, locale, 0xFFFF);
        else if (opt == "--type") ok = parseInt(val, type, 0xFF);
        else if (opt == "--controller") ok = parseInt(val, index, 4096);
        else if (opt == "--args") {
            std::string hex = val;
            ok = hex.size() % 2 == 0 && hex.size() <= 192;
            for (size_t k = 0; ok && k < hex.size(); k += 2) {
                uint64_t b;
                std::string two = "0x" + hex.substr(k, 2);
                ok = isxdigit(static_cast<unsigned char>(hex[k])) && parseNumber(two.c_str(), b);
                if (ok) args.push_back(static_cast<uint8_t>(b));
            }
        } else ok = false;
        if (!ok) return usage();
    }
    Json state;
    if (!loadOrDefault(lock, state)) return 2;
    Json& ctrls = state["controllers"];
    if (!ctrls.is_array() || static_cast<size_t>(index) >= ctrls.size()) {
        fprintf(stderr, "quarnsim: no controller %d\n", index);
        return 1;
    }
    uint32_t seq = sim::logEvent(state, ctrls[index], static_cast<uint32_t>(code), static_cast<int8_t>(cls),
                                 static_cast<uint16_t>(locale), description, static_cast<uint8_t>(type), args);
    int rc = save(state, lock);
    if (rc == 0) printf("%u\n", seq);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    stdstreams::openClosedOntoNull();
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    std::string path = sim::statePath();
    int n = argc - 2;
    char** args = argv + 2;
    sim::StateLock lock(path);
    if (cmd == "init") return cmdInit(n, args, lock);
    if (cmd == "fault") return cmdFault(n, args, lock);
    if (cmd == "clock") return cmdClock(n, args, lock);
    if (cmd == "set") return cmdSet(n, args, lock);
    if (cmd == "show") return cmdShow(n, args, lock);
    if (cmd == "event") return cmdEvent(n, args, lock);
    return usage();
}
