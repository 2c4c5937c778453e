// Arrays, disk groups and spans; the space layout of an array.
#include "raid/Array.h"

#include <cstdio>
#include <cstdlib>

#include "raid/Adapter.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/Spare.h"
#include "raid/VirtualDisk.h"

// Links arrays to their drives, virtual drives and spares, and works out which blocks of an array
// are used or free. The add methods fill lists that the array owns, while the objects in them are
// linked both ways and mostly live on without it. Getters that depend on the array's record check
// that it is present before forwarding to arrayData_. For the space layout, virtual drives are
// sorted by start block, their size is converted to blocks per member drive, and the gaps become
// segments without an owner, which the free-space query then filters out.
Array::Array(ArrayData* dataArg, Controller* controller)
    : RaidElement(dataArg, controller), arrayData_(dataArg), pds_(nullptr), vds_(nullptr), parent_(nullptr),
      spares_(nullptr) {}

// Members outlive the array; each loses its link to it.
Array::~Array() {
    for (uint8_t i = 0; pds_ && i < pds_->count(); ++i) {
        PhysicalDevice* pd = pds_->get(i);
        Array* linked = nullptr;
        // The link is cleared only if it still points here, so a drive that has since been
        // assigned to another array keeps its new link.
        if (pd && pd->getArray(&linked) == 0 && linked == this) pd->setArray(nullptr);
    }
    if (spares_) {
        for (uint8_t i = 0; i < spares_->count(); ++i) {
            Spare* s = spares_->get(i);
            // A spare is deleted only when removeArray returns 1; otherwise it outlives this
            // array.
            if (s && s->removeArray(this) == 1) delete s;
        }
    }
    delete pds_;
    delete vds_;
    delete spares_;
}

// The list is created on the first add, and the reference lets the new pointer reach the caller's
// member. A null list therefore means nothing was added, which the getters report as -1.
template <class T>
static int appendTo(ArrayList<T>*& list, T item) {
    if (!list) list = new ArrayList<T>(4);
    list->add(item);
    return 0;
}

int Array::addPd(PhysicalDevice* pd) { return appendTo(pds_, pd); }
int Array::addVd(VirtualDisk* vd) { return appendTo(vds_, vd); }
int Array::addSpare(Spare* spare) { return appendTo(spares_, spare); }

// Turns the missing flag into a status: a failed check passes its own code up, a missing record
// gives -1 and a present one 0.
int Array::recordTest() {
    uint8_t missing = 1;
    int st = isRecordMissing(&missing);
    if (st != 0) return st;
    return missing ? -1 : 0;
}

// Hands out the array's own list, not a copy, so the caller must not delete it.
int Array::getPds(ArrayList<PhysicalDevice*>** out) {
    int st = recordTest();
    if (st != 0) return st;
    if (!pds_) return -1;
    *out = pds_;
    return 0;
}

int Array::getVds(ArrayList<VirtualDisk*>** out) {
    if (!vds_) return -1;
    *out = vds_;
    return 0;
}

int Array::getParent(DiskGroup** out) {
    if (!parent_) return -1;
    *out = parent_;
    return 0;
}

int Array::getSize(uint64_t* out) {
    int st = recordTest();
    return st != 0 ? st : arrayData_->getSize(out);
}

int Array::getArrayRef(uint16_t* out) {
    int st = recordTest();
    return st != 0 ? st : arrayData_->getArrayRef(out);
}

int Array::getMaxVdsPerArray(uint8_t* out) {
    int st = recordTest();
    return st != 0 ? st : arrayData_->getMaxVdsPerArray(out);
}

// Drives whose information is unavailable are skipped: sizes 100 and 80 plus one such drive give
// 80. If no drive can be read the result is 0 with status 0.
int Array::getSmallestPdSize(uint64_t* out) {
    ArrayList<PhysicalDevice*>* list = nullptr;
    int st = getPds(&list);
    if (st != 0) return st;
    uint64_t smallest = 0;
    // Tells the first size found from the initial 0; without it no size would compare smaller and
    // the result would stay 0.
    bool any = false;
    for (uint8_t i = 0; i < list->count(); ++i) {
        // Starts at 1 because the call's status is not checked: if it fails without writing the
        // flag, the drive is skipped.
        uint8_t unavailable = 1;
        list->get(i)->isInfoUnavailable(&unavailable);
        if (unavailable) continue;
        uint64_t size = 0;
        st = list->get(i)->getCoercedSize(&size);
        if (st != 0) return st;
        if (!any || size < smallest) smallest = size;
        any = true;
    }
    *out = smallest;
    return 0;
}

int Array::setSize() {
    uint64_t size = 0;
    int st = getSmallestPdSize(&size);
    if (st != 0) return st;
    return arrayData_->setSize(size);
}

int Array::hasForeignPd(uint8_t* out) {
    ArrayList<PhysicalDevice*>* list = nullptr;
    int st = getPds(&list);
    if (st != 0) return st;
    *out = 0;
    for (uint8_t i = 0; i < list->count(); ++i) {
        uint8_t unavailable = 1;
        list->get(i)->isInfoUnavailable(&unavailable);
        if (unavailable) continue;
        uint8_t foreign = 0;
        // A drive whose foreign state cannot be read counts as not foreign.
        if (list->get(i)->isForeign(&foreign) == 0 && foreign) {
            *out = 1;
            break;
        }
    }
    return 0;
}

// Blocks a virtual drive takes on each member drive.
static int footprint(VirtualDisk* vd, uint64_t arraySize, uint64_t* out) {
    uint64_t size = 0;
    uint8_t spans = 0, level = 0, perSpan = 0;
    if (vd->getSize(&size) != 0 || vd->getSpanDepth(&spans) != 0 || vd->getRaidLevel(&level) != 0) return -1;
    if (spans == 0) return -1;
    RaidManager* rm = RaidManager::getInstance(vd->getController());
    Adapter* adapter = nullptr;
    if (!rm) return -1;
    int st = rm->getAdapter(&adapter);
    if (st != 0) return st;
    uint8_t srl3 = 0;
    if (adapter) {
        st = adapter->isSrl3Supported(&srl3);
        if (st != 0) return st;
    }
    // With this support and more than one span, the virtual drive is taken to fill the whole
    // array, whatever its size and level.
    if (srl3 == 1 && spans > 1) {
        *out = arraySize;
        return 0;
    }
    uint64_t s = size / spans;
    if (level <= 6 && level != 2 && level != 3 && level != 4) {
        if (vd->getDrivesPerSpan(&perSpan) != 0) return -1;
    }
    // Reverses the capacity lost to mirroring or parity. For 1200 blocks over 2 spans of 4 drives,
    // s is 600, and each drive holds 150 at level 0, 300 at level 1, 200 at level 5 and 300 at
    // level 6. The checks on perSpan keep the divisors above 0.
    switch (level) {
    case 0:
        if (!perSpan) return -1;
        *out = s / perSpan;
        return 0;
    case 1:
        if (!perSpan) return -1;
        *out = s * 2 / perSpan;
        return 0;
    case 5:
        if (perSpan <= 1) return -1;
        *out = s / (perSpan - 1);
        return 0;
    case 6:
        if (perSpan <= 2) return -1;
        *out = s / (perSpan - 2);
        return 0;
    default: return -1;
    }
}

// The sort passes pointers to the list's elements, which are pointers themselves, hence the double
// indirection. The 64-bit starts are compared, not subtracted, since a difference may not fit in
// the int result.
static int compareStart(const void* a, const void* b) {
    VirtualDisk* va = *static_cast<VirtualDisk* const*>(a);
    VirtualDisk* vb = *static_cast<VirtualDisk* const*>(b);
    uint64_t sa = 0, sb = 0;
    if (va->getStartBlock(&sa) != 0 || vb->getStartBlock(&sb) != 0) return 0;
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

int Array::getSpaceSegments(ArrayList<ArraySpaceInfo*>** out) {
    int st = recordTest();
    if (st != 0) return st;
    if (!vds_) return -1;
    // Sorting this copy leaves the order of vds_ alone, which matters because other methods take
    // its first entry as the representative one.
    ArrayList<VirtualDisk*> work(vds_->count() ? vds_->count() : 1);
    VirtualDisk* spanned = nullptr;
    int spannedCount = 0;
    for (uint8_t i = 0; i < vds_->count(); ++i) {
        VirtualDisk* vd = vds_->get(i);
        work.add(vd);
        uint8_t secondary = 0;
        if (vd->getSecondaryRaidLevel(&secondary) != 0) return -1;
        if (secondary == 3) {
            spanned = vd;
            ++spannedCount;
        }
    }
    // A single virtual drive with secondary level 3 is returned as the only segment, with its own
    // full size and no gaps around it.
    if (spannedCount == 1) {
        uint64_t start = 0, size = 0;
        if (spanned->getStartBlock(&start) != 0 || spanned->getSize(&size) != 0) return -1;
        ArrayList<ArraySpaceInfo*>* result = new ArrayList<ArraySpaceInfo*>(4);
        result->add(new ArraySpaceInfo(start, size, spanned));
        *out = result;
        return 0;
    }
    work.sort(compareStart);
    uint64_t arraySize = 0;
    st = getSize(&arraySize);
    if (st != 0) return st;
    ArrayList<ArraySpaceInfo*>* result = new ArrayList<ArraySpaceInfo*>(4);
    uint64_t cursor = 0;
    // The cursor marks the first block not yet described. In an array of 1000 blocks with
    // footprints of 300 at block 0 and 200 at block 500, the list becomes 0 to 300 used, 300 to
    // 500 free, 500 to 700 used, and the step after the loop adds 700 to 1000 as free.
    for (uint8_t i = 0; i < work.count(); ++i) {
        VirtualDisk* vd = work.get(i);
        uint64_t start = 0, fp = 0;
        st = vd->getStartBlock(&start) != 0 ? -1 : footprint(vd, arraySize, &fp);
        if (st != 0) {
            deleteAll(result);
            return st;
        }
        if (cursor < start) {
            result->add(new ArraySpaceInfo(cursor, start - cursor, nullptr));
            cursor = start;
        }
        result->add(new ArraySpaceInfo(cursor, fp, vd));
        cursor += fp;
    }
    if (cursor < arraySize) result->add(new ArraySpaceInfo(cursor, arraySize - cursor, nullptr));
    *out = result;
    return 0;
}

int Array::getFreeSegments(ArrayList<ArraySpaceInfo*>** out) {
    int st = recordTest();
    if (st != 0) return st;
    ArrayList<ArraySpaceInfo*>* all = nullptr;
    st = getSpaceSegments(&all);
    if (st != 0) return st;
    ArrayList<ArraySpaceInfo*>* free = new ArrayList<ArraySpaceInfo*>(4);
    for (uint8_t i = 0; i < all->count(); ++i) {
        ArraySpaceInfo* seg = all->get(i);
        // Used segments are deleted here and free ones move to the new list, so afterwards only
        // the old list itself has to go.
        if (seg->getOwner()) delete seg;
        else free->add(seg);
    }
    delete all;
    // No empty list is ever returned: the caller gets ARRAY_NO_FREE_SPACE and its pointer stays
    // unset.
    if (free->count() == 0) {
        delete free;
        return ARRAY_NO_FREE_SPACE;
    }
    *out = free;
    return 0;
}

int Array::getVdSizeForSegment(ArraySpaceInfo* segment, uint64_t* out) {
    int st = recordTest();
    if (st != 0) return st;
    if (!vds_ || vds_->count() == 0 || !vds_->get(0) || !segment) return -1;
    uint8_t level = 0;
    if (vds_->get(0)->getRaidLevel(&level) != 0) return -1;
    uint64_t n = pds_ ? pds_->count() : 0;
    uint64_t size = segment->getSize();
    // The reverse of footprint for one span over all drives: a segment of 100 blocks on 4 drives
    // yields 400 at level 0, 200 at level 1, 300 at level 5 and 200 at level 6. The level is that
    // of the first virtual drive.
    switch (level) {
    case 0: *out = size * n; return 0;
    case 1: *out = size * n / 2; return 0;
    case 5: *out = size * (n - 1); return 0;
    case 6: *out = size * (n - 2); return 0;
    default: return -1;
    }
}

string Array::toString() {
    char buf[160];
    snprintf(buf, sizeof(buf), "Number of PDs: %d\nNumber of VDs: %d\nNumber of dedicated Hotspares: %d\n",
             pds_ ? pds_->count() : 0, vds_ ? vds_->count() : 0, spares_ ? spares_->count() : 0);
    return arrayData_->toString() + string(buf);
}

// The cast yields null for null data as well as for data of another type, so no object is built in
// either case.
RaidElement* ArrayHmg::create(RaidElementData* data, Controller* controller) {
    ArrayData* d = dynamic_cast<ArrayData*>(data);
    return d ? new ArrayHmg(d, controller) : nullptr;
}

// Judged by the first virtual drive alone; without one the answer is -1, not 0.
int ArrayHmg::isRedundant(uint8_t* out) {
    ArrayList<VirtualDisk*>* list = nullptr;
    if (getVds(&list) != 0 || list->count() == 0) return -1;
    uint8_t level = 0;
    int st = list->get(0)->getRaidLevel(&level);
    if (st != 0) return st;
    *out = (level == 1 || level == 5 || level == 6) ? 1 : 0;
    return 0;
}

// Takes whatever data is not null, without the type check that the other create functions make.
RaidElement* DiskGroup::create(RaidElementData* data, Controller* controller) {
    return data ? new DiskGroup(data, controller) : nullptr;
}

string DiskGroup::toString() {
    if (!arrays_) return string();
    char buf[48];
    snprintf(buf, sizeof(buf), "Number of Spans: %d\n", arrays_->count());
    return string(buf);
}

int DiskGroup::addArray(Array* array) { return appendTo(arrays_, array); }

int DiskGroup::getArrays(ArrayList<Array*>** out) {
    if (!arrays_) return -1;
    *out = arrays_;
    return 0;
}

RaidElement* Span::create(RaidElementData* data, Controller* controller) {
    SpanData* d = dynamic_cast<SpanData*>(data);
    return d ? new Span(d, controller) : nullptr;
}

// Returns -1 and leaves the caller's pointer alone while no array is linked.
int Span::getArray(Array** out) {
    if (!array_) return -1;
    *out = array_;
    return 0;
}
