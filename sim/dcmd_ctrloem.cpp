// OEM information (0x010E8481, 24 bytes) and manufacturing defaults (0x010E0201, 72 bytes).
#include "SimCore.h"

namespace {

int getOemInfo(sim::Request& rq) {
    const sim::Json oem = rq.controller().value("oem", sim::Json::object());
    rq.put8(0, oem.value("oemId", 0));
    rq.put8(1, oem.value("clusterDisabled", 0));
    rq.put8(2, oem.value("sasDisabled", 0));
    rq.put8(3, oem.value("maxDisks", 0));
    rq.put8(4, oem.value("raid6Enabled", 1));
    rq.put8(5, oem.value("wideCacheDisabled", 0));
    rq.put8(6, oem.value("raid5Disabled", 0));
    rq.put8(7, oem.value("securityEnabled", 1));
    rq.put8(9, oem.value("ctioEnabled", 0));
    rq.put8(10, oem.value("snapshot", 0));
    rq.put8(11, oem.value("lumidex", 0));
    rq.put8(12, oem.value("reducedFeatureSet", 0));
    rq.put8(13, oem.value("cacheOffload", 0));
    rq.put8(14, oem.value("lumidexWriteBack", 0));
    return sim::kStOk;
}

// Manufacturing defaults in the firmware's encodings: write policy 0 write through,
// 1 write back, 2 adaptive; read policy 0 none, 1 read-ahead, 2 adaptive; cached IO 1.
int getMfgDefaults(sim::Request& rq) {
    const sim::Json m = rq.controller().value("manufacturing", sim::Json::object());
    rq.put64(0, rq.controller().value("info", sim::Json::object()).value("sasAddress", uint64_t(0)));
    rq.put8(10, m.value("stripCode", 7));
    rq.put8(12, m.value("writePolicy", 1));
    rq.put8(13, m.value("readPolicy", 1));
    rq.put8(14, m.value("cachedBadBbu", 0));
    rq.put8(15, m.value("cachedIo", 0));
    rq.put8(49, m.value("uncertifiedHddPolicy", 0));
    rq.put8(50, m.value("treatR1eAsR10", 0));
    rq.put8(55, m.value("powerSavingOptions", 0));
    rq.put8(64, m.value("joinMirrorDisabled", false) ? 0x10 : 0x00);
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x010E8481, getOemInfo);
SIM_DCMD(0x010E0201, getMfgDefaults);
