// Driver commands answered by the host's controller driver: driver version
// (0xF0010100) and PCI location (0xF0010200), 112 bytes each.
#include "sim/SimCore.h"

namespace {

int driverVersion(sim::Request& rq) {
    // A missing host object counts as empty, so its texts are blank and the request still
    // succeeds. The four fields lie end to end: 12 + 16 = 28, 28 + 12 = 40, 40 + 20 = 60 and 60 +
    // 52 = 112, the end of the record.
    const sim::Json host = rq.system().value("host", sim::Json::object());
    rq.putText(12, 16, host.value("osName", ""));
    rq.putText(28, 12, host.value("osVersion", ""));
    rq.putText(40, 20, host.value("driverName", ""));
    rq.putText(60, 52, host.value("driverVersion", ""));
    return sim::kStOk;
}

int pciLocation(sim::Request& rq) {
    // Absent values are reported as 0; bytes 6 and 7 are not written.
    const sim::Json pci = rq.controller().value("pci", sim::Json::object());
    rq.put32(0, pci.value("bus", 0u));
    rq.put8(4, pci.value("device", 0));
    rq.put8(5, pci.value("function", 0));
    rq.put16(8, pci.value("vendorId", 0));
    rq.put16(10, pci.value("deviceId", 0));
    rq.put16(12, pci.value("subVendorId", 0));
    rq.put16(14, pci.value("subDeviceId", 0));
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0xF0010100, driverVersion);
SIM_DCMD(0xF0010200, pciLocation);
