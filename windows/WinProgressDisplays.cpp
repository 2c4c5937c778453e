// The six live progress displays: the start check of each (which drives or
// virtual drives run the operation), their rows, and the reading of the
// progress records that the pass loop re-reads.
#include "windows/WinProgressDisplays.h"
#include "util/NumText.h"

#include <cstring>
#include <vector>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "parsers/LdOps.h"
#include "parsers/LdRecon.h"
#include "raid/LdRecords.h"
#include "CpMgmt/CmdPro/LdVisit.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "parsers/PdRbld.h"
#include "parsers/PdParsedObjects.h"
#include "windows/ProgressDisplay.h"
#include "CpMgmt/CmdPro/ProgressDisplays.h"
#include "parsers/SecErase.h"
#include "util/Bytes.h"

namespace {

const size_t kPdRecordSize = 32;
// The virtual drive record belongs to the caller and this many bytes of it are cleared before each
// read, so the buffer passed in must be at least this large.
const size_t kLdRecordSize = 36;

// Where one operation lies in a progress record: its running bit (byte 0), its
// progress and elapsed seconds, and the byte of its suspended bit (0: none).
struct RecordLayout {
    // The same mask is tested in byte 0 and, where there is one, in the suspended byte.
    uint8_t bit;
    // Two 16-bit values lie here: the progress first, the elapsed seconds 2 bytes later.
    size_t progressAt;
    // 0 can stand for none because byte 0 holds the running bits.
    size_t suspendedAt;
};

// Operations can share a progress position, as rebuild and copyback both do at 4, so the values
// mean something only after the running bit is checked. With byte 0 at 0x08 in a drive record,
// bytes 4-5 are the copyback's progress and bytes 6-7 its elapsed seconds.
const RecordLayout kClear = {0x04, 12, 0};
const RecordLayout kRebuild = {0x01, 4, 16};
const RecordLayout kCopyback = {0x08, 4, 16};
const RecordLayout kPdErase = {0x10, 12, 0};
const RecordLayout kCc = {0x01, 4, 24};
const RecordLayout kBgi = {0x02, 8, 24};
const RecordLayout kInit = {0x04, 12, 0};
const RecordLayout kRecon = {0x08, 16, 0};
const RecordLayout kVdErase = {0x10, 4, 0};

bool running(const uint8_t* rec, const RecordLayout& l) { return (rec[0] & l.bit) != 0; }
// A layout without a suspended byte gives false here, so its operation never counts as suspended.
bool suspended(const uint8_t* rec, const RecordLayout& l) { return l.suspendedAt && (rec[l.suspendedAt] & l.bit); }

// Turns one read of a record into the display's result. The read status is passed on in each case,
// but progress and elapsed are written only when the operation is running, so callers must not use
// them after another result.
int reading(int st, const uint8_t* rec, const RecordLayout& l, uint16_t* progress, uint16_t* elapsed, int* status) {
    *status = st;
    if (st != 0) return PROGRESS_FAILED;
    if (!running(rec, l)) return PROGRESS_NOT_RUNNING;
    *progress = rdU16(rec + l.progressAt);
    *elapsed = rdU16(rec + l.progressAt + 2);
    return PROGRESS_RUNNING;
}

int adapterOf(CpController* cp) { return static_cast<int>(cp->getController()->getControllerId()->getAdapterNumber()); }

// Message 21 and a key when a drive was reported; then the display, when it has rows.
int startDisplay(ProgressDisplay& display, bool reported) {
    if (reported) waitForAnyKey();
    // With no rows there is nothing to follow; the messages already given are the answer and the
    // status is 0.
    return display.rowCount() ? display.run() : 0;
}

// Follows physical drives. Row i and drives_[i] describe the same drive, so rows must be added
// through add(), which extends both lists together. The drive pointers are neither looked up again
// nor deleted here, and must outlive the display.
class DriveDisplay : public ProgressDisplay {
public:
    DriveDisplay(ProgressStyle style, uint32_t title, const RecordLayout& layout)
        : ProgressDisplay(style, title, kMsgDriveHeader), layout_(layout) {}
    void add(PhysicalDevice* pd, unsigned short encl, unsigned char slot) {
        ProgressRow row;
        row.enclosure = encl;
        row.slot = slot;
        addRow(row);
        drives_.push_back(pd);
    }
    // Each reading starts from a zeroed record of its own, so nothing of an earlier pass or
    // another drive shows through.
    int read(size_t i, uint16_t* progress, uint16_t* elapsed, int* status) override {
        uint8_t rec[kPdRecordSize] = {};
        int st = drives_[i]->getProgress(rec);
        return reading(st, rec, layout_, progress, elapsed, status);
    }

private:
    // Held by value, so the display does not depend on the layout passed in.
    RecordLayout layout_;
    std::vector<PhysicalDevice*> drives_;
};

// One drive of a drive display's list: its resolved enclosure id, the drive
// (null when not found) and its progress record (zero when it cannot be read).
struct FoundDrive {
    // The drive list may give the enclosure id in another form; this is the resolved one, used for
    // the row and in messages.
    unsigned short encl = 0;
    unsigned char slot = 0;
    PhysicalDevice* pd = nullptr;
    uint8_t rec[kPdRecordSize] = {};
    const char* enclText() const { return formatEnclosureId(encl); }
};

// Non-zero: the status of the enclosure id's resolution.
int findDrive(CommandProcessor* processor, CpController* cp, RaidManager* rm,
              const std::pair<unsigned short, unsigned char>& item, FoundDrive* d) {
    d->slot = item.second;
    // Calls the global findDrive, which fills in both the drive and the resolved enclosure id. A
    // missing drive is not a failure here: pd stays null and each caller decides what that means.
    int st = ::findDrive(processor, cp, rm, item.first, item.second, &d->pd, &d->encl);
    if (st != 0) return st;
    // The read status is not passed on. A record left at zero has no running and no suspended bit,
    // so callers treat the drive as idle.
    if (d->pd) d->pd->getProgress(d->rec);
    return 0;
}

// Follows virtual drives. All rows share the one record buffer, which the start check uses too, so
// its content is valid only until the next read. numbers_ and vds_ run parallel to the rows and
// are extended together in add().
class VdDisplay : public ProgressDisplay {
public:
    // `record` is the processor's progress record; `findAgain`: each pass skips a
    // drive that no longer exists, and each reading looks the drive up again.
    VdDisplay(ProgressStyle style, RaidManager* rm, const RecordLayout& layout, uint8_t* record, bool findAgain)
        : ProgressDisplay(style, kMsgVdTitle, kMsgVdHeader), rm_(rm), layout_(layout), record_(record),
          findAgain_(findAgain) {}
    uint8_t* record() { return record_; }
    void add(uint8_t number, VirtualDisk* vd) {
        ProgressRow row;
        row.vd = number;
        addRow(row);
        numbers_.push_back(number);
        vds_.push_back(vd);
    }
    // Without findAgain a row is always present and the raid manager is not asked. The reread flag
    // goes on to vdExists as 1 or 0.
    bool present(size_t i, bool reread) override { return !findAgain_ || rm_->vdExists(rowVd(i), reread ? 1 : 0); }
    int read(size_t i, uint16_t* progress, uint16_t* elapsed, int* status) override {
        VirtualDisk* vd = vds_[i];
        if (findAgain_) {
            // The pointer stored at the start may be out of date after the drive list changes, so
            // it is replaced by a fresh look-up by number. The sequence number is not known here,
            // and the id says so.
            VdIdOzm id(rowVd(i), rowVd(i), VdIdOzm::SEQUENCE_UNKNOWN);
            if (ldvisit::lookup(rm_, &id, &vd) != 0) return PROGRESS_GONE;
        }
        // The buffer still holds the record of the drive read before; clearing it keeps those bits
        // and values out of this reading.
        memset(record_, 0, kLdRecordSize);
        int st = vd->getProgress(record_);
        return reading(st, record_, layout_, progress, elapsed, status);
    }

private:
    uint8_t rowVd(size_t i) const { return numbers_[i]; }
    RaidManager* rm_;
    RecordLayout layout_;
    uint8_t* record_;
    bool findAgain_;
    std::vector<uint8_t> numbers_;
    std::vector<VirtualDisk*> vds_;
};

// The start check of the consistency-check family and of the virtual-drive
// erase: the record's virtual drives (64: all, by target id); those running
// the operation become rows, the others go to notRunning(number, suspended).
// Non-zero: the display's status without drawing.
template <class NotRunning>
int selectVds(RaidManager* rm, LdParsedObject* record, int adapter, VdDisplay* display, const RecordLayout& layout,
              bool* reported, NotRunning notRunning) {
    uint8_t configured = 0;
    // The count is checked before any drive is visited, and both a failed read and an empty
    // configuration end with -1; only the empty one prints a message.
    if (rm->getVdCount(&configured) != 0) return -1;
    if (configured == 0) {
        printMessage(kMsgNoVd, adapter);
        return -1;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) == 0 && vds) rm->sortVds(vds);
    // Only the first entry is tested for the value that means all drives.
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    // With three drives configured, all visits indices 0 to 2; a record naming two drives visits
    // indices 0 and 1, whatever their numbers are.
    unsigned count = all ? configured : record->getLdCount();
    for (unsigned i = 0; i < count; ++i) {
        uint8_t number = 0;
        // The index i is not a drive number; this call turns it into one. A drive that gives no
        // number, or is not found by the look-up below, is passed over without becoming a row or
        // setting reported.
        if (!ldvisit::number(rm, record, all, vds, i, adapter, &number)) continue;
        VdIdOzm id(number, number, VdIdOzm::SEQUENCE_UNKNOWN);
        VirtualDisk* vd = nullptr;
        if (ldvisit::lookup(rm, &id, &vd) != 0) continue;
        uint8_t* rec = display->record();
        memset(rec, 0, kLdRecordSize);
        vd->getProgress(rec);
        // A suspended operation still has its running bit, so both are tested. For a consistency
        // check, byte 0 and byte 24 both at 0x01 lead to notRunning(number, true) and no row.
        if (running(rec, layout) && !suspended(rec, layout)) {
            display->add(number, vd);
            continue;
        }
        notRunning(number, suspended(rec, layout));
        *reported = true;
    }
    // 0 also covers the case of no rows; startDisplay then ends without drawing.
    return 0;
}

// Each method first decides what can be followed, then runs the display on its own thread of
// control until the display ends. The object has no fields: displays are locals of each call.
class WindowsProgressDisplays : public ProgressDisplays {
public:
    // All or nothing: the first drive that is missing or not clearing ends the call with -1, even
    // when earlier drives were already added. A missing drive gives no message here.
    int pdClear(CommandProcessor* processor, CpController* cp, ArrayList<EnclSlotId*>* drives, int) override {
        RaidManager* rm = RaidManager::getInstance(cp->getController());
        if (!rm) return -1;
        DriveDisplay display(ProgressStyle::DriveClear, kMsgClearTitle, kClear);
        for (const auto& item : enclSlotItems(drives)) {
            FoundDrive d;
            int st = findDrive(processor, cp, rm, item, &d);
            if (st != 0) return st;
            if (!d.pd) return -1;
            // Every drive must be clearing.
            if (!running(d.rec, kClear)) {
                printMessage(kMsgClearIdle, d.enclText(), static_cast<int>(d.slot));
                return -1;
            }
            display.add(d.pd, d.encl, d.slot);
        }
        // Nothing can have been reported at this point, as an idle drive has already returned, so
        // there is no wait for a key.
        return startDisplay(display, false);
    }

    // Unlike the clear, idle drives do not stop the others. Of three drives with one suspended,
    // the suspended one is reported, a key is awaited and the other two are displayed. A drive
    // that is not found is skipped silently.
    int pdRebuild(CommandProcessor* processor, CpController* cp, PdRebuildParsedObject* record) override {
        RaidManager* rm = RaidManager::getInstance(cp->getController());
        if (!rm) return -1;
        DriveDisplay display(ProgressStyle::DriveRebuild, kMsgRebuildTitle, kRebuild);
        bool reported = false;
        for (const auto& item : pdIdItems(record->pdList)) {
            FoundDrive d;
            int st = findDrive(processor, cp, rm, item, &d);
            if (st != 0) return st;
            if (!d.pd) continue;
            if (running(d.rec, kRebuild) && !suspended(d.rec, kRebuild)) {
                display.add(d.pd, d.encl, d.slot);
                continue;
            }
            // This text has no line end, and the idle message follows it for the same drive.
            if (suspended(d.rec, kRebuild)) printMessage(kMsgText, "PD is in Suspend Stage :- ");
            printMessage(kMsgRebuildIdle, d.enclText(), static_cast<int>(d.slot));
            reported = true;
        }
        return startDisplay(display, reported);
    }

    int pdCopyback(CommandProcessor* processor, CpController* cp, PdCopyBackParsedObject* record) override {
        RaidManager* rm = RaidManager::getInstance(cp->getController());
        if (!rm) return -1;
        // Only the first drive of the list is followed; further items are not looked at.
        PdItems items = pdIdItems(record->getPdList());
        if (items.empty()) return -1;
        FoundDrive d;
        int st = findDrive(processor, cp, rm, items[0], &d);
        if (st != 0) return st;
        if (!d.pd) {
            printMessage(kMsgDriveNotFound, adapterOf(cp), d.enclText(), static_cast<int>(d.slot));
            return -1;
        }
        DriveDisplay display(ProgressStyle::DriveCopyback, kMsgCopybackTitle, kCopyback);
        bool reported = false;
        if (running(d.rec, kCopyback) && !suspended(d.rec, kCopyback)) {
            display.add(d.pd, d.encl, d.slot);
        } else {
            // One message or the other, where the rebuild prints its idle message in both cases.
            if (suspended(d.rec, kCopyback)) printMessage(kMsgText, "PD-Copyback is in Suspend Stage\n");
            else printMessage(kMsgNotInCopyback);
            reported = true;
        }
        return startDisplay(display, reported);
    }

    int secureErase(CommandProcessor* processor, CpController* cp, SecureErasePo* record,
                    LdProgress* progress) override {
        RaidManager* rm = RaidManager::getInstance(cp->getController());
        if (!rm) return -1;
        int adapter = adapterOf(cp);
        bool reported = false;
        // A record without virtual drives means that physical drives are being erased; the two
        // cases use different displays and different record layouts.
        if (record->getLdCount() == 0) {
            DriveDisplay display(ProgressStyle::DriveErase, kMsgPdEraseTitle, kPdErase);
            for (const auto& item : enclSlotItems(record->getPdList())) {
                FoundDrive d;
                int st = findDrive(processor, cp, rm, item, &d);
                if (st != 0) return st;
                if (!d.pd) {
                    printMessage(kMsgDriveNotFound, adapter, d.enclText(), static_cast<int>(d.slot));
                    // Ends the whole call, so drives found running before this one are not
                    // displayed either.
                    return -1;
                }
                // This layout has no suspended byte, so the running bit alone decides.
                if (running(d.rec, kPdErase)) {
                    display.add(d.pd, d.encl, d.slot);
                    continue;
                }
                printMessage(kMsgPdNotRunning, d.enclText(), static_cast<int>(d.slot));
                reported = true;
            }
            return startDisplay(display, reported);
        }
        // The caller's progress structure is used as the raw record buffer, both by the start
        // check and by each later reading.
        VdDisplay display(ProgressStyle::VdErase, rm, kVdErase, reinterpret_cast<uint8_t*>(progress), true);
        int st = selectVds(rm, record, adapter, &display, kVdErase, &reported,
                           [](uint8_t number, bool) { printMessage(kMsgVdNotRunning, static_cast<int>(number)); });
        if (st != 0) return st;
        return startDisplay(display, reported);
    }

    int ldOperation(CpController* cp, LdOperationParsedObject* record, LdProgress* progress) override {
        RaidManager* rm = RaidManager::getInstance(cp->getController());
        if (!rm) return -1;
        unsigned short command = record->getCommandToken();
        // A token that is neither of the two tested is treated as initialization, here and in the
        // messages below. The reference is to a namespace constant, and the display copies it.
        const RecordLayout& layout = command == TOKEN_LDCC ? kCc : command == TOKEN_LDBI ? kBgi : kInit;
        VdDisplay display(ProgressStyle::VdOperation, rm, layout, reinterpret_cast<uint8_t*>(progress), true);
        bool reported = false;
        int st = selectVds(rm, record, adapterOf(cp), &display, layout, &reported,
                           [command](uint8_t number, bool isSuspended) {
                               if (command == TOKEN_LDCC) {
                                   if (isSuspended) printMessage(kMsgText, "LD-CC is in Suspend Stage\n");
                                   // Printed for a suspended check too, after the suspended text.
                                   printMessage(kMsgCcIdle, static_cast<int>(number));
                               } else if (command == TOKEN_LDBI) {
                                   if (isSuspended) printMessage(kMsgText, "LD-BGI is in Suspend Stage\n");
                                   printMessage(kMsgBgiIdle, static_cast<int>(number));
                               } else {
                                   printMessage(kMsgInitIdle, static_cast<int>(number));
                               }
                           });
        if (st != 0) return st;
        return startDisplay(display, reported);
    }

    // Follows a single virtual drive. The checks go from the controller's drive count to the
    // drive's existence, its object and its record, so that each failure gets its own message.
    int ldReconstruct(CpController* cp, LdReconstructParsedObject* record, uint8_t* progress) override {
        int adapter = adapterOf(cp);
        RaidManager* rm = raidManagerOf(cp, adapter);
        if (!rm) return -1;
        uint8_t count = 0;
        int st = rm->getVdCount(&count);
        if (st != 0) {
            printMessage(kMsgVdCount, adapter);
            return st;
        }
        if (count == 0) {
            printMessage(kMsgNoVd, adapter);
            return -1;
        }
        uint8_t v = record->getVdNumber();
        // Asks with 0 for the second argument, as a display pass does when it needs no reread.
        if (!rm->vdExists(v, 0)) {
            printMessage(kMsgVdMissing, adapter, static_cast<int>(v));
            return -1;
        }
        VdIdOzm id(v, v, VdIdOzm::SEQUENCE_UNKNOWN);
        VirtualDisk* vd = nullptr;
        if (rm->getVd(&id, &vd) != 0 || !vd) {
            printMessage(kMsgFailedToGet, "VD object");
            return -1;
        }
        memset(progress, 0, kLdRecordSize);
        // The status is not tested; a record left at zero is reported as not in progress.
        vd->getProgress(progress);
        if (!running(progress, kRecon)) {
            printMessage(kMsgNotInProgress, static_cast<int>(v));
            waitForAnyKey();
            // An idle drive is an answer, not an error, so the status is 0 once the key is
            // pressed.
            return 0;
        }
        printMessage(kMsgReconTitle);
        // The drive found here is the one followed.
        VdDisplay display(ProgressStyle::VdReconstruct, rm, kRecon, progress, false);
        // Because findAgain is false, each reading goes straight to this pointer and no pass drops
        // the row.
        display.add(v, vd);
        // Run directly, since exactly one row was added and no message needs a key first.
        return display.run();
    }
};

}  // namespace

// The instance is built on the first call and shared by all callers, who must not delete it.
ProgressDisplays* getWindowsProgressDisplays() {
    static WindowsProgressDisplays instance;
    return &instance;
}
