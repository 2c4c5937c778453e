// The simulated controller's event log.
//
// Handlers that change the state call logEvent once per change. An event is a JSON
// object in controller["events"]["log"]:
//   { "seq", "time" (virtual clock), "code", "class", "locale", "description",
//     "argType" (0 none), "args" (hex text of at most 96 bytes: the argument area),
//     "stamp" (optional: the firmware time stamp to report as is) }
// controller["events"]["countOverride"], when set, is the count the event count request
// reports whatever the log holds (a misbehaving firmware for tests).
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

// Argument types of the events the simulator logs: a virtual-drive reference,
// a drive reference (each at offset 32 of the record).
enum EventArgType : uint8_t { kArgLd = 2, kArgPd = 10 };

// Argument area builders: the 4-byte drive and virtual-drive references.
std::vector<uint8_t> pdEventArg(const Json& drive);
std::vector<uint8_t> ldEventArg(uint8_t targetId);

// Appends one event, time-stamped by the virtual clock, to the controller's log (the
// oldest events are dropped past the log's capacity). Answers its sequence number.
uint32_t logEvent(Json& system, Json& controller, uint32_t code, int8_t eventClass, uint16_t locale,
                  const std::string& description, uint8_t argType = 0, const std::vector<uint8_t>& args = {});

// Sequence numbers of the log.
uint32_t newestEventSeq(const Json& controller);
uint32_t oldestEventSeq(const Json& controller);

// Writes the 256-byte firmware record of an event at `out`.
void encodeEvent(const Json& event, uint8_t* out);

}  // namespace sim
