// Per-controller cache of read-only firmware requests for one run.
//
// A read that succeeded is answered again from memory when the same request
// (controller, opcode or SCSI command, mailbox words, length, direction) comes
// back. Any request that is not a known read may change the controller's state
// and empties that controller's entries; a pause (pauseSeconds) empties all of
// them, so polling loops and reads after writes see fresh data.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ReadCache {
public:
    struct Reply {
        int status = 0;
        uint32_t mbox[3] = {0, 0, 0};
        uint32_t transferred = 0;   // pass-through: bytes the device moved
        std::vector<uint8_t> data;
    };

    // True for the direct commands that only read the controller's records.
    static bool isReadOpcode(uint32_t opcode);
    // True for SCSI commands that only read (the CDB decides: an ATA pass-through
    // only for IDENTIFY).
    static bool isReadCdb(const uint8_t* cdb, uint8_t cdbLength);

    static std::string dcmdKey(uint32_t ctrlId, uint32_t opcode, const uint32_t mbox[3], uint32_t length,
                               uint8_t direction);
    static std::string scsiKey(uint32_t ctrlId, uint16_t deviceId, uint8_t lun, const uint8_t* cdb,
                               uint8_t cdbLength, uint32_t length, uint8_t direction);

    // The kept reply, or null.
    const Reply* find(uint32_t ctrlId, const std::string& key);
    void store(uint32_t ctrlId, const std::string& key, Reply reply);
    // A request that may change the controller's state.
    void invalidate(uint32_t ctrlId);

private:
    void dropAfterPause();
    std::unordered_map<uint32_t, std::unordered_map<std::string, Reply>> perController_;
    uint64_t pauses_ = 0;
};
