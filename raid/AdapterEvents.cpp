// Controller-wide commands of the adapter data that keep no cached record, except the
// event log information buffer the adapter owns.
#include "raid/AdapterDataOzm.h"
#include "ctrl/DataProvider.h"
#include "ctrl/Dcmd.h"
#include "raid/EventLog.h"
#include "raid/OzmData.h"
#include "raid/RmData.h"
#include <new>

int AdapterDataOzm::clearEventLog() { return sendDcmd(controller_, OPC_EVENT_LOG_CLEAR, nullptr); }

// The buffer stays owned by the adapter and must not be deleted by the caller. Each call reads the
// controller again into the same buffer, so a pointer from an earlier call shows the newer values.
int AdapterDataOzm::getEventLogInfo(EventLogInfo** out) {
    if (!eventLogInfo) {
        eventLogInfo = new (std::nothrow) uint8_t[sizeof(EventLogInfo)];
        if (!eventLogInfo) return -1;
    }
    // Clears what the previous call left, so old values cannot pass for fresh ones.
    memset(eventLogInfo, 0, sizeof(EventLogInfo));
    int st = sendDcmd(controller_, OPC_EVENT_LOG_INFO, eventLogInfo, sizeof(EventLogInfo));
    // A failed read frees the buffer, which also ends the validity of pointers handed out by
    // earlier successful calls.
    if (st != 0) {
        delete[] eventLogInfo;
        eventLogInfo = nullptr;  // the next call allocates afresh
        return st;
    }
    *out = reinterpret_cast<EventLogInfo*>(eventLogInfo);
    return 0;
}

// The reply is taken into a local buffer first, so *count changes only on success.
int AdapterDataOzm::getEventCount(uint32_t* count, uint32_t start, uint32_t filter) {
    uint8_t buf[4] = {0, 0, 0, 0};
    int st = sendDcmd(controller_, OPC_EVENT_COUNT, buf, sizeof buf, start, filter);
    if (st == 0) *count = rdU32(buf);
    return st;
}

// The events go straight into the caller's buffer, which must hold `length` bytes.
int AdapterDataOzm::getEvents(uint32_t start, void* buffer, uint32_t length, uint32_t filter) {
    return sendDcmd(controller_, OPC_EVENT_LIST, buffer, length, start, filter);
}

// The capture calls share one opcode and differ in the first argument after the size: 1 stops, 2
// starts, 3 sets the mode, 4 and 5 set and clear a filter. Here `value` travels as the second
// argument.
int AdapterDataOzm::startEventCapture(uint32_t value) {
    return sendDcmd(controller_, OPC_EVENT_CAPTURE_CONTROL, nullptr, 0, 2, value);
}

int AdapterDataOzm::stopEventCapture() { return sendDcmd(controller_, OPC_EVENT_CAPTURE_CONTROL, nullptr, 0, 1); }

// Passes no sub-command at all, which is what sets it apart from stopEventCapture.
int AdapterDataOzm::disableEventCapture() { return sendDcmd(controller_, OPC_EVENT_CAPTURE_CONTROL, nullptr); }

int AdapterDataOzm::setEventCaptureMode(uint8_t mode) {
    return sendDcmd(controller_, OPC_EVENT_CAPTURE_CONTROL, nullptr, 0, 3, mode);
}

namespace {

// Sub-commands 4 and 5: the controller echoes the code in mailbox word 2.
int captureFilter(Controller* controller, uint32_t sub, uint32_t code, uint8_t kind) {
    uint32_t mbox[3];
    DcmdOptions options;
    // The mailbox has to be asked for through the options, since the echoed code comes back there
    // and not in a data buffer.
    options.mboxOut = mbox;
    int st = sendDcmd(controller, OPC_EVENT_CAPTURE_CONTROL, nullptr, 0, sub, kind, code, options);
    if (st != 0) return st;
    // Status 0 alone is not enough: if the controller accepts the command but echoes a different
    // code, the caller gets -1.
    return mbox[2] == code ? 0 : -1;
}

}  // namespace

int AdapterDataOzm::setEventCaptureFilter(uint32_t code, uint8_t kind) {
    return captureFilter(controller_, 4, code, kind);
}

int AdapterDataOzm::clearEventCaptureFilter(uint32_t code, uint8_t kind) {
    return captureFilter(controller_, 5, code, kind);
}

// `buffer` must have room for EVENT_CAPTURE_BLOCK bytes, since that full size is requested for
// each block whatever length is reported.
int AdapterDataOzm::readEventCaptureBuffer(void* buffer, uint8_t block, uint32_t* length) {
    uint32_t mbox[3];
    DcmdOptions options;
    options.mboxOut = mbox;
    int st = sendDcmd(controller_, OPC_EVENT_CAPTURE_READ, buffer, EVENT_CAPTURE_BLOCK, block, 0, 0, options);
    // The length comes from mailbox word 1. Status 3 leaves *length as the caller had it, so check
    // the status before using the length.
    if (st != 3) *length = mbox[1];
    return st;
}

// The caller must supply at least 40 bytes. They are cleared before the command, so the earlier
// content is lost even when the command fails.
int AdapterDataOzm::getEventCaptureSettings(void* buffer) {
    memset(buffer, 0, 40);
    return sendDcmd(controller_, OPC_EVENT_CAPTURE_SETTINGS, buffer, 40);
}

int AdapterDataOzm::resetToFactoryDefaults() { return sendDcmd(controller_, OPC_FACTORY_DEFAULTS, nullptr); }

int AdapterDataOzm::flushCache() { return sendDcmd(controller_, OPC_CACHE_FLUSH, nullptr, 0, 3); }

int AdapterDataOzm::shutDown(uint8_t mode) { return sendDcmd(controller_, OPC_SHUTDOWN, nullptr, 0, mode); }

// The command needs a data buffer, but its content is thrown away; the caller learns only the
// status.
int AdapterDataOzm::runDiagnostic(uint32_t seconds) {
    uint8_t* scratch = new (std::nothrow) uint8_t[DIAG_SCRATCH_SIZE];
    if (!scratch) return -1;
    memset(scratch, 0, DIAG_SCRATCH_SIZE);
    int st = sendDcmd(controller_, OPC_DIAG_RUN, scratch, DIAG_SCRATCH_SIZE, seconds);
    delete[] scratch;
    return st;
}

int AdapterDataOzm::diagnosticControl() {
    if (!getOzmDataProvider(255)) return -1;
    return sendDcmd(controller_, OPC_DIAG_CONTROL, nullptr);
}

// Both outputs are written only on success. `record` may be null when just the enabled byte is
// wanted, otherwise it must hold 16 bytes; `enabled` must not be null.
int AdapterDataOzm::getDpmConfig(uint8_t* enabled, uint8_t* record) {
    uint8_t buf[16];
    memset(buf, 0, sizeof buf);
    int st = sendDcmd(controller_, OPC_DPM_CONFIG_GET, buf, sizeof buf);
    if (st != 0) return st;
    *enabled = buf[0];
    if (record) memcpy(record, buf, sizeof buf);
    return 0;
}

// An action above 2 returns 0 without a command, so 0 does not prove that the controller acted.
// The mask counts only for action 2: action 1 with mask 5 sends a mask of 0.
int AdapterDataOzm::controlDpm(uint8_t action, uint32_t mask) {
    if (action > 2) return 0;
    return sendDcmd(controller_, OPC_DPM_CONTROL, nullptr, 0, action, action == 2 ? mask : 0);
}

// `buffer` must hold 8 bytes, the fixed size requested.
int AdapterDataOzm::getPreservedCacheList(void* buffer) {
    return sendDcmd(controller_, OPC_PRESERVED_CACHE_LIST, buffer, 8);
}

int AdapterDataOzm::discardPreservedCache(uint8_t targetId) {
    // The target id sits in the low byte with bit 8 set above it: target 5 is sent as 0x105.
    return sendDcmd(controller_, OPC_PRESERVED_CACHE_DISCARD, nullptr, 0, (uint32_t)targetId | 0x100u);
}

// Works in two passes: a 12-byte read to learn the count, then a read sized for that count. On
// success *out is a new block that the caller frees with delete[]; on failure it is left
// unchanged.
int AdapterDataOzm::getSSCDAssociations(uint8_t** out, uint8_t targetId) {
    uint8_t head[12];
    memset(head, 0, sizeof head);
    int st = sendDcmd(controller_, OPC_LD_CACHE_MAP_GET, head, sizeof head, targetId);
    if (st != 0) return st;
    uint32_t count = reinterpret_cast<const TargetIdList*>(head)->count;
    // With no entries the first read is already the full answer. It is copied to the heap so that
    // the caller frees the result in the same way in both cases.
    if (count == 0) {
        uint8_t* copy = new (std::nothrow) uint8_t[sizeof head];
        if (!copy) return -1;
        memcpy(copy, head, sizeof head);
        *out = copy;
        return 0;
    }
    // A count of 3 asks for 36 bytes. The product is formed in 64 bits because a count of
    // 400,000,000 needs 4,800,000,000 bytes, which would wrap in 32 bits to a far smaller block;
    // such a count is refused.
    uint64_t bytes = 12ull * count;
    if (bytes > 0xFFFFFFFFull) return -1;
    uint8_t* block = new (std::nothrow) uint8_t[bytes];
    if (!block) return -1;
    memset(block, 0, bytes);
    // Reads from the start again, so the block holds the complete reply and not just what followed
    // the first 12 bytes.
    st = sendDcmd(controller_, OPC_LD_CACHE_MAP_GET, block, (uint32_t)bytes, targetId);
    if (st != 0) {
        delete[] block;
        return st;
    }
    *out = block;
    return 0;
}

// The transfer size is taken from the block's first 32-bit word, so that word must hold the
// block's length in bytes and the memory must be at least that long. The cast only drops const for
// sendDcmd. The mask keeps the low byte of the status, so a -1 from below reaches the caller as
// 255.
int AdapterDataOzm::setSSCDAssociations(const uint8_t* block) {
    return sendDcmd(controller_, OPC_LD_CACHE_MAP_SET, const_cast<uint8_t*>(block), rdU32(block), 255) & 0xFF;
}
