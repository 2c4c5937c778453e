// Manufacturing-defaults key table and the settings-file line reader.
#include "raid/MfcDefaults.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "util/FileIO.h"
#include "util/NumText.h"

namespace {

#define BYTE_KEY(key, field, off, check, min, max) \
    { key, field, off, 1, 0, 0, check, min, max, false }
// Width 0 is what marks a bit field; mfcFieldValue and mfcStore then use shift and bits instead of
// a byte count.
#define BIT_KEY(key, field, off, shift, bits, check, min, max, level) \
    { key, field, off, 0, shift, bits, check, min, max, level }

// Keys must be upper case and unique, because splitSettingsLine upper-cases the file's key and
// findMfcKey stops at the first exact match. Offsets index the 72-byte record directly, so they
// must agree with MfcDefaultsRecord. The layout level, byte 62, has no key here.
const MfcKey kKeys[] = {
    {"SASADDRESS", "sasAddress", 0, 8, 0, 0, MFC_SAS, 0, 0, false},
    BYTE_KEY("PHYPOLARITY", "phyPolarity", 8, MFC_ANY, 0, 0),
    BYTE_KEY("BACKGROUNDRATE", "backGroundRate", 9, MFC_RANGE, 0, 100),
    BYTE_KEY("STRIPESIZE", "stripeSize", 10, MFC_STRIP, 0, 0),
    BYTE_KEY("FLUSHTIME", "flushTime", 11, MFC_RANGE, 0, 255),
    BYTE_KEY("WRITEBACK", "writeBack", 12, MFC_RANGE, 0, 2),
    BYTE_KEY("READAHEAD", "readAhead", 13, MFC_RANGE, 0, 2),
    BYTE_KEY("CACHEWHENBBUBAD", "cacheWhenBbuBad", 14, MFC_RANGE, 0, 1),
    BYTE_KEY("CACHEDIO", "cachedIo", 15, MFC_ANY, 0, 0),
    BYTE_KEY("SMARTMODE", "smartMode", 16, MFC_RANGE, 0, 2),
    BYTE_KEY("ALARMDISABLE", "alarmDisable", 17, MFC_RANGE, 0, 1),
    BYTE_KEY("COERCION", "coercion", 18, MFC_RANGE, 0, 2),
    BYTE_KEY("ZCRCONFIG", "zcrConfig", 19, MFC_ZCR, 0, 0),
    BYTE_KEY("DIRTYLEDSHOWSDRIVEACTIVITY", "dirtyLedShowsDriveActivity", 20, MFC_RANGE, 0, 1),
    BYTE_KEY("BIOSCONTINUEONERROR", "biosContinueOnError", 21, MFC_RANGE, 0, 1),
    BYTE_KEY("SPINDOWNMODE", "spindownMode", 22, MFC_RANGE, 0, 3),
    BYTE_KEY("ALLOWEDDEVICETYPES", "allowedDeviceTypes", 23, MFC_ANY, 0, 0),
    BYTE_KEY("ALLOWMIXINENCLOSURE", "allowMixInEnclosure", 24, MFC_ANY, 0, 0),
    BYTE_KEY("ALLOWMIXINLD", "allowMixInLD", 25, MFC_ANY, 0, 0),
    BYTE_KEY("ALLOWSATAINCLUSTER", "allowSataInCluster", 26, MFC_ANY, 0, 0),
    BYTE_KEY("MAXCHAINEDENCLOSURES", "maxChainedEnclosures", 27, MFC_ANY, 0, 0),
    BYTE_KEY("DISABLECTRLR", "disableCtrlR", 28, MFC_RANGE, 0, 1),
    BYTE_KEY("ENABLEDOVBIOS", "enableDovbios", 29, MFC_RANGE, 0, 1),
    BYTE_KEY("PHYPOLARITYSPLIT", "phyPolaritySplit", 30, MFC_ANY, 0, 0),
    BYTE_KEY("DIRECTPDMAPPING", "directPdMapping", 31, MFC_RANGE, 0, 1),
    BYTE_KEY("BIOSENUMERATELDS", "biosEnumerateLds", 32, MFC_ANY, 0, 0),
    BYTE_KEY("RESTOREHOTSPAREONINSERTION", "restoreHotSpareOnInsertion", 33, MFC_ANY, 0, 0),
    BYTE_KEY("EXPOSEENCLOSUREDEVICES", "exposeEnclosureDevices", 34, MFC_RANGE, 0, 1),
    BYTE_KEY("MAINTAINPDFAILHISTORY", "maintainPdFailHistory", 35, MFC_RANGE, 0, 1),
    BYTE_KEY("DISABLEPUNCTURING", "disablePuncturing", 36, MFC_RANGE, 0, 1),
    BYTE_KEY("ZEROBASEDENCLENUMERATION", "zeroBasedEnclEnumeration", 37, MFC_RANGE, 0, 1),
    BYTE_KEY("DISABLEBOOTCLI", "disableBootCLI", 38, MFC_RANGE, 0, 1),
    BYTE_KEY("QUADPORTCONNECTORMAP", "quadPortConnectorMap", 39, MFC_RANGE, 0, 255),
    BYTE_KEY("DRIVEACTIVITYLED", "driveActivityLed", 40, MFC_RANGE, 0, 1),
    BYTE_KEY("DISABLEAUTODETECTBACKPLANE", "disableAutoDetectBackplane", 41, MFC_RANGE, 0, 3),
    BYTE_KEY("USEFDEONLY", "useFdeOnly", 42, MFC_RANGE, 0, 3),
    BYTE_KEY("ENABLELEDHEADERS", "enableLedHeaders", 43, MFC_RANGE, 0, 1),
    BYTE_KEY("ALLOWSSDMIXINLD", "allowSSDMixInLD", 44, MFC_ANY, 0, 0),
    BYTE_KEY("ALLOWMIXSSDHDDINLD", "allowMixSSDHDDInLD", 45, MFC_ANY, 0, 0),
    BYTE_KEY("DELAYPOST", "delayPOST", 46, MFC_RANGE, 0, 7),
    BYTE_KEY("ENABLECRASHDUMP", "enableCrashDump", 47, MFC_RANGE, 0, 1),
    BYTE_KEY("ENABLELDBBM", "enableLDBBM", 48, MFC_RANGE, 0, 1),
    BYTE_KEY("ALLOWUNCERTIFIEDHDDS", "allowUnCertifiedHDDs", 49, MFC_RANGE, 0, 1),
    BYTE_KEY("TREATR1EASR10", "treatR1EAsR10", 50, MFC_RANGE, 0, 1),
    BYTE_KEY("MAXLDSPERARRAY", "maxLdsPerArray", 51, MFC_RANGE, 0, 1),
    BYTE_KEY("FAILPDONSMARTER", "failPdOnSMARTer", 52, MFC_RANGE, 0, 1),
    BYTE_KEY("NONREVERTIBLESPARES", "nonRevertibleSpares", 53, MFC_RANGE, 0, 1),
    BYTE_KEY("DISABLEONLINECTRLRESET", "disableOnlineCtrlReset", 54, MFC_NONE, 0, 0),
    BYTE_KEY("DISABLEPOWERSAVINGS", "disablePowerSavings", 55, MFC_RANGE, 0, 1),
    {"SPINDOWNTIME", "spinDownTime", 56, 2, 0, 0, MFC_SPIN_DOWN, 30, 65535, false},
    BYTE_KEY("SNAPVDSPACE", "snapVDSpace", 58, MFC_ANY, 0, 0),
    BYTE_KEY("AUTOSNAPVDSPACE", "autoSnapVDSpace", 59, MFC_ANY, 0, 0),
    BYTE_KEY("VIEWSPACE", "viewSpace", 60, MFC_ANY, 0, 0),
    BYTE_KEY("ENABLEJBOD", "EnableJBOD", 63, MFC_RANGE, 0, 1),
    BIT_KEY("TTYLOGINFLASH", "ttyLogInFlash", 64, 0, 1, MFC_RANGE, 0, 1, true),
    BIT_KEY("AUTOENHANCEDIMPORT", "autoEnhancedImport", 64, 1, 1, MFC_RANGE, 0, 1, true),
    BIT_KEY("BREAKMIRRORRAIDSUPPORT", "breakMirrorRAIDSupport", 64, 2, 2, MFC_ANY, 0, 0, true),
    BIT_KEY("DISABLEJOINMIRROR", "disableJoinMirror", 64, 4, 1, MFC_RANGE, 0, 1, true),
    BIT_KEY("ENABLEPI", "enablePI", 64, 5, 1, MFC_RANGE, 0, 1, true),
    BIT_KEY("PREVENTPIIMPORT", "preventPIImport", 64, 6, 1, MFC_RANGE, 0, 1, true),
    BIT_KEY("ENABLESHIELDSTATE", "enableShieldState", 64, 7, 1, MFC_RANGE, 0, 1, true),
    BIT_KEY("ENABLEDRIVEWCEFORREBUILD", "enableDriveWCEforRebuild", 65, 0, 1, MFC_NONE, 0, 0, true),
    BIT_KEY("ENABLEEMERGENCYSPARE", "enableEmergencySpare", 65, 1, 1, MFC_NONE, 0, 0, true),
    BIT_KEY("USEGLOBALSPARESFOREMERGENCY", "useGlobalSparesForEmergency", 65, 2, 1, MFC_NONE, 0, 0, true),
    BIT_KEY("USEUNCONFGOODFOREMERGENCY", "useUnconfGoodForEmergency", 65, 3, 1, MFC_NONE, 0, 0, true),
    BIT_KEY("BLOCKSSDWRITECACHECHANGE", "blockSSDWriteCacheChange", 65, 4, 1, MFC_NONE, 0, 0, true),
    BIT_KEY("DISABLEHII", "disableHII", 65, 5, 1, MFC_NONE, 0, 0, true),
    BIT_KEY("SMARTERENABLED", "SMARTerEnabled", 65, 6, 1, MFC_RANGE, 0, 1, false),
    BIT_KEY("SSDSMARTERENABLED", "SSDSMARTerEnabled", 65, 7, 1, MFC_RANGE, 0, 1, false),
    BYTE_KEY("DETECTCMETIMER", "detectCMETimer", 68, MFC_ANY, 0, 0),
};

#undef BYTE_KEY
#undef BIT_KEY

// isspace is undefined for negative values other than EOF, so a plain char has to pass through
// unsigned char first.
bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// The text from `begin` to `end` without blanks at its end (and at its start when asked).
string trimmed(const char* begin, const char* end, bool leading) {
    if (leading)
        while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    string out;
    for (const char* p = begin; p < end; ++p) out += *p;
    return out;
}

}  // namespace

const MfcKey* findMfcKey(const char* upperKey, unsigned layoutLevel, bool forSettings) {
    for (const MfcKey& k : kKeys) {
        if (strcmp(k.key, upperKey) != 0) continue;
        // Keys that need a newer layout look unknown to the caller here. A record whose byte 62 is
        // 0 counts as level 64, so TTYLOGINFLASH is not found for it, while SMARTERENABLED in byte
        // 65 is, as its levelKey is false.
        if (k.levelKey && layoutLevel <= 64) return nullptr;
        if (forSettings && k.check == MFC_NONE) return nullptr;
        return &k;
    }
    return nullptr;
}

uint64_t mfcFieldValue(const uint8_t* record, const MfcKey& key) {
    // With shift 2 and 2 bits, a byte of 0x0C gives 3.
    if (key.width == 0) return (record[key.offset] >> key.shift) & ((1u << key.bits) - 1u);
    uint64_t v = 0;
    // Runs from the highest byte down because the record is little-endian: 0x2C at 56 and 0x01 at
    // 57 give 0x012C, or 300.
    for (unsigned i = key.width; i > 0; --i) v = (v << 8) | record[key.offset + i - 1];
    return v;
}

bool parseSasAddressText(const char* text, uint64_t* out) {
    char buf[32];
    // The text is copied because the loop below writes NULs over the colons. strncpy leaves no
    // terminator when the text fills its limit, hence the explicit one.
    strncpy(buf, text, sizeof buf - 1);
    buf[sizeof buf - 1] = '\0';
    uint64_t address = 0;
    int group = 0;
    for (char* p = buf; *p;) {
        // Extra colons are skipped without counting as a group, so "50::06" reads like "50:06".
        if (*p == ':') {
            ++p;
            continue;
        }
        char* end = strchr(p, ':');
        if (end) *end = '\0';
        // Tested before the shift below, whose count would go negative for a ninth group.
        if (group == 8) return false;
        unsigned long long v = parseHex64(p);
        if (v >= 256) return false;
        // Group 0 lands in the top byte, and groups not given stay zero: "50:06" becomes
        // 0x5006000000000000.
        address |= static_cast<uint64_t>(v) << (8 * (7 - group));
        ++group;
        if (!end) break;
        p = end + 1;
    }
    *out = address;
    return true;
}

int mfcStore(uint8_t* record, const MfcKey& key, const char* value, uint8_t minStrip, uint8_t maxStrip) {
    const int kRefused = 3;
    if (key.check == MFC_NONE) return kRefused;
    if (key.check == MFC_SAS) {
        uint64_t address = 0;
        if (!parseSasAddressText(value, &address)) return kRefused;
        // Stored low byte first, so the first group of the text ends up in the last of the eight
        // bytes.
        for (unsigned i = 0; i < 8; ++i) record[key.offset + i] = static_cast<uint8_t>(address >> (8 * i));
        return 0;
    }
    // A negative number turns into a large unsigned one: "-1" becomes 0xFFFFFFFF and fails the
    // range checks, whereas an MFC_ANY byte key stores its low byte, 255.
    uint32_t v = static_cast<uint32_t>(atol(value));
    switch (key.check) {
    case MFC_RANGE:
        if (v < key.min || v > key.max) return kRefused;
        break;
    case MFC_STRIP:
        // The limits come from the caller rather than from the table, whose min and max are 0 for
        // this key.
        if (v < minStrip || v > maxStrip) return kRefused;
        break;
    case MFC_ZCR:
        if (v > 1 && (v < 16 || v > 31)) return kRefused;
        break;
    case MFC_SPIN_DOWN:
        // Zero reports success but returns before the store, so the record keeps its old time.
        if (v == 0) return 0;
        if (v < key.min || v > key.max) return kRefused;
        break;
    // MFC_ANY arrives here; the store below cuts the value to the width of the field.
    default: break;
    }
    if (key.width == 0) {
        // Only the key's own bits may change, as up to eight keys share one byte. For shift 2 and
        // 2 bits the mask is 0x0C, so storing 3 into 0x41 gives 0x4D.
        uint8_t mask = static_cast<uint8_t>(((1u << key.bits) - 1u) << key.shift);
        record[key.offset] = static_cast<uint8_t>((record[key.offset] & ~mask) | ((v << key.shift) & mask));
    } else {
        // Low byte first, the order mfcFieldValue reads back: a spin-down time of 300 puts 0x2C at
        // 56 and 0x01 at 57.
        for (unsigned i = 0; i < key.width; ++i) record[key.offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    return 0;
}

// On false, key and value keep what they held, since both are assigned only after the last check.
bool splitSettingsLine(const char* line, SettingsReaderMode mode, string* key, string* value) {
    const char* end = line + strlen(line);
    // A '#' starts a comment anywhere in the line, even inside a value.
    const char* hash = strchr(line, '#');
    if (hash) end = hash;
    bool verify = mode == SETTINGS_VERIFY;
    if (verify) {
        string all = trimmed(line, end, true);
        if (all.length() == 0) return false;
    }
    // Key and value are the first two runs of text between equals signs.
    const char* k = line;
    while (k < end && *k == '=') ++k;
    const char* kEnd = k;
    while (kEnd < end && *kEnd != '=') ++kEnd;
    // Refuses a line with no key text and one with no equals sign after the key.
    if (k == end || kEnd == end) return false;
    const char* v = kEnd;
    while (v < end && *v == '=') ++v;
    // The value stops at the next equals sign and the rest is dropped: "A=B=C" gives key "A" and
    // value "B".
    const char* vEnd = v;
    while (vEnd < end && *vEnd != '=') ++vEnd;
    if (v == vEnd) return false;
    // Blanks before the key matter when applying: " FLUSHTIME=4" keeps its leading blank there,
    // and findMfcKey then has no match for it. Blanks before the equals sign are removed in both
    // modes.
    string keyText = trimmed(k, kEnd, verify);
    string valueText = trimmed(v, vEnd, verify);
    // Catches a key or value made of blanks, which the pointer tests above let through; in apply
    // mode trimming from the end empties it as well.
    if (keyText.length() == 0 || valueText.length() == 0) return false;
    string upper;
    for (const char* p = keyText.c_str(); *p; ++p) upper += static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    *key = upper;
    *value = valueText;
    return true;
}

SettingsFile::~SettingsFile() {
    if (handle_) FileIO::getInstance()->close(handle_);
}

bool SettingsFile::open(const char* path) {
    // One object can be opened again: the earlier file is closed first, and the destructor closes
    // the last one. If the new open fails, handle_ is null and readLine returns false.
    if (handle_) FileIO::getInstance()->close(handle_);
    handle_ = FileIO::getInstance()->open(path, "r");
    return handle_ != nullptr;
}

// Nothing tells the caller that a piece continues the line before it, so each piece of a long line
// gets split as a line of its own. At the end of the file, line is left as it was.
bool SettingsFile::readLine(string* line) {
    if (!handle_) return false;
    char buffer[LINE_BUFFER];
    if (!FileIO::getInstance()->gets(buffer, sizeof buffer, handle_)) return false;
    buffer[sizeof buffer - 1] = '\0';
    *line = string(buffer);
    return true;
}
