// Adapter property processor: reads or changes one controller property through the
// cached properties record of the adapter and writes the record back once.
#include "CpMgmt/CmdPro/AdPropCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/AdapterDataOzm.h"
#include "parsers/AdpProp.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "raid/LdRecords.h"
#include "util/Logger.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"
#include "raid/CtrlInfoRecord.h"

namespace {
CpRegistration<AdpPropertyCp> adpPropertyCpRegistration;

const char kLogSource[] = "CpMgmt/CmdPro/AdPropCp";

const MessageCode kMsgString = 1;
const MessageCode kMsgNewLine = 2;
const MessageCode kMsgGetFailed = 0x31C11;
const MessageCode kMsgSetSuccess = 0x31C12;
const MessageCode kMsgSetFailed = 0x31C13;
const MessageCode kMsgSpinDownNotSupported = 0x36117;
const MessageCode kMsgPiNotSupported = 0x31F0B;
const MessageCode kMsgOperationNotSupported = 0x37215;

enum : uint32_t {
    OPC_BBU_STATUS_GET = 0x05010000,
};
enum { BBU_STATUS_SIZE = 64 };

// Controller information bits used here.
enum : unsigned {
    INFO_POWER_SAVING = offsetof(ControllerInfo, vdOps[1]),
    INFO_PERF_MODE = offsetof(ControllerInfo, properties.perfMode),
    INFO_FEATURES = offsetof(ControllerInfo, features[1]),
};

bool bit(const uint8_t* info, unsigned offset, unsigned b) { return (info[offset] >> b) & 1; }

const char* ed(long v) { return v ? "Enabled" : "Disabled"; }
const char* de(long v) { return v ? "Disabled" : "Enabled"; }
const char* enDis(long v) { return v ? "Enable" : "Disable"; }

const char* coercionText(uint8_t v) { return v == 0 ? "Disabled" : v == 2 ? "1GB" : "128MB"; }

const char* alarmText(uint8_t v) {
    switch (v) {
        case 0: return "Disabled";
        case 1: return "Enabled";
        case 3: return "Missing";
        default: return "Unknown";
    }
}

const char* backplaneText(uint8_t v) {
    switch (v) {
        case 0: return "None";
        case 1: return "SGPIO";
        case 2: return "i2c SEP";
        case 3: return "SGPIO/i2c SEP";
        default: return "Unknown";
    }
}

const char* policyName(uint8_t code, bool maxWithoutCaching) {
    switch (code) {
        case 0: return "Controller defined";
        case 1:
        case 5: return "Automatic";
        case 2: return "Maximum";
        case 6: return maxWithoutCaching ? "Maximum without caching" : "Maximum";
        case 254: return "None";
        default: return "";
    }
}

// Prints a ready-made text; the command then ends with -1 and writes nothing.
int refuse(const char* text) {
    printMessage(kMsgString, text);
    return -1;
}
}  // namespace

struct AdpPropertyCp::Run {
    CpController* cp;
    Adapter* adapter;
    int adapterNo;
    uint16_t property;
    int32_t value;
    uint8_t val8;
    uint16_t val16;
    int32_t val32;
    AdpPropertyPo* po;
    const uint8_t* info;
    bool refused;      // ended by a refusal text: no closing message
    bool quiet;        // a set that prints no success line
    char text[100];
    uint8_t infoCopy[CTRL_INFO_SIZE];
};

CommandProcessor* AdpPropertyCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpPropertyCp : nullptr;
}

ArrayList<unsigned short>* AdpPropertyCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_SET_ADPPROPERTY, TOKEN_GET_ADPPROPERTY});
}

int AdpPropertyCp::sendDirectCommand(uint32_t opcode, void* buffer, uint32_t length, CpController* cp) {
    DcmdOzmDpParams p(opcode, 0, 0, 0, buffer, length, 0, 0);
    return cp->getController()->processCommand(&p);
}

int AdpPropertyCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    Run* run = new (std::nothrow) Run;
    if (!run) return -1;
    memset(run, 0, sizeof *run);
    run->cp = cp;
    run->adapterNo = adapterNumber(cp);
    run->po = static_cast<AdpPropertyPo*>(record);
    int st = 0;
    bool isSet = false;
    do {
        if (!run->po) {
            printMessage(kMsgDynamicCast, run->adapterNo, "AdpPropertyPo *");
            st = -1;
            break;
        }
        isSet = run->po->getCommandToken() == TOKEN_SET_ADPPROPERTY;
        run->property = run->po->getProperty();
        run->value = run->po->getValue();
        run->val8 = (uint8_t)run->value;
        run->val16 = (uint16_t)run->value;
        run->val32 = run->value;

        RaidManager* rm = RaidManager::getInstance(controller);
        if (!rm) {
            printMessage(kMsgNoRaidManager, run->adapterNo);
            st = -1;
            break;
        }
        if (rm->getAdapter(&run->adapter) != 0 || !run->adapter) {
            printMessage(kMsgNoAdapter, run->adapterNo);
            st = -1;
            break;
        }

        // The feature bits decide what follows: a failed read ends the command.
        AdapterDataOzm* data = dynamic_cast<AdapterDataOzm*>(run->adapter->getAdapterData());
        if (data) {
            st = data->loadControllerInfo();
            run->info = data->controllerInfo();
        } else {
            st = sendDirectCommand(OPC_CTRL_INFO_GET, run->infoCopy, CTRL_INFO_SIZE, cp);
            run->info = run->infoCopy;
        }
        if (st != 0 || !run->info) {
            if (st == 0) st = -1;
            printMessage(isSet ? kMsgSetFailed : kMsgGetFailed, run->adapterNo);
            break;
        }

        switch (run->property) {
            case 599: case 600: case 602: case 603: case 604: case 605:
                if (!bit(run->info, INFO_POWER_SAVING, 4)) {
                    st = refuse("Adapter does not support Power savings on logical drives.\n");
                    run->refused = true;
                }
                break;
            case 629: case 630: case 631:
                if (!bit(run->info, INFO_FEATURES, 0)) {
                    st = refuse("Adapter does not support Emergency Spare.\n");
                    run->refused = true;
                }
                break;
            default: break;
        }
        if (run->refused) break;

        st = isSet ? setProperty(*run) : getProperty(*run);
    } while (false);
    delete run;
    return st;
}

#define GET_SHOW(T, getter, msg, ...)          \
    do {                                       \
        T v = 0;                               \
        st = a->getter(&v);                    \
        if (st == 0) printMessage(msg, adapterNo, __VA_ARGS__); \
    } while (0)

int AdpPropertyCp::getProperty(Run& run) {
    Adapter* a = run.adapter;
    int adapterNo = run.adapterNo;
    int st = 0;
    bool handled = false;
    st = getSpecial(run, &handled);
    if (!handled) {
        st = 0;
        switch (run.property) {
            case 260: GET_SHOW(int32_t, getJbodEnabled, 0x36088, ed(v)); break;
            case 261: printMessage(kMsgString, "Not Supported\n"); break;
            case 272: GET_SHOW(uint8_t, getRebuildRate, 0x31C03, (int)v); break;
            case 273: GET_SHOW(uint8_t, getPatrolReadRate, 0x31C04, (int)v); break;
            case 274: GET_SHOW(uint8_t, getBgiRate, 0x31C05, (int)v); break;
            case 275: GET_SHOW(uint8_t, getCcRate, 0x31C06, (int)v); break;
            case 276: GET_SHOW(uint8_t, getReconstructionRate, 0x31C07, (int)v); break;
            case 277: GET_SHOW(uint8_t, getSpinupDriveCount, 0x31C08, (int)v); break;
            case 278: GET_SHOW(uint8_t, getSpinupDelay, 0x31C09, (int)v); break;
            case 279: GET_SHOW(uint8_t, getCoercionMode, 0x31C0A, coercionText(v)); break;
            case 281: GET_SHOW(uint16_t, getPredictiveFailPollInterval, 0x31C02, (int)v); break;
            case 282: GET_SHOW(uint8_t, getClusterEnabled, 0x31C0B, ed(v)); break;
            case 283: GET_SHOW(uint8_t, getCacheFlushInterval, 0x31C01, (int)v); break;
            case ADP_PROP_ALARM: GET_SHOW(uint8_t, getAlarmStatus, 0x31C0D, alarmText(v)); break;
            case 285: GET_SHOW(uint8_t, getBatteryWarningDisabled, 0x31C0C, de(v)); break;
            case 286: GET_SHOW(uint8_t, getEccBucketSize, 0x31C0E, (int)v); break;
            case 287: GET_SHOW(uint16_t, getEccBucketLeakRate, 0x31C0F, (int)v); break;
            case 288: GET_SHOW(uint16_t, getEccBucketCount, 0x31C10, (int)v); break;
            case 289: GET_SHOW(uint8_t, getAbortCcOnError, 0x31C14, (int)v); break;
            case 290: GET_SHOW(uint8_t, getAutoDetectBackplaneDisabled, 0x31C15, backplaneText(v)); break;
            case 294: GET_SHOW(uint8_t, getOnlineControllerResetDisabled, 0x31C17, de(v)); break;
            case 295: GET_SHOW(uint8_t, getBootWithPinnedCache, 0x31C18, ed(v)); break;
            case 303: GET_SHOW(uint8_t, getRestoreHotSpareOnInsertion, 0x31C16, ed(v)); break;
            case 306: GET_SHOW(int32_t, getSsdSmartCopybackEnabled, 0x36114, ed(v)); break;
            case 308: GET_SHOW(uint8_t, getMaintainPdFailHistory, 0x36119, ed(v)); break;
            case 309: GET_SHOW(int32_t, getPrCorrectUnconfiguredAreas, 0x36085, ed(v)); break;
            case 307:
            case 310:
            case 311: {
                uint8_t supported = 0;
                st = a->isSpinDownSupported(&supported);
                if (st != 0) break;
                if (!supported) {
                    printMessage(kMsgSpinDownNotSupported, adapterNo);
                    break;
                }
                if (run.property == 307) GET_SHOW(int32_t, getSpinDownUnconfiguredEnabled, 0x36068, ed(v));
                else if (run.property == 310) GET_SHOW(int32_t, getHotSpareSpinDownDisabled, 0x36086, de(v));
                else GET_SHOW(uint16_t, getSpinDownTime, 0x36087, (int)v);
                break;
            }
            case 335: GET_SHOW(uint8_t, getExposeEnclosureDevices, 0x3611B, ed(v)); break;
            case 388: GET_SHOW(uint8_t, getDefaultViewSpace, 0x36503, (int)v); break;
            case 389: GET_SHOW(uint8_t, getAutoSnapshotSpace, 0x36504, (int)v); break;
            case 390: GET_SHOW(uint8_t, getDefaultSnapshotSpace, 0x36502, (int)v); break;
            case 512: GET_SHOW(uint8_t, getUseDiskActivityForLocate, 0x37205, ed(v)); break;
            case 570: GET_SHOW(int32_t, getCopybackDisabled, 0x36054, de(v)); break;
            case 571: GET_SHOW(int32_t, getSmartCopybackEnabled, 0x36058, ed(v)); break;
            case 572: GET_SHOW(int32_t, getLoadBalanceMode, 0x36059, v ? "Disabled" : "Auto"); break;
            case 573: GET_SHOW(int32_t, getFdeOnlyEncryption, 0x36066, ed(v)); break;
            case 602: GET_SHOW(uint8_t, getSpinUpEncDriveCount, 0x36508, (int)v); break;
            case 603: GET_SHOW(uint8_t, getSpinUpEncDelay, 0x36509, (int)v); break;
            case 604: GET_SHOW(uint8_t, getPowerSavingDisabledInterval, 0x36506, (int)v); break;
            case 605: GET_SHOW(uint16_t, getPowerSavingDisabledTime, 0x36507, (int)v / 60, (int)v % 60); break;
            case 616: {
                uint8_t on = 0;
                st = a->getDpmConfig(&on, nullptr);
                if (st == 0) printMessage(0x3720C, ed(on), adapterNo);
                break;
            }
            case 629:
            case 630:
            case 631: {
                uint8_t v = 0;
                const char* label;
                if (run.property == 629) {
                    st = a->getEmergencyGhspEnabled(&v);
                    label = "Emergency Global HSP:";
                } else if (run.property == 630) {
                    st = a->getEmergencyUgSpareEnabled(&v);
                    label = "Emergency UnConfigured Good HSP:";
                } else {
                    st = a->getEmergencySmarterSpareEnabled(&v);
                    label = "Emergency Spare For SMARTer:";
                }
                if (st == 0) {
                    snprintf(run.text, sizeof run.text, "%s %s", label, ed(v));
                    printMessage(kMsgString, run.text);
                    printMessage(kMsgNewLine);
                }
                break;
            }
            case 632: GET_SHOW(uint8_t, getPreventPiImport, 0x31F10, ed(v)); break;
            case 633: {
                uint8_t supported = 0;
                st = a->isPiSupported(&supported);
                if (st != 0) break;
                if (supported) GET_SHOW(uint8_t, getPiEnabled, 0x31F0A, ed(v));
                else printMessage(kMsgPiNotSupported, adapterNo);
                break;
            }
            case 648: GET_SHOW(uint8_t, getSsdPatrolReadEnabled, 0x36080, ed(v)); break;
            case 652: GET_SHOW(uint8_t, getForceSgpio, 0x37216, ed(v)); break;
            case ADP_PROP_NCQ: GET_SHOW(int32_t, getNcqDisabled, 0x36201, de(v)); break;
            case ADP_PROP_AUTO_ENHANCED_IMPORT: GET_SHOW(int32_t, getAutoEnhancedImport, 0x36083, ed(v)); break;
            default:
                printMessage(kMsgInvalidOption);
                st = -1;
                break;
        }
    }
    if (run.refused) return st;
    if (st != 0) printMessage(kMsgGetFailed, adapterNo);
    return st;
}
#undef GET_SHOW

#define SET_TEXT(call, ...)                                                   \
    do {                                                                      \
        st = a->call;                                                         \
        if (st == 0) snprintf(run.text, sizeof run.text, __VA_ARGS__);       \
    } while (0)

int AdpPropertyCp::setProperty(Run& run) {
    Adapter* a = run.adapter;
    int st = a->loadProperties();
    if (st != 0) return st;
    bool handled = false;
    st = setSpecial(run, &handled, &run.refused);
    if (run.refused) return st;
    if (!handled) {
        st = 0;
        switch (run.property) {
            case 260: SET_TEXT(setJbodEnabled(&run.val32), "JBOD to %s", enDis(run.val32)); break;
            case 261:
                printMessage(kMsgString, "Not Supported\n");
                run.quiet = true;
                break;
            case 272: SET_TEXT(setRebuildRate(&run.val8), "rebuild rate to %d%%", (int)run.val8); break;
            case 273: SET_TEXT(setPatrolReadRate(&run.val8), "Patrol Read Rate to %d%%", (int)run.val8); break;
            case 274: SET_TEXT(setBgiRate(&run.val8), "BGI Rate to %d%%", (int)run.val8); break;
            case 275: SET_TEXT(setCcRate(&run.val8), "Check consistency rate to %d%%", (int)run.val8); break;
            case 276:
                SET_TEXT(setReconstructionRate(&run.val8), "Reconstruction Rate to %d%%", (int)run.val8);
                break;
            case 277: SET_TEXT(setSpinupDriveCount(&run.val8), "Spin up Drive Count to %d", (int)run.val8); break;
            case 278: SET_TEXT(setSpinupDelay(&run.val8), "Spin up delay to %ld", (long)run.val8); break;
            case 279: SET_TEXT(setCoercionMode(&run.val8), "Coercion Mode to %d", (int)run.val8); break;
            case 281:
                SET_TEXT(setPredictiveFailPollInterval(&run.val16), "Predictive Fail Poll Interval to %d Seconds",
                         (int)run.val16);
                break;
            case 282: SET_TEXT(setClusterEnabled(run.val8), "cluster to %s", enDis(run.val8)); break;
            case 283: SET_TEXT(setCacheFlushInterval(&run.val8), "Cache Flash Interval to %ld", (long)run.val8); break;
            case ADP_PROP_ALARM: {
                static const char* const names[] = {"Disabled", "Enabled", "Silenced"};
                if (run.value < 0 || run.value > 2) {  // the display keyword has nothing to write
                    printMessage(kMsgInvalidOption);
                    st = -1;
                    break;
                }
                SET_TEXT(setAlarm((uint8_t)run.value), "alarm to %s", names[run.value]);
                break;
            }
            case 285:
                SET_TEXT(setBatteryWarningDisabled(run.val8), "Battery Warning to %s", run.val8 ? "Disable" : "Enable");
                break;
            case 286: SET_TEXT(setEccBucketSize(run.val8), "Ecc Bucket size to %d", (int)run.val8); break;
            case 287: SET_TEXT(setEccBucketLeakRate(run.val16), "Ecc Bucket leak rate to %dminutes", (int)run.val16); break;
            case 289: SET_TEXT(setAbortCcOnError(run.val8), "Abort CC On Error to %s", enDis(run.val8)); break;
            case 290:
                SET_TEXT(setAutoDetectBackplaneDisabled(&run.val8), "AutoDetect Backplane Disabled to : %d",
                         (int)run.val8);
                break;
            case 294:
                SET_TEXT(setOnlineControllerResetDisabled(run.val8), "Online Controller Reset %s", de(run.val8));
                break;
            case 295: SET_TEXT(setBootWithPinnedCache(run.val8), "Boot with Pinned Cache %s", ed(run.val8)); break;
            case 303:
                SET_TEXT(setRestoreHotSpareOnInsertion(run.val8), "Restore Hot Spare on Insertion is %s", ed(run.val8));
                break;
            case 306:
                SET_TEXT(setSsdSmartCopybackEnabled(&run.val32), "Copyback on SMART error for SSD device is %s",
                         enDis(run.val32));
                break;
            case 307:
            case 310:
            case 311: {
                uint8_t supported = 0;
                st = a->isSpinDownSupported(&supported);
                if (st != 0) break;
                if (!supported) {
                    printMessage(kMsgSpinDownNotSupported, run.adapterNo);
                    st = -1;
                    break;
                }
                if (run.property == 307) {
                    SET_TEXT(setSpinDownUnconfiguredEnabled((uint32_t)run.val32), "%s Spin Down of Unconfigured Drives : ",
                             enDis(run.val32));
                } else if (run.property == 310) {
                    SET_TEXT(setHotSpareSpinDownDisabled((uint32_t)run.val32), "%s",
                             run.val32 ? "Disable spin Down of Hot Spares : " : "Enable spin Down of Hot Spares : ");
                } else if (run.val16 < 30) {
                    printMessage(kMsgString, "SpinDown time value should be greater than 30 Minutes\n");
                    st = -1;
                } else if (run.val16 > 1440) {
                    printMessage(kMsgString, "SpinDown time value should be less than 1440 Minutes\n");
                    st = -1;
                } else {
                    SET_TEXT(setSpinDownTime(run.val16), "SpinDown time: %d minutes", (int)run.val16);
                }
                break;
            }
            case 308:
                SET_TEXT(setMaintainPdFailHistory(&run.val8), "Maintain PD Fail History is %s", enDis(run.val8));
                break;
            case 309:
                SET_TEXT(setPrCorrectUnconfiguredAreas(&run.val32), "PR Correct Unconfigured Areas to %s",
                         enDis(run.val32));
                break;
            case 335:
                SET_TEXT(setExposeEnclosureDevices(&run.val8), "Expose Enclosure Devices to %s", enDis(run.val8));
                break;
            case 388: SET_TEXT(setDefaultViewSpace(run.val8), "Default View Space to %d Percent", (int)run.val8); break;
            case 389: SET_TEXT(setAutoSnapshotSpace(run.val8), "Auto Snapshot Space to %d Percent", (int)run.val8); break;
            case 390:
                SET_TEXT(setDefaultSnapshotSpace(run.val8), "Default Snapshot Space to %d Percent", (int)run.val8);
                break;
            case 512:
                SET_TEXT(setUseDiskActivityForLocate(run.val8), "Use Disk Activity For Locate to %s", ed(run.val8));
                break;
            case 570:
                SET_TEXT(setCopybackDisabled(&run.val32), "CopyBack to %s", run.val32 ? "Disable" : "Enable");
                break;
            case 571:
                SET_TEXT(setSmartCopybackEnabled(&run.val32), "Copyback on SMART error is %s", enDis(run.val32));
                break;
            case 572:
                SET_TEXT(setLoadBalanceMode(&run.val32), "Load Balance Mode to %s", run.val32 ? "Disable" : "Auto");
                break;
            case 573:
                SET_TEXT(setFdeOnlyEncryption(&run.val32), "Use FDE Only Encryption to %s", enDis(run.val32));
                break;
            case 602:
                SET_TEXT(setSpinUpEncDriveCount(run.val8), "Spin up enclosure drive count to %d", (int)run.val8);
                break;
            case 603: SET_TEXT(setSpinUpEncDelay(run.val8), "Spin up enclosure delay to %d", (int)run.val8); break;
            case 616: SET_TEXT(controlDpm(run.val8, 0), "DPM is %s", ed(run.val8)); break;
            case 629:
            case 630:
            case 631: {
                // The flag takes bit 0; any non-zero value means on, as the success line says.
                uint8_t on = run.value != 0;
                if (run.property == 629)
                    SET_TEXT(setEmergencyGhspEnabled(&on), "Emergency GHSP : %s", ed(on));
                else if (run.property == 630)
                    SET_TEXT(setEmergencyUgSpareEnabled(&on), "Emergency Unconfigured Good Spare : %s", ed(on));
                else
                    SET_TEXT(setEmergencySmarterSpareEnabled(&on), "Emergency Spare for SMARTER : %s", ed(on));
                break;
            }
            case 632: SET_TEXT(setPreventPiImport(&run.val8), "Prevent PI Import to %s", enDis(run.val8)); break;
            case 633: {
                uint8_t supported = 0;
                st = a->isPiSupported(&supported);
                if (st != 0) break;
                if (!supported) {
                    printMessage(kMsgPiNotSupported, run.adapterNo);
                    st = -1;
                    break;
                }
                SET_TEXT(setPiEnabled(&run.val8), "PI to %s", enDis(run.val8));
                break;
            }
            case 648:
                if (!bit(run.info, INFO_FEATURES, 6)) {
                    printMessage(kMsgOperationNotSupported, run.adapterNo);
                    st = -1;
                    break;
                }
                SET_TEXT(setSsdPatrolReadEnabled(run.val8), "Patrol Read on SSD Devices is %s", enDis(run.val8));
                break;
            case 652: SET_TEXT(setForceSgpio(&run.val8), "ForceSGPIO to %s", enDis(run.val8)); break;
            case ADP_PROP_NCQ:
                if (run.value != 0 && run.value != 1) {
                    printMessage(kMsgInvalidOption);
                    st = -1;
                    break;
                }
                SET_TEXT(setNcqDisabled((uint32_t)run.value), "NCQ to %s", run.value ? "Disabled" : "Enabled");
                break;
            case ADP_PROP_AUTO_ENHANCED_IMPORT:
                if (run.value != 0 && run.value != 1) {
                    printMessage(kMsgInvalidOption);
                    st = -1;
                    break;
                }
                SET_TEXT(setAutoEnhancedImport((uint32_t)run.value), "Auto Enhanced Import to %s",
                         run.value == 1 ? "Enable" : "Disable");
                break;
            default:
                printMessage(kMsgInvalidOption);
                st = -1;
                break;
        }
    }
    if (st != 0) {
        printMessage(kMsgSetFailed, run.adapterNo);
        return st;
    }
    if (a->commitProperties() != 0) {
        printMessage(kMsgSetFailed, run.adapterNo);
        return -1;
    }
    if (!run.quiet) printMessage(kMsgSetSuccess, run.adapterNo, run.text);
    return 0;
}
#undef SET_TEXT

// Write-back check, power-savings policy and performance mode (get side).
int AdpPropertyCp::getSpecial(Run& run, bool* handled) {
    Adapter* a = run.adapter;
    *handled = true;
    switch (run.property) {
        case 345:
            printMessage(checkWriteBack(run.cp) == 0 ? 0x36082 : 0x36081, run.adapterNo);
            return 0;
        case 599: {
            uint8_t code = 0, withoutCaching = 0;
            int st = a->getDefaultLdPowerSavingPolicy(&code);
            if (st == 0) st = a->isMaxPowerSavingWithoutCaching(&withoutCaching);
            if (st == 0) printMessage(0x36505, run.adapterNo, policyName(code, withoutCaching != 0));
            return st;
        }
        case 636:
            if (!bit(run.info, INFO_FEATURES, 5)) {
                run.refused = true;
                return refuse("Fw Not Support Perf Tuning\n");
            }
            switch (run.info[INFO_PERF_MODE] & 3) {
                case 0: printMessage(kMsgString, "Perf Tuned Mode : Best IOPS\n"); break;
                case 1: printMessage(kMsgString, "Perf Tuned Mode : Least Latency\n"); break;
                default: printMessage(kMsgString, ""); break;
            }
            return 0;
        case 639: {
            if (!bit(run.info, INFO_FEATURES, 5)) {
                run.refused = true;
                return refuse("Fw Not Support Perf Tuning\n");
            }
            uint32_t oem = 0;
            int st = a->getOemId(&oem);
            if (st != 0) return st;
            for (uint8_t mode = 0; mode < 2; ++mode) {
                uint8_t flushLines = 255, units = 255;
                st = a->getPerfTunedMode(mode, &flushLines, &units);
                if (st != 0) continue;
                if (oem == 2)
                    snprintf(run.text, sizeof run.text, "Perf Tuned Mode : %d, %s = %d, %s = %d\n", mode,
                             " Max Flush lines", flushLines, " Max PD I/O Latency(ms)", units * 25);
                else
                    snprintf(run.text, sizeof run.text, "Perf Tuned Mode : %d, %s = %d, %s = %d\n", mode,
                             " Max Flush lines", flushLines, " Number Order IOs ", units * 10);
                printMessage(kMsgString, run.text);
            }
            return st;
        }
        default:
            *handled = false;
            return 0;
    }
}

// Power-savings policy and schedule, performance mode (set side). A refusal prints
// its text and sets *refused; the command then ends without writing anything.
int AdpPropertyCp::setSpecial(Run& run, bool* handled, bool* refused) {
    Adapter* a = run.adapter;
    *handled = true;
    switch (run.property) {
        case 599: {
            bool withoutCaching = bit(run.info, INFO_POWER_SAVING, 5);
            uint8_t code = run.val8;
            if (!withoutCaching) {
                if (code == 6) {
                    *refused = true;
                    return refuse("Invalid power savings level input.\n");
                }
                if (code == 2) code = 6;
            }
            int st = a->setDefaultLdPowerSavingPolicy(code);
            if (st == 0)
                snprintf(run.text, sizeof run.text, "Default LD power savings policy to %s",
                         policyName(code, withoutCaching));
            return st;
        }
        case 600: {
            uint8_t mfc[MFG_DEFAULTS_SIZE];
            memset(mfc, 0, sizeof mfc);
            int st = sendDirectCommand(OPC_MFG_DEFAULTS_GET, mfc, sizeof mfc, run.cp);
            if (st != 0) {
                printMessage(kMsgString, "\nFailed to read MFC default data from adapter\n");
                appLog(kLogSource, __LINE__, ModPravik, LogError, 0x301, (unsigned)OPC_MFG_DEFAULTS_GET, st);
                *refused = true;
                return -1;
            }
            if (mfc[55] == 0xFF || !(mfc[55] & 0x40)) {
                *refused = true;
                return refuse("Failed to schedule disable power savings on the adapter.\n");
            }
            st = a->setPowerSavingDisabledInterval(run.val8);
            if (st == 0) st = a->setPowerSavingDisabledTime((uint16_t)run.po->getSecondValue());
            if (st == 0) snprintf(run.text, sizeof run.text, "Disable LD power saving schedule ");
            return st;
        }
        case 636: {
            if (!bit(run.info, INFO_FEATURES, 5)) {
                *refused = true;
                return refuse("Fw Not Support Perf Tuning\n");
            }
            uint8_t mode = run.val8;
            uint8_t flush = run.po->getMaxFlushLines();
            uint8_t orderIos = (uint8_t)run.po->getSecondValue();
            uint8_t latency = run.po->getMaxPdLatency();
            int st = a->setPerfMode(mode);
            if (st != 0) return st;
            snprintf(run.text, sizeof run.text, "Perf Mode :  %d", mode);
            if (orderIos == 255 && latency == 255) return 0;
            uint32_t oem = 0;
            st = a->getOemId(&oem);
            if (st != 0) return st;
            if (oem == 2 && latency == 255) {
                *refused = true;
                return refuse("numOrderIOs is an Invalid option\n");
            }
            if (oem != 2 && orderIos == 255) {
                *refused = true;
                return refuse("maxPDLatency is an Invalid option\n");
            }
            if (oem == 2) {
                st = a->setPerfTunedMode(mode, flush, (uint8_t)(latency / 25));
                if (st == 0)
                    snprintf(run.text, sizeof run.text,
                             "Perf Mode :  %d Max Flush Lines :  %d , Max PD I/O Latency(ms) : %d \n", mode, flush,
                             latency);
            } else {
                st = a->setPerfTunedMode(mode, flush, (uint8_t)(orderIos / 10));
                if (st == 0)
                    snprintf(run.text, sizeof run.text,
                             "Perf Mode :  %d Max Flush Lines :  %d , Number of Order IOs : %d \n", mode, flush,
                             orderIos);
            }
            return st;
        }
        default:
            *handled = false;
            return 0;
    }
}

int AdpPropertyCp::checkWriteBack(CpController* cp) {
    Controller* controller = cp->getController();
    int adapterNo = adapterNumber(cp);
    RaidManager* rm = RaidManager::getInstance(controller);
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapterNo);
        return -1;
    }
    uint8_t bbu[BBU_STATUS_SIZE];
    memset(bbu, 0, sizeof bbu);
    int st = sendDirectCommand(OPC_BBU_STATUS_GET, bbu, sizeof bbu, cp);
    if (st != 0) {
        appLog(kLogSource, __LINE__, ModPravik, LogError, 0x301, (unsigned)OPC_BBU_STATUS_GET, st);
        printMessage(kMsgAdapterText, adapterNo, "Get BBU Status Failed.");
        return -1;
    }
    if (bbu[0] == 0) {
        printMessage(0x32408);
        return -1;
    }
    if (bbu[9] & 0x04) {
        printMessage(0x32409);
        return -1;
    }
    if (bbu[9] & 0x08) {
        printMessage(0x3240A);
        return -1;
    }
    if (bbu[0] != 2) {
        bool learning = (bbu[8] & 0x40) || ((bbu[8] & 0x20) && !(bbu[9] & 0x10)) || (bbu[8] & 0x10) || (bbu[8] & 0x02);
        if (learning) {
            printMessage(0x3240B);
            return -1;
        }
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) != 0) return -1;
    for (unsigned i = 0; vds && i < vds->count(); ++i) {
        LdProgress progress;
        memset(&progress, 0, sizeof progress);
        if (vds->get((unsigned char)i)->getProgress(&progress) != 0) return -1;
        if (reinterpret_cast<const uint8_t*>(&progress)[0] & 0x08) {
            printMessage(0x3240C);
            return -1;
        }
    }
    return 0;
}
