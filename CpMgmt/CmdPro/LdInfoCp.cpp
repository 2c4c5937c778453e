// Virtual-drive information: header, description and dedicated hot spares of each named drive.
#include "CpMgmt/CmdPro/LdInfoCp.h"

#include <new>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "parsers/LdInfo.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/Spare.h"
#include "raid/VirtualDisk.h"
#include "CpMgmt/CmdPro/LdVisit.h"

namespace {
// Prints a report for each requested drive. withVirtualDrives() does the shared preparation and
// passes the configured count and drive list to a lambda, which resolves a number to a drive,
// prints its heading and description, then lists its dedicated spares by enclosure and slot. A
// missing drive is reported and passed over, while a failed query about spares or their physical
// drives ends the command with that status.
CpRegistration<LdInfoCp> ldInfoCpRegistration;
}  // namespace

CommandProcessor* LdInfoCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdInfoCp : nullptr;
}

ArrayList<unsigned short>* LdInfoCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_LDINFO}); }

int LdInfoCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdInfoParsedObject>(parsed, adapter, "LdInfoParsedObject *...");
    if (!record) return -1;
    unsigned count = record->getLdCount();
    // The all-drives marker is looked for only in the first slot of the record.
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    const VdPreamble how = {kMsgNoRaidManager, kMsgVdCount, nullptr, kMsgHeading, kMsgNoVd, nullptr, 0, true};
    return withVirtualDrives(
        cp, adapter, how, [&](RaidManager*, uint8_t configured, ArrayList<VirtualDisk*>* vds) -> int {
            // Replaces the record's own count, which does not tell how many drives are configured.
            if (all) count = configured;
            int status = 0;
            for (unsigned i = 0; i < count; ++i) {
                uint8_t number;
                if (all) {
                    // The configured count and the list are separate values, so the loop also
                    // stops at the end of the list.
                    if (i >= vds->count()) break;
                    number = static_cast<VdId*>(vds->get(static_cast<unsigned char>(i))->getId())->getNumber();
                } else {
                    number = record->getLdNumber(static_cast<unsigned char>(i));
                }
                // The list holds a drive for each record of the configuration.
                VirtualDisk* vd = nullptr;
                // Named numbers have to be matched against the list, since a drive's position need
                // not equal its number. The search ends at the first match.
                for (unsigned char k = 0; k < vds->count() && !vd; ++k)
                    if (static_cast<VdId*>(vds->get(k)->getId())->getNumber() == number) vd = vds->get(k);
                if (!vd) {
                    printMessage(kMsgVdMissing, adapter, (int)number);
                    status = -1;
                    continue;
                }
                int target = static_cast<VdId*>(vd->getId())->getTargetId();
                printMessage(kMsgVd, vd->isSscd() ? "Lumidex " : "", target, target);
                printMessage(kMsgText, vd->toString().c_str());
                printMessage(kMsgNewline);
                printMessage(kMsgNewline);
                ArrayList<Spare*>* spares = nullptr;
                int st = vd->getDedicatedSpares(&spares);
                // The description is already printed by now, so a failure here still leaves it in
                // the output.
                if (st != 0) {
                    printMessage(kMsgFailedToGet, "Hot Spare");
                    return st;
                }
                status = 0;
                // No list and an empty list are treated alike: no spare section is printed and the
                // next drive follows.
                if (!spares || spares->count() == 0) continue;
                printMessage(kMsgSpareCount, (int)spares->count());
                for (unsigned char k = 0; k < spares->count(); ++k) {
                    PhysicalDevice* pd = nullptr;
                    st = spares->get(k)->getPd(&pd);
                    if (st != 0 || !pd) {
                        printMessage(kMsgFailedToGet, "PD object");
                        // A null drive after a successful call is turned into -1, so the command
                        // does not report success for a spare it could not show.
                        return st != 0 ? st : -1;
                    }
                    uint16_t encl = 0;
                    uint8_t slot = 0;
                    st = pd->getEnclosureId(&encl);
                    // The slot is read only if the enclosure was, so one check and one message
                    // cover both calls.
                    if (st == 0) st = pd->getSlotNumber(&slot);
                    if (st != 0) {
                        printMessage(kMsgFailedToGet, "PD ID");
                        return st;
                    }
                    printMessage(kMsgText, "    ");
                    // This is the spare's position in the list, counted from 0, not an identifier
                    // of the device.
                    printMessage(kMsgNumber, (int)k);
                    printMessage(kMsgText, ": ");
                    printMessage(kMsgEnclSlot, formatEnclosureId(encl), (int)slot);
                }
            }
            return status;
        });
}
