// Controller information, manufacturing defaults and capability queries.
#include "raid/AdapterDataOzm.h"
#include "ctrl/Dcmd.h"
#include "raid/OzmData.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/MfcDefaults.h"
#include <new>

// Answers questions about what a controller has, supports and defaults to, by decoding firmware
// records: controller information, manufacturing defaults and OEM data. The usual path is a load
// step, an early return of its non-zero status, then one field copied, masked or translated into
// the caller's output; the load has to come first because the record is read straight after it.
// RAID-level queries build on this and adjust the drive limits by spans, level-11 support and the
// OEM id. Lists are allocated here and handed to the caller.
#define INFO_AT(field) offsetof(ControllerInfo, field)

namespace {

// Returns null when the list object cannot be allocated, which the callers turn into -1 without
// touching their output. No pointer is kept here, so the list belongs to whoever receives it.
ArrayList<uint8_t>* newList(const uint8_t* values, size_t n) {
    ArrayList<uint8_t>* l = new (std::nothrow) ArrayList<uint8_t>(4);
    if (!l) return nullptr;
    for (size_t i = 0; i < n; ++i) l->add(values[i]);
    return l;
}

// Drive-limit word of a RAID level (without level-11 layouts), -1 for none.
int limitWord(uint8_t level) {
    // Words 8 and 9 also serve levels 1 and 32 when getMaxPdsForRaidLevel finds level-11 support.
    // The result indexes driveLimits, so callers must test for -1 before using it.
    switch (level) {
    case 0: return 0;
    case 1: return 1;
    case 5: return 2;
    case 6: return 4;
    case 32: return 5;
    case 33: return 6;
    case 34: return 7;
    case 35: return 8;
    default: return -1;
    }
}
}  // namespace

int AdapterDataOzm::getEccBucketCount(uint16_t* out) { return infoU16(INFO_AT(eccBucketCount), out); }
int AdapterDataOzm::getInfoValue1926(uint16_t* out) { return infoU16(INFO_AT(infoValue1926), out); }

int AdapterDataOzm::isRevertibleHotSpareSupported(uint16_t* out) {
    uint8_t b = 0;
    int st = infoBit(INFO_AT(adapterOps[1]), 2, &b);
    if (st == 0) *out = b;
    return st;
}

#define INFO_BIT(name, field, bit) \
    int AdapterDataOzm::name(uint8_t* out) { return infoBit(INFO_AT(field), bit, out); }
INFO_BIT(isAlarmPresent, hwPresent, 1)
INFO_BIT(isMemoryPresent, hwPresent, 4)
INFO_BIT(isSSCDRaid5Supported, raidLayouts, 6)
INFO_BIT(getRaidCapabilityBit15, raidLayouts, 7)
INFO_BIT(isMultipathPortInfoSupported, adapterOps[2], 2)
INFO_BIT(isForeignImportAllSupported, adapterOps[2], 4)
INFO_BIT(isSasConnectorInfoSupported, adapterOps[2], 5)
INFO_BIT(isAllowedOpsQuerySupported, adapterOps[2], 6)
INFO_BIT(isPartnerDeviceIdSupported, adapterOps[3], 0)
INFO_BIT(isEncryptionSupported, adapterOps[3], 2)
INFO_BIT(isMoreThan8PhysSupported, adapterOps[3], 3)
INFO_BIT(isExpansionWithoutPdsSupported, adapterOps[3], 4)
INFO_BIT(isExternalKeyMgmtSupported, adapterOps[3], 5)
INFO_BIT(isDiskCachePolicySupported, vdOps[0], 4)
INFO_BIT(isBadBlockTableSupported, vdOps[1], 1)
INFO_BIT(isPowerSavingSupported, vdOps[1], 4)
INFO_BIT(isMaxPowerSavingWithoutCaching, vdOps[1], 5)
INFO_BIT(isBreakMirrorSupported, vdOps[1], 6)
INFO_BIT(isSSCDRaidSupported, vdOps[1], 7)
INFO_BIT(isSSCDManualAssociationSupported, vdOps[2], 0)
INFO_BIT(isSpinDownSupported, pdOps[1], 0)
INFO_BIT(isSpinUpBeforeConfigSupported, pdOps[1], 1)
INFO_BIT(isPdTemperatureSupported, pdOps[1], 3)
INFO_BIT(getAllowHddSasSataMixInVd, pdMix[0], 3)
INFO_BIT(getAllowSsdSasSataMixInVd, pdMix[0], 5)
INFO_BIT(getAllowSsdHddMixInVd, pdMix[0], 6)
INFO_BIT(isPiSupported, features[0], 0)
INFO_BIT(getBlockSSDWriteCacheChange, features[0], 6)
INFO_BIT(isSuspendResumeSupported, features[0], 7)
INFO_BIT(isEmergencySpareInfoSupported, features[1], 0)
#undef INFO_BIT

int AdapterDataOzm::getMinStripSize(uint8_t* out) { return infoByte(INFO_AT(minStripSize), out); }
int AdapterDataOzm::getMaxStripSize(uint8_t* out) { return infoByte(INFO_AT(maxStripSize), out); }
int AdapterDataOzm::getMaxLdCount(uint8_t* out) { return infoByte(INFO_AT(maxLds), out); }
int AdapterDataOzm::getLockKeyBinding(uint8_t* out) { return infoByte(INFO_AT(lockKeyBinding), out); }
int AdapterDataOzm::getMaxSSCDCount(uint16_t* out) { return infoU16(INFO_AT(maxSscdSize), out); }
int AdapterDataOzm::getSSCDCount(uint16_t* out) { return infoU16(INFO_AT(sscdSize), out); }

int AdapterDataOzm::isPrl11Supported(uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = (infoRecord().raidLayouts & 0x0C) ? 1 : 0;
    return 0;
}

int AdapterDataOzm::isSrl3Supported(uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = 0;
    return 0;
}

int AdapterDataOzm::isSpannedArraySlicingSupported(uint8_t* out) {
    *out = 1;
    return 0;
}

int AdapterDataOzm::getPerfMode(uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = infoRecord().properties.perfMode & 3;
    return 0;
}

int AdapterDataOzm::getPerfTunedMode(uint8_t index, uint8_t* first, uint8_t* second) {
    // Eight pairs are addressable, 0 to 7. A larger index would read beyond them, so it is refused
    // before the record is loaded.
    if (index >= 8) return -1;
    int st = loadControllerInfo();
    if (st != 0) return st;
    *first = infoRecord().properties.perfTuning[index][0];
    *second = infoRecord().properties.perfTuning[index][1];
    return 0;
}

int AdapterDataOzm::getInfoValue1996(uint16_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    uint16_t v = infoRecord().infoValue1996;
    *out = v ? v : 16;
    return 0;
}

int AdapterDataOzm::getMaxLdsPerArray(uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    const ControllerInfo& ci = infoRecord();
    *out = ci.maxLdsPerArray ? ci.maxLdsPerArray : 16;
    return 0;
}

// Prefers the alternative field and falls back to the ordinary one when it is zero. With 0 and 32
// stored the answer is 32; unlike getMaxLdsPerArray, two zeros give 0.
int AdapterDataOzm::getMaxLdsPerArrayAlt(uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    const ControllerInfo& ci = infoRecord();
    *out = ci.maxLdsPerArrayAlt ? ci.maxLdsPerArrayAlt : ci.maxLdsPerArray;
    return 0;
}

// Bit 3 tells whether the sensor exists. The degrees are written either way, so the caller must
// look at present before using them; a sensorsPresent of 0x08 gives 1 here and 0 in
// getRocTemperature.
int AdapterDataOzm::getControllerTemperature(uint8_t* present, uint8_t* degrees) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *present = (infoRecord().sensorsPresent >> 3) & 1;
    *degrees = infoRecord().controllerTemperature;
    return 0;
}

int AdapterDataOzm::getRocTemperature(uint8_t* present, uint8_t* degrees) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *present = (infoRecord().sensorsPresent >> 2) & 1;
    *degrees = infoRecord().rocTemperature;
    return 0;
}

// The tool's own level is fixed at 0, so a firmware level of 1 or more asks for an update and 0
// does not.
int AdapterDataOzm::checkForwardCompatibility(uint8_t* updateNeeded, uint16_t* fwLevel, uint16_t* toolLevel) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    uint16_t fw = infoRecord().forwardCompatibility;
    *fwLevel = fw;
    *toolLevel = 0;
    *updateNeeded = fw > 0 ? 1 : 0;
    return 0;
}

// An unsigned firmware level cannot lie below the tool's level of 0, so no update is requested
// here; the level is still reported.
int AdapterDataOzm::checkBackwardCompatibility(uint8_t* updateNeeded, uint16_t* fwLevel, uint16_t* toolLevel) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *fwLevel = infoRecord().backwardCompatibility;
    *toolLevel = 0;
    *updateNeeded = 0;
    return 0;
}

// Looks a component up by the first n bytes of its name and returns the first match, so "APP" also
// matches a longer name that begins with it. Without a match the result is -1 and out stays as it
// was.
static int componentVersion(AdapterDataOzm* a, const char* name, size_t n, string& out) {
    int st = a->loadControllerInfo();
    if (st != 0) return st;
    const ControllerInfo& ci = a->infoRecord();
    uint32_t count = ci.imageCount;
    // The count comes from the record and could exceed the table, so it is capped to keep the loop
    // inside images.
    if (count > ControllerInfo::IMAGES) count = ControllerInfo::IMAGES;
    for (uint32_t i = 0; i < count; ++i) {
        const ImageComponent& e = ci.images[i];
        if (memcmp(e.name, name, n) == 0) {
            out = recordText(e.version, sizeof e.version);
            return 0;
        }
    }
    return -1;
}

int AdapterDataOzm::getFirmwareVersion(string& out) { return componentVersion(this, "APP", 3, out); }
int AdapterDataOzm::getBiosVersion(string& out) { return componentVersion(this, "BIOS", 4, out); }
int AdapterDataOzm::getBootBlockVersion(string& out) { return componentVersion(this, "BTBL", 4, out); }

int AdapterDataOzm::getProductName(string& out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    out = recordText(infoRecord().productName, sizeof infoRecord().productName);
    return 0;
}

int AdapterDataOzm::getPackageVersion(string& out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    out = recordText(infoRecord().packageVersion, sizeof infoRecord().packageVersion);
    return 0;
}

// Translates the bit mask into level numbers. The spanned levels 32, 33 and 34 need both the
// spanning flag and the bit of their base level 1, 5 or 6: a mask of 0x06 gives 1 and 5, and with
// spanning also 32 and 33.
int AdapterDataOzm::getSupportedRaidLevels(ArrayList<uint8_t>** out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    uint8_t levels = infoRecord().raidLevels;
    bool spanning = infoRecord().adapterOps[1] & 1;
    uint8_t v[7];
    size_t n = 0;
    if (levels & 0x01) v[n++] = 0;
    if (levels & 0x02) v[n++] = 1;
    if (levels & 0x04) v[n++] = 5;
    if (levels & 0x10) v[n++] = 6;
    if (spanning && (levels & 0x02)) v[n++] = 32;
    if (spanning && (levels & 0x04)) v[n++] = 33;
    if (spanning && (levels & 0x10)) v[n++] = 34;
    ArrayList<uint8_t>* l = newList(v, n);
    if (!l) return -1;
    *out = l;
    return 0;
}

int AdapterDataOzm::isSpannedRaidLevel(uint8_t level) { return level >= 32 && level <= 34 ? 1 : 0; }

// The low four bits of the limit word hold the minimum for the whole virtual drive. A spanned
// level halves it because the smallest layout has two spans: a stored 4 becomes 2 for level 32.
int AdapterDataOzm::getMinPdsForRaidLevel(uint8_t* out, uint8_t level) {
    int word = limitWord(level);
    if (word < 0) return -1;
    int st = loadControllerInfo();
    if (st != 0) return st;
    uint16_t w = infoRecord().driveLimits[word];
    uint8_t min = (uint8_t)(w & 0x0F);
    if (isSpannedRaidLevel(level)) min = (uint8_t)(min >> 1);
    if (level == 6 || level == 34) {
        // This replaces the value after the halving, so for level 34 the 4 counts per span. A
        // failing OEM query is tolerated and leaves the record's minimum in place.
        uint32_t oem = 0;
        if (getOemId(&oem) == 0 && oem == 2) min = 4;
    }
    *out = min;
    return 0;
}

int AdapterDataOzm::getMaxPdsForRaidLevel(uint8_t* out, uint8_t level) {
    int word = limitWord(level);
    if (word < 0) return -1;
    uint8_t prl11 = 0;
    if (isPrl11Supported(&prl11) != 0) prl11 = 0;
    int st = loadControllerInfo();
    if (st != 0) return st;
    const ControllerInfo& ci = infoRecord();
    if (level == 1 && prl11) word = 8;
    if (level == 32 && prl11) word = 9;
    // The upper twelve bits hold the maximum, for the whole virtual drive on spanned levels. A
    // word of 0x1002 gives 256, and with 8 spans level 32 answers 32 per span.
    uint16_t max = ci.driveLimits[word] >> 4;
    if (isSpannedRaidLevel(level)) {
        // A controller reporting no spans per virtual drive gives no limit to divide by.
        if (ci.maxSpans == 0) return -1;
        max = (uint16_t)(max / ci.maxSpans);
    }
    *out = (uint8_t)max;
    return 0;
}

int AdapterDataOzm::getMinSpansForRaidLevel(uint8_t* out, uint8_t level) {
    *out = isSpannedRaidLevel(level) ? 2 : 1;
    return 0;
}

int AdapterDataOzm::getMaxSpansForRaidLevel(uint8_t* out, uint8_t level) {
    // Only spanned levels reach the record, so an unspanned level gets its 1 even when the record
    // cannot be loaded.
    if (!isSpannedRaidLevel(level)) {
        *out = 1;
        return 0;
    }
    return infoByte(INFO_AT(maxSpans), out);
}

int AdapterDataOzm::getSupportedStripSizes(ArrayList<uint8_t>** out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    ArrayList<uint8_t>* l = new (std::nothrow) ArrayList<uint8_t>(4);
    if (!l) return -1;
    // The counter is wider than the fields, so a maximum of 255 still ends the loop instead of
    // wrapping to 0. Limits of 3 and 5 give 3, 4, 5; a minimum above the maximum gives an empty
    // list.
    for (unsigned c = infoRecord().minStripSize; c <= infoRecord().maxStripSize; ++c) l->add((uint8_t)c);
    *out = l;
    return 0;
}

int AdapterDataOzm::getSupportedIoPolicies(ArrayList<uint8_t>** out) {
    static const uint8_t v[] = {1, 0};
    ArrayList<uint8_t>* l = newList(v, 2);
    if (!l) return -1;
    *out = l;
    return 0;
}

int AdapterDataOzm::getSupportedReadPolicies(ArrayList<uint8_t>** out) {
    static const uint8_t v[] = {2, 0, 1};
    ArrayList<uint8_t>* l = newList(v, 3);
    if (!l) return -1;
    *out = l;
    return 0;
}

int AdapterDataOzm::getSupportedWritePolicies(ArrayList<uint8_t>** out) {
    // getDefaultWritePolicy can also answer 2, which is not offered in this list.
    static const uint8_t v[] = {1, 0};
    ArrayList<uint8_t>* l = newList(v, 2);
    if (!l) return -1;
    *out = l;
    return 0;
}

// Once oemInfo_ is filled, calls copy from it, so prv matters only for a call that sends the
// command. buf must hold OEM_INFO_SIZE bytes and is zeroed first, so a failure leaves it all zero.
int AdapterDataOzm::readOemInfo(uint8_t* buf, bool prv) {
    memset(buf, 0, OEM_INFO_SIZE);
    if (!oemInfo_) {
        uint8_t* record = new (std::nothrow) uint8_t[OEM_INFO_SIZE]();
        if (!record) return -1;
        DcmdOptions options;
        options.ownRules = prv;
        int st = sendDcmd(controller_, OPC_OEM_INFO_GET, record, OEM_INFO_SIZE, 0, 0, 0, options);
        if (st != 0) {
            delete[] record;
            return st;
        }
        // Stored only after the command succeeded, so a failure is not cached and the next call
        // tries again.
        oemInfo_ = record;
    }
    memcpy(buf, oemInfo_, OEM_INFO_SIZE);
    return 0;
}

int AdapterDataOzm::getOemId(uint32_t* out) {
    if (!getOzmDataProvider(255)) return -1;
    int st = loadOemInfo();
    if (st != 0) return st;
    *out = oemInfo_[0];
    return 0;
}

int AdapterDataOzm::isSnapshotSupported(uint8_t* out) {
    uint8_t buf[OEM_INFO_SIZE];
    int st = readOemInfo(buf, true);
    if (st != 0) return st;
    *out = buf[10];
    return 0;
}

int AdapterDataOzm::isLumidexSupported(uint8_t* out) {
    uint8_t buf[OEM_INFO_SIZE];
    int st = readOemInfo(buf, true);
    if (st != 0) return st;
    *out = buf[11];
    return 0;
}

int AdapterDataOzm::getDefaultDiskCachePolicy(uint8_t* out) {
    uint32_t oem = 0;
    int st = getOemId(&oem);
    if (st != 0) return st;
    *out = oem == 7 ? 2 : 0;
    return 0;
}

// A controller that cannot be asked counts as allowing the operation. Otherwise the word is
// fetched anew on each call, and a reply of 2 allows operation 1 but not operation 0. Both callers
// share configAllowedOps as the buffer.
static int configOpAllowed(AdapterDataOzm* a, Controller* controller, uint32_t* word, int bit, uint8_t* out) {
    uint8_t supported = 0;
    int st = a->isAllowedOpsQuerySupported(&supported);
    if (st != 0) return st;
    if (!supported) {
        *out = 1;
        return 0;
    }
    *word = 0;
    st = sendDcmd(controller, OPC_CFG_ALLOWED_OPS, word, 4);
    if (st != 0) return st;
    *out = (*word >> bit) & 1;
    return 0;
}

int AdapterDataOzm::isConfigOp1Allowed(uint8_t* out) {
    return configOpAllowed(this, controller_, &configAllowedOps, 1, out);
}
int AdapterDataOzm::isConfigOp0Allowed(uint8_t* out) {
    return configOpAllowed(this, controller_, &configAllowedOps, 0, out);
}

// Returns the flag itself rather than a status, so a failed load looks the same as an unsupported
// feature.
int AdapterDataOzm::isRealTimeSchedulingSupported() {
    if (loadControllerInfo() != 0) return 0;
    return (infoRecord().features[1] >> 7) & 1;
}

// Manufacturing defaults, in the tool's own encodings.
int AdapterDataOzm::getDefaultWritePolicy(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    // The record and the tool use 0 and 1 the opposite way round, while 2 is the same in both.
    // Other values return -1 with the output untouched.
    switch (recordAt<MfcDefaultsRecord>(mfgDefaults).writeBack) {
    case 0: *out = 1; return 0;
    case 1: *out = 0; return 0;
    case 2: *out = 2; return 0;
    default: return -1;
    }
}

int AdapterDataOzm::getDefaultReadPolicy(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    // 0, 1 and 2 in the record become 2, 0 and 1 for the tool; anything else is refused.
    switch (recordAt<MfcDefaultsRecord>(mfgDefaults).readAhead) {
    case 0: *out = 2; return 0;
    case 1: *out = 0; return 0;
    case 2: *out = 1; return 0;
    default: return -1;
    }
}

int AdapterDataOzm::getDefaultIoPolicy(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    *out = recordAt<MfcDefaultsRecord>(mfgDefaults).cachedIo == 1 ? 0 : 1;
    return 0;
}

int AdapterDataOzm::getDefaultCachedBadBbu(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    uint8_t cacheWhenBbuBad = recordAt<MfcDefaultsRecord>(mfgDefaults).cacheWhenBbuBad;
    if (cacheWhenBbuBad > 1) return -1;
    *out = cacheWhenBbuBad;
    return 0;
}

// Bytes passed on exactly as stored, after the shared load check. getDefaultPowerSavingOptions
// therefore hands out disablePowerSavings without inverting it.
#define MFG_BYTE(name, field) \
    int AdapterDataOzm::name(uint8_t* out) { \
        int st = loadMfgDefaults(); \
        if (st != 0) return st; \
        *out = recordAt<MfcDefaultsRecord>(mfgDefaults).field; \
        return 0; \
    }
MFG_BYTE(getDefaultStripSize, stripeSize)
MFG_BYTE(getUncertifiedHddPolicy, allowUncertifiedHdds)
MFG_BYTE(getDefaultPowerSavingOptions, disablePowerSavings)
#undef MFG_BYTE

int AdapterDataOzm::isTreatSingleSpanR1eAsR10(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    *out = recordAt<MfcDefaultsRecord>(mfgDefaults).treatR1eAsR10 ? 1 : 0;
    return 0;
}

int AdapterDataOzm::isJoinMirrorAllowed(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    *out = (recordAt<MfcDefaultsRecord>(mfgDefaults).flags64 & 0x10) ? 0 : 1;  // bit 4: join mirror disabled
    return 0;
}
