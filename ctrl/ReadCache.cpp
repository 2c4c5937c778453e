#include "ReadCache.h"

#include <cstring>

#include "System.h"

bool ReadCache::isReadOpcode(uint32_t opcode)
{
    switch (opcode) {
    case 0x01010000:  // controller information
    case 0x01020100:  // controller properties
    case 0x01030100:  // alarm state
    case 0x01070200:  // patrol read properties
    case 0x010E0201:  // manufacturing defaults
    case 0x010E8481:  // OEM information
    case 0x02010000:  // drive list
    case 0x02010100:  // filtered drive list
    case 0x02020000:  // drive information
    case 0x02060000:  // drive operation progress
    case 0x020A0000:  // drive allowed operations
    case 0x03010000:  // virtual-drive list
    case 0x03020000:  // virtual-drive information
    case 0x03080000:  // virtual-drive operation progress
    case 0x030B0000:  // virtual-drive allowed operations
    case 0x030E0100:  // bad-block table counts of a virtual drive
    case 0x030E0200:  // bad-block table counts of all virtual drives
    case 0x03100200:  // cache associations of a virtual drive
    case 0x03110200:  // virtual-drive mirror information
    case 0x04010000:  // configuration
    case 0x04070000:  // configuration allowed operations
    case 0x09010000:  // enclosure list
    case 0x010C0100:  // BIOS data
    case 0x01150200:  // controller key id
    case 0x01150301:  // key id of the controller or a drive
        return true;
    default:
        return false;
    }
}

bool ReadCache::isReadCdb(const uint8_t* cdb, uint8_t cdbLength)
{
    if (!cdb || cdbLength == 0) return false;
    switch (cdb[0]) {
    case 0x12:  // INQUIRY
    case 0x4D:  // LOG SENSE
        return true;
    case 0xA1:  // ATA PASS-THROUGH (12): IDENTIFY DEVICE only
        return cdbLength >= 12 && cdb[9] == 0xEC;
    default:
        return false;
    }
}

namespace {

void append(std::string& key, const void* p, size_t n) { key.append(static_cast<const char*>(p), n); }

}  // namespace

std::string ReadCache::dcmdKey(uint32_t ctrlId, uint32_t opcode, const uint32_t mbox[3], uint32_t length,
                               uint8_t direction)
{
    std::string key(1, 'D');
    append(key, &ctrlId, 4);
    append(key, &opcode, 4);
    append(key, mbox, 12);
    append(key, &length, 4);
    key.push_back(static_cast<char>(direction));
    return key;
}

std::string ReadCache::scsiKey(uint32_t ctrlId, uint16_t deviceId, uint8_t lun, const uint8_t* cdb,
                               uint8_t cdbLength, uint32_t length, uint8_t direction)
{
    std::string key(1, 'S');
    append(key, &ctrlId, 4);
    append(key, &deviceId, 2);
    key.push_back(static_cast<char>(lun));
    key.push_back(static_cast<char>(cdbLength));
    append(key, cdb, cdbLength > 16 ? 16 : cdbLength);
    append(key, &length, 4);
    key.push_back(static_cast<char>(direction));
    return key;
}

void ReadCache::dropAfterPause()
{
    uint64_t now = pauseCount();
    if (now != pauses_) {
        perController_.clear();
        pauses_ = now;
    }
}

const ReadCache::Reply* ReadCache::find(uint32_t ctrlId, const std::string& key)
{
    dropAfterPause();
    auto c = perController_.find(ctrlId);
    if (c == perController_.end()) return nullptr;
    auto e = c->second.find(key);
    return e == c->second.end() ? nullptr : &e->second;
}

void ReadCache::store(uint32_t ctrlId, const std::string& key, Reply reply)
{
    dropAfterPause();
    perController_[ctrlId][key] = std::move(reply);
}

void ReadCache::invalidate(uint32_t ctrlId) { perController_.erase(ctrlId); }
