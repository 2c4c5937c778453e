// The manufacturing-defaults record (72 bytes), its key table, and the reader of the
// adapter settings file (KEY=VALUE lines) that the settings and verification
// commands share.
#pragma once
#include <cstdint>

#include "util/CppStr.h"

class FileHandle;

enum {
    MFC_DEFAULTS_BYTES = 72,
    MFC_LAYOUT_LEVEL = 62,  // byte offset; 0 counts as 64
};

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
