// The manufacturing-defaults record (72 bytes), its key table, and the reader of the
// adapter settings file (KEY=VALUE lines) that the settings and verification
// commands share.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>
#include <cstdint>

#include "util/CppStr.h"

class FileHandle;

enum {
    MFC_DEFAULTS_BYTES = 72,
    MFC_LAYOUT_LEVEL = 62,  // byte offset; 0 counts as 64
};

#pragma pack(push, 1)
// The record's fields; the key table below names most of them for the settings file.
struct MfcDefaultsRecord {
    uint64_t sasAddress;                 // 0
    uint8_t phyPolarity;                 // 8
    uint8_t backgroundRate;              // 9
    uint8_t stripeSize;                  // 10: code, 0 = 512 bytes
    uint8_t flushTime;                   // 11: seconds
    uint8_t writeBack;                   // 12: 0 write-through, 1 write-back, 2 adaptive
    uint8_t readAhead;                   // 13: 0 none, 1 read-ahead, 2 adaptive
    uint8_t cacheWhenBbuBad;             // 14
    uint8_t cachedIo;                    // 15
    uint8_t smartMode;                   // 16: 0 mode 6, 2 mode 2, else disabled
    uint8_t alarmDisable;                // 17
    uint8_t coercion;                    // 18: 0 none, 2 1GB, else 128MB
    uint8_t zcrConfig;                   // 19
    uint8_t dirtyLedShowsDriveActivity;  // 20
    uint8_t biosContinueOnError;         // 21
    uint8_t spinDownMode;                // 22
    uint8_t allowedDeviceTypes;          // 23: 0 mix, 2 SATA only, else SAS only
    uint8_t allowMixInEnclosure;         // 24
    uint8_t allowMixInLd;                // 25
    uint8_t allowSataInCluster;          // 26
    uint8_t maxChainedEnclosures;        // 27
    uint8_t disableCtrlR;                // 28
    uint8_t enableDovbios;               // 29
    uint8_t phyPolaritySplit;            // 30
    uint8_t directPdMapping;             // 31
    uint8_t biosEnumerateLds;            // 32
    uint8_t restoreHotSpareOnInsertion;  // 33
    uint8_t exposeEnclosureDevices;      // 34
    uint8_t maintainPdFailHistory;       // 35
    uint8_t disablePuncturing;           // 36
    uint8_t zeroBasedEnclEnumeration;    // 37
    uint8_t disableBootCli;              // 38
    uint8_t quadPortConnectorMap;        // 39
    uint8_t driveActivityLed;            // 40
    uint8_t disableAutoDetectBackplane;  // 41
    uint8_t useFdeOnly;                  // 42
    uint8_t enableLedHeaders;            // 43
    uint8_t allowSsdMixInLd;             // 44
    uint8_t allowMixSsdHddInLd;          // 45
    uint8_t delayPost;                   // 46
    uint8_t enableCrashDump;             // 47
    uint8_t enableLdBbm;                 // 48
    uint8_t allowUncertifiedHdds;        // 49
    uint8_t treatR1eAsR10;               // 50
    uint8_t maxLdsPerArray;              // 51
    uint8_t failPdOnSmartError;          // 52
    uint8_t nonRevertibleSpares;         // 53
    uint8_t disableOnlineCtrlReset;      // 54
    uint8_t disablePowerSavings;         // 55: 0 none, 255 all, else one bit per option
    uint16_t spinDownTime;               // 56: minutes
    uint8_t snapVdSpace;                 // 58
    uint8_t autoSnapVdSpace;             // 59
    uint8_t viewSpace;                   // 60
    uint8_t reserved61;
    uint8_t layoutLevel;  // 62: 0 counts as 64
    uint8_t enableJbod;   // 63
    uint8_t flags64;      // 64: bit 0 TTY log in flash, 1 auto enhanced import, 2-3 break mirror,
                          //     4 disable join mirror, 5 PI, 6 prevent PI import, 7 shield state
    uint8_t flags65;      // 65: bit 0 drive write cache for rebuild, 1-3 emergency spares, 4 SSD write
                          //     cache change blocked, 5 HII disabled, 6-7 SMART errors
    uint8_t reserved66[2];
    uint8_t cmeDetectTime;  // 68: seconds, 0 = 60
    uint8_t reserved69[3];
};
#pragma pack(pop)

static_assert(sizeof(MfcDefaultsRecord) == MFC_DEFAULTS_BYTES, "manufacturing defaults size");
static_assert(offsetof(MfcDefaultsRecord, disablePowerSavings) == 55 &&
                  offsetof(MfcDefaultsRecord, spinDownTime) == 56 &&
                  offsetof(MfcDefaultsRecord, layoutLevel) == MFC_LAYOUT_LEVEL &&
                  offsetof(MfcDefaultsRecord, cmeDetectTime) == 68,
              "manufacturing defaults fields");

// The layout level of a record: byte 62, 0 read as 64.
inline unsigned mfcLayoutLevel(const uint8_t* record) {
    return record[MFC_LAYOUT_LEVEL] == 0 ? 64u : record[MFC_LAYOUT_LEVEL];
}

// How a key's value is checked and stored.
enum MfcCheck : uint8_t {
    MFC_ANY,        // no check: the low bits are stored
    MFC_RANGE,      // min..max as an unsigned 32-bit number
    MFC_STRIP,      // the controller's smallest..largest strip size code
    MFC_ZCR,        // 0, 1 or 16..31
    MFC_SPIN_DOWN,  // 30..65535; 0 leaves the field unchanged
    MFC_SAS,        // SAS address text
    MFC_NONE,       // not a key of the settings command
};

struct MfcKey {
    const char* key;    // upper case, as the file names it
    const char* field;  // the name the verification prints
    uint8_t offset;
    uint8_t width;  // bytes: 1, 2 or 8; 0 for a bit field
    uint8_t shift;  // bit fields: first bit and number of bits
    uint8_t bits;
    MfcCheck check;
    uint32_t min, max;
    bool levelKey;  // known only above layout level 64
};

// The key of the table, or null when the reader does not know it at this layout
// level. `forSettings` leaves out the keys only the verification knows.
const MfcKey* findMfcKey(const char* upperKey, unsigned layoutLevel, bool forSettings);

// Stores the value text into the record: 0, or 3 when the value is out of range
// (the record is unchanged then).
int mfcStore(uint8_t* record, const MfcKey& key, const char* value, uint8_t minStrip, uint8_t maxStrip);
// The field's value in the record (bit fields shifted down).
uint64_t mfcFieldValue(const uint8_t* record, const MfcKey& key);

// A SAS address text: up to 31 characters, ':'-separated hexadecimal groups from the
// most significant byte down. False when a group is 256 or more, or there are more
// than eight groups.
bool parseSasAddressText(const char* text, uint64_t* out);

// Which reader splits a line: the settings command keeps blanks before the key, the
// verification trims both ends and skips empty lines.
enum SettingsReaderMode { SETTINGS_APPLY, SETTINGS_VERIFY };

// Splits one line into an upper-case key and its value; false for a line to skip.
bool splitSettingsLine(const char* line, SettingsReaderMode mode, string* key, string* value);

// The settings file, read a line at a time through a 255-byte buffer: a longer line
// comes back in pieces of at most 254 characters.
class SettingsFile {
public:
    enum { LINE_BUFFER = 255 };
    SettingsFile() : handle_(nullptr) {}
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Opened for text reading; false when it cannot be.
    bool open(const char* path);
    // The next piece of text; false at the end of the file.
    bool readLine(string* line);

private:
    FileHandle* handle_;
};
