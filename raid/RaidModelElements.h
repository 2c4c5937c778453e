// Element classes of drives, virtual drives, arrays, disk groups, spares and spans.
// Minimal local forms until the model's element files are available here.
#pragma once
#include "RaidElement.h"
#include "EnclSlotId.h"
#include "VdData.h"

class Array;
class Spare;

class PhysicalDeviceId : public RaidElementId {
public:
    ~PhysicalDeviceId() override {}
};

class PdIdOzm : public PhysicalDeviceId {
public:
    PdIdOzm(uint8_t encIndex, uint8_t slot, uint16_t deviceId, uint16_t enclId)
        : encIndex(encIndex), slot(slot), deviceId(deviceId), enclId(enclId) {}
    string toString() override { return string(); }
    uint8_t getEnclosureIndex() const { return encIndex; }
    uint8_t getSlotNumber() const { return slot; }
    uint16_t getDeviceId() const { return deviceId; }
    uint16_t getEnclosureId() const { return enclId; }
private:
    uint8_t encIndex, slot;
    uint16_t deviceId, enclId;
};

class PdData : public RaidElementData {
public:
    PdData(Controller* c, PdIdOzm* id) : RaidElementData(c, id) {}
    virtual int getEnclosureId(uint16_t* out) = 0;
    virtual int getSlotNumber(uint8_t* out) = 0;
    virtual int getDeviceId(uint16_t* out) = 0;
    virtual int getScsiDeviceType(uint8_t* out) = 0;
    virtual int getState(uint16_t* out) = 0;
    virtual int getPowerState(uint16_t* out) = 0;
    virtual int isSecuredByForeignKey(uint8_t* out) = 0;
    virtual int isLocked(uint8_t* out) = 0;
    virtual int needsEkmAttention(uint8_t* out) = 0;
    virtual int isConfigurable(uint8_t* out) = 0;
};

// Drive data read from the drive information record (0x02020000, 512 bytes).
class PdDataOzm : public PdData {
public:
    PdDataOzm(Controller* c, PdIdOzm* id) : PdData(c, id), info(nullptr) {}
    ~PdDataOzm() override { delete[] info; }
    string toString() override { return string(); }
    int getEnclosureId(uint16_t* out) override;
    int getSlotNumber(uint8_t* out) override;
    int getDeviceId(uint16_t* out) override;
    int getScsiDeviceType(uint8_t* out) override;
    int getState(uint16_t* out) override;
    int getPowerState(uint16_t* out) override;
    int isSecuredByForeignKey(uint8_t* out) override;
    int isLocked(uint8_t* out) override;
    int needsEkmAttention(uint8_t* out) override;
    int isConfigurable(uint8_t* out) override;
private:
    int load();
    uint8_t* info;
};

class PhysicalDevice : public RaidElement {
public:
    PhysicalDevice(RaidElementData* d, Controller* c) : RaidElement(d, c) {}
    static RaidElement* create(RaidElementData* d, Controller* c) { return d ? new PhysicalDevice(d, c) : nullptr; }
    string toString() override { return string(); }
    PdData* pd() const { return static_cast<PdData*>(data); }
    int getEnclosureId(uint16_t* o) { return pd()->getEnclosureId(o); }
    int getSlotNumber(uint8_t* o) { return pd()->getSlotNumber(o); }
    int getDeviceId(uint16_t* o) { return pd()->getDeviceId(o); }
    int getScsiDeviceType(uint8_t* o) { return pd()->getScsiDeviceType(o); }
    int getState(uint16_t* o) { return pd()->getState(o); }
    int getPowerState(uint16_t* o) { return pd()->getPowerState(o); }
    int isSecuredByForeignKey(uint8_t* o) { return pd()->isSecuredByForeignKey(o); }
    int isLocked(uint8_t* o) { return pd()->isLocked(o); }
    int needsEkmAttention(uint8_t* o) { return pd()->needsEkmAttention(o); }
    int isConfigurable(uint8_t* o) { return pd()->isConfigurable(o); }
};


class VirtualDisk : public RaidElement {
public:
    VirtualDisk(RaidElementData* d, Controller* c) : RaidElement(d, c) {}
    static RaidElement* create(RaidElementData* d, Controller* c) { return d ? new VirtualDisk(d, c) : nullptr; }
    string toString() override { return string(); }
    int probeRead() { return 0; }
};

class VdDataOzm : public RaidElementData {
public:
    VdDataOzm(Controller* c, RaidElementId* id) : RaidElementData(c, id) {}
    string toString() override { return string(); }
};

class Array : public RaidElement {
public:
    Array(RaidElementData* d, Controller* c) : RaidElement(d, c), pds(nullptr) {}
    ~Array() override { delete pds; }
    string toString() override { return string(); }
    int getPds(ArrayList<PhysicalDevice*>** out) { if (!pds) return -1; *out = pds; return 0; }
    ArrayList<PhysicalDevice*>* pds;
};
class ArrayHmg : public Array {
public:
    using Array::Array;
    static RaidElement* create(RaidElementData* d, Controller* c) { return d ? new ArrayHmg(d, c) : nullptr; }
};
class DiskGroup : public RaidElement {
public:
    using RaidElement::RaidElement;
    static RaidElement* create(RaidElementData* d, Controller* c) { return d ? new DiskGroup(d, c) : nullptr; }
    string toString() override { return string(); }
};
class Spare : public RaidElement {
public:
    using RaidElement::RaidElement;
    static RaidElement* create(RaidElementData* d, Controller* c) { return d ? new Spare(d, c) : nullptr; }
    string toString() override { return string(); }
};
class Span : public RaidElement {
public:
    using RaidElement::RaidElement;
    static RaidElement* create(RaidElementData* d, Controller* c) { return d ? new Span(d, c) : nullptr; }
    string toString() override { return string(); }
};

