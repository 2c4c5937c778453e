// Cache drives: the cache VD is built from the named solid-state drives; the list of
// VDs the cache serves is read, changed and written back whole.
#include "CpMgmt/CmdPro/CfgLumidexCp.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <new>
#include <vector>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "parsers/CfgLumidex.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/EnclSlotId.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/UnConfiguredVd.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "util/Bytes.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "raid/RmData.h"

namespace {
CpRegistration<SSCDAddCp> sscdAddCpRegistration;

// As the only entry of the VD number list this value selects every VD; next to other numbers it is
// an ordinary VD number.
const unsigned char kAllVds = 64;
const unsigned kMaxRow = 32;
// The SSD-cache association block: a target-id list.
enum { ASSOC_COUNT = offsetof(TargetIdList, count), ASSOC_TARGETS = offsetof(TargetIdList, ids) };

}  // namespace

// The id is either taken over from a VD built here or borrowed from one in the RAID manager's
// list. Only the first kind may be deleted, and the flag tells them apart.
SSCDAddCp::~SSCDAddCp() {
    if (cacheVdOwned_) delete cacheVd_;
}

CommandProcessor* SSCDAddCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) SSCDAddCp : nullptr;
}

ArrayList<unsigned short>* SSCDAddCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_CFGLUMIDEXADD, TOKEN_LUMIDEX});
}

// Serves two commands. The add command checks the drives, builds the cache VD and, with action 1,
// goes on to associate VDs; the other command goes straight to associateVds. The controller number
// comes from the record, not from the CpController.
int SSCDAddCp::process(CpController* cp, ParsedObject* parsed) {
    int n = adapterNumber(cp);
    auto* record = parsedRecord<CfgSSCDAddParsedObject>(parsed, n, "CfgSSCAddParsedObject *");
    if (!record) return -1;
    int a = record->getAdapter();
    RaidManager* rm = raidManagerOf(cp, a);
    if (!rm) return -1;
    raidManager_ = rm;
    rm->refresh();
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) return -1;
    bool creating = record->getCommandToken() == TOKEN_CFGLUMIDEXADD;
    // Room for another cache drive matters only when one is to be made.
    if (creating) {
        // Both counts start at 0, so a maximum that is never filled in ends as "not supported".
        uint16_t max = 0, count = 0;
        adapter->getMaxSSCDCount(&max);
        adapter->getSSCDCount(&count);
        if (max == 0) {
            printMessage(kMsgText, "SSC is not supported \n");
            return -1;
        }
        if (count >= max) {
            printMessage(kMsgText, "Maximum SSC is already configured to ");
            printMessage(kMsgNumber, (int)max);
            printMessage(kMsgNewline);
            return -1;
        }
    }
    uint8_t pi = 0;
    int st = adapter->isPiSupported(&pi);
    if (st != 0) return st;
    if (!creating) return associateVds(cp, record, rm);
    ArrayList<EnclSlotId*>* named = record->getDriveList();
    if (!named) return -1;
    uint8_t raid = 0;
    // Write policy 0 needs the controller's cache RAID support. The query sits inside the
    // condition, so it runs for policy 0 only.
    if (record->getWritePolicy() == 0 && (adapter->isSSCDRaidSupported(&raid), raid == 0)) {
        printMessage(kMsgText, "SSC is not supported WriteBack Mode \n");
        return -1;
    }
    freeSpanDrives();
    spanDrives_ = new (std::nothrow) SpanLists(4);
    PdList* span = new (std::nothrow) PdList(4);
    if (!spanDrives_ || !span) {
        delete span;
        printMessage(kMsgNoMemory, "Pd List");
        return -1;
    }
    // Takes a drive into the span only when its media type is 1. The type starts at 0, so one that
    // is never filled in is refused as well.
    auto addSsd = [span, a](PhysicalDevice* pd, unsigned short encl, int slot) {
        uint8_t media = 0;
        pd->getMediaType(&media);
        if (media != 1) {
            printMessage(kMsgNotSsd, a, formatEnclosureId(encl), slot);
            return -1;
        }
        span->add(pd);
        return 0;
    };
    st = walkDrivesOf(this, cp, rm, enclSlotItems(named), addSsd, missingDriveEnds(a, kMsgDriveNotFound));
    if (st != 0) {
        delete span;
        return st;
    }
    // Up to this point the span is a local list that every failure path must delete. From here
    // spanDrives_ holds it, and createSscdVd reads it back as entry 0.
    spanDrives_->add(span);
    DiskGroup* group = nullptr;
    st = rm->findArrayForSpans(spanDrives_, &group);
    if (st != 0) {
        // Span-check statuses 1 to 12 print the messages from 0x35051 on.
        printMessage(kMsgMixConfiguredUnconfiguredDrives + st - 1);
        return -1;
    }
    if (group) {
        // Straight to standard output: not copied to the output log.
        fputs("\n error in configuration \n", stdout);
    } else {
        uint8_t yes = 0, flag = 0;
        st = rm->canCreateArray(&yes, &flag);
        if (st != 0) {
            printMessage(kMsgOperationFailed, a, "configuration");
            return st;
        }
        if (!yes) {
            char text[80];
            snprintf(text, sizeof text, "\nConfiguration is currently not possible on adapter %d.\n", a);
            printMessage(kMsgText, text);
            return 11;
        }
    }
    int r = createSscdVd(cp, record, rm);
    // The value -2 can only be the status of addVd, because createSscdVd's own failure codes are
    // -1 and 3. It gets a message of its own instead of the general failure text.
    if (r != 0 && r != -2) {
        printMessage(kMsgCfgFailed, a);
        return r;
    }
    if (r == -2) {
        printMessage(kMsgOsFailed);
        return -2;
    }
    if (record->action != 1) return 0;
    // The controller now counts the new cache drive: read it afresh.
    rm->refresh();
    return associateVds(cp, record, rm);
}

// Expects spanDrives_ to hold the checked drives as its entry 0, which process arranges. Returns
// -1 for a refused request or lack of memory, 3 when a drive is not accepted or no id results,
// otherwise the status of addVd.
int SSCDAddCp::createSscdVd(CpController* cp, CfgSSCDAddParsedObject* record, RaidManager* rm) {
    int n = adapterNumber(cp);
    if (!record || !record->getDriveList()) return -1;
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) return -1;
    uint8_t r1 = 0, r5 = 0;
    adapter->isSSCDRaidSupported(&r1);
    adapter->isSSCDRaid5Supported(&r5);
    uint8_t level = record->getRaidLevel();
    // Level 0 always passes, level 1 needs the RAID flag, level 5 needs both flags, and other
    // levels are refused. With r1 = 1 and r5 = 0, levels 0 and 1 pass and 5 does not.
    bool allowed = level == 0 || (r1 && (level == 1 || (level == 5 && r5)));
    if (!allowed) {
        printMessage(kMsgText, "Unsupported RAID level \n");
        return -1;
    }
    PdList* wanted = spanDrives_->get(0);
    // Exactly 32 drives are accepted, 33 are not. The limit also keeps the byte-sized index of the
    // loop below from wrapping.
    if (wanted->count() > kMaxRow) {
        printMessage(kMsgText, "Can't Configure more than Max Row Size =");
        printMessage(kMsgNumber, (int)kMaxRow);
        printMessage(kMsgNewline);
        return -1;
    }
    UnCfgdVdOnFreshPd* vd = UnCfgdVdOnFreshPd::create(cp->getController());
    if (!vd) return -1;
    ArrayList<PdList*>* spans = new (std::nothrow) ArrayList<PdList*>(1);
    // Each exit from here on must go through this, since the span list and the VD are both
    // temporary and are released together.
    auto done = [&](int status) {
        deleteAll(spans);
        delete vd;
        return status;
    };
    if (!spans) return done(-1);
    vd->getCandidateDrives(nullptr);
    vd->setRaidType(level);
    vd->setWritePolicy(record->getWritePolicy());
    vd->setDrivesPerSpan(wanted->count());
    *vd->spanListSlot() = spans;
    PdList* built = new (std::nothrow) PdList(wanted->count() ? wanted->count() : 1);
    if (!built) return done(-1);
    spans->add(built);
    for (unsigned char k = 0; k < wanted->count(); ++k) {
        PhysicalDevice* pd = wanted->get(k);
        // The first refused drive ends the loop, and the count comparison below turns that into a
        // failure. With three drives wanted and the second refused, one is built, 1 < 3, and no VD
        // is added.
        if (!vd->canAddDrive(pd) || !vd->canAddToSpan(pd)) break;
        built->add(pd);
    }
    if (built->count() < wanted->count()) {
        printMessage(kMsgOperationFailed, n, "configuration");
        return done(3);
    }
    // A name too long for the record is dropped, as the model refuses it.
    if (record->getName()) vd->setName(record->getName());
    // The size is set twice: the maximum goes in first, then computeSize runs with it in place,
    // and its result is the size the VD is added with.
    uint64_t size = 0;
    vd->getMaxSize(&size);
    vd->setSize(size);
    uint64_t computed = 0;
    vd->computeSize(&computed);
    vd->setSize(computed);
    vd->setSscd(1);
    int st = rm->addVd(vd);
    // The id must be fetched before done(0) deletes the VD. It is kept even when the add failed,
    // and an id owned from an earlier run is deleted first so that it doesn't leak.
    VdIdOzm* id = vd->getVdId();
    if (cacheVdOwned_) delete cacheVd_;
    cacheVd_ = id;
    cacheVdOwned_ = id != nullptr;
    done(0);
    if (!id) return 3;
    if (st == 0) printMessage(kMsgCreatedVd, n, (int)id->getNumber());
    return st;
}

// Reads the cache's present target list, edits a copy and writes the whole copy back. An early
// return therefore leaves the controller's list as it was. Action 2 removes VDs; any other action
// adds them.
int SSCDAddCp::associateVds(CpController* cp, CfgSSCDAddParsedObject* record, RaidManager* rm) {
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) return -1;
    uint8_t manual = 0;
    adapter->isSSCDManualAssociationSupported(&manual);
    if (manual == 0) {
        printMessage(kMsgText, "Manual SSC Association is not allowed\n");
        return -1;
    }
    if (!record) {
        printMessage(kMsgDynamicCast, adapterNumber(cp), "CfgSSCAddParsedObject *");
        return -1;
    }
    int a = record->getAdapter();
    unsigned char action = record->action;
    std::vector<unsigned char> list;
    uint16_t cacheCount = 0;
    adapter->getSSCDCount(&cacheCount);
    ArrayList<VirtualDisk*>* vds = nullptr;
    // After a creation cacheVd_ already names the new cache drive. Otherwise the first cache drive
    // in sorted order is used; its id stays the property of the VD, so the owned flag is not set.
    if (!cacheVd_) {
        if (rm->getVds(&vds) == 0 && vds) {
            rm->sortVds(vds);
            for (unsigned char i = 0; i < vds->count() && !cacheVd_; ++i)
                if (vds->get(i)->isSscd()) cacheVd_ = static_cast<VdId*>(vds->get(i)->getId());
        }
        if (!cacheVd_) {
            printMessage(kMsgText, "Failed to associate the VD as there is no Lumidex\n");
            return -1;
        }
    }
    uint32_t before = 0;
    if (cacheCount == 0) {
        printMessage(kMsgText, action == 2 ? "NO VD is associated with Lumidex\n"
                                           : "Failed to associate the VD as there is no Lumidex\n");
        return -1;
    }
    uint8_t* current = nullptr;
    if (adapter->getSSCDAssociations(&current, (uint8_t)(cacheVd_->getTargetId() & 0xFF)) != 0 || !current) return 1;
    // Only the low byte of the count is used, so at most 255 entries are copied. The original
    // number is kept to tell later whether the edit changed anything.
    before = rdU32(current + ASSOC_COUNT) & 0xFF;
    for (uint32_t i = 0; i < before; ++i) list.push_back(current[ASSOC_TARGETS + i]);
    delete[] current;

    ArrayList<unsigned char>* named = record->getVdNumbers();
    if (named->count() == 0) return 0;
    uint8_t count = 0;
    if (rm->getVdCount(&count) != 0) {
        printMessage(kMsgOperationFailed, a, "LD");
        return -1;
    }
    bool all = named->count() == 1 && named->get(0) == kAllVds;
    // Removing all needs no walk over the VDs: an empty list is written whatever the present one
    // holds.
    bool removeAll = all && action == 2;
    // With no VDs on the controller the list stays unchanged, so after this message the size check
    // below ends the command with -1, unless everything is to be removed.
    if (count == 0) {
        printMessage(kMsgNoVd, a);
    } else if (!removeAll) {
        if (rm->getVds(&vds) != 0 || !vds) return -1;
        rm->sortVds(vds);
        unsigned passes = all ? count : named->count();
        for (unsigned i = 0; i < passes; ++i) {
            unsigned char v;
            bool sscd = false;
            if (all) {
                // The number of passes comes from getVdCount and the entries from getVds, so the
                // index is also checked against the list itself.
                if (i >= vds->count()) break;
                v = static_cast<VdId*>(vds->get((unsigned char)i)->getId())->getNumber();
                sscd = vds->get((unsigned char)i)->isSscd();
            } else {
                v = named->get((unsigned char)i);
                if (!rm->vdExists(v, 0)) {
                    printMessage(kMsgVdMissing, a, (int)v);
                    return -1;
                }
                for (unsigned char k = 0; k < vds->count(); ++k)
                    if (static_cast<VdId*>(vds->get(k)->getId())->getTargetId() == v && vds->get(k)->isSscd())
                        sscd = true;
            }
            // A cache drive can't be served by the cache. It is reported and skipped, and the
            // remaining VDs are still handled.
            if (sscd) {
                printMessage(kMsgText, " VD : ");
                printMessage(kMsgNumber, (int)v);
                printMessage(kMsgText, " is SSCD VD, Can't associate to Lumidex Pool\n");
                continue;
            }
            if (action == 2) {
                // Nothing can be removed from an empty list; the size check below then reports the
                // failure.
                if (before == 0) break;
                auto at = std::find(list.begin(), list.end(), v);
                // One number that isn't in the list cancels the whole removal, as nothing has been
                // written yet. With 2 and 5 associated, removing "5,5" fails at the second 5 and
                // both stay.
                if (at == list.end()) {
                    printMessage(kMsgText, "VD is not associated with Lumidex\n");
                    return -1;
                }
                list.erase(at);
            } else if (std::find(list.begin(), list.end(), v) == list.end()) {
                // A number typed twice is written once.
                list.push_back(v);
            }
        }
    }
    // Adding only grows the list and removing only shrinks it, so an equal size means no change.
    // With 2 and 5 present, adding 5 leaves two entries and is reported as a failure. Removing all
    // is exempt and still writes its empty list.
    if (list.size() == before) {
        if (!removeAll) {
            printMessage(kMsgText, action == 2 ? "failed to remove VD from Cache\n" : "failed to add VD to Cache \n");
            return -1;
        }
    }
    uint32_t entries = removeAll ? 0 : (uint32_t)list.size();
    // The block takes 12 bytes per entry and never less than 12: three entries give 36, none gives
    // 12. It starts with its own length; the ids are single bytes in a row from ASSOC_TARGETS, and
    // the rest stays zero.
    uint32_t length = entries ? 12 * entries : 12;
    uint8_t* block = new (std::nothrow) uint8_t[length];
    if (!block) return -1;
    memset(block, 0, length);
    memcpy(block, &length, 4);
    memcpy(block + ASSOC_COUNT, &entries, 4);
    for (uint32_t k = 0; k < entries; ++k) block[ASSOC_TARGETS + k] = list[k];
    int st = adapter->setSSCDAssociations(block);
    delete[] block;
    if (st != 0) printMessage(kMsgText, action == 2 ? "Dis-association failed ! \n" : "Association failed ! \n");
    else
        printMessage(kMsgText,
                     action == 2 ? "Successfully removed VD from Cache  \n" : "Successfully assigned VD to Cache  \n");
    return st;
}
