/*
 * Lists a controller's enclosures and reports the state of their parts, read with SCSI enclosure
 * services (SES) diagnostic pages. process() fetches the enclosure list and, for each entry with a
 * known device, takes either the info path, with identity data and extended status, or the plain
 * status path. Both paths read the configuration page first, because it tells how many elements of
 * each type exist and where they sit in the status page. The elements are then copied into a
 * per-enclosure status structure, which the print functions turn into text. Receiving a page,
 * locating an element and naming a status code are shared by both paths.
 */
#include "CpMgmt/CmdPro/EncInfoCp.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DataProvider.h"
#include "ctrl/DpParams.h"
#include "parsers/EncInfo.h"
#include "CpMgmt/CmdPro/PdFwRecords.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "ctrl/Dcmd.h"
#include "raid/OzmData.h"

namespace {
CpRegistration<EncInfoCp> encInfoCpRegistration;
// The list: a 32-bit count, 4 further header bytes, then 144-byte entries.
const size_t kListBytes = sizeof(EnclosureListRecord), kListMax = EnclosureListRecord::MAX_ENTRIES;
// Bytes requested for the status page on the two paths; each is also the limit in the size check
// made before the page is read.
const unsigned kBasicCapacity = 1024, kExtendedCapacity = 2048;

// SES element type codes as found in the configuration page. kLastType sizes the arrays in
// ExtendedStatus, so raising it widens what gets counted.
enum : uint8_t {
    kSlot = 1,
    kPowerSupply = 2,
    kFan = 3,
    kTemperature = 4,
    kAlarm = 6,
    kSimModule = 7,
    kChassis = 14,
    kVoltage = 18,
    kArraySlot = 23,
    kLastType = 25
};

void text(const char* s) { printMessage(kMsgText, s); }
void number(int n) { printMessage(kMsgNumber, n); }

// Basic collection: slots, power supplies, fans, temperature sensors, alarms, SIM modules.
struct BasicStatus {
    // Both arrays are indexed by position in kBasicTypes, not by type code: 0 is slots and 5 is
    // SIM modules.
    static const int kTypes = 6;
    unsigned count[kTypes] = {};
    std::vector<SesElement> elements[kTypes];
};
// printEnclStatus() uses these positions as literal indices, so reordering the table means
// changing it too. Array slots are absent because GetEnclStatusFunc() counts them as slots.
const uint8_t kBasicTypes[BasicStatus::kTypes] = {kSlot, kPowerSupply, kFan, kTemperature, kAlarm, kSimModule};

// Extended collection: the count of every type; statuses of power supplies,
// fans, temperature sensors, voltage sensors and enclosure elements.
struct ExtendedStatus {
    // Indexed directly by type code, hence the + 1. Index 0 stays empty, since type 0 is not
    // counted.
    unsigned count[kLastType + 1] = {};
    // Five types are filled in by GetEnclStatusExFunc(); the other vectors stay empty although
    // their counts may be set.
    std::vector<SesElement> elements[kLastType + 1];
};

// An offset whose four bytes do not fit in the page yields an all-zero element, which prints as
// "Unsupported".
SesElement elementAt(const std::vector<uint8_t>& page, unsigned offset) {
    SesElement e = {};
    if (offset + 4 <= page.size()) memcpy(e.bytes, &page[offset], 4);
    // The status code is the low half of the first byte and the upper bits are flags: 0x81 gives
    // code 1, "OK".
    e.code = e.bytes[0] & 0x0F;
    return e;
}

// Serves both commands, as do the fan and temperature printers.
void printPowerSupplies(unsigned count, const std::vector<SesElement>& els) {
    text("Number of Power Supplies     : ");
    number(static_cast<int>(count));
    text("\n\n");
    for (unsigned i = 0; i < count; ++i) {
        // The count comes from the configuration page, and the vector can be shorter when the
        // status page was not read. A zero element then stands in, so the number of entries
        // printed still matches the count.
        SesElement e = i < els.size() ? els[i] : SesElement{};
        text("Power Supply                 : ");
        number(static_cast<int>(i));
        text("\n");
        // The flags are independent, so one supply can print several lines: 0x03 in byte 3 reports
        // both DC and AC failure.
        if (e.bytes[3] & 0x01) text("Power Supply           : DC Failed \n");
        if (e.bytes[3] & 0x02) text("Power Supply           : AC Failed \n");
        if (e.bytes[3] & 0x10) text("Power Supply           : Device is Off \n");
        if (e.bytes[3] & 0x08) text("Power Supply           : Over Temperature Failed \n");
        if (e.bytes[2] & 0x02) text("Power Supply           : DC Over Current \n");
        if (e.bytes[2] & 0x04) text("Power Supply           : DC Under Voltage \n");
        if (e.bytes[2] & 0x08) text("Power Supply           : DC Over Voltage \n");
        text("Power Supply Status          : ");
        text(sesStatusText(e.code));
        text("\n");
    }
}

void printFans(unsigned count, const std::vector<SesElement>& els) {
    text("Number of Fans               : ");
    number(static_cast<int>(count));
    text("\n\n");
    for (unsigned i = 0; i < count; ++i) {
        SesElement e = i < els.size() ? els[i] : SesElement{};
        text("Fan                          : ");
        number(static_cast<int>(i));
        text("\n");
        // The low three bits hold a speed code from 0 to 7. Only 1, 4 and 7 have a text; the rest
        // print no speed line, and the status still follows.
        switch (e.bytes[3] & 0x07) {
        case 1: text("Fan Speed              :Low Speed\n"); break;
        case 4: text("Fan Speed              :Medium Speed\n"); break;
        case 7: text("Fan Speed              :High Speed\n"); break;
        default: break;
        }
        text("Fan Status                   : ");
        text(sesStatusText(e.code));
        text("\n");
    }
}

void printTemperatures(unsigned count, const std::vector<SesElement>& els) {
    text("Number of Temperature Sensors : ");
    number(static_cast<int>(count));
    text("\n\n");
    for (unsigned i = 0; i < count; ++i) {
        SesElement e = i < els.size() ? els[i] : SesElement{};
        text("Temp Sensor                  : ");
        number(static_cast<int>(i));
        text("\n");
        text("Temperature                  : ");
        // The sensor byte is offset by 20 so that it can express temperatures below zero: 45 means
        // 25 degrees and 0 means -20. With code 5, "Not Installed", the raw byte is printed, so an
        // empty position holding 0 shows 0 and not -20.
        number(e.code == 5 ? e.bytes[2] : static_cast<int>(e.bytes[2]) - 20);
        text("\n");
        text("Temperature Sensor Status    : ");
        text(sesStatusText(e.code));
        text("\n");
    }
}

// Prints in the order of kBasicTypes, taking each count and its elements from the same index.
void printEnclStatus(const BasicStatus& s) {
    text("\n\n");
    text("Number of Slots              : ");
    number(static_cast<int>(s.count[0]));
    text("\n\n");
    for (unsigned i = 0; i < s.count[0]; ++i) {
        text("Slot                         : ");
        number(static_cast<int>(i));
        text("\n");
        text("Slot Status                  : ");
        // A slot without a copied element falls back to code 0, "Unsupported".
        text(sesStatusText(i < s.elements[0].size() ? s.elements[0][i].code : 0));
        text("\n");
    }
    printPowerSupplies(s.count[1], s.elements[1]);
    printFans(s.count[2], s.elements[2]);
    printTemperatures(s.count[3], s.elements[3]);
    text("Number of Alarms             : ");
    number(static_cast<int>(s.count[4]));
    text("\n\n");
    for (unsigned i = 0; i < s.count[4]; ++i) {
        SesElement e = i < s.elements[4].size() ? s.elements[4][i] : SesElement{};
        text("Alarm                        : ");
        number(static_cast<int>(i));
        text("\n");
        // The mute flag and the two sound flags are tested separately, so a muted alarm can still
        // show which sound is pending.
        if (e.bytes[3] & 0x40) text("Alarm Status             :Alarm Muted\n");
        if (e.bytes[3] & 0x02) text("Alarm Status             :Critical Sound if Alarm Not Muted\n");
        if (e.bytes[3] & 0x04) text("Alarm Status             :Non Critical Sound if Alarm Not Muted\n");
        text("Alarm Status                 : ");
        text(sesStatusText(e.code));
        text("\n");
    }
    text("Number of SIM Modules        : ");
    number(static_cast<int>(s.count[5]));
    text("\n\n");
    for (unsigned i = 0; i < s.count[5]; ++i) {
        SesElement e = i < s.elements[5].size() ? s.elements[5][i] : SesElement{};
        text("SIM Module                   : ");
        number(static_cast<int>(i));
        text("\n");
        if (e.bytes[2] & 0x01) text("SIM                          :Report set\n");
        text("SIM Module Status            :");
        text(sesStatusText(e.code));
        text("\n");
    }
}

// Slots, alarms and SIM modules are left out on this path even though GetEnclStatusExFunc() counts
// them.
void printEnclStatusEx(const ExtendedStatus& s) {
    printMessage(kMsgVoltageCount, static_cast<int>(s.count[kVoltage]));
    for (unsigned i = 0; i < s.count[kVoltage]; ++i) {
        const std::vector<SesElement>& els = s.elements[kVoltage];
        SesElement e = i < els.size() ? els[i] : SesElement{};
        printMessage(kMsgVoltageSensor, static_cast<int>(i));
        if (e.bytes[1] & 0x02) text("Voltage Sensor                :Crit Over\n");
        if (e.bytes[1] & 0x01) text("Voltage Sensor                :Crit Under\n");
        if (e.bytes[1] & 0x08) text("voltage Sensor                :Warn Over\n");
        if (e.bytes[1] & 0x04) text("Voltage Sensor                :Warn Under\n");
        text("Voltage Sensor Status             :");
        text(sesStatusText(e.code));
        // Bytes 2 and 3 form a signed big-endian number in units of 10 millivolts: 0x04B0 is 1200
        // and prints as 12000.
        int16_t value = static_cast<int16_t>((e.bytes[2] << 8) | e.bytes[3]);
        // The sign is carried by the choice of message, which receives the magnitude. The value is
        // widened to int before negation because -32768 has no positive 16-bit counterpart: it
        // becomes 327680 after scaling.
        if (value >= 0) printMessage(kMsgVoltage, static_cast<unsigned>(value) * 10u);
        else printMessage(kMsgVoltageNegative, static_cast<unsigned>(-static_cast<int>(value)) * 10u);
    }
    printPowerSupplies(s.count[kPowerSupply], s.elements[kPowerSupply]);
    printFans(s.count[kFan], s.elements[kFan]);
    printTemperatures(s.count[kTemperature], s.elements[kTemperature]);
    text("Number of Chassis             : ");
    number(static_cast<int>(s.count[kChassis]));
    text("\n\n");
    for (unsigned i = 0; i < s.count[kChassis]; ++i) {
        const std::vector<SesElement>& els = s.elements[kChassis];
        text("Chassis                      : ");
        number(static_cast<int>(i));
        text("\n");
        text("Chassis Status               : ");
        text(sesStatusText(i < els.size() ? els[i].code : 0));
        text("\n");
    }
}

// Reads the status page and copies `count` elements of `type` into `out`;
// false (after the first) when an element has no offset.
bool fillType(const SesConfig& cfg, const std::vector<uint8_t>& page, uint8_t type, unsigned count,
              std::vector<SesElement>& out) {
    // Grows the vector but does not clear it. The slot vector is filled by two calls in a row, and
    // the second must keep what the first stored if it finds nothing itself.
    if (out.size() < count) out.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        unsigned offset = cfg.elementOffset(type, i);
        // Zero means the type is not in the configuration. Elements from this index on keep their
        // earlier values.
        if (offset == 0) return false;
        out[i] = elementAt(page, offset);
    }
    return true;
}

// Fills the counts from the configuration page, then the elements from status page 2. A nonzero
// return is the status of the page read that failed.
int GetEnclStatusFunc(int adapter, uint16_t deviceId, BasicStatus& s, Controller* controller) {
    SesConfig cfg;
    int st = SESGetConfigPage(adapter, deviceId, cfg, controller);
    if (st != 0) {
        printf("GetEnclStatusFunc: Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X\n", 1,
               deviceId, st);
        return st;
    }
    bool deviceSlots = false, arraySlots = false;
    for (unsigned k = 0; k < cfg.typeCount(); ++k) {
        uint8_t type = cfg.headerType(k);
        if (type == kSlot) deviceSlots = true;
        if (type == kArraySlot) arraySlots = true;
        // Array slots are folded into slots, so both kinds share count[0], and the printer needs
        // to know just one of them.
        if (type == kArraySlot) type = kSlot;
        // The count is assigned, not added: with several headers for one entry of the table, the
        // last one decides.
        for (int t = 0; t < BasicStatus::kTypes; ++t)
            if (kBasicTypes[t] == type) s.count[t] = cfg.headerCount(k);
    }
    if (deviceSlots && arraySlots)
        text(
            "GetEnclStatusFunc: Both Array Device and Device Elements were found!! One will override the other "
            "depending upon occurrence in config struct");
    unsigned total = 0;
    for (unsigned c : s.count) total += c;
    // Allows 8 bytes per element plus 28, so 124 elements (1020 bytes) are read and 125 (1028) are
    // not. Past the limit the function reports success with counts but no elements, and the
    // printers show "Unsupported" for each one.
    if (28 + 8 * total > kBasicCapacity) return 0;
    std::vector<uint8_t> page(kBasicCapacity, 0);
    st = SESReceiveDiag(adapter, deviceId, 2, static_cast<uint16_t>(page.size()), page.data(), controller);
    if (st != 0) {
        printf("GetEnclStatusFunc: Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X\n", 2,
               deviceId, st);
        return st;
    }
    // Starts at 1 because index 0, the slots, is filled below from two element types.
    for (int t = 1; t < BasicStatus::kTypes; ++t) fillType(cfg, page, kBasicTypes[t], s.count[t], s.elements[t]);
    // Device slot elements override array device slot elements.
    fillType(cfg, page, kArraySlot, s.count[0], s.elements[0]);
    // Must come after the array slot call for the override to hold. Where the enclosure has no
    // plain slots, this returns at once and the array slot data remains.
    fillType(cfg, page, kSlot, s.count[0], s.elements[0]);
    return 0;
}

// Works in the same steps as GetEnclStatusFunc(), with counts kept by type code and a page buffer
// twice as large.
int GetEnclStatusExFunc(int adapter, uint16_t deviceId, ExtendedStatus& s, Controller* controller) {
    SesConfig cfg;
    int st = SESGetConfigPage(adapter, deviceId, cfg, controller);
    if (st != 0) {
        printMessage(kMsgDiagFailed, 1, deviceId, st);
        return st;
    }
    bool deviceSlots = false, arraySlots = false;
    for (unsigned k = 0; k < cfg.typeCount(); ++k) {
        uint8_t type = cfg.headerType(k);
        if (type == kSlot) deviceSlots = true;
        if (type == kArraySlot) arraySlots = true;
        // The range test keeps a larger type code from writing past the arrays. It also drops type
        // 0, which headerType() returns for a header outside the buffer.
        if (type >= 1 && type <= kLastType) s.count[type] = cfg.headerCount(k);
    }
    if (deviceSlots && arraySlots)
        text(
            "GetEnclStatusExFunc: Both Array Device and Device Elements were found!! One will override the other "
            "depending upon occurrence in config struct");
    unsigned total = 0;
    for (unsigned c : s.count) total += c;
    // The total covers every counted type, not just the ones printed, so 252 elements (2044 bytes)
    // are the most that are read.
    if (28 + 8 * total > kExtendedCapacity) return 0;
    std::vector<uint8_t> page(kExtendedCapacity, 0);
    st = SESReceiveDiag(adapter, deviceId, 2, static_cast<uint16_t>(page.size()), page.data(), controller);
    if (st != 0) {
        printMessage(kMsgDiagFailed, 2, deviceId, st);
        return st;
    }
    // The types to copy, with the name used when an offset is missing. Voltage sensors have a null
    // name, so their absence is not reported.
    struct {
        uint8_t type;
        const char* name;
    } const fills[] = {{kPowerSupply, "PowerSupply"},
                       {kFan, "Cooling fans"},
                       {kTemperature, "temp sensor"},
                       {kVoltage, nullptr},
                       {kChassis, "SES Ctrl Electronics"}};
    for (const auto& f : fills) {
        std::vector<SesElement>& out = s.elements[f.type];
        out.resize(s.count[f.type]);
        for (unsigned i = 0; i < s.count[f.type]; ++i) {
            unsigned offset = cfg.elementOffset(f.type, i);
            // One missing offset ends this type and leaves its remaining elements zero; the next
            // type is still tried.
            if (offset == 0) {
                if (f.name) printf("FillEnclStatus: SESEnclGetElemOffset returned 0 for %s %d!!!\n", f.name, i);
                break;
            }
            out[i] = elementAt(page, offset);
        }
    }
    return 0;
}

// A fixed-width field with blanks for bytes that are not printable.
std::string printable(const uint8_t* bytes, size_t n) {
    std::string s;
    // Each byte yields one character, so the result has exactly n characters and the source needs
    // no terminator. A zero byte in the middle becomes a blank instead of ending the text.
    for (size_t i = 0; i < n; ++i) s += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : ' ';
    return s;
}

const char* kindName(uint8_t kind) {
    switch (kind) {
    case 1: return "SAFTE";
    case 2: return "SES";
    case 3: return "SGPIO";
    default: return "Unknown";
    }
}
}  // namespace

const char* sesStatusText(uint8_t code) {
    // Indexed by status code. The texts carry their own line end, and callers that print another
    // one get a blank line after it.
    static const char* const texts[] = {"Unsupported\n",   "OK\n",
                                        "Critical\n",      "Non Critical\n",
                                        "Unrecoverable\n", "Not Installed\n",
                                        "Unknown\n",       "Not Available\n"};
    return code < 8 ? texts[code] : "INVALID STATUS VALUE\n";
}

// Sends one RECEIVE DIAGNOSTIC RESULTS command to the enclosure. The destination must have room
// for length bytes, because that many are copied on success however few the device filled; the
// rest are zeros.
int SESReceiveDiag(int adapter, uint16_t deviceId, uint8_t page, uint16_t length, uint8_t* dest,
                   Controller* controller) {
    if (!getOzmDataProvider(255)) {
        printMessage(kMsgNoOzm, adapter);
        return -1;
    }
    // The second byte has the bit that marks the page code as valid, left clear for page 0. The
    // length is stored high byte first: 1008 is 0x03F0, sent as 0x03 and 0xF0.
    uint8_t cdb[6] = {0x1C,
                      static_cast<uint8_t>(page != 0 ? 1 : 0),
                      page,
                      static_cast<uint8_t>(length >> 8),
                      static_cast<uint8_t>(length & 0xFF),
                      0};
    // Data arrives in a separate buffer and is copied only on success, so a failed command leaves
    // the destination untouched.
    std::vector<uint8_t> data(length, 0);
    uint8_t sense[32] = {};
    // The whole 16-bit device id addresses the enclosure.
    DcdbOzmDpParams p(OZM_FRAME_PD_SCSI, deviceId, 0, sizeof cdb, cdb, length, data.data(), DIR_FROM_CTRL, sizeof sense,
                      sense, 0, 0);
    int st = controller->processCommand(&p);
    if (st == 0) memcpy(dest, data.data(), length);
    return st;
}

// Gives the position of type header k in work, or 0 if its four bytes do not fit. The page starts
// at byte 16 of work, and its byte 11 is the length of the enclosure descriptor, for which 36 is
// the base case. With length 40 and k = 2 the position is 16 + 48 + 4 + 8 = 76.
size_t SesConfig::headerAt(unsigned k) const {
    int extra = static_cast<int>(work[16 + 11]) - 36;
    long at = 16 + 48 + extra + 4 * static_cast<long>(k);
    return at < 16 || at + 4 > static_cast<long>(work.size()) ? 0 : static_cast<size_t>(at);
}
// Zero stands for a header outside the buffer, as it does in headerCount(), so loops over a
// damaged page read no stray bytes.
uint8_t SesConfig::headerType(unsigned k) const {
    size_t at = headerAt(k);
    return at ? work[at] : 0;
}
uint8_t SesConfig::headerCount(unsigned k) const {
    size_t at = headerAt(k);
    return at ? work[at + 1] : 0;
}

// Finds where an element sits in the status page, where each type has one overall element ahead of
// its own. The 12 covers the 8-byte page header and this type's overall element; k counts the
// overall elements before it and s the single ones. With 24 slots followed by power supplies,
// supply 1 is at 12 + 4 * (1 + 24 + 1) = 116.
unsigned SesConfig::elementOffset(uint8_t type, unsigned index) const {
    // Without page code 1 at the start, the buffer holds no configuration page. Real offsets are
    // at least 12, which frees 0 to mean "none".
    if (work[16] != 1) return 0;
    unsigned s = 0;
    for (unsigned k = 0; k < typeCount(); ++k) {
        if (headerType(k) == type) return 12 + 4 * (k + s + index);
        s += headerCount(k);
    }
    return 0;
}

int SESGetConfigPage(int adapter, uint16_t deviceId, SesConfig& config, Controller* controller) {
    // Clears the old contents, so after a failed read elementOffset() sees page code 0 and reports
    // no elements.
    std::fill(config.work.begin(), config.work.end(), 0);
    // The first 16 bytes of work stay zero and the page follows, so work must hold at least 1024
    // bytes.
    int st = SESReceiveDiag(adapter, deviceId, 1, 1008, config.work.data() + 16, controller);
    if (st != 0) printMessage(kMsgDiagFailed, 1, deviceId, st);
    return st;
}

// Only oemId 0 gets an object; a failed allocation also returns null.
CommandProcessor* EncInfoCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) EncInfoCp : nullptr;
}
ArrayList<unsigned short>* EncInfoCp::commandCodes() {
    // One class handles both commands; process() tells them apart by the token in the record.
    return newArrayList<unsigned short>({TOKEN_ENCINFO, TOKEN_ENCSTATUS});
}

// Without a record, the adapter number comes from the controller wrapper and the plain status
// report is produced. A list with no entries still returns 0.
int EncInfoCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = record ? record->getAdapter() : adapterNumber(cp);
    bool info = record && record->getCommandToken() == TOKEN_ENCINFO;
    RaidManager* rm = RaidManager::getInstance(controller);
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    Adapter* ad = nullptr;
    if (rm->getAdapter(&ad) != 0) {
        printMessage(kMsgNoAdapter, adapter);
        return -1;
    }
    uint8_t connectorInfo = 0, connectors = 0;
    // The connector count is requested only if the adapter supports connector information. Failure
    // of either query ends the command.
    if (ad->isSasConnectorInfoSupported(&connectorInfo) != 0 ||
        (connectorInfo && ad->getSasConnectorCount(&connectors) != 0)) {
        printMessage(kMsgNoAdapter, adapter);
        return -1;
    }
    std::vector<uint8_t> list(kListBytes, 0);
    if (sendDcmd(controller, OPC_ENCL_LIST, list.data()) != 0) {
        printMessage(kMsgNoList);
        return -1;
    }
    const EnclosureListRecord& enclosures = recordAt<EnclosureListRecord>(list.data());
    uint32_t count = enclosures.count;
    if (info) printMessage(kMsgNumberEnclosuresAdapter, adapter, static_cast<int>(count));
    // The reported number was printed above as received; the cap keeps the loop inside the entries
    // of the record.
    if (count > kListMax) count = kListMax;
    int shown = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const EnclosureListEntry& e = enclosures.entries[i];
        uint16_t deviceId = e.deviceId;
        PhysicalDevice* pd = rm->getPdByDeviceId(deviceId);
        // An entry without a known device is skipped silently. The info report numbers entries by
        // i and so can show a gap, while the status report numbers them by shown and does not.
        if (!pd) continue;
        uint8_t connector = e.type;
        if (info) {
            // These defaults remain when the adapter gives no connector information; the name also
            // keeps its default when the lookup fails.
            char position[16] = "Unavailable";
            std::string connectorName = "Unavailable";
            if (connectorInfo) {
                snprintf(position, sizeof position, "%d", e.position);
                string* name = nullptr;
                if (ad->getSasConnectorName(connector, &name) == 0 && name) connectorName = name->c_str();
                // The lookup hands over a string that must be freed here. Deleting is harmless
                // when it stayed null.
                delete name;
            }
            uint16_t partner = 0;
            int partnerStatus = pd->getPartnerDeviceId(&partner);
            printMessage(kMsgSummary, static_cast<int>(i), deviceId, e.slotCount, e.powerSupplyCount, e.fanCount,
                         e.sensorCount, e.alarmCount, e.simCount, e.pdCount, e.faulty ? "Fault" : "Normal", position,
                         connectorName.c_str());
            text("    Enclosure type                : ");
            text(kindName(e.kind));
            text("\n");
            uint8_t valid = 0, part[8] = {}, unit[3] = {}, serial[8] = {}, esm[6] = {}, zoning[4] = {};
            // The valid flag is tested as well as the status: a call that succeeds with the flag
            // at 0 prints the N/A lines.
            if (pd->getEnclosureFruInfo(&valid, part, unit, serial, esm, zoning) == 0 && valid) {
                text("    FRU Part Number               : ");
                text(printable(part, 8).c_str());
                text("\n");
                text("    Enclosure Serial Number       : ");
                text(printable(serial, 8).c_str());
                text("\n");
                text("    ESM Serial Number             : ");
                text(printable(esm, 6).c_str());
                text("\n");
                text("    Enclosure Zoning Mode         : ");
                text(printable(zoning, 4).c_str());
                text("\n");
            } else {
                text("    FRU Part Number               : N/A\n");
                text("    Enclosure Serial Number       : N/A \n");
                text("    ESM Serial Number             : N/A \n");
                text("    Enclosure Zoning Mode         : N/A \n");
            }
            if (partnerStatus == 0) printMessage(kMsgPartner, partner);
            else printMessage(kMsgPartnerText, "Unavailable");
            uint8_t pdInfo[512] = {};
            // Unlike the FRU and partner data, which have fallback texts, a failure here ends the
            // command, and later enclosures are not shown.
            int st = sendDcmd(controller, OPC_PD_INFO, pdInfo, 0, deviceId);
            if (st != 0) {
                printMessage(kMsgAdapterText, adapter, "Failed to get Inquiry data of the Enclosure\n");
                return st;
            }
            // Standard INQUIRY data starts 4 bytes into the record: vendor at 8, product at 16,
            // revision at 32 and vendor-specific bytes at 36.
            const uint8_t* inquiry = pdInfo + 4;
            text("    Inquiry data                  :\n");
            text("        Vendor Identification     : ");
            text(printable(inquiry + 8, 8).c_str());
            text("\n");
            text("        Product Identification    : ");
            text(printable(inquiry + 16, 16).c_str());
            text("\n");
            text("        Product Revision Level    : ");
            text(printable(inquiry + 32, 4).c_str());
            text("\n");
            text("        Vendor Specific           : ");
            text(printable(inquiry + 36, 20).c_str());
            text("\n\n");
        }
        // With connector value 0xFF no diagnostic pages are read. The info path has already
        // printed its summary by then, and the status path prints nothing and uses up no number.
        if (connector == 0xFF) continue;
        int st = 0;
        if (info) {
            // A new structure for each enclosure, since counts are set only for types that occur
            // and old ones would otherwise carry over.
            ExtendedStatus s;
            st = GetEnclStatusExFunc(adapter, deviceId, s, controller);
            if (st != 0) return st;
            printEnclStatusEx(s);
        } else {
            BasicStatus s;
            st = GetEnclStatusFunc(adapter, deviceId, s, controller);
            if (st != 0) return st;
            text("Enclosure ");
            number(shown);
            printEnclStatus(s);
        }
        // Counts enclosures whose status was printed; a failed read returns before reaching this
        // point.
        ++shown;
    }
    return 0;
}
