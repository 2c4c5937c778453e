// Adapter BIOS processor: enables or disables the BIOS, its stop-on-error behaviour and
// the automatic boot-drive selection, or shows them.
#include "CpMgmt/CmdPro/AdBiosCp.h"

#include <cstring>
#include <new>

#include "parsers/AdpBios.h"
#include "raid/BiosData.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"

namespace {
// Reads the controller's BIOS record, then either prints three of its bytes or changes one of them
// and writes the record back. process() first fills biosData through transferBiosData(), so a
// change goes out with the other settings as they were just read. The kChanges row that matches
// the option supplies the byte, its new value and the messages, which keeps the control flow the
// same for every option.
CpRegistration<AdpBiosCp> adpBiosCpRegistration;

// How one option changes one byte of the record, and what it prints.
struct BiosChange {
    unsigned short option;
    unsigned offset;
    uint8_t value;
    const char* state;  // "already" and success word
    const char* verb;   // failure word
    MessageCode done, already, failed;
};

// The first two flags are stored in the negative sense, so enabling the BIOS or stopping on error
// writes 0, while the boot selection byte uses 1 for enabled. Two rows share each offset and must
// hold opposite values.
const BiosChange kChanges[] = {
    {TOKEN_ENABLE, BIOS_DISABLED, 0, "Enabled", "Enable", kMsgBiosAdapter, kMsgBiosAlreadyAdapter,
     kMsgFailedBiosAdapter},
    {TOKEN_DISABLE, BIOS_DISABLED, 1, "Disabled", "Disable", kMsgBiosAdapter, kMsgBiosAlreadyAdapter,
     kMsgFailedBiosAdapter},
    {TOKEN_STOPONERROR, BIOS_CONTINUE_ON_ERROR, 0, "Stop On Error", "Stop On Error", kMsgBiosSetAdapter,
     kMsgBiosAlreadyAdapter, kMsgFailedSetBiosAdapter},
    {TOKEN_BYPASSERROR, BIOS_CONTINUE_ON_ERROR, 1, "Bypass Error", "Bypass Error", kMsgBiosSetAdapter,
     kMsgBiosAlreadyAdapter, kMsgFailedSetBiosAdapter},
    {TOKEN_ENBLAUTOSELECTBOOTLD, BIOS_AUTO_SELECT_BOOT, 1, "Enabled", "Enable", kMsgAutoSelectBootAdapter,
     kMsgAutoSelectBootAlready, kMsgFailedAutoSelectBoot},
    {TOKEN_DSBLAUTOSELECTBOOTLD, BIOS_AUTO_SELECT_BOOT, 0, "Disabled", "Disable", kMsgAutoSelectBootAdapter,
     kMsgAutoSelectBootAlready, kMsgFailedAutoSelectBoot},
};
}  // namespace

CommandProcessor* AdpBiosCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpBiosCp : nullptr;
}

ArrayList<unsigned short>* AdpBiosCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPBIOS}); }

AdpBiosCp::AdpBiosCp() { memset(biosData, 0, sizeof biosData); }

int AdpBiosCp::transferBiosData(uint32_t opcode, uint8_t* buffer, CpController* cp) {
    // The checksum goes into the caller's buffer and must follow the last change to it; a read
    // skips this step.
    if (opcode == OPC_BIOS_DATA_SET) setBiosChecksum(buffer);
    return sendDcmd(cp->getController(), opcode, buffer, BIOS_DATA_SIZE);
}

int AdpBiosCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    AdpBiosParsedObject* po = static_cast<AdpBiosParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpBiosCp::process(): PoPtr...");
        return -1;
    }
    // The read has to succeed before anything else, because a later write sends the whole record
    // and not just the changed byte.
    if (transferBiosData(OPC_BIOS_DATA_GET, biosData, cp) != 0) {
        printMessage(kMsgFailedGetDataAdapter, adapter);
        return -1;
    }
    unsigned short option = po->getOption();
    if (option == TOKEN_DISPLAY) {
        printMessage(kMsgBiosStateOnAdapter, adapter, biosData[BIOS_DISABLED] ? "Disabled" : "Enabled");
        printMessage(kMsgBiosWillError, biosData[BIOS_CONTINUE_ON_ERROR] ? "Bypass" : "Stop on");
        printMessage(kMsgAutoSelectBootStateOnAdapter, adapter,
                     biosData[BIOS_AUTO_SELECT_BOOT] ? "Enabled" : "Disabled");
        return 0;
    }
    for (const BiosChange& c : kChanges) {
        if (c.option != option) continue;
        // A setting that already has the wanted value counts as success and causes no write. The
        // comparison is exact: a stored 2 is shown as "Disabled", yet a disable request still
        // writes 1.
        if (biosData[c.offset] == c.value) {
            printMessage(c.already, c.state, adapter);
            return 0;
        }
        // The new value stays in biosData even if the write fails, which is harmless because the
        // next process() call reads the record again.
        biosData[c.offset] = c.value;
        if (transferBiosData(OPC_BIOS_DATA_SET, biosData, cp) != 0) {
            printMessage(c.failed, c.verb, adapter);
            return -1;
        }
        printMessage(c.done, c.state, adapter);
        return 0;
    }
    return 0;
}
