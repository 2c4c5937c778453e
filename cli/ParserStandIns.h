// TEMPORARY: stand-in for the drive address record of the RAID model until it lands.
#pragma once

class EnclSlotId {
public:
    EnclSlotId(unsigned short enclId, unsigned char slot) : encl(enclId), slot(slot) {}
    virtual ~EnclSlotId() {}
    unsigned short getEnclId() const { return encl; }
    unsigned char getSlotId() const { return slot; }

private:
    unsigned short encl;
    unsigned char slot;
};
