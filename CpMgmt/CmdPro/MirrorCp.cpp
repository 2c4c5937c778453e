// Mirrors of virtual drives: the mirror's configuration shown from its own image,
// the join sent with the chosen data source.
#include "CpMgmt/CmdPro/MirrorCp.h"

#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "raid/ConfigRecord.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "parsers/Mirror.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/RmCfg.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "util/Bytes.h"

namespace {
CpRegistration<LdMirrorCp> ldMirrorCpRegistration;

// Length of the image the mirror read hands back (its counts decide it).
uint32_t imageLength(const uint8_t* image) {
    const ConfigRecord& header = recordAt<ConfigRecord>(image);
    uint32_t a = header.arrayCount, b = header.ldCount, c = header.spareCount;
    // Each part has a fixed size on top of a 32-byte header: 1 array, 2 virtual disks and 1 spare
    // give 288 + 512 + 40 + 32 = 872 bytes.
    if (b != 0) return a * 288u + b * 256u + c * 40u + 32u;
    // Without a virtual disk the array count is ignored and room for one array and one disk is
    // assumed, 288 + 256 + 32 = 576. Two spares give 656; none or one both give 616, so there is
    // room for at least one spare.
    if (c >= 2) return c * 40u + 576u;
    return 616;
}

int targetOf(VirtualDisk* vd) { return (int)static_cast<VdId*>(vd->getId())->getTargetId(); }
}  // namespace

CommandProcessor* LdMirrorCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdMirrorCp : nullptr;
}

ArrayList<unsigned short>* LdMirrorCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_LDBREAKMIRROR, TOKEN_LDVIEWMIRROR, TOKEN_LDJOINMIRROR});
}

// Converts the record into a separate RmCfg and prints it group by group, array by array, then
// disks and drives. That RmCfg belongs to this method and is deleted on each way out after the
// conversion. A getter's failure ends the listing with its status, after the lines already
// printed.
int LdMirrorCp::showMirror(RaidManager* rm, void* image, int adapter, int* driveFailure) {
    ConfigRecord* rec = static_cast<ConfigRecord*>(image);
    // A record that does not fit the image it came in is not read.
    uint32_t length = imageLength(static_cast<const uint8_t*>(image));
    // The size the record claims must stay within the length worked out from its counts; only then
    // does it serve as the bound for the closer check, before convertCfg() gets the record.
    if (rec->size > length || !cfgRecordFits(rec, rec->size)) return -1;
    RmCfg* cfg = nullptr;
    rm->convertCfg(rec, &cfg);
    ArrayList<DiskGroup*>* groups = cfg ? cfg->getDiskGroups() : nullptr;
    if (!groups) {
        printMessage(kMsgNoDiskGroups);
        delete cfg;
        return -1;
    }
    // Frees the converted configuration and hands the status back, so an early exit is a single
    // return. Lists taken from cfg must not be used after it.
    auto fail = [cfg](const char* what, int st) {
        printMessage(kMsgFailedToGet, what);
        delete cfg;
        return st;
    };
    printMessage(kMsgGroupCount, (int)groups->count());
    // Each kind of group has its own numbering: spanned, plain, spanned prints SPANNED 0, 0,
    // SPANNED 1.
    int plain = 0, spanned = 0, lumidex = 0;
    for (unsigned char g = 0; g < groups->count(); ++g) {
        DiskGroup* group = groups->get(g);
        ArrayList<Array*>* arrays = nullptr;
        int st = group->getArrays(&arrays);
        // A success without a list becomes -1, so that the caller does not get 0 for a listing cut
        // short.
        if (st != 0 || !arrays) return fail("Array List", st != 0 ? st : -1);
        if (arrays->count() > 1) {
            printMessage(kMsgDiskGroup, "SPANNED ", spanned++);
        } else {
            // A group with one array takes its kind from that array's first virtual disk, so the
            // array must exist before it is asked. An array without disks counts as plain.
            if (arrays->count() == 0 || !arrays->get(0)) return fail("Array", -1);
            ArrayList<VirtualDisk*>* vds = nullptr;
            st = arrays->get(0)->getVds(&vds);
            if (st != 0) return fail("VD", st);
            if (vds->count() > 0 && vds->get(0)->isSscd()) printMessage(kMsgDiskGroup, "LUMIDEX ", lumidex++);
            else printMessage(kMsgDiskGroup, "", plain++);
        }
        for (unsigned char j = 0; j < arrays->count(); ++j) {
            Array* array = arrays->get(j);
            if (!array) return fail("Array", -1);
            ArrayList<VirtualDisk*>* vds = nullptr;
            st = array->getVds(&vds);
            if (st != 0) return fail("VD", st);
            // For such an array just its first disk is shown; the continue leaves out the span,
            // array and drive details.
            if (vds->count() > 0 && vds->get(0)->isSscd()) {
                printMessage(kMsgVdHeading, "Lumidex ");
                printMessage(kMsgVd, "Lumidex ", 0, targetOf(vds->get(0)));
                printMessage(kMsgText, vds->get(0)->toString().c_str());
                printMessage(kMsgText, " \n");
                continue;
            }
            if (j == 0) printMessage(kMsgText, group->toString().c_str());
            printMessage(kMsgSpan, (int)j);
            printMessage(kMsgText, array->toString().c_str());
            printMessage(kMsgVdHeading, "");
            for (unsigned char k = 0; k < vds->count(); ++k) {
                VirtualDisk* vd = vds->get(k);
                printMessage(kMsgVd, "", (int)k, targetOf(vd));
                ArrayList<Span*>* spans = nullptr;
                st = vd->getSpans(&spans);
                if (st != 0) return fail("Span list", st);
                printMessage(kMsgText, vd->toString().c_str());
            }
            printMessage(kMsgPdInfo);
            ArrayList<PhysicalDevice*>* pds = nullptr;
            st = array->getPds(&pds);
            if (st != 0) return fail("PD", st);
            for (unsigned char k = 0; k < pds->count(); ++k) {
                printMessage(kMsgPd, (int)k);
                printDriveText(adapter, pds->get(k), driveFailure);
            }
        }
    }
    delete cfg;
    return 0;
}

int LdMirrorCp::process(CpController* cp, ParsedObject* parsed) {
    int a = adapterNumber(cp);
    auto* record = parsedRecord<LdMirrorParsedObject>(parsed, a, "LdMirrorParsedObject *...");
    if (!record) return -1;
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapter) != 0) return -1;
    // Starts at 0 and passes only as 1, so a query that fails without writing it counts as
    // unsupported.
    uint8_t supported = 0;
    adapter->isBreakMirrorSupported(&supported);
    if (supported != 1) {
        printMessage(kMsgNewline);
        printMessage(kMsgText, "This feature is not supported");
        printMessage(kMsgNewline);
        return -1;
    }
    uint8_t count = 0;
    if (rm->getVdCount(&count) != 0) {
        printMessage(kMsgVdCount, a);
        return -1;
    }
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    unsigned passes = all ? count : record->getLdCount();
    if (count == 0) {
        printMessage(kMsgNoVd, a);
        return 0;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) != 0 || !vds) return -1;
    // Sorting comes before the walk because the all case takes disks by their position in this
    // list.
    rm->sortVds(vds);
    int status = 0;
    int driveFailure = 0;  // a drive of a mirror whose record could not be read
    unsigned short command = record->getCommandToken();
    for (unsigned i = 0; i < passes; ++i) {
        int v;
        if (all) {
            // The count and the list come from separate calls, so the index is checked against the
            // list too.
            if (i >= vds->count()) break;
            v = static_cast<VdId*>(vds->get((unsigned char)i)->getId())->getNumber();
        } else {
            v = record->getLdNumber((unsigned char)i);
            if (!rm->vdExists((uint8_t)v, 0)) {
                printMessage(kMsgVdMissing, a, v);
                status = -1;
                continue;
            }
        }
        VdIdOzm id((uint8_t)v, (uint16_t)v, VdIdOzm::SEQUENCE_UNKNOWN);
        VirtualDisk* vd = nullptr;
        int st = rm->getVd(&id, &vd);
        if (st != 0 || !vd) {
            printMessage(kMsgFailedToGet, "VD object");
            status = st != 0 ? st : -1;
            continue;
        }
        status = 0;
        if (command == TOKEN_LDVIEWMIRROR) {
            if (!vd->hasMirror()) {
                printMessage(kMsgText, "VD does not have mirror");
                return -1;
            }
            void* image = nullptr;
            st = vd->getMirrorInfo(&image);
            if (st != 0) return st;
            showMirror(rm, image, a, &driveFailure);
            // The image is a byte array owned by this loop, so it is cast back before delete[]. It
            // is released after showMirror() has dropped the configuration converted from it.
            delete[] static_cast<uint8_t*>(image);
        } else if (command == TOKEN_LDJOINMIRROR) {
            if (!vd->hasMirror()) {
                printMessage(kMsgText, "VD does not have mirror");
                return -1;
            }
            // Data source 1 changes the data on the source drive and needs -force; any other
            // choice goes straight to the join.
            if (record->getDataSrc() == 1 && !record->force) {
                printMessage(kMsgText, "Performing this operation will change the Data on Source VD.\n");
                printMessage(kMsgText, " use -force option if you are sure to perform this operation\n");
                return -1;
            }
            st = vd->joinMirror(record->getDataSrc());
            if (st != 0) {
                printMessage(kMsgText, "Failed to Join the mirror\n");
                return st;
            }
        } else {
            printMessage(kMsgNewline);
            printMessage(kMsgText, "Invalid operation!! \nBreak mirror is an offline operation.");
            printMessage(kMsgNewline);
            return -1;
        }
    }
    // A status left by the walk comes first; an unreadable drive shows in the result only when
    // that status is 0.
    return status != 0 ? status : driveFailure;
}
