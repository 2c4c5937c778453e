/*
 * Prints one of four version reports, chosen by the version kind in the parsed record. The
 * controller information is read into a member before the choice is made, so a failed read ends
 * the command for every kind, even the tool banner that doesn't use it. The controller report
 * prints from that member, the drive report asks the RAID manager, and the driver report comes
 * from the platform's own printer or, without one, from the ioctl reply. Texts of fixed width are
 * cut at their first NUL before printing.
 */
#include "CpMgmt/CmdPro/CliVersionCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "parsers/CliVersion.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtPrint.h"
#include "ctrl/DriverInfo.h"
#include "cli/HelpText.h"
#include "raid/PdDataOzm.h"
#include "ctrl/PlatformAccess.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/CachedRecords.h"
#include "raid/ReportRecords.h"
#include "TokenIds.h"
#include "ctrl/CtrlInfoRecord.h"

namespace {
CpRegistration<CliVersionCp> cliVersionCpRegistration;

// A fixed-width text field up to its first NUL, never beyond its width.
void printField(const char* format, const uint8_t* field, int width) {
    // The format must contain "%.*s", which takes the length and then the pointer. The explicit
    // length lets a field that fills its whole width print without a terminator. Output beyond 255
    // characters is cut.
    char line[256];
    int n = 0;
    while (n < width && field[n] != 0) ++n;
    snprintf(line, sizeof line, format, n, reinterpret_cast<const char*>(field));
    printMessage(kMsgText, line);
    printMessage(kMsgNewline);
}

void printHeader(const char* title) {
    printMessage(kMsgText, title);
    printMessage(kMsgNewline);
    printMessage(kMsgText, "\t\t");
    printMessage(kMsgUnderline);
    printMessage(kMsgNewline);
}

const char kNoticeLine[] = "Copyright (c) 2012. All rights reserved.\n";
}  // namespace

CommandProcessor* CliVersionCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) CliVersionCp : nullptr;
}

ArrayList<unsigned short>* CliVersionCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_CLIVERSION}); }

// Starts the record zeroed, so its text fields are empty until process has filled it.
CliVersionCp::CliVersionCp() { memset(&controllerInfo_, 0, sizeof controllerInfo_); }

int CliVersionCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    // The cast does not check the type, so only a null record is caught here; the caller must pass
    // a CliVersionPo.
    CliVersionPo* po = static_cast<CliVersionPo*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "CliVersionPo *");
        return -1;
    }
    int st = readCachedControllerInfo(controller, &controllerInfo_);
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "AdpAll information");
        return st;
    }
    switch (po->getVersionKind()) {
    case VERSION_KIND_CTRL: return printControllerVersions();
    case VERSION_KIND_CLI: return printCliVersion();
    case VERSION_KIND_DRIVER: {
        // A build with its own driver asks it; the Linux build reads the ioctl node.
        PlatformReport* host = platformReport();
        return host ? host->printDriverVersion(controller) : printDriverVersion();
    }
    case VERSION_KIND_PD: return printDriveVersions(cp, po->getAdapter());
    default: return -1;
    }
}

int CliVersionCp::printControllerVersions() {
    printHeader("\t\tCTRL VERSION:");
    const ControllerInfo& ci = controllerInfo_;
    printField("Product Name : %.*s", ci.productName, sizeof ci.productName);
    printField("Serial No : %.*s", ci.serialNumber, sizeof ci.serialNumber);
    printField("Fw Pakage Build : %.*s", ci.packageVersion, sizeof ci.packageVersion);
    return 0;
}

int CliVersionCp::printCliVersion() {
    char text[256];
    snprintf(text, sizeof text, "\n      Tarnix SAS RAID Management Tool  Ver %s\n\n%s", helptext::kVersionText,
             kNoticeLine);
    printString(string(text));
    return 0;
}

// Prints one line per drive: connector type, then model. If the drive list can't be read, the
// headings still appear and the result is 0.
int CliVersionCp::printDriveVersions(CpController* cp, int adapter) {
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    PdList* drives = nullptr;
    if (rm->getAllPds(&drives) != 0) drives = nullptr;
    printMessage(kMsgText, "Location");
    printMessage(kMsgText, "\tModel\t\t\t");
    printMessage(kMsgText, "Fw Version");
    printMessage(kMsgNewline);
    for (unsigned i = 0; drives && i < drives->count(); ++i) {
        PhysicalDevice* listed = drives->get(static_cast<unsigned char>(i));
        // The model's own element of the drive holds its records already read.
        PdDataOzm* data = dynamic_cast<PdDataOzm*>(listed->getData());
        // The drive is looked up again by device id to reach the manager's element. The listed
        // object serves when its data has another type or the lookup finds nothing.
        PhysicalDevice* known = data ? rm->getPdByDeviceId(data->getPdId()->getDeviceId()) : nullptr;
        PhysicalDevice* pd = known ? known : listed;
        uint8_t kind = 0;
        if (pd->getConnectorType(&kind) != 0) kind = 0;
        uint8_t* inquiry = nullptr;
        // Room for bytes 16 to 95 of the inquiry data, 80 characters, plus the terminator. A NUL
        // at byte 32 ends the model after 16 characters; without inquiry data it stays empty.
        char model[96 - 16 + 1] = "";
        if (pd->getInquiryData(&inquiry) == 0 && inquiry) {
            size_t n = 0;
            while (n < sizeof model - 1 && inquiry[16 + n] != 0) ++n;
            memcpy(model, inquiry + 16, n);
            model[n] = '\0';
        }
        printMessage(kMsgNumber, static_cast<int>(kind));
        printMessage(kMsgText, "\t\t");
        printMessage(kMsgText, model);
        printMessage(kMsgNewline);
    }
    // The list belongs to the RAID manager.
    return 0;
}

int printDriverVersion() {
    uint8_t reply[DRIVER_VERSION_REPLY_SIZE];
    if (queryDriverVersion(reply) != DRIVER_QUERY_OK) return 0;
    // The texts end at their first NUL and never run past the reply.
    char version[DRIVER_VERSION_REPLY_SIZE - DRIVER_REPLY_VERSION + 1];
    // The date runs from its offset up to the version's offset, and the version from there to the
    // end of the reply. Each buffer has one extra byte, because the copies take the full field and
    // the reply need not contain a NUL.
    char date[DRIVER_REPLY_VERSION - DRIVER_REPLY_DATE + 1];
    memcpy(version, reply + DRIVER_REPLY_VERSION, sizeof version - 1);
    version[sizeof version - 1] = '\0';
    memcpy(date, reply + DRIVER_REPLY_DATE, sizeof date - 1);
    date[sizeof date - 1] = '\0';
    printHeader("\t\tDRIVER VERSION:");
    printMessage(kMsgText, "Driver Version:        ");
    printMessage(kMsgText, version);
    printMessage(kMsgNewline);
    printMessage(kMsgText, "Release Date:     ");
    printMessage(kMsgText, date);
    printMessage(kMsgNewline);
    return 0;
}
