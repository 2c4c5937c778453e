// Adapter settings processor: reads the manufacturing defaults, overwrites the fields
// the settings file names after checking each value, and writes the record back.
#include "CpMgmt/CmdPro/AdStHvnCp.h"

#include <cstring>
#include <new>

#include "raid/Adapter.h"
#include "parsers/AdpSettings.h"
#include "raid/CachedRecords.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "util/Logger.h"
#include "raid/RaidManager.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"
#include "ctrl/CtrlInfoRecord.h"

namespace {
// Runs as one read-modify-write of the manufacturing defaults. The process method lets through
// only an adapter reporting OEM 8 and a record in read mode, then hands over to applySettingsFile.
// That method fetches the current record into mfcDefaults_, has applySettingsLines overlay the
// values from the file, and sends the whole record back. The order matters: the fetched record
// supplies both the layout level and every field the file leaves out, and any failure before the
// write leaves the controller unchanged.
CpRegistration<AdpSettingsHvnCp> adpSettingsHvnCpRegistration;

const char kSource[] = "CpMgmt/CmdPro/AdStHvnCp";

// The only OEM whose controllers the command programs.
const uint32_t kSettingsOem = 8;
const int kRefused = 3;
}  // namespace

int applySettingsLines(const char* path, uint8_t* record, uint8_t minStrip, uint8_t maxStrip, string* badKey) {
    SettingsFile file;
    if (!file.open(path)) return -1;
    // Taken once, before any line is stored, so the keys are matched against the layout of the
    // record as it was read.
    unsigned level = mfcLayoutLevel(record);
    string line;
    while (file.readLine(&line)) {
        string key, value;
        if (!splitSettingsLine(line.c_str(), SETTINGS_APPLY, &key, &value)) continue;
        const char* k = key.c_str();
        if (const MfcKey* field = findMfcKey(k, level, true)) {
            // Stores go straight into the record, so when a key is repeated the later line wins.
            // With a bad third line, the first two values are already in place when 3 is returned.
            if (mfcStore(record, *field, value.c_str(), minStrip, maxStrip) != 0) {
                *badKey = key;
                return kRefused;
            }
        } else if (strcmp(k, "OEM") == 0) {
            // The value is only echoed; nothing goes into the record on this branch.
            printMessage(kMsgText, "OEM =");
            printMessage(kMsgText, value.c_str());
            printMessage(kMsgNewline);
        } else if (strcmp(k, "SUBVENDORID") != 0 && strcmp(k, "SUBDEVICEID") != 0 && strcmp(k, "SUBOEM") != 0) {
            // An unknown key does not end the reading, so a file with such keys can still return
            // 0.
            printMessage(kMsgInvalidKey, k);
            appLog(kSource, __LINE__, ModPravik, LogError, kLogAdpAllInfoCompleted);
        }
    }
    return 0;
}

CommandProcessor* AdpSettingsHvnCp::create(unsigned short oemId) {
    // This id is the argument given at creation, distinct from the OEM that process reads from the
    // adapter: 0 is needed here, 8 there.
    return oemId == 0 ? new (std::nothrow) AdpSettingsHvnCp : nullptr;
}

ArrayList<unsigned short>* AdpSettingsHvnCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPSETTINGS});
}

AdpSettingsHvnCp::AdpSettingsHvnCp() { memset(mfcDefaults_, 0, sizeof mfcDefaults_); }

int AdpSettingsHvnCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    appLog(kSource, __LINE__, ModPravik, LogDebug, kLogAdpAllInfoStarted);
    AdpSettingsPo* po = static_cast<AdpSettingsPo*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpSettingsPo *");
        return -1;
    }
    RaidManager* rm = nullptr;
    Adapter* a = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &a) != 0) return -1;
    uint32_t oem = 0;
    // A failed OEM query and a different OEM end alike, with -1 before the settings file is
    // opened.
    if (a->getOemId(&oem) != 0 || oem != kSettingsOem) return -1;
    if (po->getMode() != ADPSETTINGS_READ) return -1;
    return applySettingsFile(cp, po);
}

int AdpSettingsHvnCp::applySettingsFile(CpController* cp, AdpSettingsPo* po) {
    Controller* controller = cp->getController();
    // Without the current record every field the file leaves out would be written as
    // 0, the SAS address among them: nothing is written then.
    int st = sendDcmd(controller, OPC_MFG_DEFAULTS_GET, mfcDefaults_, MFC_DEFAULTS_BYTES);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to get current setting on the adapter\n");
        logFirmwareFailure(kSource, __LINE__, OPC_MFG_DEFAULTS_GET, st);
        return st;
    }
    ControllerInfo ci;
    // Needed for the smallest and largest strip size, which bound the values accepted from the
    // file.
    st = readCachedControllerInfo(controller, &ci);
    if (st != 0) {
        logFirmwareFailure(kSource, __LINE__, OPC_CTRL_INFO_GET, st);
        return st;
    }
    string badKey;
    st = applySettingsLines(po->getFileName().c_str(), mfcDefaults_, ci.minStripSize, ci.maxStripSize, &badKey);
    // The file did not open, so badKey is still empty and there is no value to report.
    if (st == -1) return -1;
    if (st != 0) {
        printMessage(kMsgInvalidValue, badKey.c_str());
        return kRefused;
    }
    st = sendDcmd(controller, OPC_MFG_DEFAULTS_SET, mfcDefaults_, MFC_DEFAULTS_BYTES);
    if (st != 0) {
        // The firmware refused the record as a whole: no key to name.
        printMessage(kMsgInvalidValue, "");
        logFirmwareFailure(kSource, __LINE__, OPC_MFG_DEFAULTS_SET, st);
        return st;
    }
    return 0;
}
