// Candidate virtual drives: what a creation request asks for, the size it really
// gives and whether it can be carried out, on fresh drives or on free space.
#pragma once
#include "raid/RmData.h"

class Array;
class ArraySpaceInfo;
class DiskGroup;

// RAID types of the candidates.
enum : uint8_t {
    RAID_TYPE_0 = 0,
    RAID_TYPE_1 = 1,
    RAID_TYPE_5 = 5,
    RAID_TYPE_6 = 6,
    RAID_TYPE_10 = 32,
    RAID_TYPE_50 = 33,
    RAID_TYPE_60 = 34,
    RAID_TYPE_NONE = 255,
};

// Smallest size any request asks for, in blocks.
enum : uint64_t { MIN_VD_BLOCKS = 204800 };

namespace vdsize {
// Capacity of one span of n drives with `perDrive` blocks each: 0 and the
// capacity, or -1 for an unknown type or too few drives for the type.
int spanCapacity(uint8_t type, uint64_t perDrive, uint64_t n, uint64_t* out);
// Per-drive blocks of a span of n drives that gives at most `request` blocks,
// cut to whole strips by `mask`: 0, or -1 as above.
int perDriveFor(uint8_t type, uint64_t request, uint64_t n, uint64_t mask, uint64_t* out);
}  // namespace vdsize

class UnConfiguredVd {
public:
    UnConfiguredVd(Controller* controller, uint8_t stripSize, uint8_t ioPolicy, uint8_t writePolicy, uint8_t readPolicy,
                   uint8_t cachedBadBbu);
    virtual int allowedRaidTypes(ArrayList<uint8_t>** out) = 0;
    // Largest size the candidate can have, and the size a request of `request` blocks gives.
    virtual int getMaxSize(uint64_t* out) = 0;
    virtual int sizeFor(uint64_t request, uint64_t* out) = 0;
    virtual ~UnConfiguredVd() {}

    // The size the request gives: the maximum as it is, any other size as sizeFor gives it.
    int computeSize(uint64_t* out);
    // 1 when the requested size is exactly what the candidate gives and the adapter can
    // make its RAID type there; a spanned type needs array slicing unless fullSizeNeedsNoSlicing.
    int canCreate(uint8_t* out);

    int setRaidType(uint8_t v);
    int setStripSize(uint8_t v) {
        stripSize_ = v;
        return 0;
    }
    int setIoPolicy(uint8_t v) {
        ioPolicy_ = v;
        return 0;
    }
    int setReadPolicy(uint8_t v) {
        readPolicy_ = v;
        return 0;
    }
    int setWritePolicy(uint8_t v) {
        writePolicy_ = v;
        return 0;
    }
    int setCachedBadBbu(uint8_t v) {
        cachedBadBbu_ = v;
        return 0;
    }
    int setDiskCachePolicy(uint8_t v) {
        diskCachePolicy_ = v;
        return 0;
    }
    int setSecure(uint8_t v) {
        secure_ = v;
        return 0;
    }
    int setPowerPolicy(uint8_t v) {
        powerPolicy_ = v;
        return 0;
    }
    int setPi(uint8_t v) {
        pi_ = v;
        return 0;
    }
    int setSscd(uint8_t v) {
        sscd_ = v;
        return 0;
    }
    int setSize(uint64_t v) {
        size_ = v;
        return 0;
    }
    int setName(const char* text);
    int setVdId(VdIdOzm* id);
    VdIdOzm* getVdId() const { return vdId_; }

    const char* getName() const { return name_; }
    uint8_t getRaidType() const { return raidType_; }
    uint8_t getStripSize() const { return stripSize_; }
    uint8_t getIoPolicy() const { return ioPolicy_; }
    uint8_t getReadPolicy() const { return readPolicy_; }
    uint8_t getWritePolicy() const { return writePolicy_; }
    uint8_t getCachedBadBbu() const { return cachedBadBbu_; }
    uint8_t getDiskCachePolicy() const { return diskCachePolicy_; }
    uint8_t getSecure() const { return secure_; }
    uint8_t getPowerPolicy() const { return powerPolicy_; }
    uint8_t getPi() const { return pi_; }
    uint8_t isSscd() const { return sscd_; }
    uint64_t getSize() const { return size_; }
    Controller* getController() const { return controller_; }
    // Rounds a per-drive size down to whole strips; a strip exponent of 64 or more leaves no block.
    int getStripMask(uint64_t* out) const;

protected:
    // True when a spanned type that takes the whole maximum size needs no array slicing.
    virtual bool fullSizeNeedsNoSlicing() const = 0;

    Controller* controller_;
    uint64_t size_;
    uint8_t raidType_;
    uint8_t stripSize_;
    uint8_t pi_;
    uint8_t ioPolicy_;
    uint8_t readPolicy_;
    uint8_t writePolicy_;
    uint8_t cachedBadBbu_;
    uint8_t diskCachePolicy_;
    char name_[16];
    VdIdOzm* vdId_;
    uint8_t secure_;
    uint8_t powerPolicy_;
    uint8_t sscd_;

private:
    UnConfiguredVd(const UnConfiguredVd&);
    UnConfiguredVd& operator=(const UnConfiguredVd&);
};

// A virtual drive on a free segment of an existing disk group.
class UnCfgdVdOnFreeSpOnPd : public UnConfiguredVd {
public:
    static UnCfgdVdOnFreeSpOnPd* create(Controller* controller, DiskGroup* group);
    UnCfgdVdOnFreeSpOnPd(Controller* controller, DiskGroup* group, uint8_t stripSize, uint8_t ioPolicy,
                         uint8_t writePolicy, uint8_t readPolicy, uint8_t cachedBadBbu)
        : UnConfiguredVd(controller, stripSize, ioPolicy, writePolicy, readPolicy, cachedBadBbu), diskGroup_(group),
          segment_(nullptr) {}
    ~UnCfgdVdOnFreeSpOnPd() override {}

    int allowedRaidTypes(ArrayList<uint8_t>** out) override;

    int isAllowed() const { return 1; }
    int getFreeSegments(ArrayList<ArraySpaceInfo*>** out);
    int setFreeSegment(ArraySpaceInfo* s);
    int getFreeSegment(ArraySpaceInfo** out);
    int getDiskGroup(DiskGroup** out) {
        *out = diskGroup_;
        return 0;
    }
    int getMaxSize(uint64_t* out) override;
    int sizeFor(uint64_t request, uint64_t* out) override;

protected:
    bool fullSizeNeedsNoSlicing() const override { return false; }

private:
    DiskGroup* diskGroup_;
    ArraySpaceInfo* segment_;
};

// A virtual drive on drives that belong to no array.
class UnCfgdVdOnFreshPd : public UnConfiguredVd {
public:
    static UnCfgdVdOnFreshPd* create(Controller* controller);
    UnCfgdVdOnFreshPd(Controller* controller, uint8_t stripSize, uint8_t ioPolicy, uint8_t writePolicy,
                      uint8_t readPolicy, uint8_t cachedBadBbu)
        : UnConfiguredVd(controller, stripSize, ioPolicy, writePolicy, readPolicy, cachedBadBbu), drivesPerSpan_(0),
          spanLists_(nullptr), candidates_(nullptr) {}
    ~UnCfgdVdOnFreshPd() override { delete candidates_; }

    int allowedRaidTypes(ArrayList<uint8_t>** out) override;

    int getCandidateDrives(PdList** out);
    bool canAddDrive(PhysicalDevice* pd);
    bool canAddToSpan(PhysicalDevice* pd);
    ArrayList<PdList*>** spanListSlot() { return &spanLists_; }
    ArrayList<PdList*>* getSpanLists() const { return spanLists_; }
    int setDrivesPerSpan(uint8_t n);
    uint8_t getDrivesPerSpan() const { return drivesPerSpan_; }
    int getMaxSize(uint64_t* out) override;
    int sizeFor(uint64_t request, uint64_t* out) override;
    int validateSpans(uint8_t* valid);
    int getSmallestDriveSize(PdList* span, uint64_t* out);
    int getSmallestDriveSizeOverSpans(uint64_t* out);
    int hasEnoughCompatibleDrives(PhysicalDevice* pd);
    int canGrowSpans();

protected:
    bool fullSizeNeedsNoSlicing() const override { return true; }

private:
    uint8_t drivesPerSpan_;
    ArrayList<PdList*>* spanLists_;
    PdList* candidates_;
};
