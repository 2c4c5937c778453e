// The virtual drive a request names by its 4-byte reference in mailbox word 0:
// target id in byte 0, sequence number in bytes 2 and 3.
#pragma once

#include "sim/ConfigState.h"
#include "sim/SimCore.h"
#include "sim/events.h"

namespace simld {

// The drive, or null with *status set: 0x0C when no drive has the target id,
// 0x03 when its sequence number does not match.
inline sim::Json* byRef(sim::Request& rq, int* status) {
    sim::Json* vd = simcfg::findVirtualDrive(rq.controller(), rq.mboxByte(0));
    if (!vd) {
        *status = sim::kStNoDevice;
        return nullptr;
    }
    if (vd->value("sequence", 1) != rq.mboxU16(2)) {
        *status = sim::kStInvalidParameter;
        return nullptr;
    }
    *status = sim::kStOk;
    return vd;
}

// Logs an event of a virtual drive ("VD 3 consistency check started").
inline void event(sim::Request& rq, uint8_t targetId, sim::Event event) {
    sim::logEvent(rq.system(), rq.controller(), event, sim::ldEventArg(targetId), {std::to_string(targetId)});
}

}  // namespace simld
