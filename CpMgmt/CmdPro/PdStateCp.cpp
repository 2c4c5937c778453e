/*
 * Changes the state of the listed drives, turns their locate signal on or off, and lists the
 * configuration rows that have no drive. Each processor takes its options from the parsed record,
 * packs them by value into a per-drive action and passes that to the shared drive walk. State
 * changes go through one helper that narrows the drive's status codes. The listing of missing rows
 * is the exception: it reads the configuration from the controller and needs no drive list.
 */
#include "CpMgmt/CmdPro/PdStateCp.h"

#include <new>
#include <vector>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/EnclSlotId.h"
#include "cli/ParserUtil.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "CpMgmt/CmdPro/PdFwRecords.h"
#include "parsers/PdParsedObjects.h"
#include "parsers/PdState.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"

namespace {
// These objects matter for what their construction does; no other code here refers to them.
CpRegistration<PdOfLnCp> pdOfLnCpRegistration;
CpRegistration<PdOnLnCp> pdOnLnCpRegistration;
CpRegistration<PdMakeGoodCp> pdMakeGoodCpRegistration;
CpRegistration<PdMakeSystemCp> pdMakeSystemCpRegistration;

const uint16_t kStateGood = 0, kStateOffline = 16, kStateOnline = 24, kStateJbod = 64;
const int kStConversionLimit = 95;

// A refused state change yields -1, except the conversion limit (95).
int setState(PhysicalDevice* pd, uint16_t state) {
    // Callers can tell three outcomes apart: a drive status of 0 gives 0, 95 gives 95, and, for
    // example, 12 gives -1.
    int st = pd->setState(state);
    return st == 0 || st == kStConversionLimit ? st : -1;
}

// Shared by the offline, make-good and make-system processors, which take the same record type. A
// null record is passed on with adapter number 255, and callers must test the result for null.
PdOffLineParsedObject* offLineRecord(ParsedObject* record) {
    return parsedRecord<PdOffLineParsedObject>(record, record ? record->getAdapter() : 255, "PdOffLineParsedObject *");
}
}  // namespace

CommandProcessor* PdOfLnCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) PdOfLnCp : nullptr; }
ArrayList<unsigned short>* PdOfLnCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDOFFLINE}); }

int PdOfLnCp::process(CpController* cp, ParsedObject* record) {
    PdOffLineParsedObject* po = offLineRecord(record);
    if (!po) return -1;
    int adapter = po->getAdapter();
    return walkDrives(this, cp, adapter, enclSlotItems(po->getPdList()),
                      [adapter](PhysicalDevice* pd, const char* encl, int slot) {
                          // Offline has no special case for the conversion limit, so 95 also ends
                          // as -1 here.
                          if (setState(pd, kStateOffline) != 0) {
                              printMessage(kMsgStateFailed, adapter, encl, slot);
                              return -1;
                          }
                          printMessage(kMsgOffline, adapter, encl, slot);
                          return 0;
                      });
}

CommandProcessor* PdOnLnCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) PdOnLnCp : nullptr; }
ArrayList<unsigned short>* PdOnLnCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDONLINE}); }

int PdOnLnCp::process(CpController* cp, ParsedObject* record) {
    auto* po = parsedRecord<PdOnLineParsedObject>(record, record ? record->getAdapter() : 255,
                                                  "PdOnLineParsedObject *");
    if (!po) return -1;
    // Listing the missing rows concerns the configuration, not named drives, so it leaves before
    // the drive list is used.
    if (po->getOperation() == 1) return showMissingDrives(cp);
    int adapter = po->getAdapter();
    unsigned char operation = po->getOperation();
    // Used by the locate operation alone: nonzero stops it, 0 starts it.
    unsigned char stop = po->getLocateMode();
    return walkDrives(this, cp, adapter, pdIdItems(po->pdList),
                      [adapter, operation, stop](PhysicalDevice* pd, const char* encl, int slot) {
                          int st = 0;
                          switch (operation) {
                          case 0:
                              // This status is returned as the drive gave it, without the
                              // narrowing that setState does.
                              st = pd->markMissing();
                              if (st == 0) printMessage(kMsgMissing, encl, slot);
                              else printMessage(kMsgStateFailed, adapter, encl, slot);
                              return st;
                          case 2:
                              st = setState(pd, kStateOnline);
                              if (st == 0) printMessage(kMsgOnline, encl, slot);
                              else printMessage(kMsgStateFailed, adapter, encl, slot);
                              return st;
                          // Operation 1 has already left above, so whatever is not 0 or 2 is
                          // treated as locate.
                          default:
                              st = stop ? pd->stopLocate() : pd->startLocate(0);
                              if (st == 0) printMessage(stop ? kMsgLocateStop : kMsgLocateStart, adapter, encl, slot);
                              else printMessage(kMsgLocateFailed, adapter, encl, slot);
                              return st;
                          }
                      });
}

// Collects the rows first and prints afterwards, because the number found decides between the
// heading and the message that nothing is missing.
int PdOnLnCp::showMissingDrives(CpController* cp) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    std::vector<uint8_t> rec;
    if (readFwConfig(controller, rec) != 0) return -1;
    FwConfig cfg{rec};
    // Without virtual drives the listing succeeds silently, without even the message that nothing
    // is missing.
    if (cfg.vdCount() == 0) return 0;
    struct Missing {
        unsigned array, row;
        uint64_t size;
    };
    std::vector<Missing> missing;
    // Goes through the rows of each array in order, so the output is sorted by array and then by
    // row. A device id of 0xFFFF marks a row without a drive, and the size noted is that of its
    // array.
    for (unsigned a = 0; a < cfg.arrayCount(); ++a)
        for (unsigned r = 0; r < cfg.rowCount(a); ++r)
            if (cfg.rowDevice(a, r) == 0xFFFF) missing.push_back({a, r, cfg.arraySize(a)});
    if (missing.empty()) {
        printMessage(kMsgNoMissing, adapter);
        return 0;
    }
    printMessage(kMsgMissingHead, adapter);
    // The first column is a running number from 0, not a drive number. The size is divided by
    // 2048, which gives megabytes for blocks of 512 bytes, and the fraction is dropped: 1953125000
    // becomes 953674.
    for (size_t k = 0; k < missing.size(); ++k)
        printMessage(kMsgMissingRow, static_cast<int>(k), static_cast<int>(missing[k].array),
                     static_cast<int>(missing[k].row),
                     static_cast<unsigned long>(static_cast<uint32_t>(missing[k].size / 2048)));
    return 0;
}

CommandProcessor* PdMakeGoodCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdMakeGoodCp : nullptr;
}
ArrayList<unsigned short>* PdMakeGoodCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDMAKEGOOD}); }

int PdMakeGoodCp::process(CpController* cp, ParsedObject* record) {
    PdOffLineParsedObject* po = offLineRecord(record);
    if (!po) return -1;
    int adapter = po->getAdapter();
    // Only the value 1 counts as force.
    bool force = po->getForce() == 1;
    return walkDrives(this, cp, adapter, enclSlotItems(po->getPdList()),
                      [adapter, force](PhysicalDevice* pd, const char* encl, int slot) {
                          uint16_t state = 0;
                          pd->getState(&state);
                          // Taking a drive out of the JBOD state needs force. The test comes
                          // before setState, so a refused drive keeps its state.
                          if (state == kStateJbod && !force) {
                              printMessage(kMsgJbodWarning);
                              return -1;
                          }
                          int st = setState(pd, kStateGood);
                          if (st == 0) {
                              printMessage(kMsgGood, adapter, encl, slot);
                          } else if (st == kStConversionLimit) {
                              printMessage(kMsgConversionLimit);
                          } else {
                              printMessage(kMsgStateFailed, adapter, encl, slot);
                          }
                          return st;
                      });
}

CommandProcessor* PdMakeSystemCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdMakeSystemCp : nullptr;
}
ArrayList<unsigned short>* PdMakeSystemCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDMAKESYSTEM}); }

int PdMakeSystemCp::process(CpController* cp, ParsedObject* record) {
    PdOffLineParsedObject* po = offLineRecord(record);
    if (!po) return -1;
    int adapter = po->getAdapter();
    return walkDrives(this, cp, adapter, enclSlotItems(po->getPdList()),
                      [adapter](PhysicalDevice* pd, const char* encl, int slot) {
                          // The conversion limit gets the general failure message here, but its 95
                          // is still returned.
                          int st = setState(pd, kStateJbod);
                          printMessage(st == 0 ? kMsgJbod : kMsgStateFailed, adapter, encl, slot);
                          return st;
                      });
}
