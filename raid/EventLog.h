// Firmware event log records: the log information, the class/locale word, the event list
// and the 256-byte event record.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// Sequence numbers of the controller's event log.
struct EventLogInfo {
    uint32_t newestSeq;
    uint32_t oldestSeq;
    uint32_t clearSeq;
    uint32_t shutdownSeq;
    uint32_t rebootSeq;
};

// One event as the firmware reports it.
struct EventRecord {
    uint32_t seqNum;
    uint32_t timeStamp;
    uint32_t code;
    uint16_t locale;
    uint8_t reserved1;
    int8_t eventClass;
    uint8_t argType;
    uint8_t reserved2[15];
    uint8_t args[96];
    char description[128];
};
#pragma pack(pop)

static_assert(sizeof(EventLogInfo) == 20, "event log information");
static_assert(sizeof(EventRecord) == 256, "event record");

enum {
    OPC_EVENT_LOG_INFO = 0x01040100,
    OPC_EVENT_LOG_CLEAR = 0x01040200,
    OPC_EVENT_LIST = 0x01040300,
    OPC_EVENT_COUNT = 0x01040400,
    OPC_EVENT_CAPTURE_CONTROL = 0x01180100,
    OPC_EVENT_CAPTURE_READ = 0x01180200,
    OPC_EVENT_CAPTURE_SETTINGS = 0x01180300,
    OPC_FACTORY_DEFAULTS = 0x010D0000,
    OPC_CACHE_FLUSH = 0x01101000,
    OPC_SHUTDOWN = 0x01050000,
    OPC_DIAG_RUN = 0x01120100,
    OPC_DIAG_CONTROL = 0x01120200,
    OPC_DPM_CONFIG_GET = 0x0A010000,
    OPC_DPM_CONTROL = 0x0A030000,
    OPC_PRESERVED_CACHE_LIST = 0x030D0000,
    OPC_PRESERVED_CACHE_DISCARD = 0x030D0100,
    OPC_SSCD_ASSOC_SET = 0x03100100,
    OPC_SSCD_ASSOC_GET = 0x03100200,
    OPC_TERM_LOG_READ = 0x01090200,
};

enum {
    EVENT_LIST_HEADER = 8,
    EVENT_RECORD_SIZE = 256,
    EVENT_BATCH = 128,
    EVENT_CAPTURE_BLOCK = 0x8000,
    DIAG_SCRATCH_SIZE = 204800,
};

// Class/locale word of the event reads: locale bits, a reserved byte, the lowest class.
inline uint32_t eventClassLocale(uint16_t locale, int8_t lowestClass) {
    return (uint32_t)locale | ((uint32_t)(uint8_t)lowestClass << 24);
}

// Bytes of an event list of `count` records, or 0 when that does not fit 32 bits.
inline uint32_t eventListBytes(uint32_t count) {
    uint64_t n = (uint64_t)count * EVENT_RECORD_SIZE + EVENT_LIST_HEADER;
    return n > 0xFFFFFFFFull ? 0 : (uint32_t)n;
}
