// Settings verification processor: reads the controller's records and names every
// field a settings file gives a different value for. Changes nothing.
#include "CpMgmt/CmdPro/AdVrfyCp.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "parsers/AdpSetVerify.h"
#include "raid/CachedRecords.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "util/Logger.h"
#include "CpMgmt/OemManager.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"

namespace {
CpRegistration<AdpSetVerifyCp> adpSetVerifyCpRegistration;

const char kSource[] = "CpMgmt/CmdPro/AdVrfyCp";

// Keys of the file that describe the controller but are not compared.
const char* const kSkippedKeys[] = {"SASADDRESS",     "CONTROLLERTYPE", "SUBOEM",     "SERIALNUMBER",
                                    "REVISIONNUMBER", "MFGDATE",        "REWORKDATE", "BATTERYFRU"};

// Ties a settings-file key to one position in a raw record: `key` is matched against the file,
// `field` is the name printed on a difference, and `offset` counts bytes from the start of the
// record.
struct NamedField {
    const char* key;
    const char* field;
    uint8_t offset;
};

// OEM customisation flags (decimal, one byte each).
const NamedField kOemFlags[] = {
    {"CLUSTERDISABLE", "clusterDisable", 1},
    {"DISABLESAS", "disableSAS", 2},
    {"MAXDISKS", "maxDisks", 3},
    {"ENABLERAID6", "enableRaid6", 4},
    {"DISABLEWIDECACHE", "disableWideCache", 5},
    {"DISABLERAID5", "disableRaid5", 6},
    {"ENABLESECURITY", "EnableSecurity", 7},
    {"ENABLECTIO", "EnableCTIO", 9},
    {"ENABLESNAPSHOT", "EnableSnapShot", 10},
    {"ENABLESSC", "EnableSSC", 11},
    {"ENABLEREDUCEDFEATURESET", "EnableReducedFeatureSet", 12},
    {"ENABLECACHEOFFLOAD", "EnableCacheOffload", 13},
    {"ENABLESSCWB", "EnableSSCWB", 14},
};

// PCI identity (hexadecimal, 16 bits each).
const NamedField kPciFields[] = {
    {"SUBVENDORID", "subVendorId", 0},
    {"SUBDEVICEID", "subDeviceId", 2},
    {"VENDORID", "VendorId", 4},
    {"DEVICEID", "DeviceId", 6},
};

// The array size is deduced from the argument, so a table needs no end marker and can grow by
// adding a row. The match is exact, including case.
template <size_t N>
const NamedField* findNamed(const NamedField (&table)[N], const char* key) {
    for (const NamedField& f : table)
        if (strcmp(f.key, key) == 0) return &f;
    return nullptr;
}

bool isSkipped(const char* key) {
    for (const char* k : kSkippedKeys)
        if (strcmp(k, key) == 0) return true;
    return false;
}

// The field name when the value differs, null when it matches; `known` false for a
// key this command does not know.
const char* difference(const char* key, const char* value, const uint8_t* mfc, const uint8_t* pci, const uint8_t* oem,
                       unsigned level, bool* known) {
    *known = true;
    // The manufacturing-defaults keys are tried first, so a key found there does not reach the OEM
    // or PCI tables. `level` takes part in the lookup because the record's layout depends on it.
    if (const MfcKey* k = findMfcKey(key, level, false))
        return atol(value) == static_cast<long>(mfcFieldValue(mfc, *k)) ? nullptr : k->field;
    // The parsed long is compared with the stored byte without narrowing, so 256 in the file
    // differs from a stored 0 instead of wrapping round to match it.
    if (const NamedField* f = findNamed(kOemFlags, key)) return atol(value) == oem[f->offset] ? nullptr : f->field;
    if (const NamedField* f = findNamed(kPciFields, key)) {
        uint16_t want = static_cast<uint16_t>(strtol(value, nullptr, 16));
        // The record holds its 16-bit values low byte first: bytes 0x01, 0x10 give 0x1001.
        uint16_t have = static_cast<uint16_t>(pci[f->offset] | pci[f->offset + 1] << 8);
        return want == have ? nullptr : f->field;
    }
    // Byte 0 of the OEM record holds the OEM id, which is why the flag offsets above begin at 1.
    // The file gives a name, so it is turned into an id before the comparison.
    if (strcmp(key, "OEM") == 0) return OemManager().oemIdFromName(value) == oem[0] ? nullptr : "OEM";
    *known = false;
    return nullptr;
}
}  // namespace

int verifySettingsLines(const char* path, const uint8_t* mfc, const uint8_t* pci, const uint8_t* oem, unsigned level) {
    SettingsFile file;
    // Opening comes before the heading, so a file that cannot be opened returns -1 with no
    // "Differences Found" line printed.
    if (!file.open(path)) return -1;
    printMessage(kMsgText, "\nDifferences Found:\n");
    bool differs = false;
    string line;
    while (file.readLine(&line)) {
        string key, value;
        if (!splitSettingsLine(line.c_str(), SETTINGS_VERIFY, &key, &value)) continue;
        // This test must precede the lookup: these keys are in no table that follows, and would
        // otherwise be at risk of being reported as invalid.
        if (isSkipped(key.c_str())) continue;
        bool known = false;
        const char* field = difference(key.c_str(), value.c_str(), mfc, pci, oem, level, &known);
        // An unknown key is printed and logged but leaves `differs` alone, so it does not change
        // the return value.
        if (!known) {
            printMessage(kMsgInvalidKey, key.c_str());
            appLog(kSource, __LINE__, ModPravik, LogError, kLogAdpAllInfoCompleted);
        } else if (field) {
            printMessage(kMsgText, field);
            printMessage(kMsgText, "\n");
            differs = true;
        }
    }
    if (differs) return -1;
    printMessage(kMsgText, "None\n");
    return 0;
}

CommandProcessor* AdpSetVerifyCp::create(unsigned short oemId) {
    // A processor exists for OEM id 0; other ids get null, as does a failed allocation.
    return oemId == 0 ? new (std::nothrow) AdpSetVerifyCp : nullptr;
}

ArrayList<unsigned short>* AdpSetVerifyCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPSETVERIFY}); }

AdpSetVerifyCp::AdpSetVerifyCp() {
    memset(mfcDefaults_, 0, sizeof mfcDefaults_);
    memset(pciData_, 0, sizeof pciData_);
    memset(oemInfo_, 0, sizeof oemInfo_);
}

// Gathers the three records into the member buffers, then hands them to the file comparison. The
// first read that fails prints its own message and returns its status, so the comparison runs on
// three complete reads.
int AdpSetVerifyCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    appLog(kSource, __LINE__, ModPravik, LogDebug, kLogAdpAllInfoStarted);
    // A static_cast checks no type: it keeps a null record null, which is tested next, but the
    // caller must pass a record of this command's own kind.
    AdpSetVerifyPo* po = static_cast<AdpSetVerifyPo*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpSetVerifyPo *");
        return -1;
    }
    // The OEM record through the adapter's cache: the dispatcher has read it already.
    int st = readCachedRecord(controller, &AdapterDataOzm::loadOemInfo, &AdapterDataOzm::oemInfoRecord,
                              OPC_OEM_INFO_GET, oemInfo_, sizeof oemInfo_);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to read MFC feature data from adapter\n");
        return st;
    }
    st = sendDcmd(controller, OPC_MFG_DEFAULTS_GET, mfcDefaults_, sizeof mfcDefaults_);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to read MFC default data from adapter\n");
        return st;
    }
    // The layout level is computed from the bytes just read, so this has to follow the
    // manufacturing-defaults request.
    int level = static_cast<int>(mfcLayoutLevel(mfcDefaults_));
    st = sendDcmd(controller, OPC_PCI_DATA_READ, pciData_, sizeof pciData_);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to read PCI data from adapter\n");
        return st;
    }
    printMessage(kMsgAdapterHeader, adapter);
    return verifySettingsFile(po, level);
}

int AdpSetVerifyCp::verifySettingsFile(AdpSetVerifyPo* po, int level) {
    return verifySettingsLines(po->getFileName().c_str(), mfcDefaults_, pciData_, oemInfo_,
                               static_cast<unsigned>(level));
}
