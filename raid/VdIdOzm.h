// Virtual-drive id of the firmware interface: target id and sequence number.
#pragma once
#include "raid/RaidModelElements.h"

class VdIdOzm : public VdId {
public:
    // The number argument is not kept: the virtual-drive number is the target id's low byte.
    VdIdOzm(uint8_t number, uint16_t targetId, uint16_t sequence);
    string toString() override { return string(); }
    ~VdIdOzm() override {}
    uint16_t getTargetId() override { return targetId; }
    bool equals(RaidElementId* other) override;
    uint16_t getSequence() const { return sequence_; }
    void setTargetId(uint16_t t) {
        targetId = t;
        setNumber((uint8_t)t);
    }
    void setSequence(uint16_t s) { sequence_ = s; }
    enum : uint16_t { SEQUENCE_UNKNOWN = 0xFFFF };
private:
    uint16_t targetId;
    uint16_t sequence_;
};
