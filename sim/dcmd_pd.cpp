// Drive list (0x02010000, 0x02010100), drive information (0x02020000), drive
// progress (0x02060000) and allowed operations (0x020A0000). Enclosures are
// listed as devices of SCSI type 13 and answer drive information too.
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/SimCore.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_pr.h"

namespace {

// Answers questions about physical drives and enclosures by copying the controller's JSON state
// into fixed byte offsets of the reply. Each handler is bound to its opcode at the end; the list
// handler walks the whole state, while the others look up one device by the id in the mailbox and
// answer kStNoDevice when it is unknown. Drive and enclosure information share one layout, so an
// offset changed in one filler must change in the other. Absent JSON keys fall back to defaults,
// and no handler here changes the stored state.
constexpr uint8_t kTypeEnclosure = 13;

// A member of another type, or a parent that is no object, also gives the default, where value()
// would throw on either.
uint16_t fieldU16(const sim::Json& j, const char* key, uint16_t dflt) {
    auto it = j.is_object() ? j.find(key) : j.end();
    return it != j.end() && it->is_number() ? it->get<uint16_t>() : dflt;
}

// A member as value(key, fallback) gives it, without the copy.
const sim::Json& memberOr(const sim::Json& j, const char* key, const sim::Json& fallback) {
    auto it = j.is_object() ? j.find(key) : j.end();
    // The result refers into j or to the fallback itself, so the fallback must outlive it; callers
    // pass the static empties below, not temporaries.
    return it != j.end() ? *it : fallback;
}

const sim::Json& noList() {
    static const sim::Json none = sim::Json::array();
    return none;
}
const sim::Json& noObject() {
    static const sim::Json none = sim::Json::object();
    return none;
}

// The contains() test comes first because operator[] on a mutable object would insert a null
// "drives" member. Anything but an array reads as an empty list.
const sim::Json& drives(sim::Json& c) {
    static const sim::Json none = sim::Json::array();
    return c.contains("drives") && c["drives"].is_array() ? c["drives"] : none;
}
const sim::Json& enclosures(sim::Json& c) {
    static const sim::Json none = sim::Json::array();
    return c.contains("enclosures") && c["enclosures"].is_array() ? c["enclosures"] : none;
}

// Only the exact text "SATA" makes a drive SATA; a missing or unknown interface counts as SAS.
bool isSas(const sim::Json& d) { return d.value("interface", "SAS") != "SATA"; }

// Drive list entries: devices in enclosure order as the firmware found them.
int listDevices(sim::Request& rq, bool jbodOnly) {
    sim::Json& c = rq.controller();
    uint32_t n = 0;
    auto entry = [&](uint16_t id, uint16_t encl, uint8_t index, uint8_t slot, uint8_t type) {
        // An 8-byte header comes first, then 24 bytes per entry, so n serves as both index and
        // count: the second entry (n = 1) starts at byte 32.
        size_t at = 8 + 24 * n;
        rq.put16(at, id);
        rq.put16(at + 2, encl);
        rq.put8(at + 4, index);
        rq.put8(at + 5, slot);
        rq.put8(at + 6, type);
        ++n;
    };
    // An enclosure gives its own id as its enclosure id too, and 0xFF for the slot it does not
    // have.
    if (!jbodOnly)
        for (const auto& e : enclosures(c))
            entry(fieldU16(e, "deviceId", 0xFFFF), fieldU16(e, "deviceId", 0xFFFF), e.value("index", 0), 0xFF,
                  kTypeEnclosure);
    for (const auto& d : drives(c)) {
        if (jbodOnly && d.value("state", 0) != 64) continue;
        entry(fieldU16(d, "deviceId", 0xFFFF), fieldU16(d, "enclosureId", 0xFFFF), d.value("enclosureIndex", 0),
              d.value("slot", 0), 0);
    }
    // The header can only be written once the entries are counted: one enclosure and two drives
    // give 8 + 24 * 3 = 80 bytes and a count of 3.
    rq.put32(0, 8 + 24 * n);
    rq.put32(4, n);
    return sim::kStOk;
}

// The filter needs the second opcode as well as the mailbox byte, so 0x02010000 lists everything
// whatever the mailbox holds.
int getPdList(sim::Request& rq) {
    // Mailbox byte 0 = 5 asks for the JBOD drives only.
    return listDevices(rq, rq.opcode() == 0x02010100 && rq.mboxByte(0) == 5);
}

void putInquiry(sim::Request& rq, size_t at, uint8_t type, const std::string& vendor, const std::string& product,
                const std::string& revision, const std::string& serial) {
    rq.put8(at + 0, type);
    rq.put8(at + 2, 6);
    rq.put8(at + 3, 0x12);
    // The SCSI additional length counts the bytes after this one, so the inquiry data is 5 + 91 =
    // 96 bytes. Both callers place it at 4, so it ends at 100, just where the identification page
    // begins.
    rq.put8(at + 4, 91);
    rq.putPadded(at + 8, 8, vendor);
    rq.putPadded(at + 16, 16, product);
    rq.putPadded(at + 32, 4, revision);
    rq.putPadded(at + 36, 20, serial);
}

// Parsing stops at the first character that is not a hex digit, and text without leading hex
// digits gives 0 rather than an error.
uint64_t hexValue(const std::string& s) { return strtoull(s.c_str(), nullptr, 16); }

// Device identification page in two 64-byte parts at 100 and 294: an NAA
// designator (the world wide name at page bytes 8 to 15), and for SAS drives a
// SCSI name string "naa.<wwn>".
void putIdentification(sim::Request& rq, uint64_t wwn, bool sas) {
    uint8_t page[128] = {};
    page[1] = 0x83;
    page[4] = 0x01;
    page[5] = 0x03;
    page[7] = 8;
    // The name is stored most significant byte first, as SCSI wants: the first pass shifts by 56
    // and puts the top byte at page byte 8.
    for (int i = 0; i < 8; ++i) page[8 + i] = static_cast<uint8_t>(wwn >> (56 - 8 * i));
    size_t len = 12;
    if (sas) {
        // "naa." and 16 digits make 20 characters, so the terminator fits. Only those 20 are
        // copied; the designator's declared 24 bytes are filled up by the zeros already in the
        // page.
        char name[24] = {};
        snprintf(name, sizeof name, "naa.%016llX", static_cast<unsigned long long>(wwn));
        page[16] = 0x03;
        page[17] = 0x08;
        page[19] = 24;
        memcpy(page + 20, name, 20);
        len += 28;
    }
    // The length leaves out the 4-byte page header: 4 + 8 = 12 for the first designator, and 4 +
    // 24 = 28 more for a SAS drive, 40 in all.
    page[3] = static_cast<uint8_t>(len);
    rq.putBytes(100, page, 64);
    rq.putBytes(294, page + 64, 64);
}

// Ports 0 and 3 give 0x09. Ports from 8 up have no bit in the byte and are skipped, as are entries
// that are not numbers.
uint8_t portBits(const sim::Json& ports) {
    uint8_t bits = 0;
    for (const auto& p : ports)
        if (p.is_number() && p.get<int>() < 8) bits |= static_cast<uint8_t>(1u << p.get<int>());
    return bits;
}

void enclosureInfo(sim::Request& rq, const sim::Json& e) {
    uint16_t id = fieldU16(e, "deviceId", 0xFFFF);
    rq.put16(0, id);
    rq.put16(2, 1);
    putInquiry(rq, 4, kTypeEnclosure, e.value("vendor", ""), e.value("product", ""), e.value("revision", ""),
               e.value("serial", ""));
    rq.put8(165, kTypeEnclosure);
    int port = e.value("port", 0);
    // A port of 8 or more leaves the mask empty, though byte 194 still carries its number.
    rq.put8(166, port < 8 ? static_cast<uint8_t>(1u << port) : 0);
    rq.put8(167, 3);
    rq.put8(187, 3);
    rq.put8(189, 0x20);
    rq.put8(192, 1);
    rq.put8(194, static_cast<uint8_t>(port));
    rq.put8(195, 255);
    rq.put64(200, e.value("sasAddress", uint64_t(0)));
    // An enclosure stands as its own enclosure here, with slot 0xFF, as in the drive list.
    rq.put16(256, id);
    rq.put8(258, e.value("index", 0));
    rq.put8(259, 0xFF);
    rq.put8(358, 0);
    rq.put8(359, e.value("position", 1));
    rq.put16(364, 0xFFFF);
    rq.put16(366, 0xFFFF);
    rq.put8(401, 2);
    rq.put8(402, 255);
}

// Whether the drive is a hot spare of no particular array.
bool globalSpare(const sim::Json& c, uint16_t id) {
    const auto cfg = c.find("config");
    if (cfg == c.end()) return false;
    for (const auto& s : simcfg::arr(*cfg, "spares"))
        if (s.value("deviceId", -1) == id) return !simcfg::dedicatedSpare(s);
    return false;
}

void driveInfo(sim::Request& rq, const sim::Json& d) {
    sim::Json& c = rq.controller();
    uint16_t id = fieldU16(d, "deviceId", 0xFFFF);
    bool sas = isSas(d);
    bool ssd = d.value("media", "HDD") == "SSD";
    rq.put16(0, id);
    rq.put16(2, d.value("sequence", 1));
    std::string vendor = d.value("vendor", "");
    // SATA drives report the vendor "ATA" whatever the state holds, as SCSI translation of ATA
    // drives does.
    if (!sas) vendor = "ATA";
    putInquiry(rq, 4, 0, vendor, d.value("product", ""), d.value("revision", ""), d.value("serial", ""));
    putIdentification(rq, hexValue(d.value("wwn", "")), sas);
    rq.put8(165, 0);
    rq.put8(166, portBits(memberOr(d, "ports", noList())));
    rq.put8(167, d.value("deviceSpeed", 3));
    rq.put32(168, d.value("mediaErrors", 0u));
    rq.put32(172, d.value("otherErrors", 0u));
    rq.put32(176, d.value("predictiveFailures", 0u));
    rq.put32(180, d.value("lastPredictiveFailureSeq", 0u));
    rq.put16(184, d.value("state", 0));
    rq.put8(187, d.value("linkSpeed", 3));
    // Two independent flags share the byte: a foreign drive sets 0x10, a global spare 0x04. A
    // dedicated spare leaves 0x04 clear.
    rq.put8(188, static_cast<uint8_t>((d.value("foreign", false) ? 0x10 : 0) | (globalSpare(c, id) ? 0x04 : 0)));
    rq.put8(189, sas ? 0x20 : 0x30);
    const sim::Json& addrs = memberOr(d, "sasAddresses", noList());
    const sim::Json& ports = memberOr(d, "ports", noList());
    // A SATA drive has one port.
    uint8_t paths = static_cast<uint8_t>(addrs.size() > 2 ? 2 : addrs.size());
    if (!sas && paths > 1) paths = 1;
    rq.put8(192, paths);
    // The reply has room for two paths. The port byte follows the ports list, with 255 where it
    // has no entry; an address is written only below paths, which never exceeds the size of addrs,
    // so the index stays in range.
    for (size_t i = 0; i < 2; ++i) {
        rq.put8(194 + i, i < ports.size() ? ports[i].get<uint8_t>() : 255);
        if (i < paths) rq.put64(200 + 8 * i, addrs[i].get<uint64_t>());
    }
    rq.put64(232, d.value("rawBlocks", uint64_t(0)));
    rq.put64(240, d.value("nonCoercedBlocks", uint64_t(0)));
    rq.put64(248, d.value("coercedBlocks", uint64_t(0)));
    uint16_t encl = fieldU16(d, "enclosureId", 0xFFFF);
    rq.put16(256, encl);
    rq.put8(258, d.value("enclosureIndex", 0));
    rq.put8(259, d.value("slot", 0));
    // The sense is inverted against the stored key: 1 means spun down, and a drive without the key
    // counts as spinning.
    rq.put8(358, d.value("spunUp", true) ? 0 : 1);
    // 0xFFFF means the drive sits in no enclosure, so no lookup is made and the position is 0. A
    // known enclosure that gives no position counts as 1.
    const sim::Json* e = encl == 0xFFFF ? nullptr : sim::findEnclosure(c, encl);
    rq.put8(359, e ? e->value("position", 1) : 0);
    rq.put16(364, 0xFFFF);
    rq.put16(366, 0xFFFF);
    const sim::Json& sec = memberOr(d, "security", noObject());
    // A drive that is capable, enabled and secured gives 0x01 + 0x02 + 0x04 = 0x07; one without a
    // "security" object gives 0.
    uint8_t bits = (sec.value("fdeCapable", false) ? 0x01 : 0) | (sec.value("fdeEnabled", false) ? 0x02 : 0) |
                   (sec.value("secured", false) ? 0x04 : 0) | (sec.value("locked", false) ? 0x08 : 0) |
                   (sec.value("foreignKey", false) ? 0x10 : 0);
    rq.put8(368, bits);
    // Byte 362 is shared with the suspend and resume bits set further down, so each step reads it
    // and ORs its bit in rather than overwriting it.
    if (sec.value("fdeCapable", false)) rq.put8(362, static_cast<uint8_t>(rq.get8(362) | 0x02));  // instant erase
    rq.put8(370, ssd ? 1 : 0);
    rq.put8(401, sas ? 2 : 3);
    rq.put8(402, d.value("temperature", 255));
    rq.put16(404, d.value("blockSize", 512));
    rq.put8(408, sas ? 0 : 0x20);
    // Rebuild suspend (bit 4) and resume (bit 5) allowed; copyback the same in bits 6 and 7.
    for (const auto& op : memberOr(c, "backgroundOps", noList())) {
        std::string kind = op.value("kind", "");
        bool paused = op.value("paused", false);
        if (kind == "rebuild" && op.value("target", -1) == id)
            rq.put8(362, static_cast<uint8_t>(rq.get8(362) | (paused ? 0x20 : 0x10)));
        // A copyback shows on both of its drives, the source as well as the destination; a rebuild
        // shows on its target alone.
        if (kind == "copyback" && (op.value("target", -1) == id || op.value("source", -1) == id))
            rq.put8(362, static_cast<uint8_t>(rq.get8(362) | (paused ? 0x80 : 0x40)));
    }
    // The second link has a speed only when a second, nonzero address exists. The paths test must
    // come first, as it keeps addrs[1] from being read on a shorter list.
    rq.put8(421, paths > 1 && addrs[1].get<uint64_t>() != 0 ? d.value("linkSpeed", 3) : 0);
}

int getPdInfo(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint16_t id = rq.mboxU16(0);
    // Drives are searched before enclosures, so an id present in both answers as a drive.
    if (sim::Json* d = sim::findDrive(c, id)) {
        driveInfo(rq, *d);
        return sim::kStOk;
    }
    if (sim::Json* e = sim::findEnclosure(c, id)) {
        enclosureInfo(rq, *e);
        return sim::kStOk;
    }
    return sim::kStNoDevice;
}

// Running background operations of a drive.
int getPdProgress(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint16_t id = rq.mboxU16(0);
    // Enclosure ids are refused here, unlike in drive information.
    if (!sim::findDrive(c, id)) return sim::kStNoDevice;
    uint32_t running = 0, paused = 0;
    for (const auto& op : c.value("backgroundOps", sim::Json::array())) {
        std::string kind = op.value("kind", "");
        if (op.value("target", -1) != id && !(kind == "copyback" && op.value("source", -1) == id)) continue;
        // The number is the operation's bit in both masks. Any other kind gives -1 and is passed
        // over, which also keeps the shifts below valid.
        int bit = kind == "rebuild"    ? 0
                  : kind == "patrol"   ? 1
                  : kind == "clear"    ? 2
                  : kind == "copyback" ? 3
                  : kind == "erase"    ? 4
                                       : -1;
        if (bit < 0) continue;
        uint16_t progress = sim::operationProgress(op, rq.now());
        // 0xFFFF marks an operation with no progress to report; it sets neither a bit nor a field.
        if (progress == 0xFFFF) continue;
        running |= 1u << bit;
        if (op.value("paused", false)) paused |= 1u << bit;
        // Each field holds 16 bits of progress and 16 bits of elapsed time. Rebuild and copyback
        // share the one at 4, clear and erase the one at 12; if both of a pair were listed, both
        // bits would be set and the later entry's figures would stand.
        size_t at = (bit == 0 || bit == 3) ? 4 : bit == 1 ? 8 : 12;
        rq.put16(at, progress);
        rq.put16(at + 2, static_cast<uint16_t>(sim::operationElapsed(op, rq.now())));
    }
    uint16_t patrol = 0;
    uint32_t patrolSeconds = 0;
    bool patrolPaused = false;
    // Patrol read progress also comes from its own module. It is asked after the loop, so when it
    // reports the drive its figures replace any the loop put at 8.
    if (simpr::patrolProgress(c, id, rq.now(), patrol, patrolSeconds, patrolPaused)) {
        running |= 1u << 1;
        if (patrolPaused) paused |= 1u << 1;
        rq.put16(8, patrol);
        rq.put16(10, static_cast<uint16_t>(patrolSeconds));
    }
    // The masks are written last, once both sources have added to them. A paused operation keeps
    // its running bit: a paused rebuild gives 1 in each mask.
    rq.put32(0, running);
    rq.put32(16, paused);
    return sim::kStOk;
}

// Builds one bit mask from the drive's state and running work. A drive in state 24 with firmware
// download refused gives 0x2 + 0x10000 + 0x1000000 = 0x01010002.
int getPdAllowedOps(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json* d = sim::findDrive(c, rq.mboxU16(0));
    if (!d) return sim::kStNoDevice;
    int state = d->value("state", 0);
    uint32_t ops = 0;
    if (state == 0) ops |= 0x1;                                 // may become a hot spare or join a configuration
    if (state == 24) ops |= 0x2;                                // may go offline
    ops |= 1u << 24;                                            // secure erase may start
    if (d->value("fwDownloadBlocked", false)) ops |= 1u << 16;  // firmware download refused
    // A running erase adds bit 25 and leaves bit 24 set.
    for (const auto& op : c.value("backgroundOps", sim::Json::array()))
        if (op.value("kind", "") == "erase" && op.value("target", -1) == rq.mboxU16(0)) ops |= 1u << 25;
    rq.put32(0, ops);
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x02010000, getPdList);
SIM_DCMD(0x02010100, getPdList);
SIM_DCMD(0x02020000, getPdInfo);
SIM_DCMD(0x02060000, getPdProgress);
SIM_DCMD(0x020A0000, getPdAllowedOps);
