// The controller's external side: connector modes, the SAS connector list, the PHY list
// and configuration-page requests.
#include "raid/AdapterDataOzm.h"
#include "ctrl/DataProvider.h"
#include "ctrl/Dcmd.h"
#include "raid/OzmData.h"
#include <new>

namespace {


// Connector modes: count, then one mode byte per connector (room for four).
enum { CONNECTOR_MODES_SIZE = 5, CONNECTOR_MODES_ROOM = 4 };
// SAS connector list: count, then entries of 20 bytes from 8 (kind, name at +4).
enum { SAS_CONNECTORS_SIZE = 168, SAS_CONNECTOR_ROOM = 8, SAS_CONNECTOR_ENTRY = 20, SAS_CONNECTOR_NAME = 16 };

// Configuration-page request: 31-byte header, then the page data.
enum {
    // Byte offsets inside the request. The length at 4 takes two bytes and the address at 24 takes
    // four, so the second-group byte at 28 follows the address directly. Header bytes with no name
    // here go out as zero, because sendPageRequest clears the buffer first.
    PAGE_ACTION = 0,
    PAGE_FULL_ADDRESS = 1,
    PAGE_DATA_LENGTH = 4,
    PAGE_EXT_TYPE = 6,
    PAGE_NUMBER = 22,
    PAGE_TYPE = 23,
    PAGE_ADDRESS = 24,
    PAGE_SECOND_GROUP = 28,
    PAGE_HEADER = 31,
};
// For an extended page the type byte holds 15 and the real type goes into the separate
// extended-type byte; the plain page calls leave that second byte 0.
enum : uint8_t { PAGE_READ_CURRENT = 1, PAGE_WRITE_CURRENT = 2, PAGE_TYPE_EXTENDED = 15, EXT_PAGE_PHY = 19 };
// The PHY error page is copied whole to the caller, so the buffer given to the PHY counter methods
// must hold 28 bytes.
enum { PHY_ERROR_PAGE_SIZE = 28 };

// Callers fill this by position, in the order of the fields. Moving or inserting a field would
// shift values into the wrong header bytes, often without a compile error.
struct PageRequest {
    uint8_t action;
    uint8_t fullAddress;
    uint8_t pageType;
    uint8_t extPageType;
    uint8_t pageNumber;
    uint32_t address;
    uint8_t secondGroup;
};

// Sends one configuration-page request; page data is copied in from `in` and back to `out`.
int sendPageRequest(Controller* controller, const PageRequest& r, const void* in, void* out, uint16_t length) {
    if (!getOzmDataProvider(255)) return -1;
    // The sum is taken in 32 bits: the largest length, 65535, gives 65566, which a 16-bit size
    // could not hold.
    uint32_t size = PAGE_HEADER + (uint32_t)length;
    uint8_t* req = new (std::nothrow) uint8_t[size];
    if (!req) return -1;
    // Clears the data area as well as the header, so a read request carries zeros where the page
    // will come back.
    memset(req, 0, size);
    req[PAGE_ACTION] = r.action;
    req[PAGE_FULL_ADDRESS] = r.fullAddress;
    wrU16(req + PAGE_DATA_LENGTH, length);
    req[PAGE_EXT_TYPE] = r.extPageType;
    req[PAGE_NUMBER] = r.pageNumber;
    req[PAGE_TYPE] = r.pageType;
    wrU32(req + PAGE_ADDRESS, r.address);
    req[PAGE_SECOND_GROUP] = r.secondGroup;
    // Only a write passes `in`; the caller's page is copied, so the reply lands in the request
    // buffer and not in the caller's data.
    if (in) memcpy(req + PAGE_HEADER, in, length);
    int st = sendDcmd(controller, OPC_CONFIG_PAGE, req, size);
    // Request and reply share one buffer. The caller's memory is touched only on status 0, so
    // after a failure it keeps its earlier content.
    if (st == 0 && out) memcpy(out, req + PAGE_HEADER, length);
    delete[] req;
    return st;
}

}  // namespace

// ---- connector modes ----

int AdapterDataOzm::loadConnectorModes() {
    // Reads the record once. Later calls return 0 at once and leave the cached bytes alone,
    // including modes that setConnectorMode changed but that are not yet committed.
    return fetch(&connectorModes, CONNECTOR_MODES_SIZE, OPC_CONNECTOR_MODES_GET);
}

// Hands on the count byte as the firmware gave it. It may exceed the four stored modes, so code
// that indexes the record must check the room too.
int AdapterDataOzm::getConnectorCount(uint8_t* out) {
    int st = loadConnectorModes();
    if (st != 0) return st;
    *out = connectorModes[0];
    return 0;
}

// The mode of connector n is byte 1 + n of the record: connector 2 reads byte 3. With a reported
// count of 6, connector 4 is still refused, because byte 5 would lie past the five-byte record.
int AdapterDataOzm::getConnectorMode(uint8_t* out, uint8_t connector) {
    uint8_t count = 0;
    int st = getConnectorCount(&count);
    if (st != 0) return st;
    // The record holds four mode bytes whatever count the firmware reports.
    if (connector >= count || connector >= CONNECTOR_MODES_ROOM) return -1;
    *out = connectorModes[1 + connector];
    return 0;
}

int AdapterDataOzm::setConnectorMode(uint8_t mode, uint8_t connector) {
    // The record must have been loaded before, by loadConnectorModes or one of the getters; a
    // setter called first fails instead of reading it. Past this check getConnectorCount answers
    // from the cache without a command.
    if (!connectorModes) return -1;
    uint8_t count = 0;
    int st = getConnectorCount(&count);
    if (st != 0) return st;
    if (connector >= count || connector >= CONNECTOR_MODES_ROOM) return -1;
    // Mode 0 can neither be assigned nor replaced: a connector whose stored mode is 0 keeps it
    // whatever the caller asks for.
    if (mode == 0 || connectorModes[1 + connector] == 0) return -1;
    connectorModes[1 + connector] = mode;
    // The change exists only in the cached record, where getConnectorMode already reports it; the
    // controller learns of it through commitConnectorModes.
    connectorModesDirty = 1;
    return 0;
}

int AdapterDataOzm::commitConnectorModes() {
    // A record that was never loaded is an error, while a loaded record without changes counts as
    // success and sends nothing.
    if (!connectorModes) return -1;
    if (!connectorModesDirty) return 0;
    connectorModesDirty = 0;
    // The whole record goes back, count byte included, so several setConnectorMode calls can share
    // one commit.
    return sendDcmd(controller_, OPC_CONNECTOR_MODES_SET, connectorModes, CONNECTOR_MODES_SIZE);
}

// ---- SAS connectors ----

int AdapterDataOzm::loadSasConnectors() { return fetch(&sasConnectors, SAS_CONNECTORS_SIZE, OPC_SAS_CONNECTORS_GET); }

// Returns the raw count of the cached list; the kind and name getters pass it through
// connectorInList before they index an entry.
int AdapterDataOzm::getSasConnectorCount(uint8_t* out) {
    int st = loadSasConnectors();
    if (st != 0) return st;
    *out = sasConnectors[0];
    return 0;
}

// A connector number must lie below the count and inside the list's eight entries.
static bool connectorInList(uint8_t connector, uint8_t count) {
    return connector < count && connector < SAS_CONNECTOR_ROOM;
}

// Entries start at byte 8 and are 20 bytes apart, with the kind in the first byte: connector 2
// reads byte 48. Connector 7, the last with room, ends exactly at the record's 168 bytes.
int AdapterDataOzm::getSasConnectorKind(uint8_t connector, uint8_t* out) {
    uint8_t count = 0;
    int st = getSasConnectorCount(&count);
    if (st != 0) return st;
    if (!connectorInList(connector, count)) return -1;
    *out = sasConnectors[8 + SAS_CONNECTOR_ENTRY * connector];
    return 0;
}

// On success the caller owns the new string and must delete it. The output is set to null first,
// so on each failure path it holds null and not a stale pointer.
int AdapterDataOzm::getSasConnectorName(uint8_t connector, string** out) {
    *out = nullptr;
    uint8_t count = 0;
    int st = getSasConnectorCount(&count);
    if (st != 0) return st;
    if (!connectorInList(connector, count)) return -1;
    // The name begins four bytes into the entry: for connector 2 at byte 52.
    const char* name = reinterpret_cast<const char*>(sasConnectors + 8 + SAS_CONNECTOR_ENTRY * connector + 4);
    // A name that fills all 16 bytes has no terminating NUL, so the scan stops at the field's end
    // instead of running into the next entry.
    size_t n = 0;
    while (n < SAS_CONNECTOR_NAME && name[n] != '\0') ++n;
    // One byte more than the field, so that a full 16-character name still gets its terminator.
    char text[SAS_CONNECTOR_NAME + 1];
    memcpy(text, name, n);
    text[n] = '\0';
    *out = new (std::nothrow) string(text);
    return *out ? 0 : -1;
}

// ---- PHYs ----

int AdapterDataOzm::getPhyCount(uint32_t* out) {
    // The first successful read is kept, so the count and the entries used by the other PHY
    // methods come from the same snapshot.
    int st = fetch(&phys, PHY_LIST_SIZE, OPC_PHY_LIST_GET);
    if (st != 0) return st;
    *out = rdU32(phys);
    return 0;
}

int AdapterDataOzm::isPhyDisabled(uint32_t phy, uint8_t* out) {
    uint32_t count = 0;
    int st = getPhyCount(&count);
    if (st != 0) return st;
    // Keeps the read inside the record. The tested byte is the twelfth of the 16-byte entry: for
    // PHY 3 it is 8 + 48 + 11 = 67, and for PHY 15 it is 259, still below the 264 bytes held.
    if (phy >= PHY_LIST_ROOM) return -1;
    *out = phys[PHY_LIST_HEADER + PHY_ENTRY_SIZE * phy + 11] == 0xFF ? 1 : 0;
    return 0;
}

// Copies one raw entry, so `out` must hold 16 bytes. The index has to pass both the reported count
// and the room for sixteen; entry 15 ends exactly at byte 264.
int AdapterDataOzm::getPhyEntry(uint8_t* out, uint8_t index) {
    uint32_t count = 0;
    int st = getPhyCount(&count);
    if (st != 0) return st;
    if (!out || index >= count || index >= PHY_LIST_ROOM) return -1;
    memcpy(out, phys + PHY_LIST_HEADER + PHY_ENTRY_SIZE * index, PHY_ENTRY_SIZE);
    return 0;
}

// The plain form addresses PHYs 8 to 15 as the second group of eight; the extended form
// sends the PHY number as it is.
static int phyErrorCounters(AdapterDataOzm* self, Controller* controller, uint32_t phy, void* out, bool ext) {
    if (!out) return -1;
    uint32_t count = 0;
    int st = self->getPhyCount(&count);
    if (st != 0) return st;
    // The zero test has to come first: with a count of 0, count - 1 wraps to the largest 32-bit
    // value and every PHY number would pass.
    if (count == 0 || phy > count - 1) return -1;
    // Starts as a request for the first group with the PHY number as address, which is already
    // right for the plain form and PHYs 0 to 7.
    PageRequest r = {PAGE_READ_CURRENT, 0, PAGE_TYPE_EXTENDED, EXT_PAGE_PHY, 1, phy, 0};
    if (ext) {
        // The flag goes with an unsplit address: PHY 10 is sent as address 10 and the second-group
        // byte stays 0.
        r.fullAddress = 1;
    } else if (phy > 7) {
        // PHY 10 becomes address 2 in the second group, while PHY 7 stays address 7 in the first.
        r.secondGroup = 1;
        r.address = phy - 8;
    }
    return sendPageRequest(controller, r, nullptr, out, PHY_ERROR_PAGE_SIZE);
}

int AdapterDataOzm::getPhyErrorCounters(uint32_t phy, void* out) {
    return phyErrorCounters(this, controller_, phy, out, false);
}

int AdapterDataOzm::getPhyErrorCountersExt(uint32_t phy, void* out) {
    return phyErrorCounters(this, controller_, phy, out, true);
}

// ---- configuration pages ----

int AdapterDataOzm::readConfigPage(uint8_t pageType, uint8_t pageNumber, uint32_t address, void* out, uint16_t length) {
    // The null check is made here because sendPageRequest accepts a null `out` and would simply
    // drop the page.
    if (!out) return -1;
    // The address is sent unsplit with the full-address flag set. `out` must hold `length` bytes,
    // since that many are copied back on success.
    PageRequest r = {PAGE_READ_CURRENT, 1, pageType, 0, pageNumber, address, 0};
    return sendPageRequest(controller_, r, nullptr, out, length);
}

// Differs from readConfigPage in fixing the page type to 15 and naming the page by its extended
// type; the same buffer rules apply.
int AdapterDataOzm::readExtConfigPage(uint8_t extPageType, uint8_t pageNumber, uint32_t address, void* out,
                                      uint16_t length) {
    if (!out) return -1;
    PageRequest r = {PAGE_READ_CURRENT, 1, PAGE_TYPE_EXTENDED, extPageType, pageNumber, address, 0};
    return sendPageRequest(controller_, r, nullptr, out, length);
}

int AdapterDataOzm::writeConfigPage(uint8_t pageType, uint8_t pageNumber, uint32_t address, const void* page,
                                    uint16_t length) {
    // Without a page the request would go out as a write of zeros, because sendPageRequest skips
    // the copy for a null `in`.
    if (!page) return -1;
    PageRequest r = {PAGE_WRITE_CURRENT, 1, pageType, 0, pageNumber, address, 0};
    // No output buffer is passed, so whatever the controller returns in the data area is discarded
    // and only the status reaches the caller.
    return sendPageRequest(controller_, r, page, nullptr, length);
}
