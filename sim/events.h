// The simulated controller's event log.
//
// Handlers that change the state call logEvent once per change, naming the event of
// sim/EventTable.def, which gives its code, class, locale, argument type and
// description. An event is a JSON object in controller["events"]["log"]:
//   { "seq", "time" (virtual clock), "code", "class", "locale", "description",
//     "argType" (0 none), "args" (hex text of at most 96 bytes: the argument area),
//     "stamp" (optional: the firmware time stamp to report as is) }
// An event is stamped with the virtual clock, and also with the controller's own time
// ("stamp") once its time was set ("clockOffset"); the clock stands at the moment of the
// change, also for a background operation that ended within a move of the clock
// (sim::advanceClock), so the log stays in time and sequence order.
// controller["events"]["countOverride"], when set, is the count the event count request
// reports whatever the log holds (a misbehaving firmware for tests);
// controller["events"]["arriving"], when set, is a number of event-list requests
// before each of which an event arrives (code 0xFFFF), as one may while a tool reads.
// A clear keeps the cleared events, which only a fetch from the oldest one shows.
// Sequence numbers: newest = nextSeq - 1; oldest = the first kept event's (nextSeq when
// the log is empty, so an empty log has newest below oldest).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimCore.h"

namespace sim {

// Event classes and locales of the firmware.
enum EventClass : int8_t { kEvInfo = 0, kEvWarning = 1, kEvCritical = 2, kEvFatal = 3 };
enum EventLocale : uint16_t {
    kLocLd = 0x0001,
    kLocPd = 0x0002,
    kLocEncl = 0x0004,
    kLocBbu = 0x0008,
    kLocCtrl = 0x0020,
    kLocConfig = 0x0040,
    kLocCluster = 0x0080
};

// Argument types of the events the simulator logs: none; a virtual-drive reference
// (then its previous and new state); a drive reference (then its previous and new
// state); a hot spare.
enum EventArgType : uint8_t {
    kArgNone = 0,
    kArgLd = 2,
    kArgLdState = 8,
    kArgPd = 10,
    kArgPdState = 15,
    kArgSpare = 22
};

// The events the simulator logs.
enum class Event : uint16_t {
#define SIM_EVENT(name, code, cls, locale, type, text) name,
#include "sim/EventTable.def"
#undef SIM_EVENT
};

struct EventEntry {
    const char* name;
    uint32_t code;
    int8_t eventClass;
    uint16_t locale;
    uint8_t argType;
    const char* description;
};

// The table entry of an event; the whole table, in its order (`count` entries).
const EventEntry& eventEntry(Event event);
const EventEntry* eventTable(size_t* count);

// Argument areas, by argument type: a drive (kArgPd) and a drive's state change
// (kArgPdState), a virtual drive (kArgLd) and its state change (kArgLdState), a hot
// spare as the configuration holds it (kArgSpare: { "dedicatedTo", "revertible",
// "affinity" }).
std::vector<uint8_t> pdEventArg(const Json& drive);
std::vector<uint8_t> pdStateEventArg(const Json& drive, int from, int to);
std::vector<uint8_t> ldEventArg(uint8_t targetId);
std::vector<uint8_t> ldStateEventArg(uint8_t targetId, int from, int to);
std::vector<uint8_t> spareEventArg(const Json& drive, const Json& spare);

// Class of the table entry.
constexpr int kTableClass = 0x100;

// Appends the event to the controller's log, time-stamped by the virtual clock (the
// oldest events are dropped past the log's capacity): the table's code, locale and
// argument type, the description with `words` in its "%s"s, `args` as its argument
// area and the table's class unless `eventClass` names another. Answers its sequence
// number.
uint32_t logEvent(Json& system, Json& controller, Event event, const std::vector<uint8_t>& args = {},
                  const std::vector<std::string>& words = {}, int eventClass = kTableClass);

// An event of no entry of the table (quarnsim's event command).
uint32_t logRawEvent(Json& system, Json& controller, uint32_t code, int8_t eventClass, uint16_t locale,
                     const std::string& description, uint8_t argType = 0, const std::vector<uint8_t>& args = {});

// Sequence numbers of the log.
uint32_t newestEventSeq(const Json& controller);
uint32_t oldestEventSeq(const Json& controller);

// How many events the log keeps: controller["events"]["capacity"], 4096 unless set, at
// least 1.
size_t eventLogCapacity(const Json& controller);
// Uses up the sequence numbers of `count` events logged and already dropped again past
// the log's capacity (a run of repeated events of which newer ones leave none in the log).
void skipEventSeqs(Json& controller, uint32_t count);

// Writes the 256-byte firmware record of an event at `out`.
void encodeEvent(const Json& event, uint8_t* out);

}  // namespace sim
