// Controller information, manufacturing defaults and capability queries.
#include "raid/AdapterDataOzm.h"
#include "raid/OzmData.h"
#include <new>

namespace {
// Component table of the controller information: count at 180, entries of 72 bytes from 184.
enum { COMP_COUNT = 180, COMP_TABLE = 184, COMP_ENTRY = 72, COMP_MAX = 8, COMP_VERSION = 8, COMP_VERSION_LEN = 32 };
enum { PRODUCT_NAME = 1344, PRODUCT_NAME_LEN = 80, PACKAGE_VERSION = 1600, PACKAGE_VERSION_LEN = 96 };
enum { MAX_SPANS = 1341, MAX_LDS = 1343, LIMITS = 1888 };


ArrayList<uint8_t>* newList(const uint8_t* values, size_t n) {
    ArrayList<uint8_t>* l = new (std::nothrow) ArrayList<uint8_t>(4);
    if (!l) return nullptr;
    for (size_t i = 0; i < n; ++i) l->add(values[i]);
    return l;
}

// Offset of the drive-limit word of a RAID level (without level-11 layouts), 0 for none.
uint32_t limitWord(uint8_t level) {
    switch (level) {
        case 0: return LIMITS + 0;
        case 1: return LIMITS + 2;
        case 5: return LIMITS + 4;
        case 6: return LIMITS + 8;
        case 32: return LIMITS + 10;
        case 33: return LIMITS + 12;
        case 34: return LIMITS + 14;
        case 35: return LIMITS + 16;
        default: return 0;
    }
}
}  // namespace

int AdapterDataOzm::getEccBucketCount(uint16_t* out) { return infoU16(1524, out); }
int AdapterDataOzm::getInfoValue1926(uint16_t* out) { return infoU16(1926, out); }

int AdapterDataOzm::isRevertibleHotSpareSupported(uint16_t* out) {
    uint8_t b = 0;
    int st = infoBit(1505, 2, &b);
    if (st == 0) *out = b;
    return st;
}

#define INFO_BIT(name, off, bit) \
    int AdapterDataOzm::name(uint8_t* out) { return infoBit(off, bit, out); }
INFO_BIT(isAlarmPresent, 1456, 1)
INFO_BIT(isMemoryPresent, 1456, 4)
INFO_BIT(isSSCDRaid5Supported, 1501, 6)
INFO_BIT(getRaidCapabilityBit15, 1501, 7)
INFO_BIT(isMultipathPortInfoSupported, 1506, 2)
INFO_BIT(isForeignImportAllSupported, 1506, 4)
INFO_BIT(isSasConnectorInfoSupported, 1506, 5)
INFO_BIT(isAllowedOpsQuerySupported, 1506, 6)
INFO_BIT(isPartnerDeviceIdSupported, 1507, 0)
INFO_BIT(isEncryptionSupported, 1507, 2)
INFO_BIT(isMoreThan8PhysSupported, 1507, 3)
INFO_BIT(isExpansionWithoutPdsSupported, 1507, 4)
INFO_BIT(isExternalKeyMgmtSupported, 1507, 5)
INFO_BIT(isDiskCachePolicySupported, 1508, 4)
INFO_BIT(isBadBlockTableSupported, 1509, 1)
INFO_BIT(isPowerSavingSupported, 1509, 4)
INFO_BIT(isMaxPowerSavingWithoutCaching, 1509, 5)
INFO_BIT(isBreakMirrorSupported, 1509, 6)
INFO_BIT(isSSCDRaidSupported, 1509, 7)
INFO_BIT(isSSCDManualAssociationSupported, 1510, 0)
INFO_BIT(isSpinDownSupported, 1517, 0)
INFO_BIT(isSpinUpBeforeConfigSupported, 1517, 1)
INFO_BIT(isPdTemperatureSupported, 1517, 3)
INFO_BIT(getAllowHddSasSataMixInVd, 1520, 3)
INFO_BIT(getAllowSsdSasSataMixInVd, 1520, 5)
INFO_BIT(getAllowSsdHddMixInVd, 1520, 6)
INFO_BIT(isPiSupported, 1956, 0)
INFO_BIT(getBlockSSDWriteCacheChange, 1956, 6)
INFO_BIT(isSuspendResumeSupported, 1956, 7)
INFO_BIT(isEmergencySpareInfoSupported, 1957, 0)
#undef INFO_BIT

int AdapterDataOzm::getMinStripSize(uint8_t* out) { return infoByte(1512, out); }
int AdapterDataOzm::getMaxStripSize(uint8_t* out) { return infoByte(1513, out); }
int AdapterDataOzm::getMaxLdCount(uint8_t* out) { return infoByte(MAX_LDS, out); }
int AdapterDataOzm::getLockKeyBinding(uint8_t* out) { return infoByte(1930, out); }
int AdapterDataOzm::getMaxSSCDCount(uint16_t* out) { return infoU16(1936, out); }
int AdapterDataOzm::getSSCDCount(uint16_t* out) { return infoU16(1938, out); }

int AdapterDataOzm::isPrl11Supported(uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = (info[1501] & 0x0C) ? 1 : 0;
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
    *out = info[1583] & 3;
    return 0;
}

int AdapterDataOzm::getPerfTunedMode(uint8_t index, uint8_t* first, uint8_t* second) {
    if (index >= 8) return -1;
    int st = loadControllerInfo();
    if (st != 0) return st;
    *first = info[1584 + 2 * index];
    *second = info[1585 + 2 * index];
    return 0;
}

int AdapterDataOzm::getInfoValue1996(uint16_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    uint16_t v = rdU16(info + 1996);
    *out = v ? v : 16;
    return 0;
}

int AdapterDataOzm::getMaxLdsPerArray(uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = info[1928] ? info[1928] : 16;
    return 0;
}

int AdapterDataOzm::getMaxLdsPerArrayAlt(uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = info[1929] ? info[1929] : info[1928];
    return 0;
}

int AdapterDataOzm::getControllerTemperature(uint8_t* present, uint8_t* degrees) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *present = (info[1457] >> 3) & 1;
    *degrees = info[1994];
    return 0;
}

int AdapterDataOzm::getRocTemperature(uint8_t* present, uint8_t* degrees) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *present = (info[1457] >> 2) & 1;
    *degrees = info[1993];
    return 0;
}

int AdapterDataOzm::checkForwardCompatibility(uint8_t* updateNeeded, uint16_t* fwLevel, uint16_t* toolLevel) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    uint16_t fw = rdU16(info + 1532);
    *fwLevel = fw;
    *toolLevel = 0;
    *updateNeeded = fw > 0 ? 1 : 0;
    return 0;
}

int AdapterDataOzm::checkBackwardCompatibility(uint8_t* updateNeeded, uint16_t* fwLevel, uint16_t* toolLevel) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *fwLevel = rdU16(info + 1534);
    *toolLevel = 0;
    *updateNeeded = 0;
    return 0;
}

static int componentVersion(AdapterDataOzm* a, const char* name, size_t n, string& out) {
    int st = a->loadControllerInfo();
    if (st != 0) return st;
    const uint8_t* info = a->controllerInfo();
    uint32_t count = rdU32(info + COMP_COUNT);
    if (count > COMP_MAX) count = COMP_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = info + COMP_TABLE + COMP_ENTRY * i;
        if (memcmp(e, name, n) == 0) {
            out = recordText(e + COMP_VERSION, COMP_VERSION_LEN);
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
    out = recordText(info + PRODUCT_NAME, PRODUCT_NAME_LEN);
    return 0;
}

int AdapterDataOzm::getPackageVersion(string& out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    out = recordText(info + PACKAGE_VERSION, PACKAGE_VERSION_LEN);
    return 0;
}

int AdapterDataOzm::getSupportedRaidLevels(ArrayList<uint8_t>** out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    uint8_t levels = info[1500];
    bool spanning = info[1505] & 1;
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

int AdapterDataOzm::getMinPdsForRaidLevel(uint8_t* out, uint8_t level) {
    uint32_t word = limitWord(level);
    if (!word) return -1;
    int st = loadControllerInfo();
    if (st != 0) return st;
    uint16_t w = rdU16(info + word);
    uint8_t min = (uint8_t)(w & 0x0F);
    if (isSpannedRaidLevel(level)) min = (uint8_t)(min >> 1);
    if (level == 6 || level == 34) {
        uint32_t oem = 0;
        if (getOemId(&oem) == 0 && oem == 2) min = 4;
    }
    *out = min;
    return 0;
}

int AdapterDataOzm::getMaxPdsForRaidLevel(uint8_t* out, uint8_t level) {
    uint32_t word = limitWord(level);
    if (!word) return -1;
    uint8_t prl11 = 0;
    if (isPrl11Supported(&prl11) != 0) prl11 = 0;
    int st = loadControllerInfo();
    if (st != 0) return st;
    if (level == 1 && prl11) word = LIMITS + 16;
    if (level == 32 && prl11) word = LIMITS + 18;
    uint16_t max = rdU16(info + word) >> 4;
    if (isSpannedRaidLevel(level)) {
        // A controller reporting no spans per virtual drive gives no limit to divide by.
        if (info[MAX_SPANS] == 0) return -1;
        max = (uint16_t)(max / info[MAX_SPANS]);
    }
    *out = (uint8_t)max;
    return 0;
}

int AdapterDataOzm::getMinSpansForRaidLevel(uint8_t* out, uint8_t level) {
    *out = isSpannedRaidLevel(level) ? 2 : 1;
    return 0;
}

int AdapterDataOzm::getMaxSpansForRaidLevel(uint8_t* out, uint8_t level) {
    if (!isSpannedRaidLevel(level)) {
        *out = 1;
        return 0;
    }
    return infoByte(MAX_SPANS, out);
}

int AdapterDataOzm::getSupportedStripSizes(ArrayList<uint8_t>** out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    ArrayList<uint8_t>* l = new (std::nothrow) ArrayList<uint8_t>(4);
    if (!l) return -1;
    for (unsigned c = info[1512]; c <= info[1513]; ++c) l->add((uint8_t)c);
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
    static const uint8_t v[] = {1, 0};
    ArrayList<uint8_t>* l = newList(v, 2);
    if (!l) return -1;
    *out = l;
    return 0;
}

int AdapterDataOzm::readOemInfo(uint8_t* buf, bool prv) {
    memset(buf, 0, OEM_INFO_SIZE);
    if (!oemInfo) {
        uint8_t* record = new (std::nothrow) uint8_t[OEM_INFO_SIZE]();
        if (!record) return -1;
        int st;
        if (prv) {
            DcmdOzmDpPrvParams p(OPC_OEM_INFO_GET, 0, 0, 0, record, OEM_INFO_SIZE, 0, 0);
            st = controller->processCommand(&p);
        } else {
            DcmdOzmDpParams p(OPC_OEM_INFO_GET, 0, 0, 0, record, OEM_INFO_SIZE, 0, 0);
            st = controller->processCommand(&p);
        }
        if (st != 0) {
            delete[] record;
            return st;
        }
        oemInfo = record;
    }
    memcpy(buf, oemInfo, OEM_INFO_SIZE);
    return 0;
}

int AdapterDataOzm::getOemId(uint32_t* out) {
    if (!getOzmDataProvider(255)) return -1;
    int st = loadOemInfo();
    if (st != 0) return st;
    *out = oemInfo[0];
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

static int configOpAllowed(AdapterDataOzm* a, Controller* controller, uint32_t* word, int bit, uint8_t* out) {
    uint8_t supported = 0;
    int st = a->isAllowedOpsQuerySupported(&supported);
    if (st != 0) return st;
    if (!supported) {
        *out = 1;
        return 0;
    }
    *word = 0;
    DcmdOzmDpParams p(OPC_CFG_ALLOWED_OPS, 0, 0, 0, word, 4, 0, 0);
    st = controller->processCommand(&p);
    if (st != 0) return st;
    *out = (*word >> bit) & 1;
    return 0;
}

int AdapterDataOzm::isConfigOp1Allowed(uint8_t* out) { return configOpAllowed(this, controller, &configAllowedOps, 1, out); }
int AdapterDataOzm::isConfigOp0Allowed(uint8_t* out) { return configOpAllowed(this, controller, &configAllowedOps, 0, out); }

int AdapterDataOzm::isRealTimeSchedulingSupported() {
    if (loadControllerInfo() != 0) return 0;
    return (info[1957] >> 7) & 1;
}

// Manufacturing defaults, in the tool's own encodings.
int AdapterDataOzm::getDefaultWritePolicy(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    switch (mfgDefaults[12]) {
        case 0: *out = 1; return 0;
        case 1: *out = 0; return 0;
        case 2: *out = 2; return 0;
        default: return -1;
    }
}

int AdapterDataOzm::getDefaultReadPolicy(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    switch (mfgDefaults[13]) {
        case 0: *out = 2; return 0;
        case 1: *out = 0; return 0;
        case 2: *out = 1; return 0;
        default: return -1;
    }
}

int AdapterDataOzm::getDefaultIoPolicy(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    *out = mfgDefaults[15] == 1 ? 0 : 1;
    return 0;
}

int AdapterDataOzm::getDefaultCachedBadBbu(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    if (mfgDefaults[14] > 1) return -1;
    *out = mfgDefaults[14];
    return 0;
}

#define MFG_BYTE(name, off) \
    int AdapterDataOzm::name(uint8_t* out) { \
        int st = loadMfgDefaults(); \
        if (st != 0) return st; \
        *out = mfgDefaults[off]; \
        return 0; \
    }
MFG_BYTE(getDefaultStripSize, 10)
MFG_BYTE(getUncertifiedHddPolicy, 49)
MFG_BYTE(getDefaultPowerSavingOptions, 55)
#undef MFG_BYTE

int AdapterDataOzm::isTreatSingleSpanR1eAsR10(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    *out = mfgDefaults[50] ? 1 : 0;
    return 0;
}

int AdapterDataOzm::isJoinMirrorAllowed(uint8_t* out) {
    int st = loadMfgDefaults();
    if (st != 0) return st;
    *out = (mfgDefaults[64] & 0x10) ? 0 : 1;
    return 0;
}
