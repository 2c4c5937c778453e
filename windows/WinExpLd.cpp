/*
 * Finds which Windows physical disk shows a given virtual drive or snapshot view, by comparing
 * SCSI device identification data from both sides. One step asks the controller firmware for the
 * identification image of each drive or view and builds a table of them. The next opens the
 * Windows disks by number, reads the same inquiry page from each and compares it with the table.
 * The two public methods differ only in which table is built; everything after that is shared.
 * Nothing is kept between calls, so each call builds its table and probes the disks anew.
 */
#include "windows/WinExpLd.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ctrl/Controller.h"
#include "ctrl/DpParams.h"
#include "raid/OzmData.h"
#include "ctrl/Dcmd.h"
#include "platform/device.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/LdRecords.h"
#include "raid/SnapshotRecords.h"

namespace {

// Disk numbers 0 to 255 are tried, so a number also fits in one byte.
const int kMaxDisks = 256;
const uint32_t kImageSize = sizeof(LdInfo::deviceIdImage);
// LdImage holds either kind of image and one comparison serves both, so the two record types must
// carry images of equal size.
static_assert(sizeof(SnapshotView::deviceIdImage) == kImageSize, "view image size");

#pragma pack(push, 1)

// The pass-through buffer of the device identification inquiry: the request, its sense
// area and the page read.
struct IdentificationInquiry {
    // The request must take 44 bytes: with the 4 reserved bytes the sense area starts at 48, and
    // 48 + 32 puts the page at 80.
    plat::ScsiPassThrough request;  // 0
    uint8_t reserved44[4];
    uint8_t sense[32];  // 48
    uint8_t page[96];   // 80
};

#pragma pack(pop)

static_assert(sizeof(IdentificationInquiry) == 176, "IdentificationInquiry size");
// The driver is given these offsets and writes there, so the areas must not move.
static_assert(offsetof(IdentificationInquiry, sense) == 48 && offsetof(IdentificationInquiry, page) == 80,
              "IdentificationInquiry areas");

// targetId is the firmware's number of the drive or view, and is what a look-up is finally matched
// on.
struct LdImage {
    uint32_t targetId;
    uint8_t image[kImageSize];
};

struct DiskName {
    uint32_t targetId;
    uint32_t disk;
    uint32_t pathId;
    uint32_t scsiTarget;
    char name[16];
};

int readRecord(Controller* ctrl, uint32_t opcode, uint32_t mbox0, std::vector<uint8_t>& buf) {
    return sendDcmd(ctrl, opcode, buf.data(), uint32_t(buf.size()), mbox0);
}

// The device identification images of the controller's virtual drives. The
// drive list comes from the run's firmware data cache and the controller
// information is read once, so a look-up repeats no read.
int buildLdTable(Controller* ctrl, std::vector<LdImage>& table) {
    // Without a data cache the status is -1 and the table stays empty.
    OzmData* data = OzmData::getInstance(ctrl);
    LdListRecord* list = nullptr;
    int st = data ? data->getLdList(&list) : -1;
    if (st != 0) return st;
    ControllerInfo info;
    bool infoRead = false;
    int infoStatus = 0;
    for (uint32_t i = 0; i < list->count && i < LdListRecord::MAX_ENTRIES; ++i) {
        uint8_t t = list->entries[i].targetId;
        // Reading on the first entry means an empty list costs no read. The status is remembered
        // too, so a failed read is not tried again for the later entries.
        if (!infoRead) {
            infoStatus = readControllerInfo(ctrl, &info);
            infoRead = true;
        }
        st = infoStatus;
        if (st != 0) continue;
        // Target ids run from 0 to maxLds - 1; with maxLds 64, id 64 is refused before any record
        // is requested.
        if (t >= info.maxLds) {
            st = -1;
            continue;
        }
        std::vector<uint8_t> ld(sizeof(LdInfo));
        st = readRecord(ctrl, OPC_LD_INFO, t, ld);
        if (st != 0) continue;
        LdImage e;
        e.targetId = t;
        memcpy(e.image, recordAt<LdInfo>(ld.data()).deviceIdImage, kImageSize);
        table.push_back(e);
    }
    return st;
}

// The device identification images of the controller's snapshot views.
int buildViewTable(Controller* ctrl, std::vector<LdImage>& table) {
    // The header and one view first, for the count.
    std::vector<uint8_t> first(sizeof(ViewListHeader) + sizeof(SnapshotView));
    // This buffer has room for one view only, so just the count is taken from it and the full list
    // is read again below.
    int st = readRecord(ctrl, OPC_VIEW_LIST, 0, first);
    if (st != 0) return st;
    uint32_t count = recordAt<ViewListHeader>(first.data()).count;
    // Bounds the allocation that follows, as the count comes from the firmware.
    if (count > 255) return -1;
    // first already includes one view, so a count of 3 gives the header and 4 views. The loop
    // stays within the buffer because it uses this same count.
    std::vector<uint8_t> list(first.size() + sizeof(SnapshotView) * count);
    st = readRecord(ctrl, OPC_VIEW_LIST, 0, list);
    if (st != 0) return st;
    ControllerInfo info;
    bool infoRead = false;
    int infoStatus = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t v = recordAt<SnapshotView>(list.data(), sizeof(ViewListHeader) + sizeof(SnapshotView) * i).targetId;
        if (!infoRead) {
            infoStatus = readControllerInfo(ctrl, &info);
            infoRead = true;
        }
        st = infoStatus;
        if (st != 0) continue;
        std::vector<uint8_t> rec(sizeof(SnapshotView));
        st = readRecord(ctrl, OPC_VIEW_INFO, v, rec);
        if (st != 0) continue;
        LdImage e;
        e.targetId = v;
        memcpy(e.image, recordAt<SnapshotView>(rec.data()).deviceIdImage, kImageSize);
        table.push_back(e);
    }
    return st;
}

// Reads disk n's SCSI address and device identification page; 0 or -1.
int probeDisk(int n, uint8_t address[8], uint8_t page[96], bool* opened) {
    char path[40];
    snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", n);
    plat::DevHandle dev = nullptr;
    *opened = false;
    if (plat::devOpen(path, false, &dev) != 0) return -1;
    *opened = true;
    memset(address, 0, 8);
    // The first field of the address structure is its own length, 8 bytes.
    address[0] = 8;
    int e = plat::devIoControl(dev, plat::IOCTL_SCSI_GET_ADDRESS, address, 8, address, 8, nullptr);
    // The handle is closed before the status is tested, so the failure path does not leak it.
    plat::devClose(dev);
    if (e != 0) return -1;
    if (plat::devOpen(path, false, &dev) != 0) return -1;
    // Zeroed so that a page the device did not fill fails the page code test in matchDisks.
    IdentificationInquiry q = {};
    q.request.length = sizeof q.request;
    const uint8_t cdb[6] = {0x12, 0x01, 0x83, 0x00, 0x60, 0x00};  // inquiry, page 0x83, 96 bytes
    q.request.cdbLength = sizeof cdb;
    q.request.senseInfoLength = sizeof q.sense;
    q.request.dataIn = 1;
    q.request.dataTransferLength = sizeof q.page;
    q.request.timeOutValue = 2;
    q.request.dataBufferOffset = offsetof(IdentificationInquiry, page);
    q.request.senseInfoOffset = offsetof(IdentificationInquiry, sense);
    memcpy(q.request.cdb, cdb, sizeof cdb);
    // Only the request goes in, but the whole buffer comes back, as the sense and page areas lie
    // behind the request.
    e = plat::devIoControl(dev, plat::IOCTL_SCSI_PASS_THROUGH, &q, sizeof q.request, &q, sizeof q, nullptr);
    plat::devClose(dev);
    if (e != 0) return -1;
    memcpy(page, q.page, sizeof q.page);
    return 0;
}

// Windows disks whose identification page matches a table entry.
int matchDisks(const std::vector<LdImage>& table, std::vector<DiskName>& names) {
    int st = 0;
    for (int n = 0; n < kMaxDisks; ++n) {
        uint8_t address[8], page[96];
        bool opened = false;
        st = probeDisk(n, address, page, &opened);
        if (st != 0) continue;
        // Byte 1 is the page code, and the low four bits of byte 5 are the type of the first
        // identifier; 3 is an NAA name. Other disks cannot be matched.
        if (page[1] != 0x83 || (page[5] & 0x0F) != 3) {
            st = -1;
            continue;
        }
        // Byte 3 counts the bytes after the 4-byte header: 0x20 gives 36 bytes to compare, cut to
        // the image size if larger.
        size_t len = size_t(page[3]) + 4;
        if (len > kImageSize) len = kImageSize;
        for (const LdImage& e : table) {
            if (e.image[3] != page[3] || memcmp(e.image, page, len) != 0) continue;
            DiskName d = {};
            d.targetId = e.targetId;
            d.disk = uint32_t(n);
            d.pathId = address[5];
            d.scsiTarget = address[6];
            snprintf(d.name, sizeof d.name, "%s %d", "Disk", int(uint8_t(n)));  // n < 256
            names.push_back(d);
            // A disk gets at most one name, from the first entry that matches.
            break;
        }
        // Stops once there are as many names as entries, which spares opening the remaining disk
        // numbers.
        if (names.size() == table.size()) return 0;
    }
    return st;
}

int lookUp(bool views, uint32_t targetId, char* name, Controller* ctrl) {
    std::vector<LdImage> table;
    std::vector<DiskName> names;
    int st = ctrl ? (views ? buildViewTable(ctrl, table) : buildLdTable(ctrl, table)) : -1;
    if (st == 0 && !table.empty()) st = matchDisks(table, names);
    const char* found = "NULL";
    // The names are searched whatever the status. Disks were tried in rising order, so the
    // lowest-numbered disk of a target id wins.
    for (const DiskName& d : names) {
        if (d.targetId == targetId) {
            found = d.name;
            break;
        }
    }
    // The caller's buffer must hold OS_DEVICE_NAME_SIZE bytes. It is written on failure as well,
    // then with the text "NULL", not a null pointer.
    snprintf(name, OS_DEVICE_NAME_SIZE, "%s", found);
    return st;
}

}  // namespace

// Here targetId is a virtual drive's, matched against the virtual drive table.
int WinExpLd::getOsDeviceName(uint32_t targetId, char* name, Controller* ctrl) {
    return lookUp(false, targetId, name, ctrl);
}

// Here targetId is a snapshot view's, matched against the view table.
int WinExpLd::lookupOsDeviceName(uint32_t targetId, char* name, Controller* ctrl) {
    return lookUp(true, targetId, name, ctrl);
}
