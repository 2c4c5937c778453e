/*
 * Makes or removes hot spares for the listed drives with direct firmware commands. The drive list
 * and the configuration are read once, before the loop, and every drive is checked against that
 * same snapshot. A drive must be found as a disk and stand in no array before its info is fetched
 * and the make or remove command goes out. The first failure ends the run, and drives handled
 * before it keep their new state.
 */
#include "CpMgmt/CmdPro/PdHspCp.h"

#include <cstring>
#include <new>
#include <vector>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/OzmData.h"
#include "util/NumText.h"
#include "CpMgmt/CmdPro/PdFwRecords.h"
#include "parsers/PdParsedObjects.h"
#include "ctrl/CtrlInfoRecord.h"
#include "ctrl/Dcmd.h"
#include "raid/PdRecords.h"

namespace {
CpRegistration<PdHspCp> pdHspCpRegistration;
const char* const kWhat = "PD hotspare";
// Results of the checks made here, without a firmware command; a failed call returns its own
// status instead.
const int kStNoDevice = 12, kStMember = 11, kStNoArray = 9;
}  // namespace

CommandProcessor* PdHspCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) PdHspCp : nullptr; }
ArrayList<unsigned short>* PdHspCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDHSP}); }

int PdHspCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    auto* po = parsedRecord<PdHspParsedObject>(record, adapter, "PdHspParsedObject *");
    if (!po) return -1;
    unsigned arrayCount = po->arrays ? po->arrays->count() : 0;
    // The spare record has room for 16 array references: refuse more before anything is sent.
    if (po->set && po->dedicated && arrayCount > kMaxSpareArrays) {
        printMessage(kMsgOperationFailed, adapter, kWhat);
        return -1;
    }
    std::vector<uint8_t> listRec, cfgRec;
    int st = readFwPdList(controller, listRec);
    // The configuration is read only after the drive list succeeded, so st keeps the first
    // failure.
    if (st == 0) st = readFwConfig(controller, cfgRec);
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, kWhat);
        return st;
    }
    FwPdList list{listRec};
    FwConfig cfg{cfgRec};
    for (unsigned int k = 0; po->pdList && k < po->pdList->count(); ++k) {
        PdIdListObject* item = po->pdList->get(static_cast<unsigned char>(k));
        unsigned short encl = item->getEnclosureId();
        unsigned char slot = item->getSlot();
        // The id is resolved in place, so the lookups and messages below use the resolved value.
        st = resolveEnclosureId(cp, &encl);
        if (st != 0) return st;
        // Two lookups tell an empty slot from one that holds something other than a disk: both
        // return 12, but only the empty slot gets the drive-not-found message.
        if (list.find(encl, slot, false) < 0) {
            printMessage(kMsgDriveNotFound, adapter, formatEnclosureId(encl), static_cast<int>(slot));
            return kStNoDevice;
        }
        int index = list.find(encl, slot, true);
        if (index < 0) {
            printMessage(kMsgOperationFailed, adapter, kWhat);
            return kStNoDevice;
        }
        uint16_t deviceId = list.deviceId(index);
        if (cfg.isMember(deviceId)) {
            printMessage(kMsgOperationFailed, adapter, kWhat);
            return kStMember;
        }
        uint8_t pdInfo[512] = {};
        st = sendDcmd(controller, OPC_PD_INFO, pdInfo, 0, deviceId);
        if (st != 0) {
            printMessage(kMsgInfoFailed, adapter, formatEnclosureId(encl), static_cast<int>(slot));
            return st;
        }
        // Only the remove command needs this value; the make command carries the first four bytes
        // of the drive info inside its record.
        uint32_t ref = pdRefOf(recordAt<PdInfo>(pdInfo));
        if (po->set) {
            // 40 bytes are 8 for the fixed part plus 16 references of 2 bytes, which is why the
            // array count is limited before the loop. Bytes not set below stay zero.
            uint8_t spare[40] = {};
            memcpy(spare, pdInfo, 4);
            ControllerInfo info;
            st = readControllerInfo(controller, &info);
            if (st != 0) {
                printMessage(kMsgOperationFailed, adapter, kWhat);
                return st;
            }
            // Without this controller capability bit the revertible option is dropped silently and
            // the spare is still made.
            bool revertibleCapable = (info.adapterOps[1] >> 2) & 1;
            // The flags combine: a dedicated spare with enclosure affinity and no revertible flag
            // gives 0x01 | 0x04 = 0x05.
            spare[4] = static_cast<uint8_t>((po->dedicated ? 0x01 : 0) |
                                            (revertibleCapable && po->revertible ? 0x02 : 0) |
                                            (po->enclAffinity ? 0x04 : 0));
            if (po->dedicated) {
                spare[7] = static_cast<uint8_t>(arrayCount);
                for (unsigned j = 0; j < arrayCount; ++j) {
                    unsigned number = *po->arrays->get(static_cast<unsigned char>(j));
                    // The number is a position in the configuration record, so it must be below
                    // arrayCount(); what goes into the spare record is the reference stored at
                    // that position.
                    if (number >= cfg.arrayCount()) {
                        printMessage(kMsgOperationFailed, adapter, kWhat);
                        return kStNoArray;
                    }
                    uint16_t arrayRef = cfg.arrayRef(number);
                    // Low byte first: for j = 2, a reference of 0x0102 puts 0x02 in byte 12 and
                    // 0x01 in byte 13.
                    spare[8 + 2 * j] = static_cast<uint8_t>(arrayRef & 0xFF);
                    spare[9 + 2 * j] = static_cast<uint8_t>(arrayRef >> 8);
                }
            }
            st = sendDcmd(controller, OPC_HSP_MAKE, spare);
            printMessage(kMsgHotSpare, adapter, "Set", formatEnclosureId(encl), static_cast<int>(slot),
                         st == 0 ? "Success" : "Failed");
        } else {
            st = sendDcmd(controller, OPC_HSP_REMOVE, nullptr, 0, ref);
            printMessage(kMsgHotSpare, adapter, "Remove", formatEnclosureId(encl), static_cast<int>(slot),
                         st == 0 ? "Success" : "Failed");
        }
        if (st != 0) return st;
    }
    return 0;
}
