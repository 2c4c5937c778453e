// Configuration checks of the RAID manager and the process-wide drive mix matrix.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "raid/DriveMixMatrix.h"
#include "util/EnclSlotId.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/RmCfg.h"
#include "raid/Spare.h"
#include "raid/VirtualDisk.h"

DriveMixMatrix* DriveMixMatrix::getInstance() {
    static DriveMixMatrix instance;
    return &instance;
}

int DriveMixMatrix::init(uint8_t hs, uint8_t ssdMix, uint8_t hddMix) {
    // The first call fixes the flags for the whole process; later calls succeed but their
    // arguments are ignored.
    if (initialised_) return 0;
    hddSsd_ = hs;
    ssdSasSata_ = ssdMix;
    hddSasSata_ = hddMix;
    build();
    initialised_ = 1;
    return 0;
}

// Rows and columns are the kinds from kindOf(): 0 and 1 have media type 0, 2 and 3 any other.
// Kinds 0 and 1 mix if hddSasSata_ is set, 2 and 3 if ssdSasSata_ is set, and pairs across the
// halves only if hddSsd_ is exactly 1. For example, kinds 1 and 2 use entry 4 * 1 + 2 = 6 and
// depend on hddSsd_.
void DriveMixMatrix::build() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            uint8_t v;
            if (i == j) v = 1;
            else if ((i < 2) == (j < 2)) v = (i < 2 ? hddSasSata_ : ssdSasSata_) != 0 ? 1 : 0;
            else v = hddSsd_ == 1 ? 1 : 0;
            matrix_[4 * i + j] = v;
        }
}

// Media type 0 adds 0 and any other 2; interface type 2 adds 0 and any other 1. A null drive keeps
// both values at 255 and so becomes kind 3.
uint8_t DriveMixMatrix::kindOf(PhysicalDevice* pd) {
    uint8_t media = 255, iface = 255;
    if (pd) {
        pd->getMediaType(&media);
        pd->getInterfaceType(&iface);
    }
    return static_cast<uint8_t>((media == 0 ? 0 : 2) + (iface == 2 ? 0 : 1));
}

// The matrix takes the adapter's flags the first time a manager consults it.
DriveMixMatrix* driveMixMatrixFor(RaidManager* rm) {
    DriveMixMatrix* m = DriveMixMatrix::getInstance();
    Adapter* a = nullptr;
    // If the adapter cannot be read, the matrix stays uninitialised and the next call tries again.
    if (!m->isInitialised() && rm->getAdapter(&a) == 0 && a) {
        uint8_t hs = 0, ssd = 0, hdd = 0;
        a->getAllowSsdHddMixInVd(&hs);
        a->getAllowSsdSasSataMixInVd(&ssd);
        a->getAllowHddSasSataMixInVd(&hdd);
        m->init(hs, ssd, hdd);
    }
    return m;
}

namespace {

// Returns 0 if both arrays have equal free segments in whatever order, 11 if either has none or
// cannot be read, and 12 if they differ.
int compareFreeSpace(Array* a, Array* b) {
    ArrayList<ArraySpaceInfo*>* sa = nullptr;
    ArrayList<ArraySpaceInfo*>* sb = nullptr;
    int result = 0;
    if (a->getFreeSegments(&sa) != 0 || b->getFreeSegments(&sb) != 0 || !sa || !sb || sa->count() == 0 ||
        sb->count() == 0) {
        result = 11;
    } else if (sa->count() != sb->count()) {
        result = 12;
    } else {
        for (unsigned char i = 0; i < sa->count() && result == 0; ++i) {
            bool found = false;
            for (unsigned char j = 0; j < sb->count() && !found; ++j) found = sa->get(i)->equals(sb->get(j));
            if (!found) result = 12;
        }
    }
    // The segment lists belong to the caller, so both are freed on each path, including the one
    // where only one was read.
    deleteAll(sa);
    deleteAll(sb);
    return result;
}

// Checks that the spans cover exactly the arrays of the group: 9 for a missing array, 10 for a
// mismatch, 8 for an array without a parent. With group arrays A and B and two spans both from A,
// the counts agree but B is not covered, so the answer is 10. Spans must be non-empty, because the
// first drive of each is used unchecked; findArrayForSpans tests this beforehand.
int checkDiskGroup(DiskGroup* group, SpanLists* spans) {
    ArrayList<Array*>* arrays = nullptr;
    if (group->getArrays(&arrays) != 0 || !arrays) return 9;
    if (arrays->count() != spans->count()) return 10;
    for (unsigned char i = 0; i < arrays->count(); ++i) {
        Array* wanted = arrays->get(i);
        if (!wanted) return 9;
        bool covered = false;
        for (unsigned char s = 0; s < spans->count() && !covered; ++s) {
            Array* a = nullptr;
            spans->get(s)->get(0)->getArray(&a);
            if (!a) return 9;
            DiskGroup* g = nullptr;
            if (a->getParent(&g) != 0 || !g) return 8;
            covered = a == wanted;
        }
        if (!covered) return 10;
    }
    return 0;
}

}  // namespace

int SnapShotRaidManager::canMix(PhysicalDevice* a, PhysicalDevice* b) {
    return driveMixMatrixFor(this)->canMix(DriveMixMatrix::kindOf(a), DriveMixMatrix::kindOf(b));
}

// Returns 1 unless some member refuses the drive, so a null or empty list gives 1. Empty places
// and members without readable information are left out of the test; the flag starts at 1 for that
// reason.
int SnapShotRaidManager::canMixWithAll(PhysicalDevice* pd, PdList* drives) {
    for (unsigned char i = 0; drives && i < drives->count(); ++i) {
        PhysicalDevice* member = drives->get(i);
        uint8_t unavailable = 1;
        if (!member) continue;
        member->isInfoUnavailable(&unavailable);
        if (unavailable == 1) continue;
        if (canMix(pd, member) == 0) return 0;
    }
    return 1;
}

// Builds a list of the configurable unconfigured drives, smallest first, and returns 12 if none is
// left. The list is new and belongs to the caller, while the drives in it do not.
int SnapShotRaidManager::getCandidatePds(PdList** out, uint8_t sataOnly) {
    PdList* unconfigured = nullptr;
    int st = getUnconfiguredPds(&unconfigured);
    if (st != 0) return st;
    std::vector<std::pair<uint64_t, PhysicalDevice*> > kept;
    for (unsigned char i = 0; unconfigured && i < unconfigured->count(); ++i) {
        PhysicalDevice* pd = unconfigured->get(i);
        if (!pd) return -1;
        uint8_t ok = 0, iface = 0;
        if (pd->isConfigurable(&ok) != 0 || !ok) continue;
        // With sataOnly set, only interface type 3 passes, and a drive whose type cannot be read
        // is dropped.
        if (sataOnly && (pd->getInterfaceType(&iface) != 0 || iface != 3)) continue;
        uint64_t size = 0;
        pd->getCoercedSize(&size);
        kept.push_back(std::make_pair(size, pd));
    }
    if (kept.empty()) return 12;
    // The stable sort keeps drives of equal size in the order they were reported.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const std::pair<uint64_t, PhysicalDevice*>& a, const std::pair<uint64_t, PhysicalDevice*>& b) {
                         return a.first < b.first;
                     });
    PdList* list = new (std::nothrow) PdList(4);
    if (!list) return -1;
    for (const auto& k : kept) list->add(k.second);
    *out = list;
    return 0;
}

// Decides whether b can take the place of a. The array of a must be known and b must mix with its
// members; after that the states and sizes of the two drives decide. A return of 0 means only that
// the question was answered, so read *yes for the result.
int SnapShotRaidManager::canReplace(PhysicalDevice* a, PhysicalDevice* b, uint8_t* yes) {
    *yes = 0;
    Array* array = nullptr;
    a->getArray(&array);
    PdList* members = nullptr;
    if (!array || array->getPds(&members) != 0 || !members) return 0;
    if (canMixWithAll(b, members) == 0) return 0;
    uint16_t stateA = 0, stateB = 0;
    uint64_t sizeA = 0, sizeB = 0;
    a->getState(&stateA);
    b->getState(&stateB);
    b->getCoercedSize(&sizeB);
    a->getCoercedSize(&sizeA);
    if (stateA == 24) {
        // The replacement may be larger but not smaller: with a at 500 blocks, b needs 500 or
        // more.
        if (sizeB < sizeA) return 0;
        if (stateB == 0) {
            *yes = 1;
        } else if (stateB == 2) {
            // A drive in state 2 qualifies only as a spare: first the configuration's spare list
            // is searched, then the spares dedicated to the array of a.
            ArrayList<Spare*>* spares = nullptr;
            if (getSpares(&spares) == 0)
                for (unsigned char i = 0; spares && i < spares->count(); ++i) {
                    PhysicalDevice* d = nullptr;
                    if (spares->get(i)->getPd(&d) == 0 && d == b) *yes = 1;
                }
            if (!*yes) {
                Array* again = nullptr;
                a->getArray(&again);
                if (!again) return -1;
                ArrayList<Spare*>* dedicated = nullptr;
                again->getSpares(&dedicated);
                for (unsigned char i = 0; dedicated && i < dedicated->count(); ++i) {
                    PhysicalDevice* d = nullptr;
                    if (dedicated->get(i)->getPd(&d) == 0 && d == b) *yes = 1;
                }
            }
        }
    } else if (stateA == 0 || stateA == 2) {
        uint8_t allowed = 0;
        // The opposite direction: b is the drive in state 24, so a must be at least as large, and
        // b itself must allow the replacement.
        if (sizeA >= sizeB && stateB == 24 && b->isReplaceMemberAllowed(&allowed) == 0 && allowed) *yes = 1;
    }
    return 0;
}

// Says yes if the array is redundant, the drive is configurable, it mixes with the members, and it
// is at least as large as the smallest of them. With members of 400 and 500 blocks, a drive of 400
// is enough.
int SnapShotRaidManager::canPdCoverArray(PhysicalDevice* pd, Array* array, uint8_t* yes) {
    uint8_t redundant = 0;
    int st = array->isRedundant(&redundant);
    if (st != 0) return st;
    *yes = 0;
    if (!redundant) return 0;
    uint8_t usable = 0;
    st = pd->isConfigurable(&usable);
    if (st != 0) return st;
    if (!usable) return 0;
    PdList* members = nullptr;
    st = array->getPds(&members);
    if (st != 0) return st;
    if (canMixWithAll(pd, members) == 0) return 0;
    uint64_t size = 0, smallest = 0;
    st = pd->getCoercedSize(&size);
    if (st == 0) st = array->getSmallestPdSize(&smallest);
    if (st != 0) return st;
    *yes = size >= smallest ? 1 : 0;
    return 0;
}

// Differs from canPdCoverArray in two ways: the spare's drive is not tested for being
// configurable, and its size is compared with getSize() of the array instead of the smallest
// member.
int SnapShotRaidManager::canSpareCoverArray(Spare* spare, Array* array, uint8_t* yes) {
    uint8_t redundant = 0;
    int st = array->isRedundant(&redundant);
    if (st != 0) return st;
    *yes = 0;
    if (!redundant) return 0;
    PhysicalDevice* pd = nullptr;
    st = spare->getPd(&pd);
    if (st != 0) return st;
    if (!pd) return -1;
    PdList* members = nullptr;
    st = array->getPds(&members);
    if (st != 0) return st;
    if (canMixWithAll(pd, members) == 0) return 0;
    uint64_t size = 0, arraySize = 0;
    st = pd->getCoercedSize(&size);
    if (st == 0) st = array->getSize(&arraySize);
    if (st != 0) return st;
    *yes = size >= arraySize ? 1 : 0;
    return 0;
}

// Returns 26 if the virtual disk limit is reached and 11 if no unconfigured drive is configurable;
// past these checks data_ decides.
int SnapShotRaidManager::canCreateArray(uint8_t* yes, uint8_t* nonPi) {
    *nonPi = 0;
    uint8_t n = 0, max = 0;
    Adapter* a = nullptr;
    int st = getVdCount(&n);
    if (st == 0) st = getAdapter(&a);
    if (st == 0) st = a->getMaxLdCount(&max);
    if (st != 0) return st;
    if (n >= max) {
        *yes = 0;
        return 26;
    }
    PdList* unconfigured = nullptr;
    st = getUnconfiguredPds(&unconfigured);
    if (st != 0) return st;
    bool found = false;
    for (unsigned char i = 0; unconfigured && i < unconfigured->count() && !found; ++i) {
        PhysicalDevice* pd = unconfigured->get(i);
        if (!pd) continue;
        uint8_t ok = 0;
        st = pd->isConfigurable(&ok);
        if (st != 0) return st;
        uint16_t pi = 0;
        // Set once a drive reports that it is not PI eligible. The loop stops at the first
        // configurable drive, so only the drives up to that one are considered.
        if (pd->isPiEligible(&pi) == 0 && !pi && !*nonPi) *nonPi = 1;
        found = ok != 0;
    }
    if (!found) {
        *yes = 0;
        return 11;
    }
    return data_->canCreateArray(yes);
}

// Checks the group before data_ has the last word. Each array must have room under its own disk
// limit and at least one free segment, because a disk on the group spans them all. Some error
// returns leave *yes unwritten, so read it only after a return of 0.
int SnapShotRaidManager::canCreateVdOnFreeSpace(DiskGroup* group, uint8_t* yes) {
    uint8_t n = 0, max = 0;
    Adapter* a = nullptr;
    int st = getVdCount(&n);
    if (st == 0) st = getAdapter(&a);
    if (st == 0) st = a->getMaxLdCount(&max);
    if (st != 0) return st;
    if (n >= max) {
        *yes = 0;
        // Stores the status so that getLastFwStatusByte() reports the same 26 as the return value.
        setLastFirmwareStatus(0x0201001A);
        return 26;
    }
    ArrayList<Array*>* arrays = nullptr;
    st = group ? group->getArrays(&arrays) : -1;
    if (st != 0) return st;
    for (unsigned char i = 0; arrays && i < arrays->count(); ++i) {
        Array* array = arrays->get(i);
        if (!array) return -1;
        PdList* members = nullptr;
        if (array->getPds(&members) == 0)
            for (unsigned char k = 0; members && k < members->count(); ++k) {
                uint16_t state = 0;
                // One member in state 20 is enough to refuse the whole group.
                if (members->get(k) && members->get(k)->getState(&state) == 0 && state == 20) return 28;
            }
        ArrayList<VirtualDisk*>* vds = nullptr;
        if (array->getVds(&vds) != 0 || !vds) {
            *yes = 0;
            return 3;
        }
        uint8_t perArray = 0;
        st = array->getMaxVdsPerArray(&perArray);
        if (st != 0) return st;
        if (vds->count() >= perArray) {
            *yes = 0;
            setLastFirmwareStatus(0x0201001A);
            return 26;
        }
        ArrayList<ArraySpaceInfo*>* segs = nullptr;
        st = array->getFreeSegments(&segs);
        // An array without free space answers 3: 26 here means the VD limit,
        // with its firmware status pending.
        if (st == ARRAY_NO_FREE_SPACE) return 3;
        if (st != 0) return st;
        // Only the number of segments matters, so the list is freed before the count is tested.
        unsigned count = segs ? segs->count() : 0;
        deleteAll(segs);
        if (count == 0) return 3;
    }
    return data_->canCreateVdOnFreeSpace(group, yes);
}

// Finds the disk group that the given drives form. A return of 0 with a null group means all
// drives are unconfigured, and 0 with a group means they are exactly its members. Failures are 1
// for configurable and other drives together, 2 for a drive without array or readable state, 3 for
// unequal span lengths, 5 for a span that differs from its array, 6 for a null and 7 for an empty
// input, and 8 for no parent group. Codes 8 to 12 can also come from the two helpers above.
int SnapShotRaidManager::findArrayForSpans(SpanLists* spans, DiskGroup** out) {
    if (!spans) return 6;
    if (spans->count() == 0) return 7;
    // -1 until the first drive sets it to 0 or 1; the later drives must agree with that.
    int configurableMode = -1;
    unsigned first = 0;
    for (unsigned char s = 0; s < spans->count(); ++s) {
        PdList* span = spans->get(s);
        if (!span) return 6;
        if (span->count() == 0) return 7;
        if (s == 0) first = span->count();
        else if (span->count() != first) return 3;
        for (unsigned char k = 0; k < span->count(); ++k) {
            PhysicalDevice* pd = span->get(k);
            if (!pd) return 6;
            uint8_t ok = 0;
            pd->isConfigurable(&ok);
            int mode = ok ? 1 : 0;
            if (configurableMode < 0) {
                configurableMode = mode;
                uint16_t state = 0;
                if (!mode && pd->getState(&state) != 0) return 2;
            } else if (mode != configurableMode) {
                return 1;
            }
        }
    }
    if (configurableMode == 1) {
        *out = nullptr;
        return 0;
    }
    bool degraded = false;
    Array* last = nullptr;
    for (unsigned char s = 0; s < spans->count(); ++s) {
        PdList* span = spans->get(s);
        Array* array = nullptr;
        // The first drive names the array for the whole span; the comparison below shows whether
        // the others belong to it.
        span->get(0)->getArray(&array);
        if (!array) return 2;
        last = array;
        PdList* members = nullptr;
        array->getPds(&members);
        ArrayList<VirtualDisk*>* vds = nullptr;
        // Starts at 3, so an array without a virtual disk is not taken as degraded when a member
        // is missing.
        uint8_t vdState = 3;
        if (array->getVds(&vds) == 0 && vds && vds->count() > 0 && vds->get(0)) vds->get(0)->getState(&vdState);
        for (unsigned char k = 0; members && k < members->count(); ++k) {
            uint16_t id = 0xFFFF;
            if (members->get(k)) members->get(k)->getDeviceId(&id);
            if (id == 0xFFFF && vdState != 3) degraded = true;
        }
        // A degraded array lists a member that is absent, which has no position to compare, so the
        // match by enclosure and slot is skipped.
        if (degraded) continue;
        // With equal counts, finding each member in the span shows that the span holds the array's
        // drives, in any order. Positions are compared, not pointers, so separate objects for the
        // same drive still match.
        if (!members || members->count() != span->count()) return 5;
        for (unsigned char k = 0; k < members->count(); ++k) {
            uint16_t me = 0, ms = 0;
            uint8_t slot = 0, dslot = 0;
            PhysicalDevice* m = members->get(k);
            if (!m || m->getEnclosureId(&me) != 0 || m->getSlotNumber(&slot) != 0) return 5;
            bool found = false;
            for (unsigned char j = 0; j < span->count() && !found; ++j) {
                if (span->get(j)->getEnclosureId(&ms) == 0 && span->get(j)->getSlotNumber(&dslot) == 0)
                    found = ms == me && dslot == slot;
            }
            if (!found) return 5;
        }
    }
    DiskGroup* group = nullptr;
    // The last array supplies the group; checkDiskGroup then confirms that the other spans belong
    // to it too.
    if (!last || last->getParent(&group) != 0 || !group) return 8;
    int st = checkDiskGroup(group, spans);
    if (st != 0) return st;
    ArrayList<Array*>* arrays = nullptr;
    group->getArrays(&arrays);
    // Compares the other arrays with the first, which is enough to show that all have the same
    // free space. A group with a single array has nothing to compare, so it passes without its
    // free space being read.
    for (unsigned char i = 1; arrays && i < arrays->count(); ++i) {
        st = compareFreeSpace(arrays->get(0), arrays->get(i));
        if (st != 0) return st;
    }
    *out = group;
    return 0;
}
