// Configuration display: controller header, then disk groups, spans, virtual drives and drives.
#include "CpMgmt/CmdPro/CfgDsplyCp.h"

#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Array.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "raid/PhysicalDevice.h"
#include "raid/VirtualDisk.h"
#include "ctrl/CtrlInfoRecord.h"
#include "ctrl/Dcmd.h"

namespace {
// Prints an adapter's configuration as a tree. process prints the controller header, refreshes the
// RaidManager, fetches the disk groups and hands them to fullDisplay or, for a token other than
// TOKEN_ADPCFGDISP, to lumidexDisplay. Both walk groups, arrays and virtual drives and finish each
// array they show with printDrives. The adapter number and the drive failure travel in members, so
// process has to set them before a display runs. A failed list read stops the display, while an
// unreadable drive record only shows in the final status.
CpRegistration<CfgDsplyCp> cfgDsplyCpRegistration;

// Hands back the status it was given, so a caller can report and leave in one statement.
int failed(const char* what, int st) {
    printMessage(kMsgFailedToGet, what);
    return st;
}

int targetOf(VirtualDisk* vd) { return static_cast<VdId*>(vd->getId())->getTargetId(); }

// The first virtual drive of an array, or null.
VirtualDisk* firstVd(ArrayList<VirtualDisk*>* vds) { return vds && vds->count() > 0 ? vds->get(0) : nullptr; }

// The first virtual drive of a group's only array; null for a spanned or empty group.
VirtualDisk* soleArrayLead(ArrayList<Array*>* arrays) {
    if (!arrays || arrays->count() != 1 || !arrays->get(0)) return nullptr;
    ArrayList<VirtualDisk*>* vds = nullptr;
    // A failed getVds also gives null. The caller then picks the heading without a lead, and its
    // array loop reads the list again and reports the status itself.
    return arrays->get(0)->getVds(&vds) == 0 ? firstVd(vds) : nullptr;
}
}  // namespace

CommandProcessor* CfgDsplyCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) CfgDsplyCp : nullptr;
}

ArrayList<unsigned short>* CfgDsplyCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGDISP, TOKEN_LUMIDEXDSPLY});
}

CfgDsplyCp::CfgDsplyCp() { memset(&info_, 0, sizeof info_); }

// The adapter number only goes into the printed header; the data comes from the controller of cp.
int CfgDsplyCp::printControllerHeader(int adapter, CpController* cp) {
    if (readControllerInfo(cp->getController(), &info_) != 0) return -1;
    const ControllerInfo& ci = info_;
    // The extra zeroed byte ends the text even when the fixed-width field is filled to its last
    // character.
    char name[sizeof ci.productName + 1] = {}, serial[sizeof ci.serialNumber + 1] = {};
    memcpy(name, ci.productName, sizeof ci.productName);
    memcpy(serial, ci.serialNumber, sizeof ci.serialNumber);
    int memory = ci.memorySize;
    printMessage(kMsgRule);
    // Only bit 0 of hwPresent counts: 5 prints Present, 4 prints Absent.
    printMessage(kMsgHeader, adapter, name, memory, (ci.hwPresent & 1) ? "Present" : "Absent", serial);
    printMessage(kMsgRule);
    return 0;
}

// Returns only the status of the list read. Trouble with a single drive goes into driveFailure_
// instead, so the remaining drives are still printed and the caller carries on.
int CfgDsplyCp::printDrives(Array* array) {
    printMessage(kMsgPdInfo);
    PdList* pds = nullptr;
    int st = array->getPds(&pds);
    if (st != 0) return failed("PD", st);
    for (unsigned k = 0; pds && k < pds->count(); ++k) {
        printMessage(kMsgPd, (int)k);
        printDriveText(adapter_, pds->get(k), &driveFailure_);
    }
    return 0;
}

int CfgDsplyCp::fullDisplay(ArrayList<DiskGroup*>* groups) {
    unsigned count = groups ? groups->count() : 0;
    printMessage(kMsgGroupCount, (int)count);
    // Each kind of group is numbered on its own: a plain, a spanned and another plain group come
    // out as 0, 0 and 1.
    int plain = 0, spanned = 0, lumidex = 0;
    for (unsigned g = 0; g < count; ++g) {
        DiskGroup* group = groups->get(g);
        ArrayList<Array*>* arrays = nullptr;
        int st = group->getArrays(&arrays);
        if (st != 0) return failed("Array List", st);
        unsigned na = arrays ? arrays->count() : 0;
        VirtualDisk* lead = soleArrayLead(arrays);
        if (na > 1) printMessage(kMsgDiskGroup, "SPANNED ", spanned++);
        else if (lead && lead->isSscd()) printMessage(kMsgDiskGroup, "LUMIDEX ", lumidex++);
        else printMessage(kMsgDiskGroup, "", plain++);
        for (unsigned j = 0; j < na; ++j) {
            Array* array = arrays->get(j);
            if (!array) return failed("Array", -1);
            ArrayList<VirtualDisk*>* vds = nullptr;
            st = array->getVds(&vds);
            if (st != 0) return failed("VD", st);
            VirtualDisk* first = firstVd(vds);
            // An array led by an SSCD drive gets a short form: just that first virtual drive,
            // numbered 0, without group or span text.
            if (first && first->isSscd()) {
                printMessage(kMsgVdHeading, "Lumidex ");
                printMessage(kMsgVd, "Lumidex ", 0, targetOf(first));
                printMessage(kMsgText, first->toString().c_str());
                printMessage(kMsgText, " \n");
            } else {
                if (j == 0) printMessage(kMsgText, group->toString().c_str());
                printMessage(kMsgSpan, (int)j);
                printMessage(kMsgText, array->toString().c_str());
                printMessage(kMsgVdHeading, "");
                for (unsigned v = 0; vds && v < vds->count(); ++v) {
                    VirtualDisk* vd = vds->get(v);
                    // The target ID fills both number places here, whereas lumidexDisplay puts a
                    // running number in the first.
                    printMessage(kMsgVd, "", targetOf(vd), targetOf(vd));
                    ArrayList<Span*>* spans = nullptr;
                    st = vd->getSpans(&spans);
                    if (st != 0) return failed("Span list", st);
                    printMessage(kMsgText, vd->toString().c_str());
                }
            }
            st = printDrives(array);
            if (st != 0) return st;
        }
    }
    return 0;
}

int CfgDsplyCp::lumidexDisplay(ArrayList<DiskGroup*>* groups) {
    int spanned = 0, lumidex = 0;
    // Runs on across arrays and groups: two shown arrays with two and one virtual drives give the
    // numbers 0, 1 and 2.
    uint16_t number = 0;
    for (unsigned g = 0; groups && g < groups->count(); ++g) {
        DiskGroup* group = groups->get(g);
        ArrayList<Array*>* arrays = nullptr;
        int st = group->getArrays(&arrays);
        if (st != 0) return failed("Array List", st);
        unsigned na = arrays ? arrays->count() : 0;
        VirtualDisk* lead = soleArrayLead(arrays);
        // A group with one array not led by an SSCD drive gets no heading, and the loop below
        // skips its array. A spanned group gets its heading before its arrays are looked at.
        if (na > 1) printMessage(kMsgDiskGroup, "SPANNED ", spanned++);
        else if (lead && lead->isSscd()) printMessage(kMsgDiskGroup, "LUMIDEX ", lumidex++);
        for (unsigned j = 0; j < na; ++j) {
            Array* array = arrays->get(j);
            if (!array) return failed("Array", -1);
            ArrayList<VirtualDisk*>* vds = nullptr;
            st = array->getVds(&vds);
            if (st != 0) return failed("VD", st);
            VirtualDisk* first = firstVd(vds);
            if (!first || !first->isSscd()) continue;
            if (j == 0) printMessage(kMsgText, group->toString().c_str());
            printMessage(kMsgSpan, (int)j);
            printMessage(kMsgText, array->toString().c_str());
            printMessage(kMsgVdHeading, "");
            for (unsigned v = 0; v < vds->count(); ++v) {
                VirtualDisk* vd = vds->get(v);
                printMessage(kMsgVd, "", (int)number, targetOf(vd));
                ArrayList<Span*>* spans = nullptr;
                st = vd->getSpans(&spans);
                if (st != 0) return failed("Span list", st);
                printMessage(kMsgText, vd->toString().c_str());
                ++number;
            }
            st = printDrives(array);
            if (st != 0) return st;
        }
    }
    return 0;
}

int CfgDsplyCp::process(CpController* cp, ParsedObject* record) {
    int n = adapterNumber(cp);
    // Only getters of the base class are used on the record, so no cast is needed and a null test
    // is enough.
    if (!record) {
        printMessage(kMsgDynamicCast, n, "CfgDsplyParsedObject *");
        return -1;
    }
    if (printControllerHeader(record->getAdapter(), cp) != 0) {
        printMessage(kMsgOperationFailed, n, "get/print controller properties");
        return -1;
    }
    RaidManager* rm = raidManagerOf(cp, n);
    if (!rm) return -1;
    if (rm->refresh() != 0) {
        printMessage(kMsgRmInit, n);
        return -1;
    }
    ArrayList<DiskGroup*>* groups = nullptr;
    int st = rm->getDiskGroups(&groups);
    if (st != 0) {
        printMessage(kMsgNoDiskGroups);
        return st;
    }
    adapter_ = n;
    // Cleared for each run, since a failure left in the member by an earlier run could otherwise
    // be returned at the end.
    driveFailure_ = 0;
    // A failed list read takes precedence over driveFailure_ in the return value.
    st = record->getCommandToken() == TOKEN_ADPCFGDISP ? fullDisplay(groups) : lumidexDisplay(groups);
    // A drive whose record cannot be read fails the run after everything else is shown.
    return st != 0 ? st : driveFailure_;
}
