// READ DEFECT DATA(10) (SCSI 0x37) sent to drives: the defect list header with the length
// of the primary or grown list, from the drive's "primaryDefects" and "grownDefects" counts.
#include "sim/SimCore.h"

namespace {

constexpr size_t kDefectEntry = 8;  // physical-sector format

int readDefectData(sim::Request& rq) {
    sim::Json* d = sim::findDrive(rq.controller(), rq.deviceId());
    if (!d) {
        rq.setScsiStatus(sim::kScsiCheckCondition);
        rq.setTransferred(0);
        return sim::kStScsiError;
    }
    const uint8_t* cdb = rq.cdb();
    bool primary = (cdb[2] & 0x10) != 0;
    uint32_t entries = d->value(primary ? "primaryDefects" : "grownDefects", 0u);
    uint32_t bytes = entries * kDefectEntry;
    if (bytes > 0xFFFF) bytes = 0xFFF8;
    uint16_t allocation = static_cast<uint16_t>((cdb[7] << 8) | cdb[8]);
    rq.zero();
    rq.put8(1, static_cast<uint8_t>(cdb[2] & 0x1F));
    rq.put8(2, static_cast<uint8_t>(bytes >> 8));
    rq.put8(3, static_cast<uint8_t>(bytes));
    // Only the header is written: the list itself is not kept.
    rq.setTransferred(allocation < 4 ? allocation : 4);
    return sim::kStOk;
}

}  // namespace

SIM_PASSTHROUGH(0x37, readDefectData);
