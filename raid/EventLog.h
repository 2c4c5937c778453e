// Firmware event log records: the log information, the class/locale word, the event list
// and the 256-byte event record.
#pragma once
#include "raid/RecordView.h"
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

// Event `i` of an event list.
inline const EventRecord& eventAt(const uint8_t* list, uint32_t i) {
    return recordAt<EventRecord>(list, EVENT_LIST_HEADER + (size_t)i * EVENT_RECORD_SIZE);
}

// Bytes of an event list of `count` records, or 0 when that does not fit 32 bits.
inline uint32_t eventListBytes(uint32_t count) {
    uint64_t n = (uint64_t)count * EVENT_RECORD_SIZE + EVENT_LIST_HEADER;
    return n > 0xFFFFFFFFull ? 0 : (uint32_t)n;
}
