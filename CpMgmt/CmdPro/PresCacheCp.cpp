// Preserved cache processors: the virtual drives whose cache data the controller keeps,
// and discarding that data (deleting the offline drives among them when forced).
#include "CpMgmt/CmdPro/PresCacheCp.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "parsers/LdInfo.h"
#include "raid/OzmData.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"

namespace {
CpRegistration<PreservedCacheListCp> preservedCacheListCpRegistration;
CpRegistration<DiscardPreservedCacheCp> discardPreservedCacheCpRegistration;

const unsigned kMapIds = 64;
const size_t kNameField = 16;

// Position in the list of the first virtual drive with the target id, or -1.
int findVd(ArrayList<VirtualDisk*>* vds, unsigned targetId, VirtualDisk** out) {
    // A null list ends the loop before count() is called, so callers may pass one and get -1. Null
    // drives and drives without an id are passed over.
    for (unsigned j = 0; vds && j < vds->count(); ++j) {
        VirtualDisk* vd = vds->get(static_cast<unsigned char>(j));
        VdId* id = vd ? static_cast<VdId*>(vd->getId()) : nullptr;
        if (id && id->getTargetId() == targetId) {
            *out = vd;
            // The position is returned beside the drive because the listing prints it. On -1 the
            // caller's pointer is left as it was, which is why callers set it to null first.
            return static_cast<int>(j);
        }
    }
    return -1;
}
// Reads the 64-bit map; a map that cannot be read is reported, not taken for an empty one.
int readMap(Adapter* ad, int adapter, uint64_t* bits) {
    // Bit t of the result stands for target id t: the first four bytes give bits 0 to 31 and the
    // last four bits 32 to 63, so target 35 is bit 3 of the second half.
    uint8_t map[8] = {};
    int st = ad->getPreservedCacheList(map);
    if (st != 0) {
        // On this path the caller's value is not written; both callers return the status at once
        // instead of going on with their initial 0.
        printMessage(kMsgFailedGetDataAdapter, adapter);
        return st;
    }
    *bits = rdU32(map) | (static_cast<uint64_t>(rdU32(map + 4)) << 32);
    return 0;
}

// The range test has to come first, since shifting a 64-bit value by 64 or more is undefined.
// Target 64 is therefore answered with false and never shifted.
bool hasCache(uint64_t bits, unsigned targetId) { return targetId < kMapIds && ((bits >> targetId) & 1); }

bool isOffline(VirtualDisk* vd) {
    // Starts at a value other than 0, the offline state, so a drive whose state cannot be read
    // does not count as offline and is not deleted by the discard command.
    uint8_t state = 0xFF;
    return vd && vd->getState(&state) == 0 && state == 0;
}
}  // namespace

CommandProcessor* PreservedCacheListCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PreservedCacheListCp : nullptr;
}

ArrayList<unsigned short>* PreservedCacheListCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PRESERVEDCACHELIST});
}

int PreservedCacheListCp::process(CpController* cp, ParsedObject*) {
    int adapter = adapterNumber(cp);
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &ad) != 0) return -1;
    uint64_t bits = 0;
    int st = readMap(ad, adapter, &bits);
    if (st != 0) return st;
    // An empty map is a normal answer: it is reported and the command succeeds.
    if (bits == 0) {
        printMessage(kMsgAdapterNoVirtualDrivePreserved, adapter);
        return 0;
    }
    printMessage(kMsgAdapterHeader, adapter);
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) != 0 || !vds) return -1;
    // If the call below stores nothing, 0 makes the loop run no passes.
    uint8_t maxLds = 0;
    ad->getMaxLdCount(&maxLds);
    // Both limits are needed: maxLds can hold up to 255, while the map has 64 bits and a larger
    // shift would be undefined.
    for (unsigned t = 0; t < maxLds && t < kMapIds; ++t) {
        if (!((bits >> t) & 1)) continue;
        VirtualDisk* vd = nullptr;
        int j = findVd(vds, t, &vd);
        // The map may name a target that the drive list does not hold. There is no drive to ask
        // for a name or size, so only the target id is printed.
        if (j < 0) {
            printMessage(kMsgVirtualDriveTargetIdState, t, "Missing");
            continue;
        }
        // One character longer than the field, so that a name filling all 16 still ends in a NUL.
        char name[kNameField + 1] = {};
        char* field = nullptr;
        if (vd->getName(&field) == 0 && field) memcpy(name, field, kNameField);
        uint64_t sectors = 0;
        vd->getSize(&sectors);
        char text[80];
        // The shift by 11 divides by 2048, the number of 512-byte sectors in a megabyte: 4194304
        // sectors are shown as 2048MB. The separator after the name is dropped when the name is
        // empty.
        snprintf(text, sizeof text, "%s%sSize:%lldMB, Offline ", name, name[0] ? ", " : "",
                 static_cast<long long>(sectors >> 11));
        printMessage(kMsgConsistency, j, t, text);
    }
    return 0;
}

CommandProcessor* DiscardPreservedCacheCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) DiscardPreservedCacheCp : nullptr;
}

ArrayList<unsigned short>* DiscardPreservedCacheCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_DISCARDPRESERVEDCACHE});
}

int DiscardPreservedCacheCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    LdInfoParsedObject* po = static_cast<LdInfoParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "DiscardPreservedCacheParsedObject *...");
        return -1;
    }
    unsigned count = po->getLdCount();
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &ad) != 0) return -1;
    uint64_t bits = 0;
    int st = readMap(ad, adapter, &bits);
    if (st != 0) return st;
    if (bits == 0) {
        printMessage(kMsgAdapterNoVirtualDrivePreserved, adapter);
        return 0;
    }
    // The first number alone decides: when it is the marker for all drives, the rest of the list
    // is not looked at.
    bool all = po->getLdNumber(0) == LdObjectsParser::kAllLds;
    std::vector<unsigned> targets;
    if (all) {
        uint8_t maxLds = 0;
        ad->getMaxLdCount(&maxLds);
        // Ids of 64 and above may get in here; hasCache() answers false for them in both loops
        // below.
        for (unsigned t = 0; t < maxLds; ++t) targets.push_back(t);
    } else {
        for (unsigned i = 0; i < count; ++i) targets.push_back(po->getLdNumber(static_cast<unsigned char>(i)));
    }
    printMessage(kMsgAdapterHeader, adapter);
    ArrayList<VirtualDisk*>* vds = nullptr;
    // A failed read does not end the command, unlike in the listing. With a null list findVd()
    // finds nothing, so no drive is taken as offline or deleted below.
    if (rm->getVds(&vds) != 0) vds = nullptr;
    // All targets are checked before the first discard, so a refusal leaves everything untouched.
    // With targets 0 and 3, both cached and 3 offline, a call without force discards neither.
    for (unsigned t : targets) {
        VirtualDisk* vd = nullptr;
        if (hasCache(bits, t) && findVd(vds, t, &vd) >= 0 && isOffline(vd) && po->getForce() != 1) {
            printMessage(kMsgText,
                         "\n One or more virtual drives are Offline. In order to discard preserved cache use -force "
                         "option. This will discard the preserved cache & delete the offline virtual drives.\n");
            return 0;
        }
    }
    for (unsigned t : targets) {
        if (!hasCache(bits, t)) {
            // With all drives chosen, targets without kept data are expected and passed over
            // silently; a target named by the user gets a message.
            if (!all) printMessage(kMsgVirtualDriveTargetId, t);
            continue;
        }
        // The cast loses nothing, as hasCache() has already limited t to 63.
        st = ad->discardPreservedCache(static_cast<uint8_t>(t));
        if (st != 0) {
            printMessage(kMsgVirtualDriveTargetIdPreservedCache, t);
            // The first failure ends the command; targets handled before it stay discarded.
            return st;
        }
        printMessage(kMsgVirtualDriveTargetIdPreserved, t);
        VirtualDisk* vd = nullptr;
        // Reached only after the discard succeeded, so a drive is not deleted while its cache is
        // still held. Drives that are not in the list or not offline are kept.
        if (findVd(vds, t, &vd) < 0 || !isOffline(vd)) continue;
        st = rm->deleteVd(static_cast<VdId*>(vd->getId()), static_cast<uint8_t>(vd->isSscd()), 0);
        if (st != 0) {
            printMessage(kMsgText, "Deletion of offline virtual drive failed. \n");
            return st;
        }
    }
    return 0;
}
