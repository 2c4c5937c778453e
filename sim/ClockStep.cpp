// The clock step (sim/ClockStep.h).
#include "sim/ClockStep.h"

#include <cstdint>

#include "sim/Operations.h"
#include "sim/ReconstructionEnd.h"
#include "sim/SimClock.h"
#include "sim/SimState.h"
#include "sim/dcmd_pr.h"
#include "sim/spin_down.h"

namespace sim {

namespace {

// The moment an operation ends on the virtual clock.
uint64_t endOf(const Json& op) { return op.value("startedAt", uint64_t(0)) + op.value("durationSec", uint64_t(0)); }

// The first moment after `now`, up to `until`, at which a running reconstruction of `ctrl`
// has moved data (from then on its rewritten part counts in its virtual drive's state).
bool firstMove(const Json& ctrl, uint64_t now, uint64_t until, uint64_t& at) {
    auto ops = ctrl.find("backgroundOps");
    if (ops == ctrl.end() || !ops->is_array()) return false;
    bool found = false;
    for (const Json& op : *ops) {
        if (op.value("kind", "") != "reconstruct" || op.value("paused", false) || simcfg::movedData(op, now) ||
            !simcfg::movedData(op, until))
            continue;
        uint64_t lo = now, hi = until;  // not moved at lo, moved at hi
        while (hi - lo > 1) {
            const uint64_t mid = lo + (hi - lo) / 2;
            (simcfg::movedData(op, mid) ? hi : lo) = mid;
        }
        if (!found || hi < at) at = hi;
        found = true;
    }
    return found;
}

}  // namespace

void advanceClock(Json& state, uint64_t seconds) {
    // Every controller's operations move: read the ones not parsed yet, and
    // keep them for this request.
    parseAllControllers(state);
    uint64_t now = state.value("clock", uint64_t(0));
    const uint64_t until = now + seconds;
    Json& ctrls = state["controllers"];
    // A paused operation does not advance.
    for (Json& ctrl : ctrls) simops::holdPaused(ctrl, seconds);
    // The operations that end within the time end one by one in the order of their
    // end (the first in the list at a tie), each with the clock at its moment, so
    // that what the end changes and logs, and what that starts, carries that time.
    // A controller's scheduled work (patrol read, check schedule) changes among them
    // (after the operations at a tie).
    for (;;) {
        Json* endingCtrl = nullptr;
        size_t endingAt = 0;
        uint64_t endingTime = 0;
        bool patrol = false;
        for (Json& ctrl : ctrls) {
            auto ops = ctrl.find("backgroundOps");
            if (ops == ctrl.end() || !ops->is_array()) continue;
            for (size_t k = 0; k < ops->size(); ++k) {
                const Json& op = (*ops)[k];
                if (op.value("paused", false) || simops::endsBySchedule(op) || operationProgress(op, until) != 0xFFFF)
                    continue;
                const uint64_t end = endOf(op);
                if (!endingCtrl || end < endingTime) {
                    endingCtrl = &ctrl;
                    endingAt = k;
                    endingTime = end;
                }
            }
        }
        bool moved = false;
        for (Json& ctrl : ctrls) {
            uint64_t at = 0;
            if (simpr::nextScheduledChange(ctrl, at) && at <= until && (!endingCtrl || at < endingTime)) {
                endingCtrl = &ctrl;
                endingTime = at;
                patrol = true;
            }
            if (firstMove(ctrl, now, until, at) && (!endingCtrl || at < endingTime)) {
                endingCtrl = &ctrl;
                endingTime = at;
                patrol = false;
                moved = true;
            }
        }
        // Idle drives spin down up to the next change.
        for (Json& ctrl : ctrls)
            simpower::spinDownIdle(state, ctrl, now, endingCtrl && endingTime < until ? endingTime : until);
        if (!endingCtrl) break;
        // An operation overdue already (a state written so) ends now.
        if (endingTime > now) now = endingTime < until ? endingTime : until;
        state["clock"] = now;
        // Scheduled work changes (a start, an end); what that changed settles.
        if (patrol) {
            simpr::makeScheduledChange(state, *endingCtrl, until);
            simops::settle(state, *endingCtrl);
            continue;
        }
        // A reconstruction that starts to move data: its virtual drive is judged anew.
        if (moved) {
            simops::settle(state, *endingCtrl);
            continue;
        }
        // The operation ends through the one door; what its end changed settles.
        simops::finish(state, *endingCtrl, endingAt, simops::Ending::kDone);
        simops::settle(state, *endingCtrl);
    }
    state["clock"] = until;
}


bool followWallClock(Json& state) {
    uint64_t seconds = 0;
    if (!wallClockLead(state, seconds)) return false;
    if (seconds) advanceClock(state, seconds);
    return true;
}

}  // namespace sim
