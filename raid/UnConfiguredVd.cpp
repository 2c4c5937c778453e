// Candidate virtual drives: sizing rules and creation checks.
#include "raid/UnConfiguredVd.h"

#include <new>

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "raid/DriveMixMatrix.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"

namespace {

// Null stands for a missing controller, a missing manager or a failed adapter query alike. The
// setup methods then keep their values, while the checks and sizing methods that need the adapter
// give up.
Adapter* adapterOf(Controller* controller) {
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* a = nullptr;
    if (!rm || rm->getAdapter(&a) != 0) return nullptr;
    return a;
}

// These are the two types whose spans must hold an even number of drives; setDrivesPerSpan() and
// validateSpans() rely on it.
bool isMirror(uint8_t type) { return type == RAID_TYPE_1 || type == RAID_TYPE_10; }

}  // namespace

namespace vdsize {

// Usable blocks of one span, from p blocks on each of n drives. Type 50 shares the formula of type
// 5, and so on, because callers add up or multiply the spans themselves. With p = 1000 and n = 4,
// type 0 gives 4000, types 1 and 10 give 2000, 5 and 50 give 3000, 6 and 60 give 2000. On failure
// the output is left unwritten.
int spanCapacity(uint8_t type, uint64_t p, uint64_t n, uint64_t* out) {
    switch (type) {
    case RAID_TYPE_0:
        if (n < 1) return -1;
        *out = p * n;
        return 0;
    case RAID_TYPE_1:
    case RAID_TYPE_10:
        if (n < 2) return -1;
        *out = p * n / 2;
        return 0;
    case RAID_TYPE_5:
    case RAID_TYPE_50:
        if (n < 2) return -1;
        *out = p * (n - 1);
        return 0;
    case RAID_TYPE_6:
    case RAID_TYPE_60:
        if (n < 3) return -1;
        *out = p * (n - 2);
        return 0;
    default: return -1;
    }
}

// The inverse of spanCapacity(): the blocks each drive must give for a span of q blocks, rounded
// down to whole strips by the mask. For type 5 with q = 10000, n = 4 and a strip exponent of 7,
// 10000 / 3 = 3333 becomes 3328, which spanCapacity() turns back into 9984.
int perDriveFor(uint8_t type, uint64_t q, uint64_t n, uint64_t mask, uint64_t* out) {
    switch (type) {
    case RAID_TYPE_0:
        if (n < 1) return -1;
        *out = (q / n) & mask;
        return 0;
    case RAID_TYPE_1:
    case RAID_TYPE_10:
        if (n < 2) return -1;
        *out = ((q * 2) / n) & mask;
        return 0;
    case RAID_TYPE_5:
    case RAID_TYPE_50:
        if (n < 2) return -1;
        *out = (q / (n - 1)) & mask;
        return 0;
    case RAID_TYPE_6:
    case RAID_TYPE_60:
        // Besides setting the minimum, the limit keeps the divisor n - 2 above zero and stops the
        // unsigned subtraction from wrapping.
        if (n < 3) return -1;
        *out = (q / (n - 2)) & mask;
        return 0;
    default: return -1;
    }
}

}  // namespace vdsize

// Size 0 and RAID_TYPE_NONE mark values not chosen yet; computeSize() refuses to work until both
// are set. The disk cache policy comes from the adapter and stays 0 when that cannot be read.
UnConfiguredVd::UnConfiguredVd(Controller* controller, uint8_t stripSize, uint8_t ioPolicy, uint8_t writePolicy,
                               uint8_t readPolicy, uint8_t cachedBadBbu)
    : controller_(controller), size_(0), raidType_(RAID_TYPE_NONE), stripSize_(stripSize), pi_(0), ioPolicy_(ioPolicy),
      readPolicy_(readPolicy), writePolicy_(writePolicy), cachedBadBbu_(cachedBadBbu), diskCachePolicy_(0), name_{},
      vdId_(nullptr), secure_(0), powerPolicy_(0), sscd_(0) {
    Adapter* a = adapterOf(controller);
    uint8_t v = 0;
    if (a && a->getDefaultDiskCachePolicy(&v) == 0) diskCachePolicy_ = v;
}

int UnConfiguredVd::setRaidType(uint8_t v) {
    raidType_ = v;
    Adapter* a = adapterOf(controller_);
    uint32_t oem = 0;
    // For OEM id 2 the write policy given to the constructor is overridden with 0 as soon as a
    // type is set. If the id cannot be read, the policy stays as it was.
    if (a && a->getOemId(&oem) == 0 && oem == 2) writePolicy_ = 0;
    return 0;
}

int UnConfiguredVd::setName(const char* text) {
    // A longer name is refused, not cut, and the old name stays; 15 characters and the terminator
    // take 16 bytes.
    if (!text || strlen(text) > 15) return -1;
    strcpy(name_, text);
    return 0;
}

// The pointer itself is kept, not a copy, so the id object must stay alive as long as this
// candidate uses it.
int UnConfiguredVd::setVdId(VdIdOzm* id) {
    if (!id) return -1;
    vdId_ = id;
    return 0;
}

// The strip size is an exponent of two in blocks: 7 gives a mask that clears the low 7 bits, so
// sizes become multiples of 128 blocks. Shifting a 64-bit value by 64 or more is undefined in C++,
// so such exponents give mask 0, which turns each masked size into 0.
int UnConfiguredVd::getStripMask(uint64_t* out) const {
    *out = stripSize_ >= 64 ? 0 : ~0ULL << stripSize_;
    return 0;
}

// Gives the size that the requested size_ really leads to after rounding.
int UnConfiguredVd::computeSize(uint64_t* out) {
    if (size_ == 0 || raidType_ == RAID_TYPE_NONE) return -1;
    uint64_t max = 0;
    int st = getMaxSize(&max);
    if (st != 0) return st;
    // The maximum is passed through as it is. sizeFor() splits a request evenly over the spans,
    // and so might not reproduce a maximum that was summed from spans of different drive sizes.
    if (size_ == max) {
        *out = size_;
        return 0;
    }
    return sizeFor(size_, out);
}

// Accepts a size that needs no more rounding, so a caller should take the result of computeSize()
// as the size first. With one array of 4 drives, type 5 and strip exponent 7, a request of 10000
// fails because it computes to 9984, while 9984 itself passes that comparison if it is not below
// the minimum size. The answer is set to 0 first, so each early return leaves a "no".
int UnConfiguredVd::canCreate(uint8_t* out) {
    *out = 0;
    uint64_t max = 0;
    int st = getMaxSize(&max);
    if (st != 0) return st;
    if (size_ > max || size_ == 0) return -1;
    uint64_t computed = 0;
    st = computeSize(&computed);
    if (st != 0) return st;
    if (computed != size_) return -1;
    Adapter* a = adapterOf(controller_);
    if (!a) return -1;
    if (a->isSpannedRaidLevel(raidType_)) {
        uint8_t slicing = 0;
        if (a->isSpannedArraySlicingSupported(&slicing) != 0) return -1;
        // Without slicing, a spanned drive has to take all the space there is: the kind of
        // candidate must permit it and the size must be the maximum.
        if (!slicing && !(fullSizeNeedsNoSlicing() && size_ == max)) return -1;
    }
    *out = 1;
    return 0;
}

// ---- On free space ----

UnCfgdVdOnFreeSpOnPd* UnCfgdVdOnFreeSpOnPd::create(Controller* controller, DiskGroup* group) {
    // All defaults must be readable before anything is allocated, so a failed query leaves nothing
    // to free. An adapter that reports both slicing and SRL3 gets no candidate.
    if (!controller || !group) return nullptr;
    Adapter* a = adapterOf(controller);
    if (!a) return nullptr;
    uint8_t strip, io, read, write, badBbu, slicing, srl3;
    if (a->getDefaultStripSize(&strip) != 0 || a->getDefaultIoPolicy(&io) != 0 || a->getDefaultReadPolicy(&read) != 0 ||
        a->getDefaultWritePolicy(&write) != 0 || a->getDefaultCachedBadBbu(&badBbu) != 0 ||
        a->isSpannedArraySlicingSupported(&slicing) != 0 || a->isSrl3Supported(&srl3) != 0)
        return nullptr;
    if (slicing && srl3) return nullptr;
    UnCfgdVdOnFreeSpOnPd* vd = new (std::nothrow)
        UnCfgdVdOnFreeSpOnPd(controller, group, strip, io, write, read, badBbu);
    if (!vd) return nullptr;
    // The new drive will share its array with those already there, so it takes over the secured
    // state of the first one. This step is optional: if any lookup fails, the candidate is still
    // returned with secure_ at 0.
    ArrayList<Array*>* arrays = nullptr;
    if (group->getArrays(&arrays) == 0 && arrays && arrays->count() > 0 && arrays->get(0) &&
        arrays->get(0)->isHomogeneous() == 1) {
        ArrayList<VirtualDisk*>* vds = nullptr;
        uint8_t secured = 0;
        if (arrays->get(0)->getVds(&vds) == 0 && vds && vds->count() > 0 && vds->get(0) &&
            vds->get(0)->getSecured(&secured) == 0)
            vd->secure_ = secured;
    }
    return vd;
}

// The free space belongs to arrays already in use, so the one type allowed is that of the first
// virtual drive on the first array. The call also stores this type in raidType_, which
// getMaxSize() and sizeFor() need. The new list passes to the caller.
int UnCfgdVdOnFreeSpOnPd::allowedRaidTypes(ArrayList<uint8_t>** out) {
    ArrayList<Array*>* arrays = nullptr;
    int st = diskGroup_->getArrays(&arrays);
    if (st != 0) return st;
    if (!arrays || arrays->count() == 0 || !arrays->get(0) || arrays->get(0)->isHomogeneous() != 1) return -1;
    ArrayList<VirtualDisk*>* vds = nullptr;
    st = arrays->get(0)->getVds(&vds);
    if (st != 0) return st;
    if (!vds || vds->count() == 0 || !vds->get(0)) return -1;
    uint8_t level = 0, spans = 0;
    st = vds->get(0)->getRaidLevel(&level);
    if (st == 0) st = vds->get(0)->getSpanDepth(&spans);
    if (st != 0) return st;
    uint8_t type;
    switch (level) {
    case 0: type = RAID_TYPE_0; break;
    case 1:
    // Levels 1 and 17 are treated alike; the span depth then tells a plain type from its spanned
    // form, here and in the two cases below.
    case 17: type = spans == 1 ? RAID_TYPE_1 : RAID_TYPE_10; break;
    case 5: type = spans == 1 ? RAID_TYPE_5 : RAID_TYPE_50; break;
    case 6: type = spans == 1 ? RAID_TYPE_6 : RAID_TYPE_60; break;
    default: return -1;
    }
    ArrayList<uint8_t>* list = new (std::nothrow) ArrayList<uint8_t>(4);
    if (!list) return -1;
    list->add(type);
    raidType_ = type;
    *out = list;
    return 0;
}

int UnCfgdVdOnFreeSpOnPd::getFreeSegments(ArrayList<ArraySpaceInfo*>** out) {
    if (!out) return -1;
    ArrayList<Array*>* arrays = nullptr;
    int st = diskGroup_->getArrays(&arrays);
    if (st != 0) return st;
    Array* first = arrays && arrays->count() > 0 ? arrays->get(0) : nullptr;
    if (!first || !dynamic_cast<ArrayHmg*>(first)) return -1;
    ArrayList<ArraySpaceInfo*>* segs = nullptr;
    st = first->getFreeSegments(&segs);
    if (st != 0) return st;
    for (unsigned char i = 0; i < segs->count();) {
        uint64_t cap = 0;
        // A segment whose size cannot be found counts as 0 and is dropped with those that are too
        // small.
        if (first->getVdSizeForSegment(segs->get(i), &cap) != 0) cap = 0;
        if (cap < MIN_VD_BLOCKS) {
            // The segment is freed before its slot goes, since the list holds the pointer needed
            // to free it. The index then stays put, because the next entry moves into the freed
            // slot; advancing would skip it.
            delete segs->get(i);
            segs->remove(i);
            continue;
        }
        ++i;
    }
    *out = segs;
    return 0;
}

// The segment is referenced, not copied, and getMaxSize() reads it later, so it must outlive the
// sizing calls.
int UnCfgdVdOnFreeSpOnPd::setFreeSegment(ArraySpaceInfo* s) {
    if (!s) return -1;
    segment_ = s;
    return 0;
}

int UnCfgdVdOnFreeSpOnPd::getFreeSegment(ArraySpaceInfo** out) {
    if (!out) return -1;
    *out = segment_;
    return 0;
}

// The chosen segment and the first array's drive count stand for all arrays of the group. With
// strip exponent 7 a segment of 1000 blocks counts as 896; type 10 on two arrays of 4 drives then
// gives 896 * 4 / 2 = 1792 for each array and 3584 in total.
int UnCfgdVdOnFreeSpOnPd::getMaxSize(uint64_t* out) {
    if (!segment_ || !diskGroup_ || raidType_ == RAID_TYPE_NONE) return -1;
    ArrayList<Array*>* arrays = nullptr;
    int st = diskGroup_->getArrays(&arrays);
    if (st != 0) return st;
    if (!arrays || arrays->count() == 0 || !arrays->get(0)) return -1;
    PdList* members = nullptr;
    st = arrays->get(0)->getPds(&members);
    if (st != 0) return st;
    if (!members) return -1;
    uint64_t mask = 0;
    getStripMask(&mask);
    uint64_t perArray = 0;
    if (vdsize::spanCapacity(raidType_, segment_->getSize() & mask, members->count(), &perArray) != 0) return -1;
    *out = perArray * arrays->count();
    return 0;
}

// Splits the request evenly over the arrays and rounds each share down to whole strips per drive.
// For type 50, 20000 blocks on two arrays of 4 drives with strip exponent 7 give a share of 10000,
// 3328 per drive, 9984 per array and 19968 in all, provided the request is not below the minimum,
// to which smaller ones are raised first.
int UnCfgdVdOnFreeSpOnPd::sizeFor(uint64_t s, uint64_t* out) {
    if (raidType_ == RAID_TYPE_NONE || !RaidManager::getInstance(controller_)) return -1;
    if (s < MIN_VD_BLOCKS) s = MIN_VD_BLOCKS;
    ArrayList<Array*>* arrays = nullptr;
    int st = diskGroup_->getArrays(&arrays);
    if (st != 0) return st;
    if (!arrays || arrays->count() == 0) return -1;
    uint64_t q = s / arrays->count();
    uint64_t mask = 0;
    getStripMask(&mask);
    uint64_t sum = 0;
    for (unsigned char i = 0; i < arrays->count(); ++i) {
        Array* a = arrays->get(i);
        if (!a) return -1;
        PdList* members = nullptr;
        st = a->getPds(&members);
        if (st != 0) return st;
        if (!members) return -1;
        uint64_t d = 0, cap = 0;
        if (vdsize::perDriveFor(raidType_, q, members->count(), mask, &d) != 0) return -1;
        if (vdsize::spanCapacity(raidType_, d, members->count(), &cap) != 0) return -1;
        sum += cap;
    }
    *out = sum;
    return 0;
}

// ---- On fresh drives ----

UnCfgdVdOnFreshPd* UnCfgdVdOnFreshPd::create(Controller* controller) {
    // Follows the same rules as the free space variant, but needs no disk group, and no secured
    // state is taken over from existing drives.
    if (!controller) return nullptr;
    Adapter* a = adapterOf(controller);
    if (!a) return nullptr;
    uint8_t strip, io, read, write, badBbu, slicing, srl3;
    if (a->getDefaultStripSize(&strip) != 0 || a->getDefaultIoPolicy(&io) != 0 || a->getDefaultReadPolicy(&read) != 0 ||
        a->getDefaultWritePolicy(&write) != 0 || a->getDefaultCachedBadBbu(&badBbu) != 0 ||
        a->isSpannedArraySlicingSupported(&slicing) != 0 || a->isSrl3Supported(&srl3) != 0)
        return nullptr;
    if (slicing && srl3) return nullptr;
    return new (std::nothrow) UnCfgdVdOnFreshPd(controller, strip, io, write, read, badBbu);
}

// Rebuilds the candidate list on which allowedRaidTypes(), canAddDrive() and canAddToSpan()
// depend, so it has to run before them. The object keeps the list: a pointer handed out earlier is
// invalid after the next call. If the call fails or finds no drive, candidates_ stays null.
int UnCfgdVdOnFreshPd::getCandidateDrives(PdList** out) {
    delete candidates_;
    candidates_ = nullptr;
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) return -1;
    PdList* unconfigured = nullptr;
    int st = rm->getUnconfiguredPds(&unconfigured);
    if (st != 0) return st;
    PdList* list = new (std::nothrow) PdList(4);
    if (!list) return -1;
    for (unsigned char i = 0; unconfigured && i < unconfigured->count(); ++i) {
        PhysicalDevice* pd = unconfigured->get(i);
        if (!pd) {
            delete list;
            return -1;
        }
        uint8_t ok = 0;
        // A drive whose state cannot be read is left out without failing the whole call.
        if (pd->isConfigurable(&ok) == 0 && ok) list->add(pd);
    }
    if (list->count() == 0) {
        delete list;
        return -1;
    }
    candidates_ = list;
    if (out) *out = candidates_;
    return 0;
}

// Finds the largest number of candidates that could be used together, then lists the supported
// types whose smallest layout fits that number. The caller receives a new list.
int UnCfgdVdOnFreshPd::allowedRaidTypes(ArrayList<uint8_t>** out) {
    Adapter* a = adapterOf(controller_);
    if (!candidates_ || !a) return -1;
    uint32_t ssdSas = 0, ssdSata = 0, hddSas = 0, hddSata = 0;
    for (unsigned char i = 0; i < candidates_->count(); ++i) {
        uint8_t iface = 2, media = 0;
        PhysicalDevice* pd = candidates_->get(i);
        if (!pd || pd->getInterfaceType(&iface) != 0 || pd->getMediaType(&media) != 0) continue;
        // Interface type 2 is counted as SAS and 3 as SATA; drives with another type do not count.
        // Media type 0 is a hard disk, and other values count as SSD.
        if (iface != 2 && iface != 3) continue;
        bool sas = iface == 2;
        if (media == 0) (sas ? hddSas : hddSata)++;
        else (sas ? ssdSas : ssdSata)++;
    }
    DriveMixMatrix* m = driveMixMatrixFor(RaidManager::getInstance(controller_));
    // Where two kinds may not mix, the smaller group is taken off. Take 4 SAS and 2 SATA SSDs, 3
    // SAS and 3 SATA hard disks, with mixing allowed just between the hard disks: 12 loses 2 SATA
    // SSDs, leaving groups of 4 and 6, and then loses the 4 SSDs, so 6 remain.
    uint32_t total = ssdSas + ssdSata + hddSas + hddSata;
    uint32_t ssdGroup, hddGroup;
    if (!m->isSsdSasSataMixAllowed()) {
        total -= ssdSas < ssdSata ? ssdSas : ssdSata;
        ssdGroup = ssdSas > ssdSata ? ssdSas : ssdSata;
    } else {
        ssdGroup = ssdSas + ssdSata;
    }
    if (!m->isHddSasSataMixAllowed()) {
        total -= hddSas < hddSata ? hddSas : hddSata;
        hddGroup = hddSas > hddSata ? hddSas : hddSata;
    } else {
        hddGroup = hddSas + hddSata;
    }
    if (!m->isHddSsdMixAllowed()) total -= ssdGroup < hddGroup ? ssdGroup : hddGroup;
    ArrayList<uint8_t>* levels = nullptr;
    if (a->getSupportedRaidLevels(&levels) != 0 || !levels) return -1;
    ArrayList<uint8_t>* list = new (std::nothrow) ArrayList<uint8_t>(4);
    if (!list) {
        delete levels;
        return -1;
    }
    for (unsigned char i = 0; i < levels->count(); ++i) {
        uint8_t type = levels->get(i), spans = 0, pds = 0;
        if (a->getMinSpansForRaidLevel(&spans, type) != 0 || a->getMinPdsForRaidLevel(&pds, type) != 0) continue;
        // A type that needs 2 spans of 3 drives is offered from 6 usable drives on.
        if (total >= static_cast<uint32_t>(spans) * pds) list->add(type);
    }
    // The level list from the adapter is freed here and on the failed allocation above, as this
    // method owns it.
    delete levels;
    if (list->count() == 0) {
        delete list;
        return -1;
    }
    *out = list;
    return 0;
}

// Tells whether enough candidates can join this drive to fill the smallest layout of the chosen
// type. Failed queries also answer 0, so the caller cannot tell them from too few drives. The type
// must be set beforehand.
int UnCfgdVdOnFreshPd::hasEnoughCompatibleDrives(PhysicalDevice* pd) {
    uint8_t iface = 255, media = 255;
    if (pd->getInterfaceType(&iface) != 0 || pd->getMediaType(&media) != 0) return 0;
    if (iface != 2 && iface != 3) return 0;
    DriveMixMatrix* m = driveMixMatrixFor(RaidManager::getInstance(controller_));
    uint8_t kind = DriveMixMatrix::kindOf(pd);
    uint32_t compatible = 0, ssdSas = 0, ssdOther = 0, hddSas = 0, hddOther = 0;
    for (unsigned char i = 0; candidates_ && i < candidates_->count(); ++i) {
        PhysicalDevice* c = candidates_->get(i);
        uint8_t ci = 0, cm = 0;
        if (!c || c->getInterfaceType(&ci) != 0 || c->getMediaType(&cm) != 0) continue;
        if (cm == 0) (ci == 2 ? hddSas : hddOther)++;
        else (ci == 2 ? ssdSas : ssdOther)++;
        if (m->canMix(kind, DriveMixMatrix::kindOf(c))) ++compatible;
    }
    // The count above compares each candidate with this drive, not with one another. SAS and SATA
    // SSDs may both pair with a hard disk and still exclude each other, so the smaller of the two
    // groups is taken off; the second case mirrors this for an SSD. With 6 hard disks, 4 SAS and 2
    // SATA SSDs all pairing with a hard disk, 12 drops to 10.
    if (m->isHddSsdMixAllowed()) {
        if (media == 0 && !m->isSsdSasSataMixAllowed() && m->isHddSasSataMixAllowed())
            compatible -= ssdSas < ssdOther ? ssdSas : ssdOther;
        if (media != 0 && !m->isHddSasSataMixAllowed() && m->isSsdSasSataMixAllowed())
            compatible -= hddSas < hddOther ? hddSas : hddOther;
    }
    Adapter* a = adapterOf(controller_);
    uint8_t spans = 0, pds = 0;
    if (!a || a->getMinSpansForRaidLevel(&spans, raidType_) != 0 || a->getMinPdsForRaidLevel(&pds, raidType_) != 0)
        return 0;
    return compatible >= static_cast<uint32_t>(spans) * pds ? 1 : 0;
}

bool UnCfgdVdOnFreshPd::canAddDrive(PhysicalDevice* pd) {
    return candidates_ && pd && hasEnoughCompatibleDrives(pd) == 1;
}

// There is room if the last span can take another drive or a further span may be opened. For
// spanned types a span is full at the chosen drivesPerSpan_, otherwise at the adapter's limit for
// the type. With no span yet the answer is 0, which is why canAddToSpan() handles that case before
// calling it.
int UnCfgdVdOnFreshPd::canGrowSpans() {
    Adapter* a = adapterOf(controller_);
    if (!a || !spanLists_ || spanLists_->count() == 0) return 0;
    uint8_t limit = 0, maxSpans = 0;
    if (a->isSpannedRaidLevel(raidType_)) limit = drivesPerSpan_;
    else if (a->getMaxPdsForRaidLevel(&limit, raidType_) != 0) return 0;
    if (a->getMaxSpansForRaidLevel(&maxSpans, raidType_) != 0) return 0;
    PdList* last = spanLists_->get(static_cast<unsigned char>(spanLists_->count() - 1));
    return (last && last->count() < limit) || spanLists_->count() < maxSpans ? 1 : 0;
}

bool UnCfgdVdOnFreshPd::canAddToSpan(PhysicalDevice* pd) {
    if (!candidates_ || !pd || raidType_ == RAID_TYPE_NONE) return false;
    if (!spanLists_ || spanLists_->count() == 0) return true;
    RaidManager* rm = RaidManager::getInstance(controller_);
    PdList* last = spanLists_->get(static_cast<unsigned char>(spanLists_->count() - 1));
    if (!rm || !last) return false;
    // The drive is compared with the members of the last span, the one being filled; earlier spans
    // are not looked at.
    return rm->canMixWithAll(pd, last) == 1 && canGrowSpans() == 1;
}

int UnCfgdVdOnFreshPd::setDrivesPerSpan(uint8_t n) {
    // An odd count for a mirror is rounded down, so 5 becomes 4 and 1 becomes 0. This depends on
    // raidType_, so the type has to be set first.
    if (isMirror(raidType_)) n = static_cast<uint8_t>(n & ~1u);
    drivesPerSpan_ = n;
    return 0;
}

// Checks the span layout against the adapter's limits; both sizing methods call it before they
// calculate.
int UnCfgdVdOnFreshPd::validateSpans(uint8_t* valid) {
    *valid = 0;
    Adapter* a = adapterOf(controller_);
    if (!spanLists_ || raidType_ == RAID_TYPE_NONE || !a) return -1;
    bool spanned = a->isSpannedRaidLevel(raidType_) == 1;
    // A span width not chosen yet is no error: the status is 0 while valid stays 0, so callers
    // must look at valid and not just at the status.
    if (spanned && drivesPerSpan_ == 0) return 0;
    uint8_t minPds = 0, maxPds = 0, maxSpans = 0, minSpans = 0;
    int st = a->getMinPdsForRaidLevel(&minPds, raidType_);
    if (st == 0) st = a->getMaxPdsForRaidLevel(&maxPds, raidType_);
    if (st == 0) st = a->getMaxSpansForRaidLevel(&maxSpans, raidType_);
    if (st == 0) st = a->getMinSpansForRaidLevel(&minSpans, raidType_);
    if (st != 0) return st;
    if (spanLists_->count() < minSpans || spanLists_->count() > maxSpans) return -1;
    for (unsigned char i = 0; i < spanLists_->count(); ++i) {
        PdList* span = spanLists_->get(i);
        if (!span) return -1;
        unsigned n = span->count();
        if (isMirror(raidType_) && (n & 1)) return -1;
        // Equal widths across a spanned layout are what let sizeFor() use the drive count of the
        // first span for all of them.
        if (spanned && n != drivesPerSpan_) return -1;
        if (n < minPds || n > maxPds) return -1;
    }
    *valid = 1;
    return 0;
}

// Uses the coerced size of each drive, as the smallest member limits what every drive in a span
// can give. An empty span succeeds with 0.
int UnCfgdVdOnFreshPd::getSmallestDriveSize(PdList* span, uint64_t* out) {
    if (!span) return -1;
    uint64_t smallest = 0;
    bool any = false;
    for (unsigned char i = 0; i < span->count(); ++i) {
        PhysicalDevice* pd = span->get(i);
        if (!pd) return -1;
        uint64_t s = 0;
        int st = pd->getCoercedSize(&s);
        if (st != 0) return st;
        // The flag marks the first drive; comparing with the initial 0 instead would keep the
        // result at 0.
        if (!any || s < smallest) smallest = s;
        any = true;
    }
    *out = smallest;
    return 0;
}

int UnCfgdVdOnFreshPd::getSmallestDriveSizeOverSpans(uint64_t* out) {
    if (!spanLists_) return -1;
    uint64_t smallest = 0;
    for (unsigned char i = 0; i < spanLists_->count(); ++i) {
        uint64_t s = 0;
        int st = getSmallestDriveSize(spanLists_->get(i), &s);
        if (st != 0) return st;
        if (i == 0 || s < smallest) smallest = s;
    }
    *out = smallest;
    return 0;
}

// Sums the spans after rounding the per-drive size down to whole strips.
int UnCfgdVdOnFreshPd::getMaxSize(uint64_t* out) {
    Adapter* a = adapterOf(controller_);
    if (!a) return -1;
    uint8_t valid = 0;
    int st = validateSpans(&valid);
    if (!valid) return st;
    uint64_t smallestAll = 0;
    st = getSmallestDriveSizeOverSpans(&smallestAll);
    if (st != 0) return st;
    uint8_t srl3 = 0;
    st = a->isSrl3Supported(&srl3);
    if (st != 0) return st;
    uint64_t mask = 0;
    getStripMask(&mask);
    uint64_t sum = 0;
    for (unsigned char i = 0; i < spanLists_->count(); ++i) {
        PdList* span = spanLists_->get(i);
        if (!span) return -1;
        uint64_t p = 0;
        st = getSmallestDriveSize(span, &p);
        if (st != 0) return st;
        // Without SRL3 the smallest drive of all spans limits each span; with it, each span uses
        // its own smallest. For type 50 with two spans of 3 drives, smallest sizes 1024 and 2048
        // and strip exponent 7, that is 2048 + 2048 = 4096 against 2048 + 4096 = 6144.
        if (!srl3) p = smallestAll;
        uint64_t cap = 0;
        if (vdsize::spanCapacity(raidType_, p & mask, span->count(), &cap) != 0) return -1;
        sum += cap;
    }
    *out = sum;
    return 0;
}

// Rounds a request to what equal spans can hold. For type 10, 5000 blocks on two spans of 4 drives
// with strip exponent 7 give 2500 per span, 1250 and then 1152 per drive, 2304 per span and 4608
// in all, if the minimum size is not larger than the request.
int UnCfgdVdOnFreshPd::sizeFor(uint64_t s, uint64_t* out) {
    if (raidType_ == RAID_TYPE_NONE) return -1;
    if (s < MIN_VD_BLOCKS) s = MIN_VD_BLOCKS;
    uint8_t valid = 0;
    int st = validateSpans(&valid);
    if (!valid) return st;
    unsigned k = spanLists_->count();
    PdList* first = k ? spanLists_->get(0) : nullptr;
    // This also catches a layout with no spans, before the division by k below.
    if (!first) return -1;
    uint64_t mask = 0;
    getStripMask(&mask);
    uint64_t d = 0, perSpan = 0;
    if (vdsize::perDriveFor(raidType_, s / k, first->count(), mask, &d) != 0) return -1;
    if (vdsize::spanCapacity(raidType_, d, first->count(), &perSpan) != 0) return -1;
    *out = perSpan * k;
    return 0;
}
