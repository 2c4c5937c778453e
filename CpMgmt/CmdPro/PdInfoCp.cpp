// Drive information processor.
#include "CpMgmt/CmdPro/PdInfoCp.h"

#include <new>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/EnclSlotId.h"
#include "cli/ListParsers.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "cli/ParserUtil.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"

namespace {
CpRegistration<PdInfoCp> pdInfoCpRegistration;
}  // namespace

// Gives null for a nonzero oemId, and also when the allocation fails, since the nothrow form of
// new is used.
CommandProcessor* PdInfoCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) PdInfoCp : nullptr; }

ArrayList<unsigned short>* PdInfoCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDINFO}); }

int PdInfoCp::process(CpController* cp, ParsedObject* record) {
    // record may be null at this point, so its adapter is read only after a test, with 255
    // standing in for it.
    auto* po = parsedRecord<PdInfoParsedObject>(record, record ? record->getAdapter() : 255, "PdInfoParsedObject *");
    if (!po) return -1;
    int adapter = po->getAdapter();
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    // A drive whose record cannot be read is reported, and the run fails after
    // the other drives.
    int failed = 0;
    // The callback returns 0 even for a drive that could not be read; that failure goes into
    // failed, captured by reference, so the walk's own status stays separate.
    int st = walkDrivesOf(
        this, cp, rm, enclSlotItems(po->getPdList()),
        [adapter, &failed](PhysicalDevice* pd, unsigned short, int) {
            printDriveText(adapter, pd, &failed);
            return 0;
        },
        missingDriveSkipped(adapter, kMsgDriveNotFound));
    // An error of the walk itself takes precedence over a failure noted for a single drive.
    return st != 0 ? st : failed;
}
