// Data objects of spares, spans and arrays, reading their configuration records in place.
#pragma once
#include <cstdint>
#include "raid/ConfigRecord.h"
#include "raid/RaidElement.h"

// Gives spares, spans and arrays a common data interface, with one implementation of each that
// reads a firmware record in place. The abstract classes let elements ask for values without
// knowing the record layout. An implementation starts with no record; setRecord must attach one
// before its getters can succeed. Nothing is copied out of the record, so a later change to it
// shows in the next answer.
class ArrayId : public RaidElementId {
public:
    ~ArrayId() override {}
};

// The firmware's array reference.
class ArrayIdOzm : public ArrayId {
public:
    explicit ArrayIdOzm(uint16_t ref) : ref_(ref) {}
    string toString() override { return string(); }
    ~ArrayIdOzm() override {}
    uint16_t get() const { return ref_; }
private:
    uint16_t ref_;
};

class SpareData : public RaidElementData {
public:
    SpareData(Controller* c, RaidElementId* idArg) : RaidElementData(c, idArg) {}
    ~SpareData() override {}
    virtual int hasEnclosureAffinity(uint8_t* out) = 0;
    virtual int isRevertible(uint8_t* out) = 0;
};

class SpareDataOzm : public SpareData {
public:
    // Spares get no id object, so the base receives null.
    explicit SpareDataOzm(Controller* c) : SpareData(c, nullptr), record_(nullptr) {}
    string toString() override { return string(); }
    ~SpareDataOzm() override {}
    // The record is borrowed: it must outlive its use here, and the destructor does not free it.
    // Passing null detaches it.
    void setRecord(SpareRecord* r) { record_ = r; }
    SpareRecord* getRecord() const { return record_; }
    int hasEnclosureAffinity(uint8_t* out) override;
    int isRevertible(uint8_t* out) override;
private:
    SpareRecord* record_;
};

class SpanData : public RaidElementData {
public:
    SpanData(Controller* c, RaidElementId* idArg) : RaidElementData(c, idArg) {}
    ~SpanData() override {}
    virtual int getStartBlock(uint64_t* out) = 0;
    virtual int getBlockCount(uint64_t* out) = 0;
};

class SpanDataOzm : public SpanData {
public:
    explicit SpanDataOzm(Controller* c) : SpanData(c, nullptr), record_(nullptr) {}
    string toString() override { return string(); }
    ~SpanDataOzm() override {}
    void setRecord(SpanRecord* r) { record_ = r; }
    SpanRecord* getRecord() const { return record_; }
    int getStartBlock(uint64_t* out) override;
    int getBlockCount(uint64_t* out) override;
private:
    SpanRecord* record_;
};

class ArrayData : public RaidElementData {
public:
    ArrayData(Controller* c, RaidElementId* idArg) : RaidElementData(c, idArg) {}
    ~ArrayData() override {}
    virtual int getSize(uint64_t* out) = 0;
    virtual int getArrayRef(uint16_t* out) = 0;
    virtual int getMaxVdsPerArray(uint8_t* out) = 0;
    // Lets a caller tell an absent record from other failures: ArrayDataOzm answers 1 with status
    // 0, where its getSize would return -1.
    virtual int isRecordMissing(uint8_t* out) = 0;
    virtual int setSize(uint64_t size) = 0;
};

// Owns its ArrayIdOzm through the base.
class ArrayDataOzm : public ArrayData {
public:
    // One id pointer goes to the base, which owns it, and to arrayId_, which must therefore not be
    // deleted here.
    ArrayDataOzm(Controller* c, ArrayIdOzm* idArg) : ArrayData(c, idArg), record_(nullptr), arrayId_(idArg) {}
    string toString() override;
    ~ArrayDataOzm() override {}
    void setRecord(ArrayRecord* r) { record_ = r; }
    ArrayRecord* getRecord() const { return record_; }
    ArrayIdOzm* getArrayId() const { return arrayId_; }
    int getSize(uint64_t* out) override;
    int getArrayRef(uint16_t* out) override;
    int getMaxVdsPerArray(uint8_t* out) override;
    int isRecordMissing(uint8_t* out) override;
    int setSize(uint64_t size) override;
private:
    // Points into the configuration record; setSize writes through it, so it cannot be const.
    ArrayRecord* record_;
    ArrayIdOzm* arrayId_;
};
