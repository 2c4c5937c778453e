// Reconstruction: checks the virtual drive and the named drives, then hands the
// request to the controller; progress, suspend and resume of a running one.
#include "CpMgmt/CmdPro/LdReconCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/LdRecords.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "CpMgmt/CmdPro/LdAddCp.h"
#include "parsers/LdRecon.h"
#include "raid/PhysicalDevice.h"
#include "ctrl/PlatformAccess.h"
#include "CpMgmt/CmdPro/ProgressDisplays.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "util/Bytes.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"

namespace {
// Starts, suspends, resumes and reports the reconstruction of one virtual drive. process() picks
// the path from the operation token: the live display leaves at once, while the others first need
// the RAID manager and an existing drive. Suspend and resume pass two gates, one for the adapter
// and one for the drive. A start collects the named drives, waits for added ones to spin up and
// then sends the request without waiting for the reconstruction to end. The progress buffer is
// shared by the live display and the one-time report.
CpRegistration<LdReconstructCp> ldReconCpRegistration;

const unsigned kMaxDrives = 32;  // rows of the reconstruction block
// Bits of the mask that getAllowedOps() fills for one drive. process() tests the one that matches
// the request before it calls the drive.
const uint32_t kMaySuspend = 1u << 19;
const uint32_t kMayResume = 1u << 20;

// The spin-up wait of the creation commands, on this command's RAID manager.
class SpinUpWait : public LdAddCp {
public:
    // raidManager_ is set by hand because the inherited wait is used here without the creation
    // command's own process() having run.
    int run(CpController* cp, RaidManager* rm, SpanLists* lists) {
        raidManager_ = rm;
        return waitForSpinUp(cp, nullptr, lists);
    }
};

// The text needs its own trailing space, since the number follows directly: "VD = " with 3 prints
// "VD = 3" and ends the line.
void vdLine(const char* text, int vd) {
    printMessage(kMsgText, text);
    printMessage(kMsgNumber, vd);
    printMessage(kMsgNewline);
}
}  // namespace

CommandProcessor* LdReconstructCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdReconstructCp : nullptr;
}

ArrayList<unsigned short>* LdReconstructCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_LDRECON}); }

// Works on the adapter number stored in the record. The lists stay the property of the caller,
// which frees them whatever the result.
int LdReconstructCp::spinUpDrives(CpController* cp, LdReconstructParsedObject* record, SpanLists* lists) {
    RaidManager* rm = raidManagerOf(cp, (int)record->getAdapter());
    if (!rm) return -1;
    SpinUpWait wait;
    return wait.run(cp, rm, lists);
}

int LdReconstructCp::displayProgress(CpController* cp, LdReconstructParsedObject* record) {
    ProgressDisplays* displays = platformProgressDisplays();
    return displays ? displays->ldReconstruct(cp, record, progress) : 0;
}

int LdReconstructCp::process(CpController* cp, ParsedObject* parsed) {
    int a = adapterNumber(cp);
    auto* record = parsedRecord<LdReconstructParsedObject>(parsed, a, "LdRecnPoPtr");
    if (!record) return -1;
    unsigned short op = record->getOperation();
    if (op == TOKEN_PROGDSPLY) return displayProgress(cp, record);
    RaidManager* rm = raidManagerOf(cp, a);
    if (!rm) return -1;
    int v = record->getVdNumber();
    uint8_t count = 0;
    if (rm->getVdCount(&count) != 0) {
        printMessage(kMsgVdCount, a);
        return -1;
    }
    if (count == 0) printMessage(kMsgNoVd, a);
    // The adapter gate comes before the drive is looked up, so an adapter without this support is
    // reported first, even when the drive number is wrong too.
    if (op == TOKEN_SUSPEND || op == TOKEN_RESUME) {
        Adapter* adapter = nullptr;
        int st = rm->getAdapter(&adapter);
        if (st != 0) {
            printMessage(kMsgText, "Failed To Get Adapter.\n");
            return st;
        }
        uint8_t allowed = 0;
        st = adapter->isSuspendResumeSupported(&allowed);
        if (st != 0) return st;
        if (!allowed) {
            printMessage(kMsgText, "FW Not Allowed Suspend-Resume on BG Operations.\n");
            return -1;
        }
    }
    if (!rm->vdExists((uint8_t)v, 0)) {
        printMessage(kMsgVdMissing, a, v);
        return -1;
    }
    VdIdOzm id((uint8_t)v, (uint16_t)v, VdIdOzm::SEQUENCE_UNKNOWN);
    VirtualDisk* vd = nullptr;
    if (rm->getVd(&id, &vd) != 0 || !vd) {
        printMessage(kMsgFailedToGet, "VD object");
        return -1;
    }
    // The buffer is cleared before the query so that nothing from an earlier use can be read as
    // progress.
    if (op == TOKEN_SHOWPROG) {
        memset(progress, 0, sizeof progress);
        int st = vd->getProgress(progress);
        if (st != 0) {
            printMessage(kMsgNoProgress, v);
            return st;
        }
        const LdProgress& p = recordAt<LdProgress>(progress);
        // Progress counts from 0 to 65535 and is scaled to whole percent, rounded down: 32768
        // gives 50, 65534 gives 99 and 65535 gives 100. Elapsed time is divided by 60 the same
        // way, so 150 shows as 2. A drive without a running reconstruction is still a successful
        // answer, 0.
        if (p.running & LD_OP_RECONSTRUCTION)
            printMessage(kMsgProgress, v, (int)id.getTargetId(), (int)(p.reconstruction.progress * 100u / 65535u),
                         (int)(p.reconstruction.elapsed / 60u));
        else printMessage(kMsgNotInProgress, v);
        return 0;
    }
    if (op == TOKEN_SUSPEND || op == TOKEN_RESUME) {
        bool suspend = op == TOKEN_SUSPEND;
        uint32_t ops = 0;
        int st = vd->getAllowedOps(&ops);
        if (st != 0) {
            vdLine("Fail to Get VD Allowed operation. VD = ", v);
            return st;
        }
        // Adapter support is not enough: the drive itself must currently permit the requested
        // step, and suspend and resume have separate bits.
        if (!(ops & (suspend ? kMaySuspend : kMayResume))) {
            vdLine(suspend ? "Reconstrution Suspend not allowed operation on VD = "
                           : "Reconstrution Resume not allowed operation on  VD = ",
                   v);
            return -1;
        }
        st = suspend ? vd->suspendReconstruction() : vd->resumeReconstruction();
        if (st != 0) {
            // The longest text needs 78 characters, with ten digits for the number and eight for
            // the code, so 100 bytes hold it. The unsigned cast shows a status of -1 as
            // 0xFFFFFFFF.
            char text[100];
            snprintf(text, sizeof text, "%s %u retCode = 0x%X",
                     suspend ? "Reconstrution Suspend operation failed on VD -"
                             : "Reconstrution Resume operation failed on VD -",
                     (unsigned)v, (unsigned)st);
            printMessage(kMsgText, text);
            return st;
        }
        vdLine(suspend ? "Reconstrution Suspend Successful on VD = " : "Reconstrution Resume Successful on this VD = ",
               v);
        return 0;
    }
    if (op != TOKEN_START) return 0;

    unsigned short change = record->getAddRemove();
    ArrayList<EnclSlotId*>* named = record->getDriveList();
    // Without add or remove this is a plain level change, and a drive list in the record is left
    // out of the walk below.
    bool withDrives = change == TOKEN_ADD || change == TOKEN_RMV;
    // The request has 32 drive rows: a longer list is refused before anything is sent.
    if (withDrives && named && named->count() > kMaxDrives) {
        printMessage(kMsgStartFailed);
        return -1;
    }
    PdList* drives = new (std::nothrow) PdList(4);
    if (!drives) return -1;
    // A secured drive may join an unsecured virtual drive only with force set to 1. With vdSecured
    // 0 and pdSecured 1, force 0 prints the message and gives -1, while force 1 adds the drive.
    // Removal skips this check.
    auto addDrive = [&](PhysicalDevice* pd, unsigned short, int) {
        if (change == TOKEN_ADD) {
            uint8_t vdSecured = 0;
            uint16_t pdSecured = 0;
            vd->getSecured(&vdSecured);
            pd->isSecured(&pdSecured);
            if (vdSecured != 1 && pdSecured == 1 && record->force != 1) {
                printMessage(kMsgSecuredDrive, a);
                return -1;
            }
        }
        drives->add(pd);
        return 0;
    };
    int walked = walkDrivesOf(this, cp, rm, enclSlotItems(withDrives ? named : nullptr), addDrive,
                              [a](const MissingDrive&) {
                                  printMessage(kMsgOperationFailed, a, "LD reconstruction");
                                  return -1;
                              });
    // The list belongs to this method from here on, so each way out has to delete it.
    if (walked != 0) {
        delete drives;
        return walked;
    }
    // The request's number for the change: 1 adds drives, 2 removes them, 0 keeps the set and
    // changes the level.
    uint8_t mode = change == TOKEN_ADD ? 1 : change == TOKEN_RMV ? 2 : 0;
    if (mode == 1) {
        // The wait takes a list of drive lists, so the single list is wrapped for it. Deleting the
        // wrapper must not free the inner list, which is still needed for the start request or the
        // cleanup.
        SpanLists* lists = new (std::nothrow) SpanLists(4);
        if (!lists) {
            delete drives;
            printMessage(kMsgNoMemory, "pdListListPtr");
            return -1;
        }
        lists->add(drives);
        int st = spinUpDrives(cp, record, lists);
        delete lists;
        if (st != 0) {
            delete drives;
            return st;
        }
    }
    int st = vd->startReconstruction(record->getRaidLevel(), mode, drives, 0);
    printMessage(st != 0 ? kMsgStartFailed : kMsgStartReconstructionVirtualDrive);
    delete drives;
    return st;
}
