/*
 * Builds and checks the header of a configuration save file and fits a restored record to the
 * drives now present. When saving, the header is filled from the finished record, since its
 * checksum covers those bytes. When restoring, the image check comes first and the re-mapping
 * after it, because the re-mapping walks the record by its own counts. The controller properties
 * at the end count towards the file length but are not covered by the checksum.
 */
#include "raid/ConfigSaveFile.h"

#include <cstring>

#include "raid/ConfigRecord.h"
#include "util/Bytes.h"

namespace {
const char kVersion[] = "1.00.00";
const char kSignature[] = "QelSASCONFIGSTRUCT";

}  // namespace

uint32_t cfgSaveChecksum(const uint8_t* record, uint32_t size) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size / 4; ++i) sum += rdU32(record + 4 * i);
    // Words 1 and 2 sum to 3 and give 0xFFFFFFFD; adding 3 wraps to 0.
    return 0u - sum;
}

void cfgSaveFillHeader(ConfigSaveHeader* header, const uint8_t* record, uint32_t size) {
    std::memset(header, 0, sizeof *header);
    std::memcpy(header->version, kVersion, sizeof kVersion);
    std::memcpy(header->signature, kSignature, sizeof kSignature);
    header->recordSize = size;
    header->checksum = cfgSaveChecksum(record, size);
    header->fileSize = (uint64_t)size + CFG_SAVE_OVERHEAD;
}

bool cfgSaveHeaderValid(const ConfigSaveHeader* header, uint64_t fileLength) {
    if (header->fileSize != fileLength) return false;
    // The terminator is tested separately, so the signature field must hold a proper string. The
    // version is not compared.
    return strncmp(header->signature, kSignature, sizeof header->signature) == 0 &&
           memchr(header->signature, 0, sizeof header->signature) != nullptr;
}

bool cfgSaveRecordValid(const ConfigSaveHeader* header, const uint8_t* record, uint32_t size) {
    if (size < sizeof(ConfigRecord) || size != header->recordSize) return false;
    if (rdU32(record) != size) return false;
    if ((uint32_t)(cfgSaveChecksum(record, size) - header->checksum) != 0) return false;
    ConfigRecord head;
    std::memcpy(&head, record, sizeof head);
    // A record size matters only when its section has entries; an empty section may carry any
    // value.
    if ((head.arrayCount && head.arrayRecordSize != sizeof(ArrayRecord)) ||
        (head.ldCount && head.ldRecordSize != sizeof(LdRecord)) ||
        (head.spareCount && head.spareRecordSize != sizeof(SpareRecord)))
        return false;
    if ((uint64_t)cfgRecordSize(0, 0, 0) + (uint64_t)head.arrayCount * sizeof(ArrayRecord) +
            (uint64_t)head.ldCount * sizeof(LdRecord) + (uint64_t)head.spareCount * sizeof(SpareRecord) !=
        size)
        return false;
    const uint8_t* at = record + sizeof(ConfigRecord);
    for (unsigned i = 0; i < head.arrayCount; ++i, at += sizeof(ArrayRecord))
        if (at[offsetof(ArrayRecord, driveCount)] > 32) return false;
    // Skips the virtual drives to reach the spares: with 2 arrays and 1 virtual drive they start
    // at 32 + 576 + 256 = 864.
    at += (size_t)head.ldCount * sizeof(LdRecord);
    for (unsigned i = 0; i < head.spareCount; ++i, at += sizeof(SpareRecord))
        if (at[offsetof(SpareRecord, arrayCount)] > 16) return false;
    return true;
}

int cfgSaveCheckImage(const uint8_t* image, size_t length) {
    if (length < sizeof(ConfigSaveHeader)) return -1;
    ConfigSaveHeader header;
    std::memcpy(&header, image, sizeof header);
    if (!cfgSaveHeaderValid(&header, length)) return -1;
    uint32_t size = header.recordSize;
    // Added in 64 bits, as a size of 0xFFFFFFF0 plus 152 would wrap to 136 in 32 bits and pass.
    if ((uint64_t)size + CFG_SAVE_OVERHEAD > length) return -1;
    return cfgSaveRecordValid(&header, image + sizeof header, size) ? 0 : -1;
}

// Edits the record in place, so a failure midway leaves earlier entries changed and drives spun
// up. The saved checksum need not match afterwards.
int cfgSaveRemap(uint8_t* record, CfgSaveDriveMap& drives) {
    ConfigRecord* rec = reinterpret_cast<ConfigRecord*>(record);
    for (unsigned a = 0; a < rec->arrayCount; ++a) {
        ArrayRecord* array = cfgArray(rec, a);
        for (unsigned k = 0; k < array->driveCount && k < 32; ++k) {
            ArrayDriveEntry& e = array->drives[k];
            // An empty position has no drive to look up; without this skip, the lookup could fail
            // the whole restore.
            if (e.deviceId == 0xFFFF) continue;
            uint16_t seq = 0;
            if (drives.sequenceOf(e.deviceId, &seq) != 0) return -1;
            e.sequence = seq;
            int st = drives.spinUp(e.deviceId);
            if (st != 0) return st;
        }
    }
    for (unsigned l = 0; l < rec->ldCount; ++l) cfgLd(rec, l)->properties.sequence = 0;
    for (unsigned s = 0; s < rec->spareCount; ++s) {
        SpareRecord* spare = cfgSpare(rec, s);
        uint16_t seq = 0;
        if (drives.sequenceOf(spare->deviceId, &seq) != 0) return -1;
        spare->sequence = seq;
    }
    return 0;
}
