// Virtual drives with their drives: every virtual drive in target-id order, its
// description, its spans and the full text of each drive of each span.
#include "CpMgmt/CmdPro/LdPdInfoCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Array.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "CpMgmt/CmdPro/LdVisit.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"

namespace {
// Prints a nested listing of virtual drives, their spans and the physical drives in each span.
// process() refreshes the RAID manager, fetches and sorts the drive list, then descends through
// three loops. Trouble with the structure itself, such as a missing span list or array, ends the
// listing at once. Trouble with the text of a single physical drive is collected in a flag and
// returned at the end.
CpRegistration<LdPdInfoCp> ldPdInfoCpRegistration;
}  // namespace

CommandProcessor* LdPdInfoCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdPdInfoCp : nullptr;
}

ArrayList<unsigned short>* LdPdInfoCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_LDPDINFO}); }

int LdPdInfoCp::process(CpController* cp, ParsedObject*) {
    int adapter = adapterNumber(cp);
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    // The refresh comes before the list is fetched, so the listing rests on newly read data; if it
    // fails, nothing is listed.
    int st = rm->refresh();
    if (st != 0) {
        printMessage(kMsgRmInit, adapter);
        return st;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    st = rm->getVds(&vds);
    if (st != 0) {
        printMessage(kMsgFailedToGet, "Disk Group list");
        return st;
    }
    if (vds) rm->sortVds(vds);
    // A null list with a good status counts as no drives: the header and a total of 0 are printed
    // and the result is 0.
    unsigned count = vds ? vds->count() : 0;
    printMessage(kMsgAdapterHeader, adapter);
    printMessage(kMsgVdTotal, (int)count);
    // A drive whose record cannot be read is reported, and the run fails after
    // everything else is shown.
    int failed = 0;
    for (unsigned i = 0; i < count; ++i) {
        VirtualDisk* vd = vds->get(static_cast<unsigned char>(i));
        if (!vd) {
            printMessage(kMsgOperationFailed, adapter, "to get LD/PD information");
            return -1;
        }
        ArrayList<Span*>* spans = nullptr;
        st = vd->getSpans(&spans);
        if (st != 0 || !spans) {
            printMessage(kMsgOperationFailed, adapter, "to get LD/PD information");
            // A null list with status 0 is also an error. The -1 keeps the command from reporting
            // success after a listing that was cut short.
            return st != 0 ? st : -1;
        }
        int target = ldvisit::targetOf(vd);
        // The target id fills both the number and the target position of this message.
        printMessage(kMsgVd, vd->isSscd() ? "Lumidex " : "", target, target);
        printMessage(kMsgText, vd->toString().c_str());
        printMessage(kMsgSpanCount, (int)spans->count());
        for (unsigned j = 0; j < spans->count(); ++j) {
            Array* array = nullptr;
            st = spans->get(static_cast<unsigned char>(j))->getArray(&array);
            if (st != 0 || !array) {
                printMessage(kMsgOperationFailed, adapter, "to get LD/PD information");
                return st != 0 ? st : -1;
            }
            ArrayList<PhysicalDevice*>* pds = nullptr;
            st = array->getPds(&pds);
            if (st != 0 || !pds) {
                printMessage(kMsgOperationFailed, adapter, "to get PD list");
                return st != 0 ? st : -1;
            }
            printMessage(kMsgSpanNumberPds, (int)j, (int)pds->count());
            for (unsigned k = 0; k < pds->count(); ++k) {
                PhysicalDevice* pd = pds->get(static_cast<unsigned char>(k));
                printMessage(kMsgNewline);
                printMessage(kMsgPdInformation, (int)k);
                // printDriveText() receives the flag and the loop goes on regardless. For a null
                // entry only the heading with its index appears, and the flag is not touched.
                if (pd) printDriveText(adapter, pd, &failed);
            }
        }
    }
    return failed;
}
