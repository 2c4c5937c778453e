// Per-controller cache of the firmware's drive list, virtual-drive list and configuration record.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>

#include "raid/RaidDeps.h"
#include "util/Bytes.h"

class PhysicalDevice;
struct ConfigRecord;

#pragma pack(push, 1)
struct PdListEntry {
    uint16_t deviceId;
    uint16_t enclDeviceId;
    uint8_t enclIndex;
    uint8_t slotNumber;
    uint8_t scsiDevType;  // 0 disk, 1 tape, other values other devices
    uint8_t reserved[17];
};

// Drive list: header and entries of 24 bytes; count is at most what the record holds.
struct PdListRecord {
    enum { HEADER = 8, ENTRY = 24, MAX_ENTRIES = 0xFFFF };
    uint32_t reserved;
    uint32_t count;
    PdListEntry* entry(uint32_t i) {
        return reinterpret_cast<PdListEntry*>(reinterpret_cast<uint8_t*>(this) + HEADER + ENTRY * i);
    }
};

struct LdListEntry {
    uint8_t targetId;
    uint8_t reserved;
    uint16_t sequence;
    uint8_t state;  // 4: as the virtual drive's state
    uint8_t reserved5[3];
    uint64_t size;  // 8: sectors
    uint32_t ldRef() const { return (uint32_t)targetId | ((uint32_t)reserved << 8) | ((uint32_t)sequence << 16); }
};

struct LdListRecord {
    enum { MAX_ENTRIES = 64 };
    uint32_t count;
    uint32_t reserved;
    LdListEntry entries[MAX_ENTRIES];
};

struct EnclosureListEntry {
    uint16_t deviceId;
    uint8_t reserved2;
    uint8_t slotCount;         // 3
    uint8_t powerSupplyCount;  // 4
    uint8_t fanCount;          // 5
    uint8_t sensorCount;       // 6: temperature sensors
    uint8_t alarmCount;        // 7
    uint8_t simCount;          // 8: SIM modules
    uint8_t faulty;            // 9
    uint8_t kind;              // 10
    uint8_t reserved11;
    uint8_t position;  // 12
    uint8_t type;      // 13: the SAS connector the enclosure hangs on
    uint8_t reserved14;
    uint8_t pdCount;  // 15: physical drives
    uint8_t rest[128];
};

struct EnclosureListRecord {
    enum { MAX_ENTRIES = 32 };
    uint32_t count;
    uint32_t reserved;
    EnclosureListEntry entries[MAX_ENTRIES];
};
#pragma pack(pop)

static_assert(sizeof(PdListEntry) == 24, "drive list entry");
static_assert(sizeof(LdListEntry) == 16 && offsetof(LdListEntry, size) == 8, "virtual-drive list entry");
static_assert(sizeof(LdListRecord) == 1032, "virtual-drive list");
static_assert(sizeof(EnclosureListEntry) == 144 && offsetof(EnclosureListEntry, type) == 13, "enclosure list entry");
static_assert(sizeof(EnclosureListRecord) == 4616, "enclosure list");


// The spin-up request: its size, the drive count (answered with the drives spun up) and
// the 16-bit device ids.
enum { SPIN_UP_COUNT = 4, SPIN_UP_IDS = 10 };

// Sizes of the configuration record's header and section entries.
enum { CFG_HEADER = 32, CFG_ARRAY = 288, CFG_LD = 256, CFG_SPARE = 40, CFG_FIRST_READ = 616 };
// Bounds on what firmware replies claim, checked before anything is allocated
// or walked: drive list entries (one per 16-bit device id), configuration
// elements of each kind (8-bit references), target ids, and any other reply.
enum : uint32_t { MAX_LIST_DRIVES = 0xFFFF, MAX_CFG_ELEMENTS = 256, MAX_TARGET_IDS = 256, MAX_FW_REPLY = 1u << 20 };

// Bytes needed for a configuration record whose 32-byte header is given, and whether the
// first 616-byte reply already holds it all (0 = it does).
uint32_t configReadSize(const uint8_t* header);

// A record the firmware answers in two calls: the first, into a probe buffer, names
// the record's size; the second reads that many bytes.
struct TwoCallRecord {
    // Size answer of `sizeOf` for a reply that claims more than may be read.
    static const uint32_t UNUSABLE = 0xFFFFFFFFu;
    uint32_t opcode;
    uint32_t probeMbox0;  // mailbox word 0 of the first call
    uint32_t mbox0;       // and of the second
    uint32_t probeSize;
    // The length of the second call a reply names: 0 when the probe reply is the
    // whole record, UNUSABLE when the reply cannot be used.
    uint32_t (*sizeOf)(const uint8_t* reply);
};
// Reads such a record into a new zeroed buffer (*out, *size bytes, freed with
// delete[]); 0, -1 or the firmware status. When the probe reply is the whole record
// (`sizeOf` of the buffer handed out answers 0) it is handed out as it is. Another
// agent may change the record between the two calls: a second reply that names
// another size than it was read with is no whole record, so both calls are made
// again, afresh, a few times at most; a record still changing answers -1.
int readTwoCallRecord(Controller* controller, const TwoCallRecord& record, uint8_t** out, uint32_t* size);
// How many two-call reads of the process gave up on a record that kept changing.
uint64_t twoCallReadsAbandoned();

class OzmData {
public:
    static OzmData* getInstance(Controller* controller);
    static int release(Controller* controller);

    explicit OzmData(Controller* controller);
    virtual ~OzmData();

    Controller* getController() const { return controller_; }
    int getPdList(PdListRecord** out);
    int getJbodPdList(PdListRecord** out);
    int getLdList(LdListRecord** out);
    int getEnclosureList(EnclosureListRecord** out);
    int getConfig(ConfigRecord** out, uint8_t force);
    // Bytes held in the cached configuration record (0 when none is cached).
    uint32_t getConfigSize() const { return configSize_; }
    int reset();
    int spinUpDrives(uint32_t count, const uint16_t* ids, uint32_t* fwCount);

    // Slots of the process-wide table; one per controller the discovery can report.
    enum { TABLE_SLOTS = 16 };

private:
    OzmData(const OzmData&);
    OzmData& operator=(const OzmData&);
    int readList(uint32_t opcode, uint32_t mbox0, PdListRecord** cache, PdListRecord** out);

    Controller* controller_;
    PdListRecord* pdList_;
    PdListRecord* jbodPdList_;
    LdListRecord* ldList_;
    uint8_t* config_;
    uint32_t configSize_;
};
