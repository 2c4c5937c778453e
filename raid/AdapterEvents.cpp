// Controller-wide commands of the adapter data that keep no cached record, except the
// event log information buffer the adapter owns.
#include "raid/AdapterDataOzm.h"
#include "ctrl/DataProvider.h"
#include "raid/EventLog.h"
#include "raid/OzmData.h"
#include "raid/RmData.h"
#include <new>

namespace {

int send(Controller* controller, uint32_t opcode, uint32_t m0, uint32_t m1, uint32_t m2, void* buffer,
         uint32_t length) {
    DcmdOzmDpParams p(opcode, m0, m1, m2, buffer, length, 0, 0);
    return controller->processCommand(&p);
}

}  // namespace

int AdapterDataOzm::clearEventLog() { return send(controller_, OPC_EVENT_LOG_CLEAR, 0, 0, 0, nullptr, 0); }

int AdapterDataOzm::getEventLogInfo(EventLogInfo** out) {
    if (!eventLogInfo) {
        eventLogInfo = new (std::nothrow) uint8_t[sizeof(EventLogInfo)];
        if (!eventLogInfo) return -1;
    }
    memset(eventLogInfo, 0, sizeof(EventLogInfo));
    int st = send(controller_, OPC_EVENT_LOG_INFO, 0, 0, 0, eventLogInfo, sizeof(EventLogInfo));
    if (st != 0) {
        delete[] eventLogInfo;
        eventLogInfo = nullptr;  // the next call allocates afresh
        return st;
    }
    *out = reinterpret_cast<EventLogInfo*>(eventLogInfo);
    return 0;
}

int AdapterDataOzm::getEventCount(uint32_t* count, uint32_t start, uint32_t filter) {
    uint8_t buf[4] = {0, 0, 0, 0};
    int st = send(controller_, OPC_EVENT_COUNT, start, filter, 0, buf, sizeof buf);
    if (st == 0) *count = rdU32(buf);
    return st;
}

int AdapterDataOzm::getEvents(uint32_t start, void* buffer, uint32_t length, uint32_t filter) {
    return send(controller_, OPC_EVENT_LIST, start, filter, 0, buffer, length);
}

int AdapterDataOzm::startEventCapture(uint32_t value) {
    return send(controller_, OPC_EVENT_CAPTURE_CONTROL, 2, value, 0, nullptr, 0);
}

int AdapterDataOzm::stopEventCapture() { return send(controller_, OPC_EVENT_CAPTURE_CONTROL, 1, 0, 0, nullptr, 0); }

int AdapterDataOzm::disableEventCapture() { return send(controller_, OPC_EVENT_CAPTURE_CONTROL, 0, 0, 0, nullptr, 0); }

int AdapterDataOzm::setEventCaptureMode(uint8_t mode) {
    return send(controller_, OPC_EVENT_CAPTURE_CONTROL, 3, mode, 0, nullptr, 0);
}

namespace {

// Sub-commands 4 and 5: the controller echoes the code in mailbox word 2.
int captureFilter(Controller* controller, uint32_t sub, uint32_t code, uint8_t kind) {
    DcmdOzmDpParams p(OPC_EVENT_CAPTURE_CONTROL, sub, kind, code, nullptr, 0, 0, 0);
    int st = controller->processCommand(&p);
    if (st != 0) return st;
    return p.getMbox2() == code ? 0 : -1;
}

}  // namespace

int AdapterDataOzm::setEventCaptureFilter(uint32_t code, uint8_t kind) {
    return captureFilter(controller_, 4, code, kind);
}

int AdapterDataOzm::clearEventCaptureFilter(uint32_t code, uint8_t kind) {
    return captureFilter(controller_, 5, code, kind);
}

int AdapterDataOzm::readEventCaptureBuffer(void* buffer, uint8_t block, uint32_t* length) {
    DcmdOzmDpParams p(OPC_EVENT_CAPTURE_READ, block, 0, 0, buffer, EVENT_CAPTURE_BLOCK, 0, 0);
    int st = controller_->processCommand(&p);
    if (st != 3) *length = p.getMbox1();
    return st;
}

int AdapterDataOzm::getEventCaptureSettings(void* buffer) {
    memset(buffer, 0, 40);
    return send(controller_, OPC_EVENT_CAPTURE_SETTINGS, 0, 0, 0, buffer, 40);
}

int AdapterDataOzm::resetToFactoryDefaults() { return send(controller_, OPC_FACTORY_DEFAULTS, 0, 0, 0, nullptr, 0); }

int AdapterDataOzm::flushCache() { return send(controller_, OPC_CACHE_FLUSH, 3, 0, 0, nullptr, 0); }

int AdapterDataOzm::shutDown(uint8_t mode) { return send(controller_, OPC_SHUTDOWN, mode, 0, 0, nullptr, 0); }

int AdapterDataOzm::runDiagnostic(uint32_t seconds) {
    uint8_t* scratch = new (std::nothrow) uint8_t[DIAG_SCRATCH_SIZE];
    if (!scratch) return -1;
    memset(scratch, 0, DIAG_SCRATCH_SIZE);
    int st = send(controller_, OPC_DIAG_RUN, seconds, 0, 0, scratch, DIAG_SCRATCH_SIZE);
    delete[] scratch;
    return st;
}

int AdapterDataOzm::diagnosticControl() {
    if (!getOzmDataProvider(255)) return -1;
    return send(controller_, OPC_DIAG_CONTROL, 0, 0, 0, nullptr, 0);
}

int AdapterDataOzm::getDpmConfig(uint8_t* enabled, uint8_t* record) {
    uint8_t buf[16];
    memset(buf, 0, sizeof buf);
    int st = send(controller_, OPC_DPM_CONFIG_GET, 0, 0, 0, buf, sizeof buf);
    if (st != 0) return st;
    *enabled = buf[0];
    if (record) memcpy(record, buf, sizeof buf);
    return 0;
}

int AdapterDataOzm::controlDpm(uint8_t action, uint32_t mask) {
    if (action > 2) return 0;
    return send(controller_, OPC_DPM_CONTROL, action, action == 2 ? mask : 0, 0, nullptr, 0);
}

int AdapterDataOzm::getPreservedCacheList(void* buffer) {
    return send(controller_, OPC_PRESERVED_CACHE_LIST, 0, 0, 0, buffer, 8);
}

int AdapterDataOzm::discardPreservedCache(uint8_t targetId) {
    return send(controller_, OPC_PRESERVED_CACHE_DISCARD, (uint32_t)targetId | 0x100u, 0, 0, nullptr, 0);
}

int AdapterDataOzm::getSSCDAssociations(uint8_t** out, uint8_t targetId) {
    uint8_t head[12];
    memset(head, 0, sizeof head);
    int st = send(controller_, OPC_LD_CACHE_MAP_GET, targetId, 0, 0, head, sizeof head);
    if (st != 0) return st;
    uint32_t count = reinterpret_cast<const TargetIdList*>(head)->count;
    if (count == 0) {
        uint8_t* copy = new (std::nothrow) uint8_t[sizeof head];
        if (!copy) return -1;
        memcpy(copy, head, sizeof head);
        *out = copy;
        return 0;
    }
    uint64_t bytes = 12ull * count;
    if (bytes > 0xFFFFFFFFull) return -1;
    uint8_t* block = new (std::nothrow) uint8_t[bytes];
    if (!block) return -1;
    memset(block, 0, bytes);
    st = send(controller_, OPC_LD_CACHE_MAP_GET, targetId, 0, 0, block, (uint32_t)bytes);
    if (st != 0) {
        delete[] block;
        return st;
    }
    *out = block;
    return 0;
}

int AdapterDataOzm::setSSCDAssociations(const uint8_t* block) {
    DcmdOzmDpParams p(OPC_LD_CACHE_MAP_SET, 255, 0, 0, const_cast<uint8_t*>(block), rdU32(block), 0, 0);
    return controller_->processCommand(&p) & 0xFF;
}
