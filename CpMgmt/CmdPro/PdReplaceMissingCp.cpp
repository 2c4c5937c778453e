/*
 * Readies the listed drives for removal, or undoes that, and puts one named drive into a
 * configuration row that has lost its own. The first processor builds a per-drive action and hands
 * it to the shared drive walk together with an action for missing drives. The second works in a
 * fixed order: drive list, drive information, configuration, checks on the row, and last the
 * replace command, so a failed step leaves the configuration untouched. Nonzero results report
 * failure to the caller.
 */
#include "CpMgmt/CmdPro/PdReplaceMissingCp.h"
#include "util/NumText.h"

#include <new>
#include <vector>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "CpMgmt/CmdPro/PdFwRecords.h"
#include "parsers/PdParsedObjects.h"
#include "ctrl/Dcmd.h"
#include "raid/PdRecords.h"

namespace {
CpRegistration<PdPrpForRmvCp> pdPrpForRmvCpRegistration;
CpRegistration<PdReplaceMissingCp> pdReplaceMissingCpRegistration;
}  // namespace

CommandProcessor* PdPrpForRmvCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdPrpForRmvCp : nullptr;
}
ArrayList<unsigned short>* PdPrpForRmvCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDPRPRMV}); }

int PdPrpForRmvCp::process(CpController* cp, ParsedObject* record) {
    // Without a record there is no adapter number to ask for, so 255 takes its place.
    auto* po = parsedRecord<PdPrpRmvParsedObject>(record, record ? record->getAdapter() : 255,
                                                  "PdPrpRmvParsedObject *");
    if (!po) return -1;
    int adapter = po->getAdapter();
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    // The prefix goes into both the success and the failure message. It points to a string
    // literal, so the lambda can keep the pointer.
    const char* undo = po->undo == 1 ? "Undo " : "";
    auto prepare = [po, adapter, undo](PhysicalDevice* pd, unsigned short, int) {
        int st = po->undo == 1 ? pd->undoPrepareForRemoval() : pd->prepareForRemoval();
        if (st != 0) {
            printMessage(kMsgPrepareFailed, adapter, undo);
            return st;
        }
        printMessage(kMsgPrepared, undo);
        return 0;
    };
    // A listed drive that is not there counts as a failed operation and yields -1.
    return walkDrivesOf(this, cp, rm, enclSlotItems(po->getPdList()), prepare, [adapter](const MissingDrive&) {
        printMessage(kMsgOperationFailed, adapter, "prepare for removal");
        return -1;
    });
}

CommandProcessor* PdReplaceMissingCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdReplaceMissingCp : nullptr;
}
ArrayList<unsigned short>* PdReplaceMissingCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PDREPLACEMISSING});
}

int PdReplaceMissingCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    auto* po = parsedRecord<PdReplaceMissingParsedObject>(record, adapter, "PdReplaceMissingParsedObject *");
    if (!po) return -1;
    std::vector<uint8_t> listRec;
    if (readFwPdList(controller, listRec) != 0) {
        printMessage(kMsgOperationFailed, adapter, "read PD list");
        return -1;
    }
    PdItems items = enclSlotItems(po->getPdList());
    if (items.empty()) return -1;
    // Only the first drive named is used.
    unsigned short encl = items[0].first;
    unsigned char slot = items[0].second;
    // The enclosure number goes in by address and may be rewritten, so this has to come before the
    // lookup in the list, which uses the result.
    int st = resolveEnclosureId(cp, &encl);
    if (st != 0) return st;
    FwPdList list{listRec};
    int index = list.find(encl, slot, false);
    if (index < 0) {
        printMessage(kMsgDriveNotFound, adapter, formatEnclosureId(encl), static_cast<int>(slot));
        return -1;
    }
    uint16_t deviceId = list.deviceId(index);
    uint8_t pdInfo[512] = {};
    st = sendDcmd(controller, OPC_PD_INFO, pdInfo, 0, deviceId);
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "get PD info");
        return st;
    }
    std::vector<uint8_t> cfgRec;
    st = readFwConfig(controller, cfgRec);
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "read configuration");
        return st;
    }
    FwConfig cfg{cfgRec};
    unsigned array = po->getArray(), row = po->getRow();
    // The array is tested first: for an array out of range the short circuit keeps rowCount from
    // being asked about it.
    if (array >= cfg.arrayCount() || row >= cfg.rowCount(array)) {
        printMessage(kMsgOutOfRange, adapter);
        return -1;
    }
    // 0xFFFF in a row means that it has no drive. Any other device id is a drive still in place,
    // which must not be replaced here.
    if (cfg.rowDevice(array, row) != 0xFFFF) {
        printMessage(kMsgNotMissing, adapter, static_cast<int>(array), static_cast<int>(row));
        return -1;
    }
    // The replace command names the drive by the reference from its information record, not by the
    // device id used to fetch that record.
    uint32_t ref = pdRefOf(recordAt<PdInfo>(pdInfo));
    // The row goes above bit 15 and the array reference below it: row 2 with array reference 5
    // gives 0x20005.
    st = sendDcmd(controller, OPC_PD_REPLACE_MISSING, nullptr, 0, ref, (row << 16) | cfg.arrayRef(array));
    printMessage(st == 0 ? kMsgReplaced : kMsgReplaceFailed, adapter, static_cast<int>(array), static_cast<int>(row));
    return st;
}
