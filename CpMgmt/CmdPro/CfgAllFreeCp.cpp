// Automatic configuration: one virtual drive over every configurable drive, the
// largest ones held back as hot spares, fewer spans tried when a layout fails.
#include "CpMgmt/CmdPro/CfgAllFreeCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "parsers/CfgAllFree.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "raid/PhysicalDevice.h"
#include "raid/VirtualDisk.h"

namespace {
// Handles the command that puts the configurable drives of one adapter into a single virtual
// drive. process() lists the candidates, sets aside the requested number of hot spares, and has
// buildSpans() deal the rest into spanDrives_, the member list refilled for each attempt. When a
// layout is uneven or its creation fails, it tries again with one span fewer. After a success,
// addHotSpares() turns the drives still listed as candidates into spares, so it must run after
// creation and a refresh.
CpRegistration<LdAutoCp> ldAutoCpRegistration;

}  // namespace

CommandProcessor* LdAutoCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdAutoCp : nullptr;
}

ArrayList<unsigned short>* LdAutoCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPCFGALLFREEDRV}); }

// Deals the first dataDrives candidates into equal spans, working down from the highest index;
// entries past that point stay out as spares. With 6 data drives and 2 spans, the first span gets
// indexes 5, 4, 3 and the second 2, 1, 0.
int LdAutoCp::buildSpans(PdList* candidates, int dataDrives, int spans) {
    freeSpanDrives();
    spanDrives_ = new (std::nothrow) SpanLists(4);
    if (!spanDrives_) return -1;
    int perSpan = dataDrives / spans;
    int index = dataDrives - 1;
    for (int s = 0; s < spans; ++s) {
        PdList* span = new (std::nothrow) PdList(4);
        if (!span) return -1;
        for (int k = 0; k < perSpan && index >= 0; ++k, --index) span->add(candidates->get((uint8_t)index));
        spanDrives_->add(span);
    }
    return 0;
}

int LdAutoCp::addHotSpares(CpController*, ArrayList<PhysicalDevice*>* drives, VdId* vdId, CfgAutoParsedObject* record) {
    if (!record) return -1;
    if (!drives || drives->count() == 0) return 0;
    // Stays null unless dedicated spares were requested and a virtual drive id is at hand.
    ArrayList<Array*>* arrays = nullptr;
    if (vdId && record->getDedicated()) {
        int st = spanArrays(vdId, &arrays);
        if (st != 0) return st;
    }
    int st = 0;
    // The first drive that fails ends the loop, and earlier drives keep their new role.
    for (uint8_t i = 0; i < drives->count() && st == 0; ++i)
        st = drives->get(i)->makeHotSpare(arrays, record->getRevertible(), record->getEnclAffinity());
    delete arrays;
    return st;
}

int LdAutoCp::process(CpController* cp, ParsedObject* parsed) {
    int n = adapterNumber(cp);
    auto* record = parsedRecord<CfgAutoParsedObject>(parsed, n, "CfgAutoParsedObject *");
    if (!record) return -1;
    Adapter* adapter = nullptr;
    if (adapterAfterRefresh(cp, &raidManager_, &adapter) != 0) return -1;
    PdList* candidates = nullptr;
    int st = raidManager_->getCandidatePds(&candidates, record->getSataOnly());
    if (!candidates) {
        printMessage(kMsgNoDisk, n);
        return st;
    }
    // Counted in full width: a hot-spare count at or above the candidates leaves no data drive.
    int dataDrives = (int)candidates->count() - (int)record->getHspCount();
    int spans = record->getSpanCount();
    // Levels above 9 need at least two spans; the retry loop keeps to this because it never goes
    // from two spans down to one.
    if (record->getRaidLevel() > 9 && spans <= 1) {
        delete candidates;
        printMessage(kMsgNeedTwoArrays);
        return 30;
    }
    // Three candidates with four spares give -1 data drives. A zero span count must also stop
    // here, before the modulo below divides by it.
    if (dataDrives <= 0 || spans == 0) {
        delete candidates;
        printMessage(kMsgCfgFailed, n);
        return -1;
    }
    VdId* made = nullptr;
    int result = -1;
    for (;;) {
        // Uneven layouts are skipped without an attempt: 8 drives in 3 spans fall through to 2
        // spans of 4.
        if (dataDrives % spans == 0 || spans == 1) {
            if (buildSpans(candidates, dataDrives, spans) != 0) {
                delete candidates;
                printMessage(kMsgNoMemory, "Pd List");
                return -1;
            }
            uint8_t yes = 0, flag = 0;
            st = raidManager_->canCreateArray(&yes, &flag);
            if (st != 0) {
                delete candidates;
                printMessage(kMsgOperationFailed, n, "configuration");
                return st;
            }
            if (!yes) {
                delete candidates;
                printMessage(kMsgConfigurationCurrentlyNotPossible, n);
                return 11;
            }
            result = createVdOnNewDrives(cp, record, &made);
            if (result == 0) break;
            delete made;
            made = nullptr;
        }
        if (spans <= 2) {
            delete candidates;
            printMessage(kMsgCfgFailed, n);
            // Still -1 if no span count divided evenly, otherwise the status of the last failed
            // creation.
            return result;
        }
        --spans;
    }
    delete candidates;
    int status = 0;
    if (record->getHspCount() != 0) {
        // The earlier candidate list predates the new virtual drive, so the adapter state is read
        // again before asking which drives remain.
        raidManager_->refresh();
        PdList* spares = nullptr;
        status = raidManager_->getCandidatePds(&spares, record->getSataOnly());
        if (!spares) {
            printMessage(kMsgCfgFailed, n);
        } else {
            status = addHotSpares(cp, spares, made, record);
            delete spares;
            if (status != 0) printMessage(kMsgCfgFailed, n);
        }
    }
    if (status == 0) printMessage(kMsgConfigured, n);
    delete made;
    return status;
}
