// The security a drive carries (sim/DriveSecurity.h).
#include "sim/DriveSecurity.h"

#include "sim/events.h"

namespace simsec {

// Keeps a drive's security as an object on the drive: securing copies the key's id and digest into
// it, erasing clears the flags and drops the digest. Whose key it is gets decided by digest, not
// by id.
void secureWith(sim::Json& d, const sim::Json& s) {
    sim::Json& ds = d["security"];
    if (!ds.is_object()) ds = sim::Json::object();
    ds["fdeEnabled"] = true;
    ds["secured"] = true;
    ds["keyId"] = s.value("keyId", "");
    ds["keyDigest"] = s.value("keyDigest", "");
}

bool driveLocked(const sim::Json& d) {
    auto s = d.find("security");
    return s != d.end() && s->is_object() && s->value("locked", false);
}

void secureDrive(const sim::Json& c, sim::Json& drive) { secureWith(drive, c.value("security", sim::Json::object())); }

bool secured(const sim::Json& drive) {
    auto s = drive.find("security");
    return s != drive.end() && s->is_object() && s->value("secured", false);
}

bool ownKey(const sim::Json& c, const sim::Json& drive) {
    const sim::Json s = c.value("security", sim::Json::object());
    const sim::Json ds = drive.value("security", sim::Json::object());
    // The drive must have a digest of its own, because two missing ones would take the same
    // default and compare equal.
    return s.value("keyAssigned", false) && ds.contains("keyDigest") &&
           ds.value("keyDigest", "") == s.value("keyDigest", "");
}

void eraseSecurity(sim::Json& d) {
    // Creates the object on a drive that had none.
    sim::Json& s = d["security"];
    s["secured"] = false;
    s["locked"] = false;
    s["foreignKey"] = false;
    s["keyId"] = "";
    // Removed, not blanked, so that ownKey finds no digest.
    s.erase("keyDigest");
}

void repurpose(sim::Json& system, sim::Json& c, sim::Json& drive) {
    eraseSecurity(drive);
    sim::logEvent(system, c, sim::Event::kInstantErase, sim::pdEventArg(drive));
}

}  // namespace simsec
