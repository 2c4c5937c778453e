// The security a drive carries (sim/DriveSecurity.h).
#include "sim/DriveSecurity.h"

namespace simsec {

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

}  // namespace simsec
