/*
 * Carries out a parsed snapshot command on one controller: switching snapshots on or off, taking
 * and deleting snapshots and views, setting properties and printing information. process()
 * refreshes the RAID manager, checks that the adapter supports the feature, resolves the first
 * listed drive into a Ctx and passes that to the handler for the sub-command. Handlers return 0 or
 * an error status and leave the Ctx's drive id for process() to delete. A snapshot goes through
 * flushDiskCache, which locks and flushes the Windows disks around the firmware call, and its
 * results come back in the same request blocks that were sent.
 */
#include "windows/SnapShotCp.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "raid/RaidManager.h"
#include "windows/SnapShot.h"
#include "ctrl/System.h"
#include "TokenIds.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "platform/device.h"
#include "raid/SnapshotRecords.h"

namespace {

CpRegistration<SnapShotCp> snapShotCpRegistration;

// Applies to each disk separately, once for a pending lock and again for a pending unlock, so
// three slow disks can hold a snapshot command up for as long as three minutes.
const uint32_t kLockWaitMs = 30000;

#pragma pack(push, 1)

// The block of a snapshot or view request, one per drive: the first 72 bytes of a view
// record, with the drive's reference in its first word. The firmware fills in the
// time stamps and the view's target id.
struct SnapshotRequest {
    // Packed by vdRef(): the target id in the low byte and the sequence number from bit 16.
    uint32_t vdRef;                  // 0
    SnapshotTimeStamp snapshotTime;  // 4
    uint8_t snapshotName[16];        // 12
    uint8_t reserved28[4];
    // Callers convert from MB at 2048 sectors of 512 bytes each, so 100 MB is sent as 204800.
    uint64_t viewCapacity;          // 32: sectors
    uint8_t viewName[16];           // 40
    SnapshotTimeStamp viewCreated;  // 56
    uint8_t accessPolicy;           // 64
    uint8_t viewTargetId;           // 65
    uint8_t reserved66[6];
};

// The repository's space (snapshot query 0x0C): the count of holes at 8, then the holes.
struct RepositorySpaceHeader {
    uint8_t reserved0[8];
    uint8_t holeCount;  // 8
    uint8_t reserved9[7];
};
// Hole h starts 16 + 24 * h bytes into the query's buffer, so hole 2 is at byte 64.
struct RepositoryHole {
    uint8_t recoverable;     // 0
    uint8_t sourceTargetId;  // 1
    uint8_t reserved2[14];
    uint64_t sizeMb;  // 16
};

// The header of the repository mapping: the count, then from 11 the target ids.
struct RepositoryMappingHeader {
    uint8_t reserved0[4];
    uint32_t count;  // 4
    // These bytes bring the size to 11. Without the packing the struct would be padded to 12, and
    // m + 1 in repositoryInfo would step over the first target id.
    uint8_t reserved8[3];
};

#pragma pack(pop)

const uint32_t kBlockSize = sizeof(SnapshotRequest);
// The code casts between SnapshotRequest, VdBlock72 and raw buffers, so the layouts must agree
// byte for byte. These checks stop the build when a changed field would shift the data sent to the
// firmware.
static_assert(sizeof(SnapshotRequest) == sizeof(VdBlock72), "SnapshotRequest size");
static_assert(offsetof(SnapshotRequest, snapshotTime) == offsetof(SnapshotView, snapshotTime), "request time");
static_assert(offsetof(SnapshotRequest, snapshotName) == offsetof(SnapshotView, snapshotName), "request name");
static_assert(offsetof(SnapshotRequest, viewCapacity) == offsetof(SnapshotView, capacity), "request capacity");
static_assert(offsetof(SnapshotRequest, viewName) == offsetof(SnapshotView, name), "request view name");
static_assert(offsetof(SnapshotRequest, viewCreated) == offsetof(SnapshotView, created), "request view time");
static_assert(offsetof(SnapshotRequest, accessPolicy) == offsetof(SnapshotView, accessPolicy), "request policy");
static_assert(offsetof(SnapshotRequest, viewTargetId) == offsetof(SnapshotView, targetId), "request target");
static_assert(sizeof(RepositorySpaceHeader) == 16, "RepositorySpaceHeader size");
static_assert(sizeof(RepositoryHole) == 24, "RepositoryHole size");
static_assert(offsetof(RepositoryHole, sizeMb) == 16, "RepositoryHole size field");
static_assert(sizeof(RepositoryMappingHeader) == 11, "RepositoryMappingHeader size");

void text(const char* t) { printMessage(kMsgText, t); }
void nl() { printMessage(kMsgNewline); }

// Scales a 16-bit fraction to 0..100 and rounds down: 65535 gives 100, 32768 gives 50 and 655
// gives 0. The product is at most 6553500, well within 32 bits.
int percent(uint16_t v) { return int(uint32_t(v) * 100 / 65535); }

// A 16-byte firmware name field as text.
std::string name16(const uint8_t* p) {
    // A name that uses all 16 bytes has no terminating NUL, so the scan is bounded and the string
    // is built from a length.
    size_t n = 0;
    while (n < 16 && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Copies at most 16 bytes of the name into the 16-byte field, up to its first NUL, and
// zero-fills the rest of the field.
void putName(uint8_t* field, const string& name) {
    const char* text = name.c_str();
    // A 20-character name is cut to 16 and leaves no NUL in the field, which name16 allows for
    // when it reads one back.
    size_t n = 0;
    while (n < 16 && text[n]) ++n;
    memset(field, 0, 16);
    memcpy(field, text, n);
}

// A firmware time stamp as the 8-byte block of a request.
VdBlock8 blockOf(const SnapshotTimeStamp& s) {
    VdBlock8 block;
    static_assert(sizeof block.b == sizeof s, "time block size");
    memcpy(block.b, &s, sizeof s);
    return block;
}

// The typed time as the 8-byte block of a delete request.
VdBlock8 timeBlock(const SnapshotTime& t) {
    // Zeroed first, so that any byte of the stamp with no typed counterpart goes out as 0.
    SnapshotTimeStamp s = {};
    s.year = t.year;
    s.month = t.month;
    s.day = t.day;
    s.hour = t.hour;
    s.minute = t.minute;
    s.second = t.second;
    return blockOf(s);
}

// Compares field by field, down to the second, because a typed time has no value for the rest of
// the eight bytes. A field left at its not-given mark is compared like any other value, so a time
// typed without an hour matches only a stamp whose hour is 0xFF.
bool sameTime(const SnapshotTimeStamp& s, const SnapshotTime& t) {
    return s.year == t.year && s.month == t.month && s.day == t.day && s.hour == t.hour && s.minute == t.minute &&
           s.second == t.second;
}

// Two firmware time stamps, all eight bytes.
bool sameStamp(const SnapshotTimeStamp& a, const SnapshotTimeStamp& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Time stamp as month/day/year arguments of the catalogue texts.
#define MDY(s) int((s).month), int((s).day), int((s).year), int((s).hour), int((s).minute), int((s).second)
// Expands to six separate arguments and evaluates s six times, so pass a plain field and nothing
// with side effects. The order must match the placeholders of the message it is used with.
#define YMD(s) int((s).year), int((s).month), int((s).day), int((s).hour), int((s).minute), int((s).second)

// Values from 3 upwards all read as Optimal.
const char* statusName(uint8_t s) {
    return s == 0 ? "Offline" : s == 1 ? "Partially Degraded" : s == 2 ? "Degraded" : "Optimal";
}

// Code 1 has an empty name, and codes from 4 up give the same empty text instead of reading past
// the table.
const char* policyName(uint8_t p) {
    static const char* const names[] = {"RW", "", "RO", "BLK"};
    return p < 4 ? names[p] : "";
}

// Target 5 with sequence 3 gives 0x00030005. Callers get the target id back with ref & 0xFF.
uint32_t vdRef(VdIdOzm* id) { return uint32_t(id->getTargetId() & 0xFF) | uint32_t(id->getSequence()) << 16; }

// Looks a drive up by number; the id is the caller's to delete.
int lookUp(RaidManager* rm, uint8_t number, VdIdOzm** id, VirtualDisk** vd) {
    *id = new VdIdOzm(number, number, VdIdOzm::SEQUENCE_UNKNOWN);
    *vd = nullptr;
    // The id is allocated before the lookup and exists even when this fails, so callers delete it
    // on their error paths too.
    int st = rm->getVd(*id, vd);
    // A success status without a drive is turned into -1, so a caller that sees 0 can use *vd
    // without a null check.
    return st == 0 && *vd ? 0 : (st ? st : -1);
}

// Returns an empty string when no ExpLd is available. The view flag picks the lookup, since the
// target id may belong to a view or to an ordinary drive.
std::string osName(uint8_t targetId, Controller* ctrl, bool view) {
    char name[OS_DEVICE_NAME_SIZE] = {};
    ExpLd* e = getExpLd(255);
    if (e) {
        if (view) e->lookupOsDeviceName(targetId, name, ctrl);
        else e->getOsDeviceName(targetId, name, ctrl);
    }
    // Guarantees an end to the text, even if the lookup filled the whole buffer.
    name[OS_DEVICE_NAME_SIZE - 1] = 0;
    return name;
}

// What process() has resolved before a handler runs. source, id, vd and ref all describe the first
// listed drive; handlers that work on more drives look up the others themselves. For
// SNAP_VIEW_INFO the lookup may have failed, so vd can be null and ref stays 0, and viewInfo uses
// neither.
struct Ctx {
    CpController* cp;
    Controller* ctrl;
    int adapter;
    SnapShotParsedObject* po;
    RaidManager* rm;
    uint8_t source;
    // Owned by process(). A handler that deleted it would cause a second delete there.
    VdIdOzm* id;
    VirtualDisk* vd;
    uint32_t ref;
};

// ---- enable, disable, clean, properties -------------------------------------------

int enable(Ctx& c) {
    // The checks down to the boot drive test change nothing, so a refusal leaves the drive as it
    // was. The first one keeps a drive that holds snapshots for others from becoming a source
    // itself.
    if (c.vd->isSnapshotRepository() == 1) {
        text("\nThis VD is Snapshot repository. can not Enable snapshot\n");
        return -1;
    }
    if (c.vd->isSnapshotEnabled() == 1) {
        text("Snapshot is already enabled on this VD");
        nl();
        return -1;
    }
    uint64_t size = 0;
    int st = c.vd->getSize(&size);
    if (st != 0) {
        text("Failed to get the Ld size");
        nl();
        return st;
    }
    uint8_t repo = c.po->getTargetId();
    // Tested before lookUp so that a wrong repository number gets a message that names it.
    if (!c.rm->vdExists(repo, 0)) {
        printMessage(kMsgVdMissing, c.adapter, int(repo));
        return -1;
    }
    // The typed size is in MB, with 2048 sectors to each: 10240 MB becomes 20971520 sectors.
    uint64_t sectors = c.po->getSize() * 2048;
    VdIdOzm* rid = nullptr;
    VirtualDisk* rvd = nullptr;
    if (lookUp(c.rm, repo, &rid, &rvd) != 0) {
        delete rid;
        printMessage(kMsgFailedToGet, "VD object");
        return -1;
    }
    // Copied out because the id is freed on the next line, while the boot test and the enable
    // request still need the target.
    uint8_t repoTarget = uint8_t(rid->getTargetId());
    delete rid;
    // The boot drive cannot hold snapshots; this refusal bypasses the output sink.
    Adapter* adapter = nullptr;
    VirtualDisk* boot = nullptr;
    // When there is no boot drive, or it cannot be fetched, the test is passed over and enabling
    // goes on.
    if (c.rm->getAdapter(&adapter) == 0 && adapter && adapter->getBootVirtualDisk(&boot) == 0 && boot) {
        VdIdOzm* bootId = dynamic_cast<VdIdOzm*>(boot->getId());
        if (bootId && bootId->getTargetId() == repoTarget) {
            printf("Virtual Drive %d is configured as a Boot drive. Cannot be used as snapshot repository",
                   int(repoTarget));
            return -1;
        }
    }
    // The 64-bit sector count travels as two 32-bit halves, low half first. 3145728 MB is
    // 0x180000000 sectors, sent as 0x80000000 and 1.
    st = c.vd->enableSnapshot(uint32_t(sectors), uint32_t(sectors >> 32), repoTarget,
                              c.po->autoSnapshot != SNAP_NOT_GIVEN ? 1 : 0);
    if (st != 0) {
        text("Failed to enable the snapshot");
        nl();
        return st;
    }
    text("Snapshot is Enabled");
    nl();
    // Snapshots are already on at this point. A failure from here on returns an error but does not
    // switch them off again.
    if (c.po->autoDeleteOldestSnapshot != SNAP_NOT_GIVEN) {
        if (c.vd->beginUpdate() != 0) {
            nl();
            text("beginUpdate() failed on Vd object");
            nl();
            return -1;
        }
        // Stored inverted: 0 switches automatic deletion on.
        st = c.vd->setAutoDeleteOldestSnapshot(0);
        if (st != 0) {
            text("Failed to update VD property autoDeleteOldestSnapshot");
            nl();
        } else {
            if (c.vd->endUpdate() != 0) {
                nl();
                text("endUpdate() failed on Vd object");
                nl();
                return -1;
            }
            text("\nAutodeleteoldestSnapshot is set on Vd object");
            nl();
        }
    }
    return st;
}

int disable(Ctx& c) {
    // Asks the drive first, so that a refusal gets its own message and no request is sent.
    if (!c.vd->canDisableSnapshot()) {
        text("Disabling Snapshot is not allowed on this VD");
        return -1;
    }
    // Passes the packed reference, which carries the sequence number as well as the target id.
    int st = c.vd->disableSnapshotOf(c.ref);
    text(st != 0 ? "Failed to disable to Snapshot on Vd object" : "Snapshot is disabled");
    return st;
}

int clean(Ctx& c) {
    int st = c.vd->cleanSnapshotRepository();
    text(st != 0 ? "Failed to collect the garbage for Snapshot Repository"
                 : "collected the garbage for Snapshot Repository");
    return st;
}

int setProperties(Ctx& c) {
    // Property changes go between beginUpdate and endUpdate, and success is reported only after
    // endUpdate has accepted them.
    if (c.vd->beginUpdate() != 0) {
        nl();
        text("beginUpdate() failed on Vd object");
        nl();
        return -1;
    }
    int st = 0;
    if (c.po->autoSnapshot != SNAP_NOT_GIVEN) st = c.vd->setAutoSnapshot(c.po->autoSnapshot);
    // The setter takes the inverse of the typed flag: 1 (on) is passed as 0, and 0 (off) as 1.
    if (c.po->autoDeleteOldestSnapshot != SNAP_NOT_GIVEN)
        st = c.vd->setAutoDeleteOldestSnapshot(c.po->autoDeleteOldestSnapshot ? 0 : 1);
    if (st != 0) {
        nl();
        text("Failed to set the property on Vd object");
        nl();
        return st;
    }
    if (c.vd->endUpdate() != 0) {
        nl();
        text("endUpdate() failed on Vd object");
        nl();
        return -1;
    }
    nl();
    text("Succesfully updated the VD property");
    nl();
    return 0;
}

// ---- take and delete snapshots --------------------------------------------------------

int take(Ctx& c) {
    // One firmware request covers the whole drive list, so the drives are checked first and the
    // blocks are built afterwards.
    uint8_t n = c.po->getLdCount();
    int st = 0;
    if (n == 0) {
        printMessage(kMsgNoVd, c.adapter);
        st = -1;
    }
    // Goes on after a missing drive, so that one run reports every missing number in the list.
    for (uint8_t i = 0; i < n; ++i) {
        if (!c.rm->vdExists(c.po->getLdNumber(i), 0)) {
            printMessage(kMsgVdMissing, c.adapter, int(c.po->getLdNumber(i)));
            st = -1;
        }
    }
    if (st == -1) return -1;
    uint8_t policy = c.po->getAccessPolicy();
    if (c.po->createView && policy != SNAP_NOT_GIVEN && policy != 0) {
        // A view the host could write to is not what was asked for: refuse.
        text("Invalid view access policy");
        return -1;
    }
    // Zeroed, so fields not set below, such as the access policy and the time stamps, go out as 0.
    // Three drives need 216 bytes.
    std::vector<uint8_t> blocks(size_t(n) * kBlockSize, 0);
    std::vector<std::string> disks;
    string snapName = c.po->getSnapshotName();
    string viewName = c.po->getViewName();
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t number = c.po->getLdNumber(i);
        VdIdOzm* id = nullptr;
        VirtualDisk* vd = nullptr;
        if (lookUp(c.rm, number, &id, &vd) != 0) {
            delete id;
            printMessage(kMsgFailedGetVd, int(number));
            return -1;
        }
        // The blocks lie back to back, so the third drive's starts at byte 144. The vector is not
        // resized after this, which keeps the reference valid.
        SnapshotRequest& b = reinterpret_cast<SnapshotRequest*>(blocks.data())[i];
        b.vdRef = vdRef(id);
        // The same name goes to every listed drive; with no name typed the field stays zero.
        if (snapName.length() > 0) putName(b.snapshotName, snapName);
        if (c.po->createView) {
            if (viewName.length() > 0) putName(b.viewName, viewName);
            b.viewCapacity = c.po->getViewSize() * 2048;
        }
        std::string name = osName(uint8_t(id->getTargetId()), c.ctrl, false);
        // Drops the first five characters of the device name. What remains must be the disk
        // number, since flushDiskCache appends it to the physical drive path. A name of five
        // characters or fewer gives an empty string.
        disks.push_back(name.size() > 5 ? name.substr(5) : std::string());
        delete id;
    }
    // These point into the strings of disks, so they are collected after the last push_back;
    // growing disks later could move the strings and leave the pointers dangling.
    std::vector<const char*> numbers;
    numbers.reserve(disks.size());
    for (const std::string& d : disks) numbers.push_back(d.c_str());
    // The first word holds the drive count in its low byte and the create-view flag from bit 8:
    // two drives with views give 0x102.
    st = SnapShotCp::flushDiskCache(c.cp, uint32_t(c.po->createView) << 8 | n, blocks.data(), int(blocks.size()),
                                    numbers.data(), int(numbers.size()));
    // There is a single status for the whole batch, so the message names just the first drive.
    if (st != 0) {
        printMessage(kMsgFailedTakeSnapshotVd, int(c.source));
        return st;
    }
    for (uint8_t i = 0; i < n; ++i) {
        // The time stamps and the view's target id are read from the blocks that were sent,
        // because the firmware's answer replaces those fields in place.
        const SnapshotRequest& b = reinterpret_cast<const SnapshotRequest*>(blocks.data())[i];
        printMessage(kMsgCreatedSnapshotNameTimestamp, snapName.c_str(), YMD(b.snapshotTime),
                     int(c.po->getLdNumber(i)));
        if (viewName.length() > 0)
            printMessage(kMsgViewNameTimestampTargetid, viewName.c_str(), YMD(b.viewCreated), int(b.viewTargetId));
        nl();
    }
    return 0;
}

// The first snapshot's time stamp of the drive; -1 with the message when there is none.
int firstSnapshot(Ctx& c, uint32_t ref, uint8_t number, VdBlock8* out) {
    // The buffer belongs to this function once the query succeeds. out is written only when a
    // snapshot exists, so the caller must check the result before using the block.
    uint8_t* info = nullptr;
    if (c.rm->getSnapshotInfo(ref & 0xFF, &info) != 0 || !info) {
        printMessage(kMsgFailedGetSnapshotInfo, int(number));
        return -1;
    }
    int st = 0;
    if (recordAt<SnapshotInfoHeader>(info).snapshotCount == 0) {
        printMessage(kMsgThereNoSnapshotsVd, int(number));
        st = -1;
    } else {
        *out = blockOf(snapshotEntries(info)[0].time);
    }
    delete[] info;
    return st;
}

int deleteSnapshots(Ctx& c) {
    // Without the confirmation nothing is deleted, yet the result is 0, so the caller sees no
    // error.
    if (c.po->force != 1) {
        text("This is a destructive Operation. If you are sure, then please use -force/-y option");
        nl();
        return 0;
    }
    SnapshotTime t;
    // The choice for each drive is made in this order: all snapshots, the typed time, then the
    // first entry in the drive's own list. A typed time applies alike to all listed drives.
    bool timed = c.po->getSnapshotTime(&t) == 0;
    int st = 0;
    for (uint8_t j = 0; j < c.po->getLdCount(); ++j) {
        uint8_t number = c.po->getLdNumber(j);
        // The first drive was resolved by process(), which still owns its id. The deletes in this
        // loop are therefore limited to j > 0, where the id came from lookUp here.
        VdIdOzm* id = c.id;
        VirtualDisk* vd = c.vd;
        if (j > 0 && lookUp(c.rm, number, &id, &vd) != 0) {
            delete id;
            printMessage(kMsgFailedGetVd, int(number));
            return -1;
        }
        VdBlock8 block = {};
        // With the first argument 1 no single snapshot is meant, so the block stays zero; with 0
        // the block carries the time stamp of the one to delete.
        if (c.po->allSnapshots) {
            st = vd->deleteSnapshot(1, block);
        } else if (timed) {
            block = timeBlock(t);
            st = vd->deleteSnapshot(0, block);
        } else if (firstSnapshot(c, vdRef(id), number, &block) != 0) {
            if (j > 0) delete id;
            return -1;
        } else {
            st = vd->deleteSnapshot(0, block);
        }
        if (j > 0) delete id;
    }
    text(st != 0 ? "Failed to delete the snapshot" : "Successfully deleted snapshot");
    nl();
    return st;
}

// ---- views ---------------------------------------------------------------------------------

int createView(Ctx& c) {
    // A view is built on an existing snapshot, so the drive's snapshot list is needed to find the
    // one whose time was typed.
    uint8_t* info = nullptr;
    if (c.rm->getSnapshotInfo(c.ref & 0xFF, &info) != 0 || !info) {
        printMessage(kMsgFailedGetSnapshotInfo, int(c.source));
        return -1;
    }
    SnapshotTime t;
    bool timed = c.po->getSnapshotTime(&t) == 0;
    // Without a typed time the loop below does not run and this stays null, so the command ends
    // with the time stamp message. Otherwise the search stops at the first match.
    const SnapshotEntry* entry = nullptr;
    for (uint8_t i = 0; timed && i < recordAt<SnapshotInfoHeader>(info).snapshotCount && !entry; ++i)
        if (sameTime(snapshotEntries(info)[i].time, t)) entry = &snapshotEntries(info)[i];
    if (!entry) {
        printMessage(kMsgFailedGetSnapshotTimestamp, int(c.source));
        delete[] info;
        return -1;
    }
    VdBlock72 block = {};
    SnapshotRequest& rq = *reinterpret_cast<SnapshotRequest*>(block.b);
    rq.vdRef = c.ref;
    // Copied from the firmware's own entry and not rebuilt from the typed time, so all eight bytes
    // agree with the snapshot's.
    rq.snapshotTime = entry->time;
    // Copied as raw bytes, since a full-length name has no NUL to stop at.
    memcpy(rq.snapshotName, entry->name, sizeof entry->name);
    string viewName = c.po->getViewName();
    if (viewName.length() > 0) putName(rq.viewName, viewName);
    rq.viewCapacity = c.po->getViewSize() * 2048;
    uint8_t policy = c.po->getAccessPolicy();
    // An omitted policy becomes 0, which policyName shows as RW.
    rq.accessPolicy = policy == SNAP_NOT_GIVEN ? 0 : policy;
    int st = c.vd->createView(block);
    // entry points into this buffer, so it can go only after the fields have been copied into the
    // block.
    delete[] info;
    if (st != 0) {
        text("Failed to create the view");
        nl();
    } else {
        text("Successfully created the view");
    }
    return st;
}

int deleteView(Ctx& c) {
    SnapshotTime t;
    VdBlock8 block = {};
    int st;
    // A view is addressed by the time stamp of the snapshot under it, not by its own creation
    // time. A typed snapshot time therefore goes straight into the request without fetching the
    // list.
    if (c.po->getSnapshotTime(&t) == 0) {
        block = timeBlock(t);
        st = c.vd->deleteView(block);
    } else {
        uint8_t* info = nullptr;
        if (c.rm->getSnapshotInfo(c.ref & 0xFF, &info) != 0 || !info) {
            printMessage(kMsgFailedGetSnapshotInfo, int(c.source));
            return -1;
        }
        // Tested before the view count, so a drive with no snapshots gets that message and not the
        // one about missing views.
        if (recordAt<SnapshotInfoHeader>(info).snapshotCount == 0) {
            printMessage(kMsgThereNoSnapshotsVd, int(c.source));
            delete[] info;
            return -1;
        }
        if (recordAt<SnapshotInfoHeader>(info).viewCount == 0) {
            text("There are no views to delete");
            nl();
            delete[] info;
            return -1;
        }
        // The first view's stamp is copied into the block, so the buffer can be freed before the
        // delete request is made.
        block = blockOf(snapshotViews(info)[0].snapshotTime);
        delete[] info;
        st = c.vd->deleteView(block);
    }
    text(st != 0 ? "Failed to delete the View" : "Successfully deleted the View");
    nl();
    return st;
}

// ---- information displays -----------------------------------------------------------------

int repositoryInfo(Ctx& c) {
    nl();
    text("Logical Drive Information ");
    nl();
    text("=========================");
    nl();
    printMessage(kMsgVd, "", int(c.po->getFirstLd()), int(c.id->getTargetId()));
    printMessage(kMsgText, c.vd->toString().c_str());
    void* mapping = nullptr;
    int st = c.vd->getRepositoryMapping(&mapping);
    if (st != 0) {
        text("Failed to get Repository Mapping Information");
        nl();
        return st;
    }
    const RepositoryMappingHeader* m = static_cast<const RepositoryMappingHeader*>(mapping);
    // A null buffer and a zero count both mean that no source drives use this repository; the
    // space query below still runs.
    uint32_t count = m ? m->count : 0;
    if (count == 0) {
        text("Number of Targets Mapped to the repository LD: 0");
        nl();
    } else {
        ArrayList<VirtualDisk*>* vds = nullptr;
        if (c.rm->getVds(&vds) != 0 || !vds) {
            // Both the mapping and the space data are released as byte arrays, and this early
            // return has to free the mapping itself.
            delete[] static_cast<uint8_t*>(mapping);
            return -1;
        }
        c.rm->sortVds(vds);
        nl();
        text("Number of Targets Mapped to the repository LD");
        nl();
        text("---------------------------------------------");
        nl();
        printMessage(kMsgNumber, int(count));
        nl();
        text("Source VD Information");
        nl();
        text("----------------------");
        nl();
        // The ids follow the 11-byte header directly, one byte each, so id k is at byte 11 + k.
        const uint8_t* targetIds = reinterpret_cast<const uint8_t*>(m + 1);
        for (uint32_t k = 0; k < count; ++k) {
            uint8_t target = targetIds[k];
            printMessage(kMsgNumber, int(target));
            VirtualDisk* found = nullptr;
            // The mapping gives target ids, while the list holds drive objects, so the match is
            // made through each drive's id. An id of another type casts to null and is passed
            // over.
            for (unsigned char i = 0; i < vds->count() && !found; ++i) {
                VdIdOzm* vid = dynamic_cast<VdIdOzm*>(vds->get(i)->getId());
                if (vid && vid->getTargetId() == target) found = vds->get(i);
            }
            if (found) {
                char* name = nullptr;
                found->getName(&name);
                printMessage(kMsgSourceVdName, name ? name : "");
                text(" ");
            } else {
                // A mapped target with no matching drive is still listed, so the lines printed
                // agree with the count above them.
                printMessage(kMsgVirtualDriveTargetIdState, int(target), "Missing");
            }
            nl();
        }
    }
    void* space = nullptr;
    st = c.vd->snapshotQuery0C(&space);
    if (st != 0) {
        // The mapping is still held from the first query, so this error path frees it before
        // leaving.
        delete[] static_cast<uint8_t*>(mapping);
        text("Failed to get repository space information");
        nl();
        return st;
    }
    const RepositorySpaceHeader* s = static_cast<const RepositorySpaceHeader*>(space);
    uint8_t holes = s ? s->holeCount : 0;
    if (holes == 0) {
        printMessage(kMsgNumberFragmentedSpacesHoles, 0);
    } else {
        text("Snapshot Repository Space Info");
        nl();
        text("------------------------------");
        nl();
        printMessage(kMsgNumberFragmentedSpacesHoles, int(holes));
        for (uint8_t h = 0; h < holes; ++h) {
            // s + 1 steps over the 16-byte header to the first hole.
            const RepositoryHole& e = reinterpret_cast<const RepositoryHole*>(s + 1)[h];
            printMessage(kMsgHole, int(h));
            printMessage(kMsgRecoverable, e.recoverable ? "YES" : "NO");
            printMessage(kMsgSourceTargetId, int(e.sourceTargetId));
            // The size is 64 bits wide and is passed as long long, to keep the argument at its
            // full width.
            printMessage(kMsgSizeMb, static_cast<long long>(e.sizeMb));
        }
    }
    // Either pointer may still be null here, and delete[] on null does nothing.
    delete[] static_cast<uint8_t*>(mapping);
    delete[] static_cast<uint8_t*>(space);
    return 0;
}

// Used by sourceInfo. The device name comes from the view lookup, because the view has a target id
// of its own, apart from its source drive's.
void printView(Ctx& c, const SnapshotView& v) {
    std::string os = osName(v.targetId, c.ctrl, true);
    text("View Information");
    nl();
    printMessage(kMsgTargetid, int(v.targetId));
    printMessage(kMsgViewOsDriveName, os.c_str());
    printMessage(kMsgViewName, name16(v.name).c_str());
    printMessage(kMsgViewCreationtime, MDY(v.created));
    printMessage(kMsgSnapshotName, name16(v.snapshotName).c_str());
    printMessage(kMsgSnapshotCreationtime, MDY(v.snapshotTime));
    // Sectors to MB: 409600 sectors * 512 / 1048576 gives 200.
    printMessage(kMsgCapacityMb, int(v.capacity * 512 / 1048576));
    printMessage(kMsgViewUsed, percent(v.spaceUsed));
    printMessage(kMsgViewStatus, statusName(v.status));
    printMessage(kMsgAccesspolicy, policyName(v.accessPolicy));
}

// With no time typed, prints the drive's summary followed by its snapshots. A typed snapshot time
// or view time leaves the summary out and narrows the output to the entry that matches.
int sourceInfo(Ctx& c) {
    if (c.vd->isSnapshotEnabled() != 1) {
        printMessage(kMsgLdNeitherSourceVd, int(c.source));
        return -1;
    }
    uint8_t* info = nullptr;
    if (c.rm->getSnapshotInfo(c.ref & 0xFF, &info) != 0 || !info) {
        printMessage(kMsgFailedGetSnapshotInfo, int(c.source));
        return -1;
    }
    uint8_t autoSnap = 0, autoDelete = 0;
    int st = c.vd->getAutoSnapshot(&autoSnap);
    st = c.vd->getAutoDeleteOldestSnapshot(&autoDelete);
    std::string os = osName(uint8_t(c.id->getTargetId()), c.ctrl, false);
    SnapshotTime snapTime, viewTime;
    // A typed time is used only when its getter returns 0; otherwise the struct holds nothing
    // usable, so each later comparison is guarded by its flag.
    bool snapGiven = c.po->getSnapshotTime(&snapTime) == 0;
    bool viewGiven = c.po->getViewTime(&viewTime) == 0;
    if (!snapGiven && !viewGiven) {
        printMessage(kMsgSnapshotInfoLd, int(c.source));
        text("=======================");
        nl();
        printMessage(kMsgOsDriveName, os.c_str());
        const SnapshotInfoHeader& h = recordAt<SnapshotInfoHeader>(info);
        printMessage(kMsgSourceInfoSizeMb, int(h.sourceSize * 512 / 1048576));
        printMessage(kMsgSourceInfoTargetId, int(h.sourceTargetId));
        printMessage(kMsgRepositoryTargetId, int(h.repositoryTargetId));
        printMessage(kMsgCapacityLeft, percent(h.repositoryLeft));
        printMessage(kMsgSourceInfoState, h.state == 0 ? "Operational" : "Non-operational");
        printMessage(kMsgAutoSnapshot, autoSnap ? "YES" : "NO");
        // The stored flag is inverted, so 0 prints YES.
        printMessage(kMsgAutoDeleteOldestSnapshot, autoDelete ? "NO" : "YES");
    }
    uint8_t snaps = recordAt<SnapshotInfoHeader>(info).snapshotCount,
            views = recordAt<SnapshotInfoHeader>(info).viewCount;
    // The pointer is formed even when there are no views. The uses below are guarded by views !=
    // 0, because there would be no record behind it.
    const SnapshotView* firstView = snapshotViews(info);
    bool snapPrinted = false, viewPrinted = false;
    for (uint8_t i = 0; i < snaps; ++i) {
        const SnapshotEntry& e = snapshotEntries(info)[i];
        // A typed view time keeps snapshot entries out of the output; a typed snapshot time lets
        // through the one that matches.
        if (!viewGiven && (!snapGiven || sameTime(e.time, snapTime))) {
            if (snapGiven) {
                text("Snapshot Information");
                nl();
            } else {
                printMessage(kMsgSnapshotInformation, int(i));
                nl();
            }
            printMessage(kMsgSnapshotEntryName, name16(e.name).c_str());
            printMessage(kMsgCreationtime, MDY(e.time));
            printMessage(kMsgSnapshotEntryStatus, statusName(e.status));
            printMessage(kMsgSnapshotEntryState, e.state == 0 ? "Normal" : "Rollback");
            // The progress figure is printed only while the entry's state is 1.
            if (e.state == 1) printMessage(kMsgRollback, percent(e.rollbackProgress));
            printMessage(kMsgUsed, percent(e.spaceUsed));
            // Both stamps come from the firmware, so all eight bytes are compared to tie the view
            // to its snapshot.
            if (views != 0 && sameStamp(firstView->snapshotTime, e.time))
                printMessage(kMsgViewTargetid, int(firstView->targetId));
            nl();
            snapPrinted = true;
            if (snapGiven) break;
        }
        if (!snapGiven && views != 0) {
            // With a view time typed, the view's own creation time decides. Without one, the view
            // is printed under the snapshot it was made from.
            bool show = viewGiven ? sameTime(firstView->created, viewTime) : sameStamp(firstView->snapshotTime, e.time);
            if (show) {
                printView(c, *firstView);
                viewPrinted = true;
                if (viewGiven) break;
            }
        }
    }
    // A time that matches nothing makes the result -1, even though the queries themselves
    // succeeded.
    if (viewGiven && !viewPrinted) {
        text("View with the specified time is not available");
        nl();
        st = -1;
    } else if (snapGiven && !snapPrinted) {
        text("Snapshot with the specified time is not available");
        nl();
        st = -1;
    }
    delete[] info;
    return st;
}

// Used by viewInfo for the controller's views. Unlike printView it gives the status as a number
// and leaves out the snapshot's name.
void printViewRecord(Ctx& c, const SnapshotView& v) {
    printMessage(kMsgTargetid, int(v.targetId));
    printMessage(kMsgViewRecordOsDriveName, osName(v.targetId, c.ctrl, true).c_str());
    printMessage(kMsgViewRecordName, name16(v.name).c_str());
    printMessage(kMsgViewRecordCreationtime, MDY(v.created));
    printMessage(kMsgViewRecordSnapshotCreationtime, MDY(v.snapshotTime));
    printMessage(kMsgViewRecordCapacityMb, int(v.capacity * 512 / 1048576));
    printMessage(kMsgViewRecordUsed, percent(v.spaceUsed));
    printMessage(kMsgViewRecordStatus, int(v.status));
    printMessage(kMsgViewRecordAccesspolicy, policyName(v.accessPolicy));
}

int viewInfo(Ctx& c) {
    uint8_t* list = nullptr;
    int st = c.rm->getViewList(&list);
    if (st != 0) {
        text("Failed to get View Information");
        nl();
        return st;
    }
    // A missing list counts as no views.
    uint32_t count = list ? recordAt<ViewListHeader>(list).count : 0;
    if (count == 0) {
        text("There are no Views on the Controller");
        nl();
    }
    uint8_t target = c.po->getTargetId();
    // SNAP_NOT_GIVEN is 255, so that value asks for the whole list. A given target is queried
    // directly and does not depend on the list fetched above, even when that was empty.
    if (target != SNAP_NOT_GIVEN) {
        // Handed over as raw bytes for the manager to fill in; it is printed only when the call
        // returns 0.
        SnapshotView rec = {};
        st = c.rm->getViewInfo(target, reinterpret_cast<uint8_t*>(&rec));
        if (st != 0) {
            printMessage(kMsgFailedGetViewInformation, int(target));
        } else {
            printMessage(kMsgViewInformation);
            printViewRecord(c, rec);
        }
    } else {
        for (uint32_t p = 0; p < count; ++p) {
            printMessage(kMsgViewInformationView, int(p));
            // The records follow the list header without gaps, so record p is found by plain
            // indexing from there.
            printViewRecord(c, reinterpret_cast<const SnapshotView*>(list + sizeof(ViewListHeader))[p]);
        }
    }
    delete[] list;
    return st;
}

}  // namespace

// Gives null for a key other than 0 and also when memory runs out, so the caller has to check the
// result.
CommandProcessor* SnapShotCp::create(unsigned short key) { return key == 0 ? new (std::nothrow) SnapShotCp : nullptr; }

ArrayList<unsigned short>* SnapShotCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_SNAPSHOT}); }

// blocks is both input and output, and length is its size in bytes. diskNumbers holds diskCount
// texts that complete a physical drive path. The result is that of the snapshot call alone; lock
// and flush results do not change it.
int SnapShotCp::flushDiskCache(CpController* cp, uint32_t mbox0, uint8_t* blocks, int length,
                               const char* const* diskNumbers, int diskCount) {
    Controller* ctrl = cp->getController();
    RaidManager* rm = RaidManager::getInstance(ctrl);
    if (!rm) {
        printMessage(kMsgNoRaidManager, int(ctrl->getControllerId()->getAdapterNumber()));
        return -1;
    }
    // Every listed drive's disk is locked and flushed before the snapshot and
    // released after it; a disk named twice is handled once.
    std::vector<plat::DevHandle> locked;
    // Several virtual drives can lead to the same disk, and a second handle to it would compete
    // with the first for the lock.
    std::vector<std::string> seen;
    for (int i = 0; i < diskCount; ++i) {
        // For the text "3" this gives \\.\PhysicalDrive3, the Windows device path of that disk.
        std::string path = std::string("\\\\.\\PhysicalDrive") + diskNumbers[i];
        bool dup = false;
        for (const std::string& s : seen) dup |= s == path;
        if (dup) continue;
        // Recorded before the open, so a disk that cannot be opened is not tried again either.
        seen.push_back(path);
        printf("flushing %s\n", path.c_str());
        plat::DevHandle dev = nullptr;
        // A disk that does not open is passed over, and the snapshot goes ahead without flushing
        // it.
        if (plat::devOpen(path.c_str(), true, &dev) != 0) continue;
        // The lock can be granted at once or stay pending. In the second case the flush has to
        // wait until the lock is held, and it is left out if the wait fails.
        int e = plat::devIoControl(dev, plat::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, nullptr);
        if (e == 0) {
            plat::devFlush(dev);
        } else if (e == plat::ERR_IO_PENDING && plat::devWait(dev, kLockWaitMs) == 0) {
            if (plat::devFlush(dev) == 0) printf("\nFlushFileBuffers success");
        }
        // Kept even when the lock was not obtained, because the handle still has to be closed
        // below.
        locked.push_back(dev);
    }
    // The status is held back and not returned here, so that the disks are unlocked and closed
    // after a failed snapshot too.
    int st = rm->takeSnapshot(mbox0, blocks, uint32_t(length));
    for (plat::DevHandle dev : locked) {
        // A pending unlock is waited for before its handle is closed.
        if (plat::devIoControl(dev, plat::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, nullptr) == plat::ERR_IO_PENDING)
            plat::devWait(dev, kLockWaitMs);
        plat::devClose(dev);
    }
    return st;
}

// The steps build on one another: the refresh comes before the drive queries, the feature check
// before any handler, and the drive lookup before the handlers that use c.vd and c.ref.
int SnapShotCp::process(CpController* cp, ParsedObject* record) {
    // Zeroed, so id and vd are null and ref is 0 until the lookup below has run.
    Ctx c = {};
    c.cp = cp;
    c.ctrl = cp->getController();
    c.adapter = int(c.ctrl->getControllerId()->getAdapterNumber());
    // A record of another type casts to null and is refused before any field is read.
    c.po = dynamic_cast<SnapShotParsedObject*>(record);
    if (!c.po) {
        printMessage(kMsgDynamicCast, c.adapter, "SnapShotParsedObject *");
        return -1;
    }
    uint32_t sub = c.po->getSubCommand();
    c.source = c.po->getLdNumber(0);
    c.rm = RaidManager::getInstance(c.ctrl);
    if (!c.rm) {
        printMessage(kMsgNoRaidManager, int(c.po->getAdapter()));
        return -1;
    }
    c.rm->refresh();
    Adapter* adapter = nullptr;
    if (c.rm->getAdapter(&adapter) != 0 || !adapter) {
        printMessage(kMsgNoAdapter, c.adapter);
        return -1;
    }
    uint8_t supported = 0;
    // Both a failed query and an answer other than 1 count as not supported.
    if (adapter->isSnapshotSupported(&supported) != 0 || supported != 1) {
        nl();
        text("This feature is not supported");
        nl();
        return -1;
    }
    // SNAP_VIEW_INFO concerns the controller's views and needs no drive, so a missing first drive
    // does not stop it.
    if (sub != SNAP_VIEW_INFO && !c.rm->vdExists(c.source, 0)) {
        printMessage(kMsgVdMissing, c.adapter, int(c.source));
        return -1;
    }
    // Also runs for SNAP_VIEW_INFO, where a failure is ignored and viewInfo's result replaces the
    // status. The id is allocated in either case, so the paths below must delete it.
    int st = lookUp(c.rm, c.source, &c.id, &c.vd);
    if (sub != SNAP_VIEW_INFO) {
        if (st != 0) {
            printMessage(kMsgFailedToGet, "VD object");
            delete c.id;
            return -1;
        }
        c.ref = vdRef(c.id);
        uint8_t count = 0;
        if (c.rm->getVdCount(&count) != 0) {
            printMessage(kMsgOperationFailed, c.adapter, "LD");
            delete c.id;
            return -1;
        }
    }
    switch (sub) {
    case SNAP_ENABLE: st = enable(c); break;
    case SNAP_DISABLE: st = disable(c); break;
    case SNAP_TAKE: st = take(c); break;
    case SNAP_DELETE: st = deleteSnapshots(c); break;
    case SNAP_CREATE_VIEW: st = createView(c); break;
    case SNAP_DELETE_VIEW: st = deleteView(c); break;
    case SNAP_ROLLBACK:
        text("This option is invalid");
        nl();
        // Rollback sends nothing to the controller and reports success after printing its message.
        st = 0;
        break;
    // The same sub-command has two displays: a repository lists the drives mapped to it and its
    // holes, while another drive shows its own snapshots.
    case SNAP_INFO: st = c.vd->isSnapshotRepository() == 1 ? repositoryInfo(c) : sourceInfo(c); break;
    case SNAP_CLEAN: st = clean(c); break;
    case SNAP_SETPROP: st = setProperties(c); break;
    case SNAP_VIEW_INFO: st = viewInfo(c); break;
    default: break;
    }
    // The handlers come back here without deleting the id, so this frees it for every sub-command.
    delete c.id;
    return st;
}
