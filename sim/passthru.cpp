// SCSI commands sent to drives: INQUIRY (0x12), ATA PASS-THROUGH(12) with
// IDENTIFY DEVICE or DOWNLOAD MICROCODE (0xA1, SATA drives only) and LOG SENSE (0x4D) of the
// temperature page 0x0D.
#include <cstring>
#include <string>

#include "sim/DriveState.h"
#include "sim/SimCore.h"
#include "sim/passthru_fwdl.h"

namespace {


int inquiry(sim::Request& rq) {
    sim::Json& c = rq.controller();
    const uint8_t* cdb = rq.cdb();
    if (cdb[1] & 0x01) return sim::refuseScsi(rq);  // no vital product data pages beyond the record
    rq.zero();
    if (sim::Json* d = sim::findDrive(c, rq.deviceId())) {
        rq.put8(0, 0);
        rq.put8(2, 6);
        rq.put8(3, 0x12);
        rq.put8(4, 91);
        rq.putPadded(8, 8, simpd::isSata(*d) ? std::string("ATA") : d->value("vendor", ""));
        rq.putPadded(16, 16, d->value("product", ""));
        rq.putPadded(32, 4, d->value("revision", ""));
        rq.putPadded(36, 20, d->value("serial", ""));
    } else if (sim::Json* e = sim::findEnclosure(c, rq.deviceId())) {
        rq.put8(0, 13);
        rq.put8(2, 6);
        rq.put8(4, 91);
        rq.putPadded(8, 8, e->value("vendor", ""));
        rq.putPadded(16, 16, e->value("product", ""));
        rq.putPadded(32, 4, e->value("revision", ""));
    }
    // The reply is cut to the command's allocation length: 36 asked of a 96-byte buffer reports 36
    // bytes transferred.
    uint32_t alloc = cdb[4];
    rq.setTransferred(alloc < rq.length() ? alloc : rq.length());
    return sim::kStOk;
}

// ATA string: two characters per word, the first in the high byte.
void putAtaString(sim::Request& rq, size_t at, size_t width, const std::string& s) {
    // i ^ 1 swaps each pair: "AB" puts B at byte 0 and A at byte 1. The width must be even, or the
    // last character would land one byte past the field.
    for (size_t i = 0; i < width; ++i) {
        char ch = i < s.size() ? s[i] : ' ';
        rq.put8(at + (i ^ 1), static_cast<uint8_t>(ch));
    }
}

int ataPassThrough(sim::Request& rq) {
    sim::Json* d = sim::findDrive(rq.controller(), rq.deviceId());
    // Tested first because the next line refuses ATA commands other than 0xEC. Byte 9 of the CDB
    // holds that command, hence the length test before it is read.
    if (d && simpd::isSata(*d) && rq.cdbLength() >= 10 && rq.cdb()[9] == 0x92) return simfwdl::ataDownloadMicrocode(rq);
    if (!d || !simpd::isSata(*d) || rq.cdbLength() < 10 || rq.cdb()[9] != 0xEC) return sim::refuseScsi(rq);
    rq.zero();
    rq.put16(0, 0x0040);
    // IDENTIFY data is laid out in 16-bit words, so word 10 starts at byte 20, word 23 at 46 and
    // word 27 at 54.
    putAtaString(rq, 20, 20, d->value("serial", ""));
    putAtaString(rq, 46, 8, d->value("revision", ""));
    putAtaString(rq, 54, 40, d->value("product", ""));
    uint64_t blocks = d->value("rawBlocks", uint64_t(0));
    // The 28-bit count stops at 0x0FFFFFFF; larger drives show their full size in the 64-bit count
    // at byte 200.
    rq.put32(120, static_cast<uint32_t>(blocks > 0x0FFFFFFF ? 0x0FFFFFFF : blocks));
    rq.put64(200, blocks);
    return sim::kStOk;
}

int logSense(sim::Request& rq) {
    sim::Json* d = sim::findDrive(rq.controller(), rq.deviceId());
    // The mask drops the page control bits and leaves the page code.
    if (!d || (rq.cdb()[2] & 0x3F) != 0x0D) return sim::refuseScsi(rq);
    rq.zero();
    int temp = d->value("temperature", 255);
    rq.put8(0, 0x0D);
    // Two parameters of 6 bytes each follow the 4-byte header, which gives 12.
    rq.put8(3, 12);
    rq.put8(7, 2);  // temperature parameter
    // 255 stands for no known temperature; that and a drive that is not spun up are reported as 0.
    rq.put8(9, temp == 255 || !d->value("spunUp", true) ? 0 : static_cast<uint8_t>(temp));
    rq.put8(11, 1);
    rq.put8(13, 2);  // reference temperature
    rq.put8(15, 60);
    return sim::kStOk;
}

}  // namespace

SIM_PASSTHROUGH(0x12, inquiry);
SIM_PASSTHROUGH(0xA1, ataPassThrough);
SIM_PASSTHROUGH(0x4D, logSense);
