// Controller records through the adapter's cache.
#include "raid/CachedRecords.h"

#include <cstring>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "ctrl/Dcmd.h"
#include "ctrl/DpParams.h"
#include "raid/RaidManager.h"

// Serves controller records from the adapter's data object, falling back to a direct command when
// that object cannot be reached. Null here covers a missing manager, a missing adapter and adapter
// data of another type, which the cast rejects. Both readers clear the output before a cached
// load, so a failed load leaves zeros.
AdapterDataOzm* cachedAdapterData(Controller* controller) {
    RaidManager* rm = RaidManager::getInstance(controller);
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter) return nullptr;
    return dynamic_cast<AdapterDataOzm*>(adapter->getAdapterData());
}

int readCachedRecord(Controller* controller, int (AdapterDataOzm::*load)(),
                     const uint8_t* (AdapterDataOzm::*record)() const, uint32_t opcode, uint8_t* out, uint32_t size) {
    memset(out, 0, size);
    AdapterDataOzm* data = cachedAdapterData(controller);
    if (!data) {
        int st = sendDcmd(controller, opcode, out, size);
        // Clears again, since a failed command may already have written part of the buffer.
        if (st != 0) memset(out, 0, size);
        return st;
    }
    int st = (data->*load)();
    if (st != 0) return st;
    memcpy(out, (data->*record)(), size);
    return 0;
}

int readCachedControllerInfo(Controller* controller, ControllerInfo* out) {
    AdapterDataOzm* data = cachedAdapterData(controller);
    if (!data) return readControllerInfo(controller, out);
    memset(out, 0, sizeof *out);
    int st = data->loadControllerInfo();
    if (st != 0) return st;
    *out = data->infoRecord();
    return 0;
}
