// Bad-block tables of virtual drives: the corrected and uncorrected entry counts, and
// the clear of a drive's table.
#include "CpMgmt/CmdPro/LdBbtECp.h"

#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "parsers/Bbt.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "ctrl/DpParams.h"
#include "CpMgmt/CmdPro/LdVisit.h"
#include "util/Logger.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"
#include "util/Bytes.h"
#include "ctrl/Dcmd.h"

namespace {
// Two processors work on bad-block tables. The counts processor asks the firmware either for one
// list covering every drive or for one entry per named drive, and both replies end in the same
// heading and row format. The clear processor sends no firmware request of its own: it walks the
// sorted drive list, asks each drive object whether bad blocks exist, and clears only where they
// do. Each process() first checks the record's type and returns -1 when it does not match.
CpRegistration<LdBbtEntriesCp> ldBbtEntriesCpRegistration;
CpRegistration<LdBBMClearCp> ldBbmClearCpRegistration;

const char kLogSource[] = "LdBbtECp";
// Size of a single-entry reply and also the stride between rows in the list reply, so both can be
// handed to row() unchanged.
const size_t kEntrySize = 32;
// Header plus 64 rows: 8 + 64 * 32 = 2056. Rows therefore exist for ids 0 to 63, the range
// printBbtList() enforces; the two must change together.
const size_t kListSize = 2056;
// The bad-block log: a 32-bit row count, then a row per target id from offset 8, each
// with the counts of corrected and uncorrected entries.
enum { BBT_ROWS = 0, BBT_FIRST_ROW = 8, BBT_CORRECTED = 0, BBT_UNCORRECTED = 8 };

void heading() {
    printMessage(kMsgText, "TargetID        ");
    printMessage(kMsgText, "Corrected Entries        ");
    printMessage(kMsgText, "UnCorrected Entries");
    printMessage(kMsgNewline);
}

void row(int number, const uint8_t* entry) {
    printMessage(kMsgNumber, number);
    printMessage(kMsgText, "              ");
    printMessage(kMsgDecimal64, (long long)rdU64(entry + BBT_CORRECTED));
    printMessage(kMsgText, "                      ");
    printMessage(kMsgDecimal64, (long long)rdU64(entry + BBT_UNCORRECTED));
    printMessage(kMsgNewline);
}

// The failure line of a counts request; other statuses are logged with the request that failed.
void reportFailure(CpController* cp, uint32_t opcode, int status, bool one) {
    int adapter = adapterNumber(cp);
    if (status == 1) {
        printMessage(kMsgAdapterText, adapter, "LD bad block management is not enabled.");
    } else if (status == 12 && one) {
        printMessage(kMsgAdapterText, adapter, "TargetId is invalid.");
    } else {
        // Status 12 lands here too for the list request, which names no single target. Only this
        // branch logs the opcode and status.
        logFirmwareFailure(kLogSource, __LINE__, opcode, status);
        printMessage(kMsgAdapterText, adapter, one ? "Get LD BBM Log Failed." : "Get LD BBM Log List Failed.");
    }
}
}  // namespace

CommandProcessor* LdBbtEntriesCp::create(unsigned short variant) {
    // Null means either a variant other than 0 or a failed allocation.
    return variant == 0 ? new (std::nothrow) LdBbtEntriesCp : nullptr;
}

ArrayList<unsigned short>* LdBbtEntriesCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_LDGETBBTENTRIES});
}

void LdBbtEntriesCp::printBbtEntry(const uint8_t* data, int number) {
    heading();
    row(number, data);
}

void LdBbtEntriesCp::printBbtList(const uint8_t* data, ArrayList<VirtualDisk*>* sorted) {
    heading();
    uint32_t rows = rdU32(data + BBT_ROWS);
    for (unsigned p = 0; sorted && p < sorted->count() && p < rows; ++p) {
        int number = static_cast<VdId*>(sorted->get(static_cast<unsigned char>(p))->getId())->getNumber();
        // Row 63 ends at 8 + 32 * 63 + 32 = 2056, the end of the buffer, so a higher number would
        // read past it.
        if (number > 63) {
            printMessage(kMsgNumber, number);
            printMessage(kMsgText, "    In valid Target ID");
            printMessage(kMsgNewline);
            continue;
        }
        // Rows are found by drive number, not by position in the sorted list: drive 5 is at offset
        // 8 + 32 * 5 = 168 even when it is the second drive listed.
        row(number, data + BBT_FIRST_ROW + kEntrySize * (size_t)number);
    }
}

int LdBbtEntriesCp::getBbtEntry(CpController* cp, uint32_t vdRef) {
    uint8_t data[kEntrySize];
    // Cleared first, so bytes the reply does not fill are printed as 0 rather than as stack
    // contents.
    memset(data, 0, sizeof data);
    int st = sendDcmd(cp->getController(), OPC_BBT_ENTRY, data, kEntrySize, vdRef);
    if (st != 0) {
        reportFailure(cp, OPC_BBT_ENTRY, st, true);
        return st;
    }
    // The low byte of the reference is the drive number; the upper half carries the sequence that
    // process() puts there.
    printBbtEntry(data, (int)(vdRef & 0xFF));
    return 0;
}

int LdBbtEntriesCp::getBbtList(CpController* cp, ArrayList<VirtualDisk*>* sorted) {
    uint8_t* data = new (std::nothrow) uint8_t[kListSize];
    // A failed allocation returns -1 without a message. Past this point the buffer is released on
    // one path shared by success and failure.
    if (!data) return -1;
    memset(data, 0, kListSize);
    int st = sendDcmd(cp->getController(), OPC_BBT_LIST, data, kListSize);
    if (st != 0) reportFailure(cp, OPC_BBT_LIST, st, false);
    else printBbtList(data, sorted);
    delete[] data;
    return st;
}

int LdBbtEntriesCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdBbtEntriesParsedObject>(parsed, adapter, "LdBbtEntriesParsedObject *...");
    if (!record) return -1;
    unsigned count = record->getLdCount();
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    const VdPreamble how = {kMsgNoRaidManager, kMsgVdCount, nullptr, kMsgHeading, kMsgNoVd, nullptr, 0, true};
    return withVirtualDrives(cp, adapter, how, [&](RaidManager* rm, uint8_t, ArrayList<VirtualDisk*>* vds) -> int {
        // One list request serves all drives, so the per-drive loop and its existence checks are
        // skipped.
        if (all) return getBbtList(cp, vds);
        int status = 0;
        for (unsigned i = 0; i < count; ++i) {
            uint8_t number = record->getLdNumber(static_cast<unsigned char>(i));
            // A missing drive is reported and passed over, while a failed firmware request below
            // ends the loop.
            if (!rm->vdExists(number, 0)) {
                printMessage(kMsgVdMissing, adapter, (int)number);
                status = -1;
                continue;
            }
            // The reference holds the number in the low bits and the sequence from bit 16: target
            // 3 with sequence 2 gives 0x00020003. When no listed id matches, the sequence part
            // stays 0.
            uint32_t ref = number;
            for (unsigned char k = 0; k < vds->count(); ++k) {
                VdIdOzm* id = dynamic_cast<VdIdOzm*>(vds->get(k)->getId());
                if (id && id->getTargetId() == number) {
                    ref |= (uint32_t)id->getSequence() << 16;
                    break;
                }
            }
            status = getBbtEntry(cp, ref);
            if (status != 0) return status;
        }
        return status;
    });
}

CommandProcessor* LdBBMClearCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdBBMClearCp : nullptr;
}

ArrayList<unsigned short>* LdBBMClearCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_LDBBMCLR}); }

int LdBBMClearCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdBBMClearParsedObject>(parsed, adapter, "LdBBMClearParsedObject *...");
    if (!record) return -1;
    unsigned count = record->getLdCount();
    RaidManager* rm = nullptr;
    Adapter* adapterObj = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapterObj) != 0) return -1;
    // Starts at 0, so support counts as absent unless the call sets it.
    uint8_t supported = 0;
    adapterObj->isBadBlockTableSupported(&supported);
    uint8_t configured = 0;
    if (rm->getVdCount(&configured) != 0) {
        printMessage(kMsgVdCount, adapter);
        return -1;
    }
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    if (all) count = configured;
    // Tested before the support flag, so a configuration without drives returns 0 even on an
    // adapter that lacks the feature.
    if (configured == 0) {
        printMessage(kMsgNoVd, adapter);
        return 0;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) != 0 || !vds) return -1;
    rm->sortVds(vds);
    // Stays -1 until a drive reaches the bad-block query, so a command whose drives are all passed
    // over ends as a failure.
    int status = -1;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t number = 0;
        if (!ldvisit::number(rm, record, all, vds, i, adapter, &number)) continue;
        VirtualDisk* vd = nullptr;
        for (unsigned char k = 0; k < vds->count() && !vd; ++k)
            if (static_cast<VdId*>(vds->get(k)->getId())->getNumber() == number) vd = vds->get(k);
        if (!vd) continue;
        // Checked only once a drive has been found; the first one found on an unsupported adapter
        // ends the command.
        if (!supported) {
            printMessage(kMsgClearNotSupported);
            return -1;
        }
        uint8_t bad = 0;
        status = vd->getBadBlocksExist(&bad);
        if (status != 0) {
            // Whether the drive has bad blocks is unknown: nothing is cleared.
            printMessage(kMsgFailedToGet, "Bad Block information");
            continue;
        }
        // Nothing to clear is not an error: status keeps the 0 of the query above.
        if (!bad) {
            printMessage(kMsgNothingToClear);
            continue;
        }
        status = vd->clearBadBlocks();
        if (status != 0) {
            printMessage(kMsgFailedClearBbmLog);
            // A failed clear ends the command and leaves the remaining drives untouched, unlike a
            // failed query, which only passes over its own drive.
            return status;
        }
        printMessage(kMsgSuccessfullyClearedBbmLog);
    }
    return status;
}
