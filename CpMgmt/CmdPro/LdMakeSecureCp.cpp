// Make virtual drives secure, one by one, stopping at the first failure.
#include "CpMgmt/CmdPro/LdMakeSecureCp.h"

#include <new>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "raid/RaidManager.h"
#include "parsers/SecErase.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "CpMgmt/CmdPro/LdVisit.h"

namespace {
// Turns the drives named in the parsed record, or all configured drives, into secure ones.
// process() hands a lambda to withVirtualDrives, which supplies the RAID manager, the configured
// count and the drive list. For each pass the lambda finds the drive object, asks whether it may
// be made secure, and only then changes it. Drives that are missing or not eligible are skipped,
// while a failed change ends the run with that drive's status.
CpRegistration<LdMakeSecureCp> ldMakeSecureCpRegistration;
}  // namespace

CommandProcessor* LdMakeSecureCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdMakeSecureCp : nullptr;
}

ArrayList<unsigned short>* LdMakeSecureCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_LDMAKESECURE}); }

int LdMakeSecureCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdMakeSecureParsedObject>(parsed, adapter, "LdMakeSecureParsedObject *...");
    if (!record) return -1;
    const VdPreamble how = {kMsgNoRaidManager, kMsgVdCount, nullptr, 0, kMsgNoVd, nullptr, 0, true};
    return withVirtualDrives(cp, adapter, how,
                             [&](RaidManager* rm, uint8_t configured, ArrayList<VirtualDisk*>* vds) -> int {
                                 // The special value kAll in the first slot selects the whole
                                 // list; passes then comes from the configured count instead of
                                 // the number of drives typed.
                                 const bool all = record->getLdNumber(0) == LdParsedObject::kAll;
                                 unsigned passes = all ? configured : record->getLdCount();
                                 // Stays -1 until a drive reaches makeSecure(), so a run in which
                                 // each drive was skipped reports failure.
                                 int status = -1;
                                 for (unsigned i = 0; i < passes; ++i) {
                                     VirtualDisk* vd = nullptr;
                                     uint8_t number;
                                     if (all) {
                                         // The configured count and the list are separate values,
                                         // so the list's own length also bounds the index.
                                         if (i >= vds->count()) break;
                                         vd = vds->get(static_cast<unsigned char>(i));
                                         number = static_cast<VdId*>(vd->getId())->getNumber();
                                     } else {
                                         number = record->getLdNumber(static_cast<unsigned char>(i));
                                         if (!rm->vdExists(number, 0)) {
                                             printMessage(kMsgVdMissing, adapter, (int)number);
                                             continue;
                                         }
                                         // The record holds drive numbers, not list positions, so
                                         // the list is searched for the matching id. The search
                                         // ends as soon as vd is set.
                                         for (unsigned k = 0; k < vds->count() && !vd; ++k) {
                                             VirtualDisk* v = vds->get(static_cast<unsigned char>(k));
                                             if (static_cast<VdId*>(v->getId())->getNumber() == number) vd = v;
                                         }
                                         if (!vd) continue;
                                     }
                                     int target = static_cast<VdId*>(vd->getId())->getTargetId();
                                     printMessage(kMsgVd, "", (int)number, target);
                                     // Preset to refusal: the status of canMakeSecure() is not
                                     // looked at, so a query that leaves the byte untouched skips
                                     // the drive.
                                     uint8_t allowed = 0;
                                     vd->canMakeSecure(&allowed);
                                     if (allowed != 1) {
                                         printMessage(kMsgMakingLdSecureNot);
                                         continue;
                                     }
                                     status = vd->makeSecure();
                                     if (status != 0) {
                                         printMessage(kMsgSecureFailed);
                                         // Later drives are not tried; those secured in earlier
                                         // passes are not rolled back here.
                                         return status;
                                     }
                                     printMessage(kMsgSecured);
                                 }
                                 return status;
                             });
}
