// Arrays, disk groups, spans and the space segments of an array.
#pragma once
#include <cstdint>
#include "raid/CfgElementData.h"
#include "raid/RaidElement.h"

// Models how a controller's storage nests: a disk group lists arrays, an array lists its drives,
// virtual disks and spares, and a span ties a block range to one array. Values such as sizes and
// references are not held in these objects but come from the data object given at construction.
// The links between elements are plain pointers set after construction through the add and set
// methods. Most getters return 0 or a failure status and write their answer through a pointer.
class DiskGroup;
class PhysicalDevice;
class Spare;
class VirtualDisk;

// A stretch of an array, the same on every member drive; no owner when free.
class ArraySpaceInfo {
public:
    ArraySpaceInfo(uint64_t start, uint64_t size, VirtualDisk* owner) : start_(start), size_(size), owner_(owner) {}
    virtual ~ArraySpaceInfo() {}
    uint64_t getStart() const { return start_; }
    uint64_t getSize() const { return size_; }
    VirtualDisk* getOwner() const { return owner_; }
    // Compares the range only, so a free segment and an owned one with the same start and size
    // count as equal. A null argument is unequal.
    bool equals(const ArraySpaceInfo* other) const { return other && other->start_ == start_ && other->size_ == size_; }
private:
    uint64_t start_;
    uint64_t size_;
    VirtualDisk* owner_;
};

// Status 26: the array has no free block.
enum { ARRAY_NO_FREE_SPACE = 26 };

// Abstract: derived classes supply the homogeneity and redundancy answers. The pure destructor
// still needs a body, since derived destructors run it.
class Array : public RaidElement {
public:
    Array(ArrayData* data, Controller* controller);
    // Unlinks itself from its dedicated spares; a spare left serving no array goes with it.
    ~Array() override = 0;
    string toString() override;
    virtual int isHomogeneous() = 0;
    virtual int isRedundant(uint8_t* out) = 0;

    // Appends a drive at the array's next position (arm).
    int addPd(PhysicalDevice* pd);
    int addVd(VirtualDisk* vd);
    int addSpare(Spare* spare);
    // Sets the upward link only; the group's own list is not touched here.
    int setParent(DiskGroup* group) {
        parent_ = group;
        return 0;
    }

    int getPds(ArrayList<PhysicalDevice*>** out);
    int getVds(ArrayList<VirtualDisk*>** out);
    // Hands out the array's own list, not a copy, so changes made through it reach the array.
    int getSpares(ArrayList<Spare*>** out) {
        *out = spares_;
        return 0;
    }
    int getParent(DiskGroup** out);
    // Uses arrayData_ without a null test, so the array must have been built with a data object.
    int isRecordMissing(uint8_t* out) { return arrayData_->isRecordMissing(out); }
    int getSize(uint64_t* out);
    int getArrayRef(uint16_t* out);
    int getMaxVdsPerArray(uint8_t* out);
    int getSmallestPdSize(uint64_t* out);
    int setSize();
    int hasForeignPd(uint8_t* out);
    int getSpaceSegments(ArrayList<ArraySpaceInfo*>** out);
    int getFreeSegments(ArrayList<ArraySpaceInfo*>** out);
    int getVdSizeForSegment(ArraySpaceInfo* segment, uint64_t* out);

    ArrayData* getArrayData() const { return arrayData_; }

protected:
    // 0 when the array has its firmware record, else the failure.
    int recordTest();

private:
    Array(const Array&);
    Array& operator=(const Array&);
    ArrayData* arrayData_;
    ArrayList<PhysicalDevice*>* pds_;
    ArrayList<VirtualDisk*>* vds_;
    DiskGroup* parent_;
    ArrayList<Spare*>* spares_;
};

class ArrayHmg : public Array {
public:
    static RaidElement* create(RaidElementData* data, Controller* controller);
    ArrayHmg(ArrayData* dataArg, Controller* controller) : Array(dataArg, controller) {}
    ~ArrayHmg() override {}
    // The answer is the return value itself, whereas isRedundant writes its answer through a
    // pointer.
    int isHomogeneous() override { return 1; }
    int isRedundant(uint8_t* out) override;
};

class DiskGroup : public RaidElement {
public:
    static RaidElement* create(RaidElementData* data, Controller* controller);
    DiskGroup(RaidElementData* dataArg, Controller* controller) : RaidElement(dataArg, controller), arrays_(nullptr) {}
    // arrays_ starts null, and deleting null does nothing, so a group that never got a list can be
    // destroyed too.
    ~DiskGroup() override { delete arrays_; }
    string toString() override;
    int addArray(Array* array);
    int getArrays(ArrayList<Array*>** out);
private:
    // Copying is private because a memberwise copy would delete the same list twice.
    DiskGroup(const DiskGroup&);
    DiskGroup& operator=(const DiskGroup&);
    ArrayList<Array*>* arrays_;
};

class Span : public RaidElement {
public:
    static RaidElement* create(RaidElementData* data, Controller* controller);
    Span(SpanData* dataArg, Controller* controller)
        : RaidElement(dataArg, controller), spanData_(dataArg), array_(nullptr) {}
    ~Span() override {}
    string toString() override { return string(); }
    // Keeps the pointer only; the span's destructor does not delete the array.
    int setArray(Array* a) {
        array_ = a;
        return 0;
    }
    int getArray(Array** out);
    // Gives -1 without a data object; SpanDataOzm also gives -1 while it has no record.
    int getStartBlock(uint64_t* out) { return spanData_ ? spanData_->getStartBlock(out) : -1; }
    int getBlockCount(uint64_t* out) { return spanData_ ? spanData_->getBlockCount(out) : -1; }
private:
    // The same object the base receives, kept under its own type so the block getters need no
    // cast.
    SpanData* spanData_;
    Array* array_;
};
