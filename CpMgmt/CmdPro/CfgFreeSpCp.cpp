// Free-space information: per disk group and span the free segments with the capacity a
// virtual drive of the array's level gets there, and the span's total.
#include "CpMgmt/CmdPro/CfgFreeSpCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Array.h"
#include "parsers/CfgFreeSpace.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/NumText.h"
#include "raid/RaidManager.h"

namespace {
CpRegistration<FreeSpaceInfoCp> freeSpaceInfoCpRegistration;

// Halving turns a count of 512-byte blocks into KB, so 2048 blocks are formatted as 1024 KB and an
// odd last block is dropped. The result is the caller's own buffer, valid until the next call that
// uses it.
const char* sizeText(unsigned long long blocks, char* buf) {
    formatKbSize(blocks / 2, buf);
    return buf;
}
}  // namespace

CommandProcessor* FreeSpaceInfoCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) FreeSpaceInfoCp : nullptr;
}

ArrayList<unsigned short>* FreeSpaceInfoCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPFREESPACEINFO});
}

// Walks disk groups, then their spans, then the free segments of each span. A missing group, array
// list or array ends the command with -1, while a span whose segments can't be read only counts as
// empty.
int FreeSpaceInfoCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    if (!parsedRecord<FreeSpaceInfoParsedObject>(parsed, adapter, "FreeSpaceInfoParsedObject *")) return -1;
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    int st = rm->refresh();
    if (st != 0) {
        printMessage(kMsgRmInit, adapter);
        return st;
    }
    ArrayList<DiskGroup*>* groups = nullptr;
    st = rm->getDiskGroups(&groups);
    if (st != 0) {
        printMessage(kMsgNoDiskGroups);
        return st;
    }
    // A null list with status 0 counts as no groups: the count 0 is printed and the command
    // succeeds.
    unsigned groupCount = groups ? groups->count() : 0;
    printMessage(kMsgGroupCount, (int)groupCount);
    char text[32];
    for (unsigned i = 0; i < groupCount; ++i) {
        DiskGroup* group = groups->get(static_cast<unsigned char>(i));
        ArrayList<Array*>* arrays = nullptr;
        if (!group || group->getArrays(&arrays) != 0 || !arrays) {
            printMessage(kMsgFailedToGet, "Array list");
            return -1;
        }
        printMessage(kMsgDiskGroupNumberSpans, (int)i, (int)arrays->count());
        for (unsigned j = 0; j < arrays->count(); ++j) {
            Array* array = arrays->get(static_cast<unsigned char>(j));
            if (!array) {
                printMessage(kMsgFailedToGet, "Array");
                return -1;
            }
            ArrayList<ArraySpaceInfo*>* segments = nullptr;
            // The segment list is released here on both paths, before the continue and after the
            // total. The group and array lists are not released.
            if (array->getFreeSegments(&segments) != 0 || !segments) {
                deleteAll(segments);
                printMessage(kMsgSpanSlots, (int)j, 0);
                continue;
            }
            printMessage(kMsgSpanSlots, (int)j, (int)segments->count());
            unsigned long long total = 0;
            for (unsigned k = 0; k < segments->count(); ++k) {
                uint64_t capacity = 0;
                // A segment without a computable capacity is left out of the lines and the total,
                // though the span's slot count includes it. Slot numbers stay list positions, so 0
                // and 2 can appear without 1.
                if (array->getVdSizeForSegment(segments->get(static_cast<unsigned char>(k)), &capacity) != 0) continue;
                printMessage(kMsgSlot, (int)k);
                printMessage(kMsgFreeSpace, (unsigned long long)capacity);
                printMessage(kMsgBlocks, sizeText(capacity, text));
                // The sum stays in blocks and is formatted only at the end: 2048 and 4096 blocks
                // give 6144, shown as the text for 3072 KB.
                total += capacity;
            }
            printMessage(kMsgSpanTotal, (int)j, total);
            printMessage(kMsgTotalBlocks, sizeText(total, text));
            deleteAll(segments);
        }
    }
    return 0;
}
