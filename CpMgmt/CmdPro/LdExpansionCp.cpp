// Expansion without added drives: each span's array is (optionally) grown to its
// drives, then the virtual drive is grown into the array's free space by a
// percentage; the information command reports how much room there is.
#include "CpMgmt/CmdPro/LdExpansionCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "CpMgmt/CmdPro/LdAddCp.h"
#include "parsers/LdExpansion.h"
#include "util/NumText.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"

namespace {
// Both processors run the same walk. VdWalk obtains the manager, checks the adapter's capability
// and turns each pass into a drive; then each span's array is fetched through spanArray() and
// asked for its free segments. One processor starts a reconstruction there, the other prints the
// sizes. start() has to come before passes() and loadVds(), and loadVds() before at(), because
// each reads what the earlier step stored in the struct.
CpRegistration<LdExpansionCp> ldExpansionCpRegistration;
CpRegistration<LdExpansionInfoCp> ldExpansionInfoCpRegistration;

// The part both commands share: the RAID manager, the expansion capability, the VD
// count and the sorted VD list. 1 when the command goes on; otherwise *status is set.
struct VdWalk {
    RaidManager* rm = nullptr;
    ArrayList<VirtualDisk*>* vds = nullptr;
    // Filled by start(); passes() uses it for the all-drives case, and the callers test it for 0
    // before loading the list.
    uint8_t count = 0;

    bool start(CpController* cp, int* status) {
        int a = adapterNumber(cp);
        rm = RaidManager::getInstance(cp->getController());
        if (!rm) {
            printMessage(kMsgNoRaidManager, a);
            *status = -1;
            return false;
        }
        Adapter* adapter = nullptr;
        uint8_t supported = 0;
        // The order of the tests matters: the adapter is used only after the call has succeeded
        // and the pointer is known not to be null. All three failures share one message.
        if (rm->getAdapter(&adapter) != 0 || !adapter || adapter->isExpansionWithoutPdsSupported(&supported) != 0) {
            printMessage(kMsgNoAdapter, a);
            *status = -1;
            return false;
        }
        if (!supported) {
            printMessage(kMsgOnlineCapacityExpansionWithout);
            *status = -1;
            return false;
        }
        if (rm->getVdCount(&count) != 0) {
            printMessage(kMsgVdCount, a);
            *status = -1;
            return false;
        }
        return true;
    }

    // Being separate from start() lets the callers answer a configuration without drives with 0
    // before the list is requested. A failure here sets the status but prints nothing.
    bool loadVds(int* status) {
        if (rm->getVds(&vds) != 0 || !vds) {
            *status = -1;
            return false;
        }
        rm->sortVds(vds);
        return true;
    }

    // Passes over the record's list, or over every VD for -LAll.
    unsigned passes(LdParsedObject* record) const {
        return record->getLdNumber(0) == LdParsedObject::kAll ? count : record->getLdCount();
    }

    // The VD of pass i and its number, or null after the missing-VD message.
    VirtualDisk* at(LdParsedObject* record, unsigned i, int a, int* number) {
        if (record->getLdNumber(0) == LdParsedObject::kAll) {
            // The list may be shorter than the count; this null is returned without a message and
            // with the number left unset.
            if (i >= vds->count()) return nullptr;
            VirtualDisk* vd = vds->get((unsigned char)i);
            *number = static_cast<VdId*>(vd->getId())->getNumber();
            return vd;
        }
        *number = record->getLdNumber((unsigned char)i);
        if (!rm->vdExists((uint8_t)*number, 0)) {
            printMessage(kMsgVdMissing, a, *number);
            return nullptr;
        }
        for (unsigned char k = 0; k < vds->count(); ++k)
            if (static_cast<VdId*>(vds->get(k)->getId())->getNumber() == *number) return vds->get(k);
        // Reached when the manager knows the number but the loaded list has no such drive; the
        // caller sees the same result as for an unknown number.
        printMessage(kMsgVdMissing, a, *number);
        return nullptr;
    }
};

// The array of a span: 0 with *array (null for a span whose array has no record), else a status.
int spanArray(ArrayList<Span*>* spans, unsigned char i, Array** array) {
    *array = nullptr;
    Span* span = spans->get(i);
    if (!span) return -1;
    Array* a = nullptr;
    int st = span->getArray(&a);
    if (st != 0) return st;
    // A null array after a successful call is an error, unlike a missing record, which returns 0
    // with a null array so that the callers pass over that span.
    if (!a) return -1;
    uint8_t missing = 0;
    st = a->isRecordMissing(&missing);
    if (st != 0) return st;
    if (!missing) *array = a;
    return 0;
}

void printKb(MessageCode code, uint64_t blocks) {
    char text[64];
    // Two blocks make one KB: 2048 blocks are shown as 1024 KB.
    formatKbSize(blocks / 2, text);
    printMessage(code, text);
}
}  // namespace

CommandProcessor* LdExpansionCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdExpansionCp : nullptr;
}

ArrayList<unsigned short>* LdExpansionCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_LDEXPANSION}); }

int LdExpansionCp::process(CpController* cp, ParsedObject* parsed) {
    int a = adapterNumber(cp);
    auto* record = parsedRecord<LdExpansionParsedObject>(parsed, a, "LdExpansionParsedObject");
    if (!record) return -1;
    VdWalk walk;
    int status = 0;
    if (!walk.start(cp, &status)) return status;
    unsigned passes = walk.passes(record);
    // Refused before any array is touched. The limit also keeps large values away from the uint8_t
    // cast further down, where 300 would turn into 44.
    if (record->getPercentage() > 100) {
        printMessage(kMsgText, "Invalid input, Percentage of expansion cannot be more than 100 \n");
        return -1;
    }
    if (walk.count == 0) {
        printMessage(kMsgNoVd, a);
        return 0;
    }
    if (!walk.loadVds(&status)) return status;
    for (unsigned i = 0; i < passes; ++i) {
        int v = 0;
        VirtualDisk* vd = walk.at(record, i, a, &v);
        if (!vd) {
            status = -1;
            continue;
        }
        uint8_t allowed = 0;
        int st = vd->canExpand(&allowed);
        if (st != 0) return st;
        if (!allowed) {
            printMessage(kMsgExpansionVirtualDriveAdapter, v, a);
            // A drive that may not expand is reported without changing the status; a failed query
            // above ends the command instead.
            continue;
        }
        ArrayList<Span*>* spans = nullptr;
        st = vd->getSpans(&spans);
        if (st != 0) return st;
        if (!spans) return -1;
        for (unsigned char s = 0; s < spans->count(); ++s) {
            Array* array = nullptr;
            st = spanArray(spans, s, &array);
            if (st != 0) return st;
            if (!array) continue;
            // The array is resized before its free segments are read, so space gained by the
            // resize counts as room.
            if (!record->getDontExpandArray()) {
                st = array->setSize();
                if (st != 0) return st;
            }
            ArrayList<ArraySpaceInfo*>* free = nullptr;
            st = array->getFreeSegments(&free);
            // Worked out before deleteAll(), which releases the segments this test looks at.
            bool room = st == 0 && free && free->count() > 0;
            deleteAll(free);
            if (!room) {
                // No room on this array: a failure of this drive; the others still follow.
                if (st == 0 || st == ARRAY_NO_FREE_SPACE) {
                    printMessage(kMsgNoSpace, v, a);
                    // An empty list with status 0 and ARRAY_NO_FREE_SPACE both become -1 after the
                    // message; another failure keeps its own status and prints no line here.
                    st = -1;
                }
                status = st;
                continue;
            }
            uint8_t level = 0;
            st = vd->getRaidLevel(&level);
            if (st != 0) return st;
            ArrayList<PhysicalDevice*>* pds = nullptr;
            st = array->getPds(&pds);
            if (st != 0) {
                printMessage(kMsgOperationFailed, a, "to get PD list");
                return st;
            }
            // The drive's present RAID level and the array's own drives are passed, so the request
            // asks for neither a new level nor added drives; only the percentage comes from the
            // record.
            st = vd->startReconstruction(level, 0, pds, (uint8_t)record->getPercentage());
            printMessage(st != 0 ? kMsgExpandFailed : kMsgExpanded, v, a);
            // A failed start is reported but does not stop the walk, whereas failed queries for
            // the level or the drives return at once.
            status = st;
        }
    }
    return status;
}

CommandProcessor* LdExpansionInfoCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdExpansionInfoCp : nullptr;
}

ArrayList<unsigned short>* LdExpansionInfoCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_GETLDEXPANSIONINFO});
}

int LdExpansionInfoCp::process(CpController* cp, ParsedObject* parsed) {
    int a = adapterNumber(cp);
    auto* record = parsedRecord<LdExpansionInfoParsedObject>(parsed, a, "LdExpansionInfoParsedObject *...");
    if (!record) return -1;
    VdWalk walk;
    int status = 0;
    if (!walk.start(cp, &status)) return status;
    unsigned passes = walk.passes(record);
    if (walk.count == 0) {
        printMessage(kMsgNoVd, a);
        return 0;
    }
    if (!walk.loadVds(&status)) return status;
    for (unsigned i = 0; i < passes; ++i) {
        int v = 0;
        VirtualDisk* vd = walk.at(record, i, a, &v);
        if (!vd) {
            status = -1;
            continue;
        }
        int t = (int)static_cast<VdId*>(vd->getId())->getTargetId();
        // Starts at 0, so a drive counts as not expandable unless the query sets the flag.
        uint8_t allowed = 0;
        vd->canExpand(&allowed);
        if (!allowed) {
            printMessage(kMsgVirtualDiskTargetId, v, t);
            continue;
        }
        ArrayList<Span*>* spans = nullptr;
        int st = vd->getSpans(&spans);
        if (st != 0) return st;
        if (!spans) return -1;
        for (unsigned char s = 0; s < spans->count(); ++s) {
            Array* array = nullptr;
            st = spanArray(spans, s, &array);
            if (st != 0) return st;
            if (!array) continue;
            ArrayList<ArraySpaceInfo*>* free = nullptr;
            st = array->getFreeSegments(&free);
            if (st != 0 || !free || free->count() == 0) {
                // The list can exist and be empty, so it is released on this path too.
                deleteAll(free);
                if (st == 0 || st == ARRAY_NO_FREE_SPACE) {
                    printMessage(kMsgVirtualDiskTargetId, v, t);
                    st = -1;
                }
                status = st;
                continue;
            }
            printMessage(kMsgPossible, v, t);
            uint64_t capacity = 0;
            // Only the last segment of the list is measured: with three segments that is index 2.
            // The list is released afterwards because the call still reads the segment.
            st = array->getVdSizeForSegment(free->get((unsigned char)(free->count() - 1)), &capacity);
            deleteAll(free);
            status = st;
            if (st != 0) continue;
            printKb(kMsgRoomInArray, capacity);
            uint64_t arraySize = 0, smallest = 0;
            if (array->getSize(&arraySize) != 0 || array->getSmallestPdSize(&smallest) != 0) return -1;
            // Both stay 0 when the array already uses its smallest drive in full, and the last
            // line then prints 0.
            uint64_t grown = 0, size = 0;
            // The array size is compared with a single drive, so it is a per-drive figure. With
            // RAID 5 on 4 drives, a smallest drive of 1000 blocks and a virtual drive of 2400,
            // grown is 3 * 1000 = 3000, which leaves 600 blocks, or 300 KB.
            if (arraySize < smallest) {
                uint8_t level = 0, n = 0;
                vd->getRaidLevel(&level);
                vd->getDrivesPerSpan(&n);
                vd->getSize(&size);
                switch (level) {
                case 0: grown = (uint64_t)n * smallest; break;
                case 1: grown = (uint64_t)n * smallest / 2; break;
                // The guard matters for n = 0: n - 1 is then the int -1, which the uint64_t cast
                // would turn into a huge factor. RAID 6 needs the same for n below 2.
                case 5: grown = n > 1 ? (uint64_t)(n - 1) * smallest : 0; break;
                case 6: grown = n > 2 ? (uint64_t)(n - 2) * smallest : 0; break;
                // Other levels have no formula here and end the whole command, after the first
                // size line has been printed.
                default: return -1;
                }
            }
            // A spanned VD's whole size can exceed one span's growth: no room, not a wrapped figure.
            printKb(kMsgRoomInDisks, grown > size ? grown - size : 0);
        }
    }
    return status;
}
