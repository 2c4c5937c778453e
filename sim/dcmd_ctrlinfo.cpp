// Controller information record (0x01010000, 2,048 bytes), also the answer
// of the library's controller-information request.
#include "SimCore.h"

namespace {

void putComponent(sim::Request& rq, unsigned index, const char* name, const sim::Json& info, const char* key) {
    size_t at = 184 + 72 * index;
    rq.putText(at, 8, name);
    rq.putText(at + 8, 32, info.value(key, ""));
}

int getCtrlInfo(sim::Request& rq) {
    const sim::Json& c = rq.controller();
    const sim::Json pci = c.value("pci", sim::Json::object());
    const sim::Json info = c.value("info", sim::Json::object());
    rq.put16(0, pci.value("vendorId", 0));
    rq.put16(2, pci.value("deviceId", 0));
    rq.put16(4, pci.value("subVendorId", 0));
    rq.put16(6, pci.value("subDeviceId", 0));

    rq.put32(180, 3);
    putComponent(rq, 0, "APP", info, "firmwareVersion");
    putComponent(rq, 1, "BIOS", info, "biosVersion");
    putComponent(rq, 2, "BTBL", info, "bootBlockVersion");

    rq.put8(1341, info.value("maxSpans", 8));
    rq.put8(1343, info.value("maxLds", 64));
    rq.putText(1344, 80, info.value("productName", ""));

    uint8_t levels = 0;
    for (const auto& l : info.value("raidLevels", sim::Json::array())) {
        int level = l.get<int>();
        levels |= level == 0 ? 0x01 : level == 1 ? 0x02 : level == 5 ? 0x04 : level == 6 ? 0x10 : 0;
    }
    rq.put8(1500, levels);
    rq.put8(1505, info.value("spanning", false) ? 0x01 : 0x00);
    rq.put8(1512, info.value("minStripCode", 3));
    rq.put8(1513, info.value("maxStripCode", 11));
    rq.putText(1600, 96, info.value("packageVersion", ""));
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x01010000, getCtrlInfo);
