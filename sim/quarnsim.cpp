// quarnsim: sets up, inspects and drills the controller simulator's state file.
// The usage is one table (tool/QuarnsimUsage.cpp), printed by --help and
// written to the manual page at build time.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <getopt.h>
#include <map>
#include <string>
#include <vector>

#include "sim/tool/QuarnsimUsage.h"
#include "sim/ClockStep.h"
#include "sim/SimClock.h"
#include "sim/SimDrills.h"
#include "sim/RecordSequence.h"
#include "sim/SimState.h"
#include "sim/JsonText.h"
#include "sim/StateCheck.h"
#include "sim/dcmd_pdstate.h"
#include "sim/events.h"
#include "stdstreams/stdstreams.h"

namespace {

using sim::Json;

// Exit statuses (the usage table explains them).
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// A wrong command line: one line on standard error.
int usageError(const std::string& what) {
    fprintf(stderr, "quarnsim: %s (quarnsim --help shows the usage)\n", what.c_str());
    return kExitUsage;
}

// The simulated system refuses.
int refused(const std::string& why) {
    fprintf(stderr, "quarnsim: %s\n", why.c_str());
    return kExitRefused;
}

int help() {
    quarnsim::printHelp(stdout);
    return fflush(stdout) == 0 ? 0 : kExitUsage;
}

bool parseNumber(const char* s, uint64_t& out) {
    if (!s || !*s || *s == '-' || *s == '+') return false;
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
    if (scale && v > UINT64_MAX / scale) return false;  // would wrap
    blocks = scale ? v * scale / 512 : v;
    return blocks != 0;
}

// ---- command lines ----

// A command's words after getopt_long: its operands and the values of its options.
struct Args {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;  // long name -> value
    bool help = false;
    bool has(const char* name) const { return options.count(name) != 0; }
    const char* get(const char* name) const {
        auto it = options.find(name);
        return it == options.end() ? nullptr : it->second.c_str();
    }
};

// Parses a command's words (argv[0] is the command) against its options, each
// taking a value. With `inOrder`, options end at the first operand, so that
// operands may begin with '-' (a negative value to set). False after the error
// line was printed.
bool parseArgs(const char* command, int argc, char** argv, const char* const* names, bool inOrder, Args& out, int& rc) {
    std::vector<option> longopts;
    for (; *names; ++names) longopts.push_back({*names, required_argument, nullptr, 0});
    longopts.push_back({"help", no_argument, nullptr, 'h'});
    longopts.push_back({nullptr, 0, nullptr, 0});
    const char* shortopts = inOrder ? "+:h" : ":h";
    opterr = 0;
    optind = 0;  // a fresh scan
    int index = -1, c;
    while ((c = getopt_long(argc, argv, shortopts, longopts.data(), &index)) != -1) {
        if (c == 'h') {
            out.help = true;
        } else if (c == 0) {
            out.options[longopts[static_cast<size_t>(index)].name] = optarg ? optarg : "";
        } else if (c == ':') {
            rc = usageError(std::string(command) + ": " + argv[optind - 1] + " needs a value");
            return false;
        } else {
            const char* word = argv[optind - 1];
            rc = usageError(std::string(command) + ": unknown option " +
                            (optopt && strncmp(word, "--", 2) != 0 ? std::string("-") + char(optopt) : word));
            return false;
        }
        index = -1;
    }
    for (int i = optind; i < argc; ++i) out.operands.push_back(argv[i]);
    return true;
}

// ---- the state ----

// Every command reads, changes and writes the state under one hold of the
// lock; a running clock is brought up to date first.
bool load(sim::StateLock& lock, Json& state) {
    if (!lock.ok() || !lock.load(state)) {
        fprintf(stderr, "quarnsim: %s\n", lock.error().c_str());
        return false;
    }
    sim::followWallClock(state);
    return true;
}

int save(const Json& state, sim::StateLock& lock) {
    if (lock.save(state)) return 0;
    fprintf(stderr, "quarnsim: %s\n", lock.error().c_str());
    return kExitUsage;
}

// The controller at `index` of the state (--controller), or null after the error line.
Json* controllerAt(Json& state, const Args& a, int& rc) {
    int index = 0;
    if (const char* v = a.get("controller")) {
        if (!parseInt(v, index, 4096)) {
            rc = usageError(std::string("--controller ") + v + ": not a controller number");
            return nullptr;
        }
    }
    Json& ctrls = state["controllers"];
    if (!ctrls.is_array() || static_cast<size_t>(index) >= ctrls.size()) {
        rc = refused("no controller " + std::to_string(index));
        return nullptr;
    }
    return &ctrls[static_cast<size_t>(index)];
}

// ---- commands ----

int cmdInit(const Args& a, sim::StateLock& lock) {
    if (!a.operands.empty()) return usageError("init: unexpected " + a.operands[0]);
    sim::SystemSpec plan;
    struct Option {
        const char* name;
        int* into;
        int max;
    };
    const Option counts[] = {{"controllers", &plan.controllers, 16 * 16},
                             {"enclosures", &plan.enclosures, 32},
                             {"drives", &plan.drives, 4000},
                             {"direct", &plan.directDrives, 4000}};
    for (const Option& o : counts)
        if (const char* v = a.get(o.name))
            if (!parseInt(v, *o.into, o.max))
                return usageError(std::string("init: --") + o.name + " " + v + ": not a number from 0 to " +
                                  std::to_string(o.max));
    if (const char* v = a.get("kinds")) {
        plan.kinds = v;
        if (plan.kinds != "mix" && plan.kinds != "sas-hdd" && plan.kinds != "sas-ssd" && plan.kinds != "sata-hdd" &&
            plan.kinds != "sata-ssd" && plan.kinds != "sas-fde")
            return usageError(std::string("init: --kinds ") + v +
                              ": not mix, sas-hdd, sas-ssd, sata-hdd, sata-ssd or sas-fde");
    }
    if (const char* v = a.get("size"))
        if (!parseSize(v, plan.sizeBlocks)) return usageError(std::string("init: --size ") + v + ": not a size");
    if (!sim::specFits(plan))
        return usageError("init: at most 255 drives per enclosure and " + std::to_string(sim::maxDirectDrives(plan)) +
                          " outside enclosures");
    if (!lock.ok()) {
        fprintf(stderr, "quarnsim: %s\n", lock.error().c_str());
        return kExitUsage;
    }
    int rc = save(sim::buildSystem(plan), lock);
    if (rc == 0)
        printf("%d controller(s), %d enclosure(s) and %d drive(s) each: %s\n", plan.controllers, plan.enclosures,
               plan.drives, lock.path().c_str());
    return rc;
}

int cmdFault(const Args& a, sim::StateLock& lock) {
    const std::vector<std::string>& w = a.operands;
    bool clear = w.size() == 1 && w[0] == "clear";
    if (!clear && (w.size() < 2 || w.size() > 3)) return usageError("fault: TARGET STATUS [COUNT|always] or clear");
    if (clear && a.has("controller")) return usageError("fault clear takes no --controller");
    Json f = Json::object();
    uint64_t v;
    if (!clear) {
        const std::string& target = w[0];
        if (target == "ctrlinfo" || target == "ctrllist" || target == "init" || target == "pd") {
            f["target"] = target;
        } else if (target.compare(0, 3, "pd:") == 0) {
            if (!parseNumber(target.c_str() + 3, v) || v > 0xFF)
                return usageError("fault: " + target + ": no SCSI opcode");
            f["target"] = "pd";
            f["opcode"] = v;
        } else if (parseNumber(target.c_str(), v) && v <= 0xFFFFFFFFull) {
            f["target"] = "dcmd";
            f["opcode"] = v;
        } else {
            return usageError("fault: " + target + ": not an opcode, ctrlinfo, ctrllist, init, pd or pd:OPCODE");
        }
        if (!parseNumber(w[1].c_str(), v) || v > 0x7FFFFFFF) return usageError("fault: " + w[1] + ": not a status");
        f["status"] = v;
        f["count"] = 1;
        if (w.size() == 3) {
            if (w[2] == "always") f["count"] = -1;
            else if (parseNumber(w[2].c_str(), v) && v > 0 && v < 0x7FFFFFFF) f["count"] = v;
            else return usageError("fault: " + w[2] + ": not a count or always");
        }
    }
    Json state;
    if (!load(lock, state)) return kExitUsage;
    if (clear) {
        state["faults"] = Json::array();
        return save(state, lock);
    }
    if (a.has("controller")) {
        int rc = 0;
        Json* c = controllerAt(state, a, rc);
        if (!c) return rc;
        f["controller"] = c->value("libraryId", 0u);
    }
    if (!state["faults"].is_array()) state["faults"] = Json::array();
    state["faults"].push_back(f);
    return save(state, lock);
}

int cmdClock(const Args& a, sim::StateLock& lock) {
    if (a.operands.size() != 1) return usageError("clock: +SECONDS, run or stop");
    const std::string& what = a.operands[0];
    const bool run = what == "run";
    if (a.has("speed") && !run) return usageError("clock: --speed goes with run");
    double speed = 1;
    uint64_t seconds = 0;
    if (run) {
        if (const char* v = a.get("speed")) {
            char* end = nullptr;
            errno = 0;
            speed = strtod(v, &end);
            if (errno || !*v || *end || !std::isfinite(speed) || speed <= 0 || speed > sim::kClockMaxSpeed)
                return usageError(std::string("clock: --speed ") + v + ": not a factor above 0 and up to 1000000");
        }
    } else if (what != "stop") {
        const char* s = what[0] == '+' ? what.c_str() + 1 : what.c_str();
        if (!parseNumber(s, seconds)) return usageError("clock: " + what + ": not +SECONDS, run or stop");
    }
    Json state;
    if (!load(lock, state)) return kExitUsage;
    if (run) {
        sim::runClock(state, speed);
    } else if (what == "stop") {
        sim::stopClock(state);
    } else {
        uint64_t now = state.value("clock", uint64_t(0));
        if (seconds > sim::kClockMax || now > sim::kClockMax - seconds)
            return usageError("clock: the clock would pass 0xFFFFFFFF");
        sim::advanceClock(state, seconds);
        double running;
        if (sim::clockRunning(state, &running)) sim::runClock(state, running);
    }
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
            return false;  // a number or text holds no member
        } else if (numeric && token != "0") {
            return false;  // a new array starts at element 0
        }
        if (last) return true;
        pos = end + 1;
    }
}

// The tokens of a JSON pointer that pointerFits accepted.
std::vector<std::string> pointerTokens(const std::string& pointer) {
    std::vector<std::string> out;
    for (size_t pos = 1; pos <= pointer.size();) {
        size_t end = pointer.find('/', pos);
        if (end == std::string::npos) end = pointer.size();
        out.push_back(pointer.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Records whose writes carry a sequence word: the controller properties and a
// virtual drive's. Their words never move back. An edit that changes a record,
// through whatever pointer, moves its word past the current one as a firmware
// change does, whatever word the value carries, so that a write built from an
// earlier read is refused instead of undoing the edit; a value that gives a
// newer word (sequenceNewer) sets that one. An older word a value gives is not
// taken (an edit that would change nothing else is refused). Holds the records
// as they were before the edit (a virtual drive by its target id).
class SequencedEdit {
public:
    explicit SequencedEdit(const Json& state) {
        auto list = state.find("controllers");
        if (list == state.end() || !list->is_array()) return;
        for (const Json& c : *list) {
            Before b;
            if (c.is_object()) {
                auto props = c.find("properties");
                if (props != c.end() && props->is_object()) b.properties = *props;
                for (const Json& vd : virtualDrives(c))
                    if (vd.is_object() && vd.contains("targetId")) b.vds.emplace(vd["targetId"].dump(), vd);
            }
            before_.push_back(std::move(b));
        }
    }
    // After the edit: sets the word of each record the edit reached. Empty, or
    // the first older word a value gave, with its place.
    std::string finish(Json& state) const {
        std::string older;
        auto list = state.find("controllers");
        if (list == state.end() || !list->is_array()) return older;
        for (size_t i = 0; i < list->size() && i < before_.size(); ++i) {
            Json& c = (*list)[i];
            if (!c.is_object()) continue;
            const Before& b = before_[i];
            const std::string at = "/controllers/" + std::to_string(i);
            auto props = c.find("properties");
            if (props != c.end())
                settle(b.properties, *props, 0, simctrl::sequenceNewer, advanceProperties, at + "/properties", older);
            Json& vds = virtualDrives(c);
            for (size_t k = 0; k < vds.size(); ++k) {
                Json& vd = vds[k];
                if (!vd.is_object() || !vd.contains("targetId")) continue;
                auto was = b.vds.find(vd["targetId"].dump());
                if (was != b.vds.end())
                    settle(was->second, vd, 1, simld::sequenceNewer, simld::nextSequence,
                           at + "/config/virtualDrives/" + std::to_string(k), older);
            }
        }
        return older;
    }
private:
    struct Before {
        Json properties;                  // null: none
        std::map<std::string, Json> vds;  // by target id
    };
    static const Json& none() {
        static const Json empty = Json::array();
        return empty;
    }
    static const Json& virtualDrives(const Json& c) {
        auto cfg = c.find("config");
        if (cfg == c.end() || !cfg->is_object()) return none();
        auto vds = cfg->find("virtualDrives");
        return vds != cfg->end() && vds->is_array() ? *vds : none();
    }
    static Json& virtualDrives(Json& c) { return const_cast<Json&>(virtualDrives(static_cast<const Json&>(c))); }
    static uint16_t advanceProperties(uint16_t current) {
        Json word = Json::object();
        simctrl::advanceSequence(word, current);
        return word["sequence"].get<uint16_t>();
    }
    // The record's word, or the firmware's default for a missing one.
    static uint16_t word(const Json& rec, uint16_t absent) {
        auto it = rec.find("sequence");
        if (it == rec.end() || !it->is_number_integer()) return absent;
        const int64_t v = it->get<int64_t>();
        return v >= 0 && v <= 0xFFFF ? static_cast<uint16_t>(v) : absent;
    }
    // The word of the record `now` (`was` before the edit): a newer one the
    // value gave, else the next after the current one when the rest of the
    // record changed, else the current one (as it was, or missing as it was).
    // An older word the value gave goes to `older` (the first only).
    static void settle(const Json& was, Json& now, uint16_t absent, bool (*newer)(uint16_t, uint16_t),
                       uint16_t (*next)(uint16_t), const std::string& at, std::string& older) {
        if (!was.is_object() || !now.is_object()) return;
        const uint16_t current = word(was, absent), given = word(now, absent);
        const bool gives = now.contains("sequence");
        if (gives && newer(given, current)) return;
        Json a = was, b = now;
        a.erase("sequence");
        b.erase("sequence");
        if (a != b) {
            now["sequence"] = next(current);
            return;
        }
        if (gives && given != current && older.empty())
            older = at + "/sequence: " + std::to_string(given) + " is not newer than the record's sequence word " +
                    std::to_string(current);
        if (was.contains("sequence")) now["sequence"] = current;
        else now.erase("sequence");
    }
    std::vector<Before> before_;
};

// The event logs' counters (the next sequence number) before an edit: a
// counter never moves back, so that no sequence number is given twice, and one
// the edit sets leaves room for a full log before the last number, so that the
// log moves on without starting again at 0.
class EventCounters {
public:
    explicit EventCounters(const Json& state) {
        for (const Json* c : controllers(state)) before_.push_back(counter(*c));
    }
    // Empty, or the first counter the edit would move back or set too near the
    // end, with its place.
    std::string check(const Json& state) const {
        const std::vector<const Json*> now = controllers(state);
        for (size_t i = 0; i < now.size(); ++i) {
            const uint64_t next = counter(*now[i]);
            const std::string at = "/controllers/" + std::to_string(i) + "/events/nextSeq: " + std::to_string(next);
            const bool known = i < before_.size();
            if (known && next < before_[i])
                return at + " would move the event log's counter back from " + std::to_string(before_[i]);
            if (known && next == before_[i]) continue;
            const uint64_t capacity = sim::eventLogCapacity(*now[i]);
            const uint64_t last = 0xFFFFFFFFull - std::min<uint64_t>(capacity, 0xFFFFFFFFull);
            if (next > last)
                return at + " would leave the event log's counter no room: a log of " + std::to_string(capacity) +
                       " events needs it at " + std::to_string(last) + " or below";
        }
        return std::string();
    }
private:
    static std::vector<const Json*> controllers(const Json& state) {
        std::vector<const Json*> out;
        auto list = state.find("controllers");
        if (list != state.end() && list->is_array())
            for (const Json& c : *list) out.push_back(&c);
        return out;
    }
    // The counter as the simulator reads it: 1 when the log has none.
    static uint64_t counter(const Json& c) {
        if (!c.is_object()) return 1;
        auto ev = c.find("events");
        if (ev == c.end() || !ev->is_object()) return 1;
        auto next = ev->find("nextSeq");
        return next != ev->end() && next->is_number_unsigned() ? next->get<uint64_t>() : 1;
    }
    std::vector<uint64_t> before_;
};

// Nesting of arrays and objects in a value (a number or a text: 0).
int depthOf(const Json& v) {
    int deepest = 0;
    if (v.is_structured())
        for (const Json& e : v) deepest = std::max(deepest, depthOf(e));
    return v.is_structured() ? deepest + 1 : 0;
}

int cmdSet(const Args& a, sim::StateLock& lock) {
    if (a.operands.size() != 2) return usageError("set: JSON-POINTER JSON-VALUE");
    const std::string& pointer = a.operands[0];
    const std::string& text = a.operands[1];
    if (!sim::jsonWithinDepth(text)) return usageError("set: the value is nested too deep");
    Json state;
    // Read whatever its shape, so that a state refused elsewhere can be mended here.
    if (!lock.ok() || !lock.load(state, nullptr, false)) {
        fprintf(stderr, "quarnsim: %s\n", lock.error().c_str());
        return kExitUsage;
    }
    // A running clock moves only a state it can read.
    if (sim::checkState(state).empty()) sim::followWallClock(state);
    if (!pointerFits(state, pointer)) return usageError("set: " + pointer + ": not a place in the state");
    // What the simulator could not read is not written: JSON it refuses (a
    // repeated key), a value it cannot read there, or one that nests the state
    // deeper than a load takes.
    Json value;
    std::string why;
    if (!sim::readJson(text.data(), text.data() + text.size(), value, &why) && !Json::accept(text)) {
        value = text;  // a bare word is a text
        why.clear();
    }
    if (why.empty()) why = sim::checkValueAt(pointer, value);
    // The top object is level 1 and each token of the pointer one level deeper.
    if (why.empty() &&
        pointerTokens(pointer).size() + static_cast<size_t>(depthOf(value)) > static_cast<size_t>(sim::kMaxStateDepth))
        why = pointer + ": the state would be nested deeper than " + std::to_string(sim::kMaxStateDepth) + " levels";
    if (!why.empty()) {
        fprintf(stderr, "quarnsim: set: %s\n", why.c_str());
        return kExitUsage;
    }
    const SequencedEdit edit(state);
    const EventCounters counters(state);
    Json was;  // what the pointer reached before the edit (null: nothing)
    try {
        const Json::json_pointer at(pointer);
        if (state.contains(at)) was = state.at(at);
        state[at] = value;
    } catch (const std::exception& e) {
        return usageError(std::string("set: ") + e.what());
    }
    why = counters.check(state);
    if (!why.empty()) {
        fprintf(stderr, "quarnsim: set: %s\n", why.c_str());
        return kExitUsage;
    }
    // An older sequence word that is all an edit would change is refused: the
    // word is not taken, and nothing else would change.
    why = edit.finish(state);
    const Json::json_pointer at(pointer);
    if (!why.empty() && (state.contains(at) ? state.at(at) : Json()) == was) {
        fprintf(stderr, "quarnsim: set: %s\n", why.c_str());
        return kExitUsage;
    }
    // A running clock set to a new time goes on from there.
    double speed;
    if (pointer == "/clock" && sim::clockRunning(state, &speed)) sim::runClock(state, speed);
    return save(state, lock);
}

// ---- show ----

std::string slotOf(const Json& d) {
    simdrill::Slot s;
    s.enclosure = static_cast<uint16_t>(d.value("enclosureId", 0xFFFF));
    s.slot = static_cast<uint8_t>(d.value("slot", 0));
    return simdrill::slotName(s);
}

// ", rebuild 12% done" for each operation on the target.
std::string progressOf(const Json& ops, const std::vector<std::string>& kinds, int target, uint64_t now) {
    std::string out;
    for (const Json& op : ops) {
        std::string kind = op.value("kind", "");
        bool listed = false;
        for (const std::string& k : kinds) listed = listed || k == kind;
        if (!listed || (op.value("target", -1) != target && op.value("source", -1) != target)) continue;
        out += ", " + kind + " " + std::to_string(sim::operationProgress(op, now) * 100u / 0xFFFFu) + "% done";
        if (op.value("paused", false)) out += " (paused)";
    }
    return out;
}

void showController(size_t index, Json& c, uint64_t now) {
    printf("Controller %zu (library id 0x%X): %s\n", index, c.value("libraryId", 0u),
           c.value("info", Json::object()).value("productName", std::string()).c_str());
    const Json ops = c.value("backgroundOps", Json::array());
    const Json cfg = c.value("config", Json::object());
    std::map<int, std::string> spareOf;
    for (const Json& s : cfg.value("spares", Json::array())) {
        std::string to;
        for (const Json& r : s.value("dedicatedTo", Json::array())) to += (to.empty() ? "" : ", ") + r.dump();
        spareOf[s.value("deviceId", -1)] = to.empty() ? ", global" : ", dedicated to array " + to;
    }
    for (const Json& d : c.value("drives", Json::array())) {
        int id = d.value("deviceId", -1), state = d.value("state", 0);
        std::string extra = spareOf.count(id) ? spareOf[id] : "";
        extra += progressOf(ops, {"rebuild", "copyback", "clear", "erase"}, id, now);
        if (unsigned n = d.value("predictiveFailures", 0u)) extra += ", predictive failures " + std::to_string(n);
        printf("  drive %s (device %d): %s (%d)%s\n", slotOf(d).c_str(), id, simdrill::driveStateName(state), state,
               extra.c_str());
    }
    for (const Json& d : c.value("pulledDrives", Json::array()))
        printf("  drive %s (device %d): pulled from its slot\n", slotOf(d).c_str(), d.value("deviceId", -1));
    for (const Json& v : cfg.value("virtualDrives", Json::array())) {
        int target = v.value("targetId", -1), state = v.value("state", 3);
        std::string members;
        for (const Json& ref : v.value("arrays", Json::array()))
            for (const Json& arr : cfg.value("arrays", Json::array())) {
                if (arr.value("ref", -1) != ref) continue;
                for (const Json& m : arr.value("drives", Json::array())) {
                    const Json* d = m.is_number() ? sim::findDrive(c, m.get<uint16_t>()) : nullptr;
                    members += " " + (d ? slotOf(*d) : std::string("missing"));
                }
            }
        // A virtual drive of several spans is named with its span level: RAID 10, 50, 60.
        const bool spanned = v.value("arrays", Json::array()).size() > 1;
        printf("  virtual drive %d: RAID %d%s, %s (%d), drives%s%s\n", target, v.value("raidLevel", 0),
               spanned ? "0" : "", simdrill::vdStateName(state), state, members.c_str(),
               progressOf(ops, {"init", "cc", "bgi", "reconstruct", "vdErase"}, target, now).c_str());
    }
    const Json b = c.value("battery", Json::object());
    if (!b.value("present", false)) {
        printf("  battery: none\n");
    } else {
        printf("  battery: %s, %d%% charged, status 0x%08X%s\n", b.value("failed", false) ? "Failed" : "Operational",
               b.value("chargePercent", 0), b.value("fwStatus", 0u), progressOf(ops, {"learn"}, 0, now).c_str());
    }
}

int cmdShow(const Args& a, sim::StateLock& lock) {
    if (a.operands.size() > 1) return usageError("show: at most one JSON-POINTER");
    Json state;
    if (!load(lock, state)) return kExitUsage;
    if (a.operands.size() == 1) {
        try {
            printf("%s\n", state.at(Json::json_pointer(a.operands[0])).dump(2).c_str());
        } catch (const std::exception&) {
            return usageError("show: " + a.operands[0] + ": not a place in the state");
        }
        return 0;
    }
    const uint64_t now = state.value("clock", uint64_t(0));
    time_t t = static_cast<time_t>(now);
    struct tm day;
    char date[32] = "?";
    if (gmtime_r(&t, &day)) strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &day);
    double speed = 0;
    char run[64] = "stopped";
    if (sim::clockRunning(state, &speed)) snprintf(run, sizeof run, "running at %g times the wall clock", speed);
    printf("clock: %s (%llu), %s\n", date, static_cast<unsigned long long>(now), run);
    Json& ctrls = state["controllers"];
    if (ctrls.is_array())
        for (size_t i = 0; i < ctrls.size(); ++i)
            if (ctrls[i].is_object()) showController(i, ctrls[i], now);
    return 0;
}

// Appends an event to a controller's log, stamped by the virtual clock.
int cmdEvent(const Args& a, sim::StateLock& lock) {
    const std::vector<std::string>& w = a.operands;
    if (w.size() != 3) return usageError("event: CODE CLASS DESCRIPTION");
    uint64_t code, cls;
    if (!parseNumber(w[0].c_str(), code) || code > 0xFFFFFFFFull) return usageError("event: " + w[0] + ": not a code");
    // The class is a signed byte: 0..127, or 128..255 for the negative values.
    if (!parseNumber(w[1].c_str(), cls) || cls > 0xFF) return usageError("event: " + w[1] + ": not a class");
    int locale = 0x0020, type = 0;
    std::vector<uint8_t> args;
    if (const char* v = a.get("locale"))
        if (!parseInt(v, locale, 0xFFFF)) return usageError(std::string("event: --locale ") + v + ": not a locale");
    if (const char* v = a.get("type"))
        if (!parseInt(v, type, 0xFF)) return usageError(std::string("event: --type ") + v + ": not a type");
    if (const char* v = a.get("args")) {
        std::string hex = v;
        bool ok = hex.size() % 2 == 0 && hex.size() <= 192;
        for (size_t k = 0; ok && k < hex.size(); k += 2) {
            uint64_t byte;
            std::string two = "0x" + hex.substr(k, 2);
            ok = isxdigit(static_cast<unsigned char>(hex[k])) && parseNumber(two.c_str(), byte);
            if (ok) args.push_back(static_cast<uint8_t>(byte));
        }
        if (!ok) return usageError("event: --args: not up to 96 bytes in hexadecimal");
    }
    Json state;
    if (!load(lock, state)) return kExitUsage;
    int rc = 0;
    Json* c = controllerAt(state, a, rc);
    if (!c) return rc;
    uint32_t seq = sim::logRawEvent(state, *c, static_cast<uint32_t>(code), static_cast<int8_t>(cls),
                                    static_cast<uint16_t>(locale), w[2], static_cast<uint8_t>(type), args);
    rc = save(state, lock);
    if (rc == 0) printf("%u\n", seq);
    return rc;
}

// ---- drills ----

// A drill changes the system: once its words are checked it loads the state, then
// names the controllers it changed, which the runner settles (sim/Operations.h)
// before it saves the state.
typedef std::vector<Json*> Changed;

int cmdDrive(const Args& a, sim::StateLock& lock, Json& state, Changed& changed) {
    typedef std::string (*Drill)(Json&, Json&, const simdrill::Slot&);
    static const std::map<std::string, Drill> drills = {
        {"fail", simdrill::failDrive},       {"remove", simdrill::removeDrive},     {"insert", simdrill::insertDrive},
        {"replace", simdrill::replaceDrive}, {"predict", simdrill::predictFailure},
    };
    const std::vector<std::string>& w = a.operands;
    if (w.size() != 2) return usageError("drive: fail|remove|insert|replace|predict|move ENCL:SLOT");
    auto drill = drills.find(w[0]);
    const bool move = w[0] == "move";
    if (drill == drills.end() && !move)
        return usageError("drive: " + w[0] + ": not fail, remove, insert, replace, predict or move");
    if (move != a.has("to")) return usageError(move ? "drive: move needs --to N" : "drive: --to goes with move");
    int to = 0;
    if (move && !parseInt(a.get("to"), to, 4096))
        return usageError(std::string("drive: --to ") + a.get("to") + ": not a controller number");
    simdrill::Slot slot;
    if (!simdrill::parseSlot(w[1], slot)) return usageError("drive: " + w[1] + ": not ENCL:SLOT");
    if (!load(lock, state)) return kExitUsage;
    int rc = 0;
    Json* c = controllerAt(state, a, rc);
    if (!c) return rc;
    Json* other = nullptr;
    if (move) {
        Json& ctrls = state["controllers"];
        if (static_cast<size_t>(to) >= ctrls.size()) return refused("no controller " + std::to_string(to));
        other = &ctrls[static_cast<size_t>(to)];
    }
    std::string why = move ? simdrill::moveDrive(state, *c, *other, slot) : drill->second(state, *c, slot);
    if (!why.empty()) return refused(why);
    changed = {c};
    if (other) changed.push_back(other);
    return 0;
}

int cmdBattery(const Args& a, sim::StateLock& lock, Json& state, Changed& changed) {
    const std::vector<std::string>& w = a.operands;
    if (w.size() != 1 || (w[0] != "fail" && w[0] != "replace")) return usageError("battery: fail or replace");
    if (!load(lock, state)) return kExitUsage;
    int rc = 0;
    Json* c = controllerAt(state, a, rc);
    if (!c) return rc;
    std::string why = w[0] == "fail" ? simdrill::failBattery(state, *c) : simdrill::replaceBattery(state, *c);
    if (!why.empty()) return refused(why);
    changed = {c};
    return 0;
}

// A command either runs on the state file itself (run), or is a drill that changes
// the system (change): the runner loads the state, settles what the drill changed
// and saves it, so that no drill forgets to.
struct Command {
    const char* name;
    int (*run)(const Args&, sim::StateLock&);
    const char* options[7];  // each takes a value; null after the last
    bool inOrder;            // options only before the operands
    int (*change)(const Args&, sim::StateLock&, Json&, Changed&);
};

const Command kCommandTable[] = {
    {"init", cmdInit, {"controllers", "enclosures", "drives", "direct", "kinds", "size", nullptr}, false, nullptr},
    {"fault", cmdFault, {"controller", nullptr}, false, nullptr},
    {"clock", cmdClock, {"speed", nullptr}, false, nullptr},
    {"set", cmdSet, {nullptr}, true, nullptr},
    {"show", cmdShow, {nullptr}, true, nullptr},
    {"event", cmdEvent, {"locale", "type", "args", "controller", nullptr}, false, nullptr},
    {"drive", nullptr, {"controller", "to", nullptr}, false, cmdDrive},
    {"battery", nullptr, {"controller", nullptr}, false, cmdBattery},
};

int runChange(const Command& cmd, const Args& a, sim::StateLock& lock) {
    Json state;
    Changed changed;
    if (const int rc = cmd.change(a, lock, state, changed)) return rc;
    for (Json* c : changed) simops::settle(state, *c);
    return save(state, lock);
}

int run(int argc, char** argv) {
    static const option global[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "+h", global, nullptr)) != -1) {
        if (c == 'h') return help();
        if (c == 'V') {
            printf("quarnsim %s\n", quarnsim::kVersion);
            return fflush(stdout) == 0 ? 0 : kExitUsage;
        }
        return usageError(std::string("unknown option ") + argv[optind - 1]);
    }
    if (optind >= argc) return usageError("no command given");
    const std::string name = argv[optind];
    for (const Command& cmd : kCommandTable) {
        if (name != cmd.name) continue;
        Args a;
        int rc = 0;
        if (!parseArgs(cmd.name, argc - optind, argv + optind, cmd.options, cmd.inOrder, a, rc)) return rc;
        if (a.help) return help();
        sim::StateLock lock(sim::statePath());
        try {
            return cmd.change ? runChange(cmd, a, lock) : cmd.run(a, lock);
        } catch (const std::exception& e) {
            // A state edited into a shape the simulator does not know.
            fprintf(stderr, "quarnsim: %s holds a value of the wrong kind: %s\n", lock.path().c_str(), e.what());
            return kExitUsage;
        }
    }
    return usageError("unknown command " + name);
}

}  // namespace

int main(int argc, char** argv) {
    stdstreams::openClosedOntoNull();
    return stdstreams::finishOutput("quarnsim", run(argc, argv));
}
