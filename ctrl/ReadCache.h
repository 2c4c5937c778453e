// Per-controller cache of firmware reads for one run.
//
// A known read that succeeded (a CACHED command of ctrl/Opcodes.def, or a SCSI
// command that only reads) is answered again from memory when the same request
// (opcode or SCSI command, mailbox words, length, direction) goes to the same
// controller again. Any other request is sent every time and empties that
// controller's entries, as it may change the controller's state; a pause
// (pauseSeconds) empties all of them, so polling loops and reads after writes
// see fresh data.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class OzmDpParams;

class ReadCache {
public:
    struct Reply {
        int status = 0;
        uint32_t mbox[3] = {0, 0, 0};
        std::vector<uint8_t> data;   // the bytes the controller filled in
        std::vector<uint8_t> sense;  // pass-through: the sense bytes, when the provider wrote them
    };

    // True for the direct and driver commands the cache may answer again: the
    // CACHED lines of ctrl/Opcodes.def.
    static bool isCachedOpcode(uint32_t opcode);
    // True for SCSI commands that only read (the CDB decides: an ATA pass-through
    // only for IDENTIFY).
    static bool isReadCdb(const uint8_t* cdb, uint8_t cdbLength);

    // The request's key when it is a known read, else empty.
    static std::string readKey(const OzmDpParams* params);
    // What a successful answer left in the parameter object: the mailbox, the first
    // `transferred` bytes of the buffer and the first `senseWritten` sense bytes.
    static Reply capture(const OzmDpParams* params, uint32_t transferred, uint32_t senseWritten);
    // Gives a kept answer to a new parameter object of the same request; its status.
    static int replay(const Reply& reply, OzmDpParams* params);

    // The kept reply, or null.
    const Reply* find(const std::string& controller, const std::string& key);
    void store(const std::string& controller, const std::string& key, Reply reply);
    // A request that may change the controller's state.
    void invalidate(const std::string& controller);

private:
    void dropAfterPause();
    std::unordered_map<std::string, std::unordered_map<std::string, Reply>> perController_;
    uint64_t pauses_ = 0;
};
