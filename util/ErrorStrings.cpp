// Error and log text tables.
#include "util/ErrorStrings.h"

#include <cstdarg>
#include <cstdio>

#include "util/CtPrint.h"

namespace {

struct CodeText {
    unsigned short code;
    const char* text;
};

const int kGroups = 8;
const int kIndexes = 32;

// Eight group slots; a group with texts holds 32 entries.
class TextTable {
public:
    // Allocates a group's 32 strings when its first row arrives, so groups without rows stay null.
    // Codes index the arrays unchecked: a row must have a group below 8 and an index below 32. Of
    // two rows with the same code, the later text wins.
    TextTable(const CodeText* entries, int n) {
        for (int g = 0; g < kGroups; ++g) {
            groups_[g] = nullptr;
        }
        for (int i = 0; i < n; ++i) {
            // Code 0x0101 gives group 1 here and entry 1 below.
            int g = entries[i].code >> 8;
            if (groups_[g] == nullptr) {
                groups_[g] = new string[kIndexes];
            }
            groups_[g][entries[i].code & 0xFF] = entries[i].text;
        }
    }
    ~TextTable() {
        for (int g = 0; g < kGroups; ++g) {
            delete[] groups_[g];
        }
    }
    // The table owns its arrays through raw pointers; a copy would delete them a second time.
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // Unlike construction, a lookup takes any 16-bit code: 0x0800 gives group 8 and 0x0120 index
    // 32, both answered with null. An index without a row in an allocated group returns its
    // default-constructed string instead.
    const string* find(unsigned short code) const {
        int g = code >> 8;
        int i = code & 0xFF;
        if (g >= kGroups || i >= kIndexes || groups_[g] == nullptr) {
            return nullptr;
        }
        return &groups_[g][i];
    }

private:
    string* groups_[kGroups];
};

const CodeText kErrorTexts[] = {
    {0x0001, "Fatal error - Pravik invoked with wrong parameters"},
    {0x0101, "Error - Invalid option %s specified"},
};

// The rows of util/LogTable.def.
const CodeText kAppLogTexts[] = {
#define APP_LOG(code, name, text) {code, text},
#define DEBUG_LOG(code, name, text)
#include "util/LogTable.def"
#undef APP_LOG
#undef DEBUG_LOG
};

const CodeText kDebugTexts[] = {
#define APP_LOG(code, name, text)
#define DEBUG_LOG(code, name, text) {code, text},
#include "util/LogTable.def"
#undef APP_LOG
#undef DEBUG_LOG
};

// Returns a reference, so both table and empty must outlive the call; the callers pass
// function-local statics.
const string& lookupIn(const TextTable& table, const string& empty, unsigned short code) {
    const string* text = table.find(code);
    return text ? *text : empty;
}

}  // namespace

const string& PravikErrorStrings::lookup(unsigned short code) {
    static const TextTable table(kErrorTexts, sizeof kErrorTexts / sizeof kErrorTexts[0]);
    static const string empty;
    return lookupIn(table, empty, code);
}

const string& CtAppLogDebugStrings::lookup(unsigned short code) {
    static const TextTable table(kAppLogTexts, sizeof kAppLogTexts / sizeof kAppLogTexts[0]);
    static const string empty;
    return lookupIn(table, empty, code);
}

const string& PravikDebugStrings::lookup(unsigned short code) {
    static const TextTable table(kDebugTexts, sizeof kDebugTexts / sizeof kDebugTexts[0]);
    static const string empty;
    return lookupIn(table, empty, code);
}

// Arguments must match the text's conversions in type and order: 0x0101 contains one %s and needs
// a C string.
void printError(unsigned int code, ...) {
    const string& format = PravikErrorStrings::lookup(static_cast<unsigned short>(code));
    if (format.length() == 0) {
        return;
    }
    char buffer[1024];
    va_list args;
    va_start(args, code);
    vsnprintf(buffer, sizeof buffer, format.c_str(), args);
    va_end(args);
    CtPrint::getInstance()->print(string(buffer));
}
