// Controller records read through the adapter's cache, so a run sends each read at
// most once however many commands ask for the record.
#pragma once
#include <cstdint>

#include "raid/AdapterDataOzm.h"

class Controller;

// The adapter's cached records, which the dispatcher has already begun to fill; null
// when no adapter object is at hand.
AdapterDataOzm* cachedAdapterData(Controller* controller);

// A record through the adapter's cache when there is one, else by a direct read of
// `opcode`. `out` is zero-filled when the read fails; answers 0 or the status.
int readCachedRecord(Controller* controller, int (AdapterDataOzm::*load)(),
                     const uint8_t* (AdapterDataOzm::*record)() const, uint32_t opcode, uint8_t* out, uint32_t size);

// The controller information through the adapter's cache when there is one, else by
// readControllerInfo. `out` is all zeros when the read fails; answers 0 or the status.
int readCachedControllerInfo(Controller* controller, ControllerInfo* out);
