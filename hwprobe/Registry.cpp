// The update framework's registry key, the operating-system tests, the
// environment and the system agents query.
#include "hwprobe/Hwprobe.h"
#include "platform/process.h"
#include "platform/registry_write.h"
#include "platform/sysinfo.h"
#include "platform/winerr.h"

#include <cstring>

#ifndef HWPROBE_AGENT_UPGRADE_CODE1
#define HWPROBE_AGENT_UPGRADE_CODE1 "{6B2E51D4-0C77-4A39-9E2F-21D85A4C7E10}"
#endif
#ifndef HWPROBE_AGENT_UPGRADE_CODE2
#define HWPROBE_AGENT_UPGRADE_CODE2 "{A4F0C3B9-5D18-4E62-8B7A-93C6E2F15D84}"
#endif

// Each plain path has a twin spelled through Wow6432Node, where 64-bit Windows keeps the keys of
// 32-bit software. frameworkAccess picks one of the pair.
static const char kQwnPlain[] = "SOFTWARE\\Morvath\\Velnor Suite\\Varnel";
static const char kQwnWow[] = "SOFTWARE\\Wow6432Node\\Morvath\\Velnor Suite\\Varnel";
static const char kQvrPlain[] = "SOFTWARE\\Morvath Drellin\\Varnel";
static const char kQvrWow[] = "SOFTWARE\\Wow6432Node\\Morvath Drellin\\Varnel";

enum { ERR_TEST_DENIED = 1010, ERR_READ_DENIED = 1012, ERR_WRITE_DENIED = 1013 };
enum { VALUE_BUFFER = 256 };

static const char* const kUpgradeCodes[] = {HWPROBE_AGENT_UPGRADE_CODE1, HWPROBE_AGENT_UPGRADE_CODE2, ""};

// A failed version query counts as no match, so the tests built on this answer false for it.
static bool osVersion(unsigned major, unsigned minor) {
    unsigned a = 0, b = 0;
    return plat::sysVersion(&a, &b) == 0 && a == major && b == minor;
}

bool Is_Win2000_OS() { return osVersion(5, 0); }
bool Is_WinXP_OS() { return osVersion(5, 1); }
bool Is_Win2008R2_OS() { return osVersion(6, 1); }
bool isWindows2008R2() { return osVersion(6, 1); }
bool Is_Win2012_OS() { return osVersion(6, 2); }
bool isWindows2012() { return osVersion(6, 2); }

bool Is_WinPE_OS() {
    plat::RegKey* key = nullptr;
    // The answer is whether this key opens with full access; the handle itself is not needed and
    // is closed at once.
    if (plat::regOpenKey(plat::HKLM, "SYSTEM\\CurrentControlSet\\Control\\MiniNT", plat::KEY_ALL, plat::VIEW_DEFAULT,
                         &key) != 0)
        return false;
    plat::regCloseKey(key);
    return true;
}

// Answers 0 for 32-bit x86, 2 for a processor reported as other than x86, and 15 for unknown. A
// process under WOW64 is judged by PROCESSOR_ARCHITEW6432: AMD64 gives 2, IA64 gives 1, an empty
// or other text 15. `arch` starts as x86, so a query that fails without setting it leaves the
// decision to the WOW64 test.
int getOsBitness() {
    unsigned arch = plat::ARCH_X86;
    plat::sysProcessorArch(&arch);
    if (arch != plat::ARCH_X86) return 2;
    bool wow = false;
    if (plat::sysIsWow64(&wow) != 0 || !wow) return 0;
    const char* env = plat::envGet("PROCESSOR_ARCHITEW6432");
    char text[512];
    copyText(text, sizeof text, env);
    if (!text[0]) return 15;
    if (strcmp(text, "IA64") == 0) return 1;
    if (strcmp(text, "AMD64") == 0) return 2;
    return 15;
}

// 15 means both "not asked yet" and "unknown", so an unknown answer is not kept and the next call
// asks again.
static int g_bitnessX86 = 15;
static int g_bitnessX64 = 15;

bool isOSTypeX86() {
    if (g_bitnessX86 == 15) g_bitnessX86 = getOsBitness();
    return g_bitnessX86 == 0;
}

// is64BitSystem reads g_bitnessX64 straight after this call, so the cache must be filled here even
// when the answer is false.
bool isOSTypeX64() {
    if (g_bitnessX64 == 15) g_bitnessX64 = getOsBitness();
    return g_bitnessX64 == 2;
}

// A 64-bit system: x64, or IA64 (bitness 1) under its 32-bit emulation.
static bool is64BitSystem() { return isOSTypeX64() || g_bitnessX64 == 1; }

// The view rule: 0 with the path and view to use, or `denied`.
static int frameworkAccess(const char* plain, const char* wow, const char** path, plat::RegView* view, int denied) {
    bool v61or62 = isWindows2008R2() || isWindows2012();
    // Versions 6.1 and 6.2 use the plain path and select the 32-bit keys by view; other 64-bit
    // systems also get the Wow6432Node spelling. A 32-bit system has one view, so it takes the
    // default.
    if (isOSTypeX86() || v61or62) {
        *path = plain;
        // The framework's values live in the 32-bit view, whatever this build's
        // own view is: a 64-bit build asks for it by name.
        *view = isOSTypeX86() ? plat::VIEW_DEFAULT : plat::VIEW_32;
        return 0;
    }
    *path = wow;
    if (is64BitSystem()) {
        *view = plat::VIEW_32;
        return 0;
    }
    // Reached when the bitness is unknown. `path` is set by now but `view` is not, so callers must
    // test the result before using either.
    return denied;
}

// Maps a plain framework path to the one the view rule asks for.
static int accessFor(const char* subKey, const char** path, plat::RegView* view, int denied) {
    if (subKey && strcmp(subKey, kQwnPlain) == 0) return frameworkAccess(kQwnPlain, kQwnWow, path, view, denied);
    if (subKey && strcmp(subKey, kQvrPlain) == 0) return frameworkAccess(kQvrPlain, kQvrWow, path, view, denied);
    const char* ignored;
    // A key outside the framework has no second spelling. It is passed for both, only the view is
    // taken from the rule, and the path stays as the caller gave it.
    int err = frameworkAccess(subKey, subKey, &ignored, view, denied);
    *path = subKey;
    return err;
}

const char* frameworkKeyPath() { return kQwnPlain; }

static bool checkKey(const char* plain, const char* wow) {
    const char* path;
    plat::RegView view;
    if (frameworkAccess(plain, wow, &path, &view, ERR_TEST_DENIED) != 0) return false;
    plat::RegKey* key = nullptr;
    // The key counts as present only if it opens with full access in the view that the rule chose.
    if (plat::regOpenKey(plat::HKLM, path, plat::KEY_ALL, view, &key) != 0) return false;
    plat::regCloseKey(key);
    return true;
}

bool checkQWNkey() { return checkKey(kQwnPlain, kQwnWow); }
bool checkQVRkey() { return checkKey(kQvrPlain, kQvrWow); }

// False when the key was created or opened, true on failure.
static bool createKey(const char* plain, const char* wow, bool messages) {
    const char* path;
    plat::RegView view;
    if (frameworkAccess(plain, wow, &path, &view, ERR_WRITE_DENIED) != 0) return true;
    plat::RegKey* key = nullptr;
    bool created = false;
    if (plat::regCreateKey(plat::HKLM, path, view, &key, &created) != 0) return true;
    plat::regCloseKey(key);
    if (messages) {
        // `created` tells a new key from one that was already there; both count as success.
        if (created) dbg(5, "+++ Registry Key '%s' was newly created!\n", path);
        else dbg(5, "+++ Existing Registry Key '%s' was opened!\n", path);
    }
    return false;
}

bool createQWNkey() { return createKey(kQwnPlain, kQwnWow, true); }
bool createQVRkey() { return createKey(kQvrPlain, kQvrWow, false); }

int setRegistryValue(const char* subKey, const char* name, unsigned type, const void* data, unsigned size) {
    // The value travels through a 256-byte buffer; a larger one is refused.
    if (!data || size > VALUE_BUFFER) return 1;
    char value[VALUE_BUFFER];
    // Exactly 256 bytes still fit. The size is the caller's, so a string must count its
    // terminator.
    memcpy(value, data, size);
    const char* path;
    plat::RegView view;
    if (accessFor(subKey, &path, &view, ERR_WRITE_DENIED) != 0) return 1;
    plat::RegKey* key = nullptr;
    if (plat::regOpenKey(plat::HKLM, path, plat::KEY_ALL, view, &key) != 0) return 1;
    int err = plat::regSetValue(key, name, static_cast<plat::RegType>(type), value, size);
    plat::regCloseKey(key);
    return err == 0 ? 0 : 1;
}

static int readValue(const char* path, plat::RegView view, plat::RegAccess access, const char* name, char* buf,
                     unsigned size) {
    plat::RegKey* key = nullptr;
    if (plat::regOpenKey(plat::HKLM, path, access, view, &key) != 0) return 1;
    int result = 1;
    // The value is found by walking the key's values by index and comparing names with strcmp, so
    // the case of the name must match too.
    for (unsigned i = 0;; ++i) {
        char valueName[VALUE_BUFFER];
        unsigned char data[VALUE_BUFFER];
        // Both sizes are passed by address and are set anew on each pass, so every call is offered
        // the full buffers.
        size_t nameSize = sizeof valueName, dataSize = sizeof data;
        plat::RegType type;
        int err = plat::regEnumValue(key, i, valueName, &nameSize, &type, data, &dataSize);
        if (err == plat::ERR_NO_MORE_ITEMS) break;
        if (err != 0) continue;  // larger than the value buffers: not ours
        if (strcmp(valueName, name) != 0) continue;
        // With no buffer or a zero size the call only tells whether the value exists.
        if (buf && size) {
            // One byte is kept for the terminator. With size 8, five bytes of data are copied
            // whole, while eight or more are cut to seven.
            size_t n = dataSize < size ? dataSize : size - 1;
            memcpy(buf, data, n);
            buf[n] = '\0';
        }
        result = 0;
        break;
    }
    plat::regCloseKey(key);
    return result;
}

int getSubKeyValue(const char* subKey, const char* name, int, char* buf, unsigned size) {
    if (!subKey || !name) return 1;
    const char* path;
    plat::RegView view;
    if (accessFor(subKey, &path, &view, ERR_READ_DENIED) != 0) return 1;
    return readValue(path, view, plat::KEY_ALL, name, buf, size);
}

// Reads the 64-bit view where getSubKeyValue reads the 32-bit one. The path is used as given,
// without the mapping of accessFor.
int getSubKeyValue_X64(const char* subKey, const char* name, int, char* buf, unsigned size) {
    if (!subKey || !name) return 1;
    plat::RegView view;
    if (is64BitSystem() || isWindows2008R2() || isWindows2012()) view = plat::VIEW_64;
    else if (isOSTypeX86()) view = plat::VIEW_DEFAULT;
    else return 1;
    return readValue(subKey, view, plat::KEY_ALL, name, buf, size);
}

// createQWNkey answers true on failure, hence the negation: true here means that the key is there.
bool ensureFrameworkKey() { return checkQWNkey() || !createQWNkey(); }

int writeFrameworkValue(const char* name, const char* value) {
    // The result can be ignored, because a key that could not be made fails to open in
    // setRegistryValue. The terminator is stored too, so `value` may have up to 255 characters and
    // must not be null.
    ensureFrameworkKey();
    return setRegistryValue(kQwnPlain, name, plat::REG_T_SZ, value, static_cast<unsigned>(strlen(value) + 1));
}

int putEnvVar(const char* name, const char* value) {
    if (!name || !value) return RET_FATAL_ERROR;
    char entry[512];
    int n = snprintf(entry, sizeof entry, "%s=%s", name, value);
    if (n < 0 || static_cast<size_t>(n) >= sizeof entry) return RET_FATAL_ERROR;  // too long
    return plat::envPut(entry) == 0 ? RET_OK : RET_FATAL_ERROR;
}

int GetNTWardensVersion(const char* upgradeCode, char* out, bool set) {
    if (!upgradeCode || !*upgradeCode || !out) return RET_BADCALL;
    // A product code is 38 characters with its braces, plus the terminator.
    char product[39];
    // Index 0 asks for the first related product only.
    if (plat::msiRelatedProduct(upgradeCode, 0, product) != 0) return RET_NOTINSTALLED;
    char version[512];
    size_t size = sizeof version;
    // The product is installed but has no readable version, which is a different answer from
    // RET_NOTINSTALLED.
    if (plat::msiProductInfo(product, "VersionString", version, &size) != 0 || !version[0]) {
        strcpy(out, "unknown");
        return RET_NOVERSION;
    }
    copyText(out, VALUE_SIZE, version);
    // `out` is already filled here, so the caller has the version even when the variable could not
    // be set.
    if (set && putEnvVar("KMRP_VERSION", version) != RET_OK) return RET_FATAL_ERROR;
    return RET_OK;
}

int Is_KMRP_available(bool set) {
    // The loop has no bound of its own. It ends at a product found or at a code that
    // GetNTWardensVersion refuses with RET_BADCALL; other answers move on to the next code.
    for (const char* const* code = kUpgradeCodes;; ++code) {
        char version[VALUE_SIZE] = "";
        int r = GetNTWardensVersion(*code, version, set);
        if (r == RET_OK || r == RET_NOVERSION) return 1;
        if (r == RET_BADCALL) return 0;
    }
}
