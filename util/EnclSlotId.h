// Address of a drive as the user gives it: enclosure device id and slot.
#pragma once
#include <cstdint>

// Enclosure device id of a drive attached without enclosure.
const uint16_t kNoEnclosure = 0xFFFF;

class EnclSlotId {
public:
    // Enclosure device id 0xFFFF: a drive attached without enclosure.
    EnclSlotId(uint16_t enclId, uint8_t slot) : enclId_(enclId), slot_(slot) {}
    virtual ~EnclSlotId() {}
    uint16_t getEnclId() const { return enclId_; }
    uint8_t getSlotId() const { return slot_; }
private:
    uint16_t enclId_;
    uint8_t slot_;
};
