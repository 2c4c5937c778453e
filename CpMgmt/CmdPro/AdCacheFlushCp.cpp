// Controller cache flush processor: writes the controller's cache out to the drives.
#include "CpMgmt/CmdPro/AdCacheFlushCp.h"

#include <new>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

namespace {
CpRegistration<AdpCacheFlushCp> adpCacheFlushCpRegistration;
}  // namespace

CommandProcessor* AdpCacheFlushCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpCacheFlushCp : nullptr;
}

ArrayList<unsigned short>* AdpCacheFlushCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPCACHEFLUSH});
}

// Any firmware failure is reported as -1, not as its status.
int AdpCacheFlushCp::process(CpController* cp, ParsedObject*) {
    int adapter = adapterNumber(cp);
    RaidManager* rm = nullptr;
    Adapter* a = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &a) != 0) return -1;
    if (a->flushCache() != 0) {
        printMessage(kMsgFlushFailed, adapter);
        return -1;
    }
    printMessage(kMsgFlushed, adapter);
    return 0;
}
