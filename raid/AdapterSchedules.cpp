// Patrol read and scheduled consistency check of the adapter data: both settings
// records are cached and written through on every change; the status records are
// read fresh for each query.
#include "raid/AdapterDataOzm.h"
#include "ctrl/Dcmd.h"
#include "raid/OzmData.h"
#include "raid/ScheduleRecords.h"
#include "ctrl/CtrlInfoRecord.h"
#include "util/FwTime.h"
#include <cstring>
#include <ctime>
#include <new>

namespace {

// 2000-01-01 00:00:00 local time, the origin of the records' time stamps.
time_t epoch2000(int isdst) {
    struct tm t;
    memset(&t, 0, sizeof t);
    // tm_mday counts from 1 and tm_year from 1900; a day left at 0 would make mktime land on the
    // last day of 1999.
    t.tm_mday = 1;
    t.tm_year = 100;
    // The flag makes mktime read midnight as standard or as daylight time, so the results for 0
    // and 1 differ by the zone's daylight shift, which getCcStartTime relies on.
    t.tm_isdst = isdst;
    return mktime(&t);
}

}  // namespace

// Sends the whole cached record, so patrolRead must have been fetched before; a setter that
// changes one field thereby keeps the others as they were read.
int AdapterDataOzm::writePatrolRead() {
    return sendDcmd(controller_, OPC_PR_PROPERTIES_SET, patrolRead, PR_PROPERTIES_SIZE);
}

int AdapterDataOzm::writeCcSchedule() {
    return sendDcmd(controller_, OPC_CC_SCHEDULE_SET, ccSchedule, CC_SCHEDULE_SIZE);
}

int AdapterDataOzm::startPatrolRead() { return sendDcmd(controller_, OPC_PR_START, nullptr); }
int AdapterDataOzm::stopPatrolRead() { return sendDcmd(controller_, OPC_PR_STOP, nullptr); }
int AdapterDataOzm::suspendPatrolRead() { return sendDcmd(controller_, OPC_PR_SUSPEND_RESUME, nullptr); }
// Suspend and resume share one opcode; the trailing 1 marks a resume, while suspend leaves that
// argument at its default.
int AdapterDataOzm::resumePatrolRead() { return sendDcmd(controller_, OPC_PR_SUSPEND_RESUME, nullptr, 0, 1); }

// The setters pass a failed fetch's status up rather than a bare -1.
int AdapterDataOzm::setPatrolReadMode(uint8_t mode) {
    int st = fetch(&patrolRead, PR_PROPERTIES_SIZE, OPC_PR_PROPERTIES_GET);
    if (st != 0) return st;
    patrolRead[PR_MODE] = mode;
    return writePatrolRead();
}

int AdapterDataOzm::setPatrolReadMaxConcurrentPds(uint8_t count) {
    int st = fetch(&patrolRead, PR_PROPERTIES_SIZE, OPC_PR_PROPERTIES_GET);
    if (st != 0) return st;
    patrolRead[PR_MAX_CONCURRENT] = count;
    return writePatrolRead();
}

int AdapterDataOzm::setPatrolReadDelay(uint32_t seconds) {
    int st = fetch(&patrolRead, PR_PROPERTIES_SIZE, OPC_PR_PROPERTIES_GET);
    if (st != 0) return st;
    wrU32(patrolRead + PR_DELAY, seconds);
    return writePatrolRead();
}

int AdapterDataOzm::setPatrolReadOnSsd(uint8_t v) {
    int st = loadProperties();
    if (st != 0) return st;
    st = fetch(&patrolRead, PR_PROPERTIES_SIZE, OPC_PR_PROPERTIES_GET);
    if (st != 0) return st;
    // The flag is tested before the store, so a controller without it gets -1 and the cached
    // record stays unchanged.
    if (!(recordAt<ControllerProperties>(properties).flags32 & ControllerProperties::SSD_PATROL_READ)) return -1;
    patrolRead[PR_ON_SSD] = v;
    return writePatrolRead();
}

int AdapterDataOzm::setPatrolReadStartTime(const struct tm* time) {
    int st = fetch(&patrolRead, PR_PROPERTIES_SIZE, OPC_PR_PROPERTIES_GET);
    if (st != 0) return st;
    if (!time) return -1;
    uint32_t v = 0;
    if (toFirmwareSeconds(time, &v)) wrU32(patrolRead + PR_NEXT_START, v);
    return writePatrolRead();
}

int AdapterDataOzm::getPatrolReadMode() {
    if (fetch(&patrolRead, PR_PROPERTIES_SIZE, OPC_PR_PROPERTIES_GET) != 0) return 0;
    return patrolRead[PR_MODE];
}

// The status is 0 even when the fetch fails; the caller then sees a delay of 0.
int AdapterDataOzm::getPatrolReadDelay(uint32_t* out) {
    *out = fetch(&patrolRead, PR_PROPERTIES_SIZE, OPC_PR_PROPERTIES_GET) == 0 ? rdU32(patrolRead + PR_DELAY) : 0;
    return 0;
}

int AdapterDataOzm::getPatrolReadOnSsd(uint8_t* out) {
    int st = loadProperties();
    if (st != 0) return st;
    st = fetch(&patrolRead, PR_PROPERTIES_SIZE, OPC_PR_PROPERTIES_GET);
    if (st != 0) return st;
    *out = patrolRead[PR_ON_SSD];
    return 0;
}

int AdapterDataOzm::getPatrolReadState() {
    uint8_t status[PR_STATUS_SIZE] = {};
    // A failed query is reported as state 3, since the return value has no separate room for a
    // status.
    if (sendDcmd(controller_, OPC_PR_STATUS_GET, status, sizeof status) != 0) return 3;
    return status[PR_STATUS_STATE];
}

int AdapterDataOzm::getPatrolReadIterations(uint32_t* out) {
    uint8_t status[PR_STATUS_SIZE] = {};
    *out = sendDcmd(controller_, OPC_PR_STATUS_GET, status, sizeof status) == 0 ? rdU32(status + PR_STATUS_ITERATIONS)
                                                                                : 0;
    return 0;
}

int AdapterDataOzm::getPatrolReadPdsCompleted() {
    uint8_t status[PR_STATUS_SIZE] = {};
    // The completed count is reported only while the state byte is 2; in another state, or after a
    // failed query, the result is 0.
    if (sendDcmd(controller_, OPC_PR_STATUS_GET, status, sizeof status) != 0 || status[PR_STATUS_STATE] != 2) return 0;
    return status[PR_STATUS_COMPLETED];
}

// Only a successful fetch counts as support.
int AdapterDataOzm::isScheduledCcSupported() {
    // Dropping the cached record makes the fetch ask the controller again instead of answering
    // from an earlier call. The pointer is nulled so that a failure cannot leave it at freed
    // memory.
    delete[] ccSchedule;
    ccSchedule = nullptr;
    return fetch(&ccSchedule, CC_SCHEDULE_SIZE, OPC_CC_SCHEDULE_GET) == 0 ? 1 : 0;
}

namespace {

// A zeroed tm counts as no date, so setCcSchedule leaves the start time alone for it; a nonzero
// day or year is enough to make a date.
bool hasDate(const struct tm* t) { return t && (t->tm_mday != 0 || t->tm_year != 0); }

// Callers express continuous running as a delay of 0, while the record holds SCHEDULE_CONTINUOUS
// for it; getCcDelay maps it back.
void storeCcDelay(uint8_t* record, uint32_t delay) {
    wrU32(record + CC_DELAY, delay == 0 ? SCHEDULE_CONTINUOUS : delay);
}

}  // namespace

// Changes several fields with a single write. The mode is always set, while a null exclusion list,
// a null or zeroed start and a delay of SCHEDULE_CONTINUOUS each leave their field as fetched.
// Continuous running is requested here with 0.
int AdapterDataOzm::setCcSchedule(uint8_t mode, ArrayList<unsigned short>* excluded, const struct tm* start,
                                  uint32_t delay) {
    if (fetch(&ccSchedule, CC_SCHEDULE_SIZE, OPC_CC_SCHEDULE_GET) != 0) return -1;
    // Checked before the first store, so a list that is too long leaves the cached record
    // untouched.
    if (excluded && excluded->count() > CC_EXCLUDED_MAX) return -1;
    ccSchedule[CC_MODE] = mode;
    if (excluded) {
        // An empty list clears the exclusions by setting the count to 0. Slots past the count keep
        // old IDs: going from five to two leaves three, which getCcExcludedVds does not read.
        ccSchedule[CC_EXCLUDED_COUNT] = (uint8_t)excluded->count();
        for (unsigned i = 0; i < excluded->count(); ++i) wrU16(ccSchedule + CC_EXCLUDED_IDS + 2 * i, excluded->get(i));
    }
    uint32_t v = 0;
    if (hasDate(start) && toFirmwareSeconds(start, &v)) wrU32(ccSchedule + CC_START, v);
    if (delay != SCHEDULE_CONTINUOUS) storeCcDelay(ccSchedule, delay);
    return writeCcSchedule();
}

int AdapterDataOzm::setCcStartTime(const struct tm* time) {
    if (fetch(&ccSchedule, CC_SCHEDULE_SIZE, OPC_CC_SCHEDULE_GET) != 0) return -1;
    if (!time) return -1;
    uint32_t v = 0;
    if (toFirmwareSeconds(time, &v)) wrU32(ccSchedule + CC_START, v);
    return writeCcSchedule();
}

int AdapterDataOzm::setCcDelay(uint32_t seconds) {
    if (fetch(&ccSchedule, CC_SCHEDULE_SIZE, OPC_CC_SCHEDULE_GET) != 0) return -1;
    storeCcDelay(ccSchedule, seconds);
    return writeCcSchedule();
}

int AdapterDataOzm::getCcMode(uint8_t* out) {
    if (fetch(&ccSchedule, CC_SCHEDULE_SIZE, OPC_CC_SCHEDULE_GET) != 0) return -1;
    *out = ccSchedule[CC_MODE];
    return 0;
}

int AdapterDataOzm::getCcDelay(uint32_t* out) {
    if (fetch(&ccSchedule, CC_SCHEDULE_SIZE, OPC_CC_SCHEDULE_GET) != 0) return -1;
    uint32_t v = rdU32(ccSchedule + CC_DELAY);
    *out = v == SCHEDULE_CONTINUOUS ? 0 : v;
    return 0;
}

int AdapterDataOzm::getCcStartTime(struct tm* out) {
    if (fetch(&ccSchedule, CC_SCHEDULE_SIZE, OPC_CC_SCHEDULE_GET) != 0) return -1;
    time_t t = epoch2000(0) + (time_t)rdU32(ccSchedule + CC_START);
    struct tm local;
    if (!localtime_r(&t, &local)) return -1;
    // Stamps count as if standard time held all year, so under daylight time localtime_r shows a
    // clock one shift ahead. With a one-hour shift, a stamp meant as 03:00 in July comes out as
    // 04:00; taking off the 3600 seconds between the two origins restores 03:00.
    if (local.tm_isdst > 0) {
        time_t a = epoch2000(1), b = epoch2000(0);
        t -= a > b ? a - b : b - a;
        if (!localtime_r(&t, &local)) return -1;
    }
    *out = local;
    return 0;
}

namespace {

// Folds each failure into -1, so the getters below do not pass on the command's own status.
int readCcStatus(Controller* controller, uint8_t* status) {
    return sendDcmd(controller, OPC_CC_STATUS_GET, status, CC_STATUS_SIZE) == 0 ? 0 : -1;
}

}  // namespace

int AdapterDataOzm::getCcState(uint8_t* out) {
    uint8_t status[CC_STATUS_SIZE] = {};
    if (readCcStatus(controller_, status) != 0) return -1;
    *out = status[CC_STATUS_STATE];
    return 0;
}

int AdapterDataOzm::getCcIterations(uint32_t* out) {
    uint8_t status[CC_STATUS_SIZE] = {};
    if (readCcStatus(controller_, status) != 0) return -1;
    *out = rdU32(status + CC_STATUS_ITERATIONS);
    return 0;
}

int AdapterDataOzm::getCcVdsCompleted(uint8_t* out) {
    uint8_t status[CC_STATUS_SIZE] = {};
    if (readCcStatus(controller_, status) != 0) return -1;
    *out = status[CC_STATUS_COMPLETED];
    return 0;
}

int AdapterDataOzm::getCcExcludedVds(ArrayList<unsigned short>* out) {
    if (fetch(&ccSchedule, CC_SCHEDULE_SIZE, OPC_CC_SCHEDULE_GET) != 0) return -1;
    if (!out) return -1;
    unsigned count = ccSchedule[CC_EXCLUDED_COUNT];
    // The count comes from the fetched record, so it is capped to keep the reads within the ID
    // slots.
    if (count > CC_EXCLUDED_MAX) count = CC_EXCLUDED_MAX;
    for (unsigned i = 0; i < count; ++i) out->add(rdU16(ccSchedule + CC_EXCLUDED_IDS + 2 * i));
    return 0;
}
