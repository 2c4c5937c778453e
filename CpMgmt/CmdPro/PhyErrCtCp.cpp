// PHY error counter processor: the four link error counters of each of the controller's
// PHYs, up to the first disabled one.
#include "CpMgmt/CmdPro/PhyErrCtCp.h"

#include <cstring>
#include <new>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/OzmData.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

namespace {
// Nothing refers to this object by name; it is there for the effect of its construction.
CpRegistration<AdpPhyErrorCtsCp> adpPhyErrorCtsCpRegistration;

// Counter block: invalid dword, running disparity, loss of dword sync and PHY reset
// problem counts from byte 12.
const size_t kCounterBlock = 28;
// The counters of a PHY's error-counter block.
enum { PHY_INVALID_DWORDS = 12, PHY_DISPARITY_ERRORS = 16, PHY_LOST_DWORD_SYNC = 20, PHY_RESET_PROBLEMS = 24 };
}  // namespace

// Null means either a nonzero oemId or no memory, as the nothrow form of new does not throw.
CommandProcessor* AdpPhyErrorCtsCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpPhyErrorCtsCp : nullptr;
}

ArrayList<unsigned short>* AdpPhyErrorCtsCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PHYERRORCOUNTERS});
}

int AdpPhyErrorCtsCp::process(CpController* cp, ParsedObject*) {
    int adapter = adapterNumber(cp);
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (refreshedAdapter(cp, &rm, &ad) != 0) return -1;
    uint8_t ext = 0;
    // If the query fails, the controller is treated as having no extended support and the ordinary
    // counter call is used.
    if (ad->isMoreThan8PhysSupported(&ext) != 0) ext = 0;
    uint32_t count = 0;
    int st = ad->getPhyCount(&count);
    if (st != 0) {
        printMessage(kMsgAdapterFailedPerformDisplay, adapter);
        return st;
    }
    printMessage(kMsgAdapterHeader, adapter);
    printMessage(kMsgUnderline);
    for (uint32_t p = 0; p < count; ++p) {
        uint8_t disabled = 0;
        st = ad->isPhyDisabled(p, &disabled);
        if (st != 0) {
            printMessage(kMsgAdapterFailedPerformDisplay, adapter);
            return st;
        }
        // A disabled PHY ends the listing as a success. With 8 PHYs and number 3 disabled, 0 to 2
        // show their counters, 3 is named as disabled and 4 to 7 do not appear.
        if (disabled) {
            printMessage(kMsgPhyNoDisabled, static_cast<int>(p));
            return 0;
        }
        uint8_t block[kCounterBlock];
        // Clearing the block on each pass keeps the counts of the previous PHY from showing up
        // under this one.
        memset(block, 0, sizeof block);
        // Both calls must fill the same layout, because the offsets below serve either. The last
        // counter starts at 24 and takes four bytes, which is exactly the 28 of the block.
        st = ext ? ad->getPhyErrorCountersExt(p, block) : ad->getPhyErrorCounters(p, block);
        if (st != 0) {
            printMessage(kMsgAdapterFailedPerformDisplay, adapter);
            return st;
        }
        // The PHY's title is printed after its counters have been read, so a failed read leaves no
        // title without values.
        printMessage(kMsgPhyNo, static_cast<int>(p));
        printMessage(kMsgInvalidDwordCount, static_cast<int>(rdU32(block + PHY_INVALID_DWORDS)));
        printMessage(kMsgRunningDisparityErrorCount, static_cast<int>(rdU32(block + PHY_DISPARITY_ERRORS)));
        printMessage(kMsgLossDwordSynchCount, static_cast<int>(rdU32(block + PHY_LOST_DWORD_SYNC)));
        printMessage(kMsgPhyResetProblemCount, static_cast<int>(rdU32(block + PHY_RESET_PROBLEMS)));
        printMessage(kMsgNewline);
    }
    return 0;
}
