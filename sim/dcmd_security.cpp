// Drive security: the controller's security key (0x01150100 create/change,
// 0x01150500 verify, 0x01150700 confirm a change, 0x01150900 destroy; the escrow key
// 0x01150800 is answered with the foreign configurations), key ids (0x01150200,
// 0x01150301, 0x01150302), secure virtual drives (0x030C0000), secure erase of drives (0x020F0100/0200) and virtual
// drives (0x03130100/0200), instant secure erase (0x020C0300) and reprovisioning (0x020C0100).
//
// State: controller["security"] = { "keyId", "keyDigest", "keyAssigned", "keyFailed",
//   "rebootRequired", "ekms", "lockKeyBinding", "pendingDigest",
//   "pendingKeyId" }; only digests of keys are kept (sim::keyDigest), never a key.
// Drives: "security": { "fdeCapable", "fdeEnabled", "secured", "locked", "foreignKey",
//   "keyId", "keyDigest" (the digest of the key that secured it) }. Virtual drives: "encryption" (1 secured). Erases
//   are background operations: drive "erase" and virtual-drive "vdErase" with "mode", "patternA", "patternB" and
//   (virtual drives) "deleteVd"; finishErase ends them.
#include <algorithm>
#include <cctype>
#include <string>

#include "sim/Operations.h"
#include "sim/Roles.h"
#include "sim/SimCore.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_pdstate.h"
#include "sim/events.h"
#include "sim/security.h"

namespace {

constexpr int kStSecureVdsPresent = 75;  // the key cannot go while secure virtual drives exist
constexpr int kStKeyMismatch = 0x03;
constexpr int kStSecurityType = 0x4F;  // the virtual drive's security type is not supported
constexpr int kControllerBased = 2;    // a virtual drive's encryption the controller would do itself

enum : size_t { KEY_FIELD = 0, KEY_LEN = 36, PASS_FIELD = 36, PASS_LEN = 72, ID_FIELD = 108, ID_LEN = 256 };
constexpr size_t kKeyTextBlock = 104;

sim::Json& security(sim::Json& c) {
    sim::Json& s = c["security"];
    if (!s.is_object()) s = sim::Json::object();
    return s;
}

bool securitySupported(const sim::Json& c) { return c.value("info", sim::Json::object()).value("driveSecurity", true); }

// Reads a text field and wipes it from the request's private data copy.
std::string takeText(sim::Request& rq, size_t off, size_t width) {
    std::string t = rq.getText(off, width);
    for (size_t i = 0; i < width && off + i < rq.length(); ++i) rq.data()[off + i] = 0;
    return t;
}

void wipeString(std::string& s) {
    volatile char* p = &s[0];
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// The firmware's rule for keys: 8 to 32 characters with a digit, a lower-case and an
// upper-case letter and a printable non-alphanumeric character.
bool strongKey(const std::string& k) {
    if (k.size() < 8 || k.size() > 32) return false;
    bool digit = false, lower = false, upper = false, special = false;
    for (unsigned char ch : k) {
        if (ch >= '0' && ch <= '9') digit = true;
        else if (ch >= 'a' && ch <= 'z') lower = true;
        else if (ch >= 'A' && ch <= 'Z') upper = true;
        else if (ch >= 33 && ch <= 126) special = true;
    }
    return digit && lower && upper && special;
}

void ctrlEvent(sim::Request& rq, sim::Event event) {
    sim::logEvent(rq.system(), rq.controller(), event);
    rq.markDirty();
}

int createKey(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json& s = security(c);
    uint8_t mode = rq.mboxByte(0);
    std::string key = takeText(rq, KEY_FIELD, KEY_LEN);
    std::string pass = takeText(rq, PASS_FIELD, PASS_LEN);
    std::string id = takeText(rq, ID_FIELD, ID_LEN);
    int st = sim::kStOk;
    bool assigned = s.value("keyAssigned", false);
    if (!securitySupported(c)) st = sim::kStInvalidCmd;
    else if (mode == 16 || mode == 20) {
        // External key management: the server supplies the key after a reboot.
        if (!c.value("info", sim::Json::object()).value("externalKeyMgmt", false)) st = sim::kStInvalidCmd;
        else if ((mode == 16) == assigned) st = sim::kStInvalidCmd;
        else if (mode == 16) {
            s["ekms"] = true;
            s["keyAssigned"] = true;
            s["rebootRequired"] = true;
            ctrlEvent(rq, sim::Event::kKeyFromServer);
        } else {
            s["pendingDigest"] = "ekms";
            s["pendingKeyId"] = s.value("keyId", "");
            rq.markDirty();
        }
    } else if (mode != 0 && mode != 4) st = sim::kStInvalidParameter;
    else if ((mode == 0) == assigned) st = sim::kStInvalidCmd;
    else if (!strongKey(key) || (!pass.empty() && !strongKey(pass))) st = sim::kStInvalidParameter;
    else if (mode == 0) {
        s["keyDigest"] = sim::keyDigest(key);
        s["keyId"] = id;
        s["keyAssigned"] = true;
        s["keyFailed"] = false;
        s["ekms"] = false;
        ctrlEvent(rq, sim::Event::kKeyCreated);
        simsec::openLocked(rq.system(), c, s["keyDigest"].get<std::string>());
    } else {
        s["pendingDigest"] = sim::keyDigest(key);
        s["pendingKeyId"] = id;
        rq.markDirty();
    }
    wipeString(key);
    wipeString(pass);
    return st;
}

// The drives the controller's key `was` secured take its new key and id.
void rekeyDrives(sim::Json& c, const std::string& was, const sim::Json& s) {
    if (!c["drives"].is_array()) return;
    for (sim::Json& d : c["drives"]) {
        sim::Json& ds = d["security"];
        if (!ds.is_object() || !ds.value("secured", false) || ds.value("keyDigest", std::string(1, '\0')) != was)
            continue;
        ds["keyDigest"] = s.value("keyDigest", "");
        ds["keyId"] = s.value("keyId", "");
    }
}

int confirmChange(sim::Request& rq) {
    sim::Json& s = security(rq.controller());
    std::string old = takeText(rq, 0, kKeyTextBlock);
    int st = sim::kStOk;
    if (!s.contains("pendingDigest")) st = sim::kStInvalidCmd;
    else if (s.value("lockKeyBinding", 0) != 4 && !s.value("ekms", false) &&
             sim::keyDigest(old) != s.value("keyDigest", ""))
        st = kStKeyMismatch;
    if (st == sim::kStOk) {
        const std::string was = s.value("keyDigest", "");
        std::string pending = s["pendingDigest"].get<std::string>();
        if (pending == "ekms") {
            s["ekms"] = true;
            s["keyDigest"] = "";
            s["rebootRequired"] = true;
        } else {
            s["keyDigest"] = pending;
            s["ekms"] = false;
        }
        s["keyId"] = s.value("pendingKeyId", "");
        rekeyDrives(rq.controller(), was, s);
        ctrlEvent(rq, sim::Event::kKeyChanged);
        simsec::openLocked(rq.system(), rq.controller(), s.value("keyDigest", ""));
    }
    if (s.contains("pendingDigest")) {
        s.erase("pendingDigest");
        s.erase("pendingKeyId");
        rq.markDirty();
    }
    wipeString(old);
    return st;
}

int verifyKey(sim::Request& rq) {
    sim::Json& s = security(rq.controller());
    std::string key = takeText(rq, 0, kKeyTextBlock);
    int st = !s.value("keyAssigned", false)                    ? sim::kStInvalidCmd
             : sim::keyDigest(key) == s.value("keyDigest", "") ? sim::kStOk
                                                               : kStKeyMismatch;
    wipeString(key);
    return st;
}

bool anySecureVd(sim::Json& c) {
    const sim::Json config = c.value("config", sim::Json::object());
    for (const auto& vd : simcfg::arr(config, "virtualDrives"))
        if (vd.value("encryption", 0) != 0) return true;
    return false;
}

// Whether a drive the controller's key secured holds a role or carries a configuration:
// a member, a copyback's destination, a hot spare, a foreign drive.
bool keyHeldByConfigured(sim::Json& c) {
    const std::string own = security(c).value("keyDigest", "");
    for (const sim::Json& d : simcfg::arr(c, "drives")) {
        if (!simsec::secured(d) || d["security"].value("keyDigest", std::string(1, '\0')) != own) continue;
        const int state = d.value("state", 0);
        if (state != simpd::kUnconfiguredGood && state != simpd::kUnconfiguredBad) return true;
        if (d.value("foreign", false)) return true;
    }
    return false;
}

// The key does not go while drives need it: secure virtual drives, of the configuration or
// of a foreign one (75), or another drive it secured that holds a role (0x32).
int destroyKey(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json& s = security(c);
    if (!s.value("keyAssigned", false)) return sim::kStInvalidCmd;
    if (anySecureVd(c) || simsec::secureForeign(c)) return kStSecureVdsPresent;
    if (keyHeldByConfigured(c)) return sim::kStWrongState;
    s["keyAssigned"] = false;
    s["keyFailed"] = false;
    s["keyDigest"] = "";
    s["keyId"] = "";
    s["ekms"] = false;
    ctrlEvent(rq, sim::Event::kKeyDestroyed);
    return sim::kStOk;
}

int readCtrlKeyId(sim::Request& rq) {
    rq.putText(0, 256, security(rq.controller()).value("keyId", ""));
    return sim::kStOk;
}

// Mailbox bytes 0-1: 0xFFFF the controller's key id, else a drive's device id.
int getKeyId(sim::Request& rq) {
    uint16_t id = rq.mboxU16(0);
    if (id == 0xFFFF) return readCtrlKeyId(rq);
    sim::Json* d = sim::findDrive(rq.controller(), id);
    if (!d) return sim::kStNoDevice;
    rq.putText(0, 256, d->value("security", sim::Json::object()).value("keyId", ""));
    return sim::kStOk;
}

int setKeyId(sim::Request& rq) {
    if (rq.mboxU16(0) != 0xFFFF) return sim::kStInvalidParameter;
    sim::Json& s = security(rq.controller());
    if (!s.value("keyAssigned", false)) return sim::kStInvalidCmd;
    std::string id(reinterpret_cast<const char*>(rq.data()), rq.length() < 256 ? rq.length() : 256);
    id = id.substr(0, id.find('\0'));
    s["keyId"] = id;
    rekeyDrives(rq.controller(), s.value("keyDigest", ""), s);
    ctrlEvent(rq, sim::Event::kKeyIdChanged);
    return sim::kStOk;
}

// 64-byte BIOS data record; only the key-management agent flags (byte 9) are modelled.
sim::Json* vdByTarget(sim::Json& c, uint8_t target) {
    sim::Json& cfg = c["config"];
    if (!cfg.is_object() || !cfg["virtualDrives"].is_array()) return nullptr;
    for (auto& vd : cfg["virtualDrives"])
        if (vd.value("targetId", -1) == target) return &vd;
    return nullptr;
}

// Member drives of a virtual drive (through its arrays), the drives a reconstruction of it
// adds, which join it when it completes, and the destinations of copies off its members:
// every drive that will hold its data (a secure one asks each to encrypt).
std::vector<sim::Json*> vdDrives(sim::Json& c, const sim::Json& vd) {
    std::vector<sim::Json*> out;
    for (const auto& ref : simcfg::arr(vd, "arrays"))
        for (const auto& a : simcfg::arr(c["config"], "arrays"))
            if (a.value("ref", -1) == ref.get<int>())
                for (const auto& id : simcfg::arr(a, "drives"))
                    if (sim::Json* d = sim::findDrive(c, id.get<uint16_t>())) out.push_back(d);
    const long at = simops::find(c, simops::Op::kReconstruct, vd.value("targetId", -1));
    if (at >= 0)
        for (const auto& id : simcfg::arr(c["backgroundOps"][static_cast<size_t>(at)], "addDrives"))
            if (sim::Json* d = id.is_number_integer() ? sim::findDrive(c, id.get<uint16_t>()) : nullptr)
                out.push_back(d);
    // A running copy's destination will hold the data of its source's row.
    const size_t members = out.size();
    for (const auto& op : simcfg::arr(c, "backgroundOps")) {
        if (op.value("kind", "") != simops::row(simops::Op::kCopyback).kind) continue;
        const bool copiesMember = std::any_of(out.begin(), out.begin() + static_cast<long>(members),
                                              [&](const sim::Json* m) {
                                                  return m->value("deviceId", -1) == op.value("source", -2);
                                              });
        if (sim::Json* d = copiesMember ? sim::findDrive(c, op.value("target", 0xFFFF)) : nullptr) out.push_back(d);
    }
    return out;
}

bool fdeCapable(const sim::Json& d) { return d.value("security", sim::Json::object()).value("fdeCapable", false); }

bool locked(const sim::Json& d) { return simsec::driveLocked(d); }

// The drive keeps its data under the controller's key from now on.

sim::Json* runningOp(sim::Json& c, const char* kind, uint32_t target) {
    sim::Json& ops = c["backgroundOps"];
    if (!ops.is_array()) return nullptr;
    for (auto& op : ops)
        if (op.value("kind", "") == kind && op.value("target", 0xFFFFFFFFu) == target) return &op;
    return nullptr;
}

int makeSecure(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json* vd = vdByTarget(c, rq.mboxByte(0));
    if (!vd) return sim::kStNotExist;
    if (!simsec::canMakeSecure(c, *vd)) return sim::kStWrongState;
    const sim::Json& s = security(c);
    // The whole drive group is secured with its drives.
    std::vector<uint16_t> refs;
    for (const auto& r : simcfg::arr(*vd, "arrays")) refs.push_back(r.get<uint16_t>());
    for (auto& other : c["config"]["virtualDrives"])
        for (const auto& r : simcfg::arr(other, "arrays"))
            for (uint16_t ref : refs)
                if (r.get<uint16_t>() == ref) other["encryption"] = 1;
    for (sim::Json* d : vdDrives(c, *vd)) simsec::secureWith(*d, s);
    sim::logEvent(rq.system(), c, sim::Event::kVdSecured, sim::ldEventArg(rq.mboxByte(0)));
    rq.markDirty();
    return sim::kStOk;
}

uint64_t eraseSeconds(uint8_t mode) { return mode == 2 ? 3600 : mode == 1 ? 1200 : 600; }

int startLdErase(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint8_t target = rq.mboxByte(0);
    sim::Json* vd = vdByTarget(c, target);
    if (!vd) return sim::kStNotExist;
    uint8_t mode = rq.mboxByte(4);
    if (mode > 2) return sim::kStInvalidParameter;
    if (vd->value("encryption", 0) != 0 || runningOp(c, "vdErase", target)) return sim::kStWrongState;
    const sim::Json more = {{"mode", mode},
                            {"patternA", rq.mboxByte(5)},
                            {"patternB", rq.mboxByte(6)},
                            {"deleteVd", rq.mboxByte(7) != 0}};
    if (const int st = simops::start(rq.system(), c, simops::Op::kVdErase, simops::vdSubject(c, target),
                                     simops::Work{target, eraseSeconds(mode), more, std::nullopt}))
        return st;
    rq.markDirty();
    return sim::kStOk;
}

int stopLdErase(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint8_t target = rq.mboxByte(0);
    const long at = simops::find(c, simops::Op::kVdErase, target);
    if (at < 0) return sim::kStWrongState;
    simops::finish(rq.system(), c, static_cast<size_t>(at), simops::Ending::kStopped);
    rq.markDirty();
    return sim::kStOk;
}

// Drive commands carry the device id in mailbox bytes 0-1 and the sequence number in 2-3.
sim::Json* securityDrive(sim::Request& rq, int* st) {
    sim::Json* d = sim::findDrive(rq.controller(), rq.mboxU16(0));
    if (!d) {
        *st = sim::kStNoDevice;
        return nullptr;
    }
    if (d->value("sequence", 0) != rq.mboxU16(2)) {
        *st = sim::kStInvalidParameter;
        return nullptr;
    }
    *st = sim::kStOk;
    return d;
}

int startPdErase(sim::Request& rq) {
    sim::Json& c = rq.controller();
    int st;
    sim::Json* d = securityDrive(rq, &st);
    if (!d) return st;
    uint8_t mode = rq.mboxByte(4);
    uint16_t id = rq.mboxU16(0);
    if (mode > 2) return sim::kStInvalidParameter;
    if (d->value("state", 0) != 0 || d->value("security", sim::Json::object()).value("secured", false) ||
        runningOp(c, "erase", id))
        return sim::kStWrongState;
    if (const int busy = simops::admit(c, simops::Op::kErase, simops::driveSubject(c, id))) return busy;
    // The erase overwrites what the drive carried, and the drive works: it spins up first.
    simrole::dropCarried(c, *d);
    simrole::spinUp(rq.system(), c, *d);
    const sim::Json more = {{"mode", mode}, {"patternA", rq.mboxByte(5)}, {"patternB", rq.mboxByte(6)}};
    if (const int busy = simops::start(rq.system(), c, simops::Op::kErase, simops::driveSubject(c, id),
                                       simops::Work{id, eraseSeconds(mode), more, std::nullopt}))
        return busy;
    rq.markDirty();
    return sim::kStOk;
}

int stopPdErase(sim::Request& rq) {
    sim::Json& c = rq.controller();
    int st;
    sim::Json* d = securityDrive(rq, &st);
    if (!d) return st;
    uint16_t id = rq.mboxU16(0);
    const long at = simops::find(c, simops::Op::kErase, id);
    if (at < 0) return sim::kStWrongState;
    simops::finish(rq.system(), c, static_cast<size_t>(at), simops::Ending::kStopped);
    rq.markDirty();
    return sim::kStOk;
}

// Erasing a self-encrypting drive drops its lock and its data with the key it held.
void unlockDrive(sim::Json& c, sim::Json& d) {
    simsec::eraseSecurity(d);
    simrole::dropCarried(c, d);
}

int instantErase(sim::Request& rq) {
    sim::Json& c = rq.controller();
    int st;
    sim::Json* d = securityDrive(rq, &st);
    if (!d) return st;
    if (!fdeCapable(*d) || d->value("state", 0) != 0) return sim::kStWrongState;
    unlockDrive(c, *d);
    sim::logEvent(rq.system(), c, sim::Event::kInstantErase, sim::pdEventArg(*d));
    rq.markDirty();
    return sim::kStOk;
}

int reprovision(sim::Request& rq) {
    sim::Json& c = rq.controller();
    int st;
    sim::Json* d = securityDrive(rq, &st);
    if (!d) return st;
    const sim::Json s = d->value("security", sim::Json::object());
    if (!s.value("foreignKey", false) || !s.value("locked", false)) return sim::kStWrongState;
    unlockDrive(c, *d);
    sim::logEvent(rq.system(), c, sim::Event::kReprovisioned, sim::pdEventArg(*d));
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

namespace simsec {


bool secretByte(uint32_t opcode, size_t offset) {
    switch (opcode) {
    case 0x01150100: return offset - KEY_FIELD < KEY_LEN || offset - PASS_FIELD < PASS_LEN;
    case 0x01150500:
    case 0x01150700:
    case 0x01150800: return offset < kKeyTextBlock;
    default: return false;
    }
}

bool canMakeSecure(sim::Json& c, const sim::Json& vd) {
    if (!security(c).value("keyAssigned", false) || vd.value("encryption", 0) != 0) return false;
    std::vector<sim::Json*> drives = vdDrives(c, vd);
    if (drives.empty()) return false;
    for (sim::Json* d : drives)
        if (!fdeCapable(*d)) return false;
    return true;
}

int keyForSecureVds(sim::Json& c, const sim::Json& config) {
    for (const auto& vd : simcfg::arr(config, "virtualDrives")) {
        const int type = vd.value("encryption", 0);
        if (type != 0 &&
            (type == kControllerBased || !securitySupported(c) || !security(c).value("keyAssigned", false)))
            return kStSecurityType;
    }
    return sim::kStOk;
}

int secureNewVds(sim::Json& c, const sim::Json& added) {
    const sim::Json& cfg = simcfg::configOf(c);
    // The drive ids of an array of the addition or of the configuration.
    auto rowsOf = [&](uint16_t ref) {
        for (const sim::Json* list : {&added, &cfg})
            for (const auto& a : simcfg::arr(*list, "arrays"))
                if (a.value("ref", -1) == ref) return simcfg::arr(a, "drives");
        return sim::Json::array();
    };
    // A new array's rows ask the row rule (simrole::mayTakeRows), and its members are
    // secured as they take them: here the configuration's arrays that a new virtual drive spans.
    auto isNew = [&](uint16_t ref) {
        for (const auto& a : simcfg::arr(added, "arrays"))
            if (a.value("ref", -1) == ref) return true;
        return false;
    };
    const sim::Json& s = security(c);
    if (const int st = simsec::keyForSecureVds(c, added); st != sim::kStOk) return st;
    for (const auto& vd : simcfg::arr(added, "virtualDrives")) {
        if (vd.value("encryption", 0) == 0) continue;
        for (const auto& ref : simcfg::arr(vd, "arrays"))
            for (const auto& id : isNew(ref.get<uint16_t>()) ? sim::Json::array() : rowsOf(ref.get<uint16_t>())) {
                const sim::Json* d = sim::findDrive(c, id.get<uint16_t>());
                if (!d || !fdeCapable(*d)) return sim::kStPlainDrive;
            }
    }
    for (const auto& vd : simcfg::arr(added, "virtualDrives")) {
        if (vd.value("encryption", 0) == 0) continue;
        for (const auto& ref : simcfg::arr(vd, "arrays"))
            for (const auto& id : isNew(ref.get<uint16_t>()) ? sim::Json::array() : rowsOf(ref.get<uint16_t>()))
                if (sim::Json* d = sim::findDrive(c, id.get<uint16_t>())) simsec::secureWith(*d, s);
    }
    return sim::kStOk;
}

namespace {

const char* const kCarried[] = {"missingFrom", "spare", "onDisk", "jbod"};

}  // namespace

void powerUp(const sim::Json& c, sim::Json& drive) {
    unseal(drive);
    sim::Json& ds = drive["security"];
    if (!ds.is_object() || !ds.value("secured", false)) return;
    const bool opens = ownKey(c, drive);
    ds["locked"] = !opens;
    ds["foreignKey"] = !opens;
    if (opens) return;
    // A drive the controller cannot open keeps what it carries, unread: it takes back
    // neither its row nor its spare's place and offers no configuration until a key opens it.
    sim::Json sealed = sim::Json::object();
    for (const char* key : kCarried)
        if (drive.contains(key)) {
            sealed[key] = std::move(drive[key]);
            drive.erase(key);
        }
    if (!sealed.empty()) drive["sealed"] = std::move(sealed);
}

void unseal(sim::Json& drive) {
    auto sealed = drive.find("sealed");
    if (sealed == drive.end()) return;
    sim::Json carried = std::move(*sealed);
    drive.erase("sealed");
    for (auto it = carried.begin(); it != carried.end(); ++it) drive[it.key()] = std::move(it.value());
}

void openLocked(sim::Json& system, sim::Json& c, const std::string& digest) {
    if (digest.empty() || !c["drives"].is_array()) return;
    // The drives to open, by device id: each arrival may change the drive list.
    std::vector<uint16_t> ids;
    for (const sim::Json& d : c["drives"])
        if (locked(d) && d["security"].value("keyDigest", std::string(1, '\0')) == digest)
            ids.push_back(static_cast<uint16_t>(d.value("deviceId", 0xFFFF)));
    const std::string own = security(c).value("keyDigest", "");
    for (uint16_t id : ids) {
        sim::Json* d = sim::findDrive(c, id);
        if (!d) continue;
        sim::Json& ds = (*d)["security"];
        ds["locked"] = false;
        ds["foreignKey"] = digest != own;
        sim::Json carried = d->value("sealed", sim::Json::object());
        d->erase("sealed");
        simpd::arrive(system, c, *d, carried);
    }
}

bool secureForeign(const sim::Json& c) {
    for (const auto& f : simcfg::arr(c, "foreignConfigs"))
        if (f.is_object() && f.contains("config"))
            for (const auto& vd : simcfg::arr(f["config"], "virtualDrives"))
                if (vd.value("encryption", 0) != 0) return true;
    return false;
}

void finishErase(sim::Json& system, sim::Json& c, const sim::Json& op) {
    uint32_t target = op.value("target", 0u);
    if (op.value("kind", "") == "erase") {
        if (sim::Json* d = sim::findDrive(c, static_cast<uint16_t>(target)))
            sim::logEvent(system, c, sim::Event::kPdEraseComplete, sim::pdEventArg(*d));
        return;
    }
    sim::logEvent(system, c, sim::Event::kVdEraseComplete, sim::ldEventArg(static_cast<uint8_t>(target)));
    sim::Json* vd = vdByTarget(c, static_cast<uint8_t>(target));
    if (!vd || !op.value("deleteVd", false)) return;
    // The virtual drive goes as a delete request would take it.
    sim::Handler del = sim::findDcmdHandler(0x03090000);
    if (!del) return;
    std::vector<uint8_t> none;
    sim::Request rq(sim::Request::kDcmd, system, c, 0x03090000, sim::kDirNone, none);
    rq.mbox[0] = target | (static_cast<uint32_t>(vd->value("sequence", 1)) << 16);
    del(rq);
}

}  // namespace simsec

SIM_AFTER_WORK(simops::Op::kErase, simops::Moment::kDone, simsec::finishErase);
SIM_AFTER_WORK(simops::Op::kVdErase, simops::Moment::kDone, simsec::finishErase);
SIM_DCMD(0x01150100, createKey);
SIM_DCMD(0x01150200, readCtrlKeyId);
SIM_DCMD(0x01150301, getKeyId);
SIM_DCMD(0x01150302, setKeyId);
SIM_DCMD(0x01150500, verifyKey);
SIM_DCMD(0x01150700, confirmChange);
SIM_DCMD(0x01150900, destroyKey);
SIM_DCMD(0x030C0000, makeSecure);
SIM_DCMD(0x03130100, startLdErase);
SIM_DCMD(0x03130200, stopLdErase);
SIM_DCMD(0x020F0100, startPdErase);
SIM_DCMD(0x020F0200, stopPdErase);
SIM_DCMD(0x020C0300, instantErase);
SIM_DCMD(0x020C0100, reprovision);
