// The one spare finder: which drive takes a row of an array that lost one, for a spare's
// rebuild (simops::takeRow) and for a S.M.A.R.T copyback (sim/pd_smart.cpp).
#pragma once

#include "sim/SimCore.h"

namespace simcfg {

// What kind of spare may serve.
enum class SpareKinds { kHotSpares, kHotOrEmergency };

// The drive chosen and, for a hot spare, its index in the spare list (-1 for an
// emergency spare).
struct SpareChoice {
    sim::Json* drive = nullptr;
    long spare = -1;
};

// The spare that takes a row of `array`. The candidates: the hot spares dedicated to the
// array or global, each in state Hot Spare with no work running on it, that the row rule
// (simcfg::mayTakeRow) lets take the array's row; with kHotOrEmergency and emergency
// spares on (controller properties byte 34 bit 3), also the unconfigured good drives the
// row rule accepts that carry nothing of another array. The choice among them: a
// dedicated spare first, then a global one, then an emergency spare, each in list order.
// No drive when there is none.
SpareChoice findSpare(sim::Json& controller, const sim::Json& array, SpareKinds kinds);

}  // namespace simcfg
