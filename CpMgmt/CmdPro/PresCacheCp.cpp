// Preserved cache list processor: the virtual drives whose cache data the controller keeps.
#include "PresCacheCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Adapter.h"
#include "Controller.h"
#include "CpController.h"
#include "OzmData.h"
#include "RaidManager.h"
#include "TokenIds.h"
#include "VdIdOzm.h"
#include "VirtualDisk.h"

namespace {
CpRegistration<PreservedCacheListCp> preservedCacheListCpRegistration;

const unsigned kMapIds = 64;
const size_t kNameField = 16;

// Position in the list of the first virtual drive with the target id, or -1.
int findVd(ArrayList<VirtualDisk*>* vds, unsigned targetId, VirtualDisk** out) {
    for (unsigned j = 0; vds && j < vds->count(); ++j) {
        VirtualDisk* vd = vds->get(static_cast<unsigned char>(j));
        VdId* id = vd ? static_cast<VdId*>(vd->getId()) : nullptr;
        if (id && id->getTargetId() == targetId) {
            *out = vd;
            return static_cast<int>(j);
        }
    }
    return -1;
}
}  // namespace

CommandProcessor* PreservedCacheListCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PreservedCacheListCp : nullptr;
}

ArrayList<unsigned short>* PreservedCacheListCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PRESERVEDCACHELIST});
}

int PreservedCacheListCp::process(CpController* cp, ParsedObject*) {
    Controller* controller = cp->getController();
    int adapter = static_cast<int>(controller->getControllerId()->getAdapterNumber());
    RaidManager* rm = RaidManager::getInstance(controller);
    if (!rm) {
        printMessage(0x30021, adapter);
        return -1;
    }
    Adapter* ad = nullptr;
    if (rm->getAdapter(&ad) != 0 || !ad) {
        printMessage(0x30023, adapter);
        return -1;
    }
    // A map that cannot be read is reported, not taken for an empty one.
    uint8_t map[8] = {};
    int st = ad->getPreservedCacheList(map);
    if (st != 0) {
        printMessage(0x30007, adapter);
        return st;
    }
    uint64_t bits = rdU32(map) | (static_cast<uint64_t>(rdU32(map + 4)) << 32);
    if (bits == 0) {
        printMessage(0x32007, adapter);
        return 0;
    }
    printMessage(0x12, adapter);
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) != 0 || !vds) return -1;
    uint8_t maxLds = 0;
    ad->getMaxLdCount(&maxLds);
    for (unsigned t = 0; t < maxLds && t < kMapIds; ++t) {
        if (!((bits >> t) & 1)) continue;
        VirtualDisk* vd = nullptr;
        int j = findVd(vds, t, &vd);
        if (j < 0) {
            printMessage(0x3200B, t, "Missing");
            continue;
        }
        char name[kNameField + 1] = {};
        char* field = nullptr;
        if (vd->getName(&field) == 0 && field) memcpy(name, field, kNameField);
        uint64_t sectors = 0;
        vd->getSize(&sectors);
        char text[80];
        snprintf(text, sizeof text, "%s%sSize:%lldMB, Offline ", name, name[0] ? ", " : "",
                 static_cast<long long>(sectors >> 11));
        printMessage(0x32006, j, t, text);
    }
    return 0;
}
