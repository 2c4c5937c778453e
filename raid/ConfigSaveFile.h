// The configuration save file: an 88-byte header, the firmware's configuration
// record and the 64-byte controller properties.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ConfigSaveHeader {
    char version[8];      // "1.00.00"
    char signature[32];   // "QelSASCONFIGSTRUCT"
    uint32_t recordSize;  // S
    uint32_t checksum;    // sum of the record's S / 4 words + checksum = 0
    uint64_t fileSize;    // S + 152
    uint8_t reserved[32];
};
#pragma pack(pop)
static_assert(sizeof(ConfigSaveHeader) == 88, "ConfigSaveHeader size");

enum : uint32_t { CFG_SAVE_PROPS_SIZE = 64, CFG_SAVE_OVERHEAD = 88 + CFG_SAVE_PROPS_SIZE };

// The two's complement of the wrap-around sum of the first size / 4 words.
uint32_t cfgSaveChecksum(const uint8_t* record, uint32_t size);

// Fills the header for a record of `size` bytes.
void cfgSaveFillHeader(ConfigSaveHeader* header, const uint8_t* record, uint32_t size);

// True when the header's file size and signature fit a file of `fileLength` bytes.
bool cfgSaveHeaderValid(const ConfigSaveHeader* header, uint64_t fileLength);

// True when the record read from a file may be applied: its checksum holds, its
// size is at least the header, equals its own size field and the sum of its
// sections (records of the standard sizes), every array names at most 32 drives
// and every spare at most 16 arrays.
bool cfgSaveRecordValid(const ConfigSaveHeader* header, const uint8_t* record, uint32_t size);

// The whole check of a file image held in memory (header, record, properties):
// 0 when it may be applied, -1 otherwise.
int cfgSaveCheckImage(const uint8_t* image, size_t length);

// The drives present on the controller, as the re-mapping of a restored record asks for them.
class CfgSaveDriveMap {
public:
    virtual ~CfgSaveDriveMap() {}
    // The current sequence number of a drive: 0, or -1 when no such drive is present.
    virtual int sequenceOf(uint16_t deviceId, uint16_t* sequence) = 0;
    // Spins an array member up before the configuration is sent: 0 or a failure status.
    virtual int spinUp(uint16_t deviceId) = 0;
};

// Re-maps a record that passed cfgSaveRecordValid to the drives present now: array
// members (except empty positions, device id 0xFFFF) and spares get their current
// sequence numbers, array members are spun up, virtual drives get sequence number 0.
// 0, -1 for a drive that is not present, or a spin-up failure status.
int cfgSaveRemap(uint8_t* record, CfgSaveDriveMap& drives);
