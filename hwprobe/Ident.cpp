// Server identification: model name, native and abstract chassis id, system
// board text and D-number, virtual machine and blade, each from an ordered
// list of sources, published to the environment and the framework key.
#include "hwprobe/Hwprobe.h"
#include "hwprobe/Kobhw.h"

#include <cstring>

// Answers which chassis and system board the machine has by trying sources in a fixed order and
// taking the first usable text. The chassis path starts with the model name, because a virtual
// machine's model name doubles as its chassis id; a physical machine goes through the id table,
// which needs the D-number first, and then falls back to raw values. The validity and availability
// checks sit on top of these getters, so calling them with `set` publishes values as a side
// effect. Non-null output buffers must hold VALUE_SIZE bytes. This flag switches the registry
// reader on; while it is false, stored ids are ignored.
bool IDsFromRegistry = false;

// Rejects null, empty and blank-only text of up to 30 characters: eight blanks compare equal over
// n = 8 and fail, while two blanks and an X pass. Longer text is accepted without a comparison,
// which keeps strncmp inside kBlanks.
bool usableValue(const char* text) {
    static const char kBlanks[] = "                              ";  // 30 blanks
    if (!text || !*text) return false;
    size_t n = strlen(text);
    return n > 30 || strncmp(text, kBlanks, n) != 0;
}

// One Kobhw item into `buf` (VALUE_SIZE bytes); true when usable.
static bool askSource(bool wmi, int item, char* buf, int* status = nullptr) {
    // Clearing first means a failed call cannot leave the previous source's text behind, so
    // callers can chain sources on one buffer.
    memset(buf, 0, VALUE_SIZE);
    int r = wmi ? WMISystemInfo(item, buf, VALUE_SIZE) : SMBIOSSystemInfo(item, buf, VALUE_SIZE);
    // Forces termination before the strlen in usableValue runs.
    buf[VALUE_SIZE - 1] = '\0';
    if (status) *status = r;
    // A zero return means failure. The buffer keeps whatever the source wrote even when the result
    // is false, and Get_Systemboard_Info logs that text.
    return r != 0 && usableValue(buf);
}

// Compares prefixes of 15 and 23 characters, so a name with further text after it still counts.
static bool isVirtualMachineName(const char* text) {
    return strncmp(text, "Virtual Machine", 15) == 0 || strncmp(text, "VMware Virtual Platform", 23) == 0;
}

// The availability test runs first and receives `set`; under WinPE the service is tried even if
// that test fails.
static bool kmrpAllowed(bool set) { return Is_KMRP_available(set) || Is_WinPE_OS(); }

int Get_Model_Name(char* out, bool set) {
    char text[VALUE_SIZE];
    if (!askSource(true, KOBHW_MODEL, text)) return RET_NOTAVAILABLE;
    // The environment receives the raw text, while the caller gets the cleaned one, so the two can
    // differ.
    if (set && putEnvVar("CHASSISMODEL", text) != RET_OK) return RET_NOTAVAILABLE;
    for (char* p = text; *p; ++p)
        if (*p == '"' || *p == '\t' || *p == '\n') *p = ' ';
    // Trimming has to follow the replacement, or a trailing newline would survive. The text AB "1"
    // plus a newline first becomes AB, two blanks, 1, two blanks, and then loses the last two.
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    if (out) copyText(out, VALUE_SIZE, text);
    return RET_OK;
}

int Get_WMI_Chassis_ID(char* out, bool) {
    char text[VALUE_SIZE];
    if (!askSource(true, KOBHW_CHASSIS, text)) return RET_NOTAVAILABLE;
    if (out) copyText(out, VALUE_SIZE, text);
    return RET_OK;
}

int Get_SMBIOS_Chassis_ID(char* out, bool) {
    char text[VALUE_SIZE];
    if (!askSource(false, KOBHW_CHASSIS, text)) return RET_NOTAVAILABLE;
    if (out) copyText(out, VALUE_SIZE, text);
    return RET_OK;
}

// Clears the buffer itself, as askSource does, so a failed earlier source leaves nothing for the
// service result to mix with.
static bool kmrpChassis(char* text, bool set) {
    memset(text, 0, VALUE_SIZE);
    return kmrpAllowed(set) && Get_Chassis_ID_KMRP(text, set) == RET_OK && usableValue(text);
}

int Get_Native_Chassis_ID(char* out, bool set) {
    char text[VALUE_SIZE] = "";
    // Short-circuit order is the priority: virtual machine model name, WMI, SMBIOS, then the
    // service, whose query can wait for minutes. A physical model name left in `text` is
    // overwritten by the next source.
    bool found = (Get_Model_Name(text, set) == RET_OK && isVirtualMachineName(text)) ||
                 askSource(true, KOBHW_CHASSIS, text) || askSource(false, KOBHW_CHASSIS, text) ||
                 kmrpChassis(text, set);
    if (!found) return RET_NOTAVAILABLE;
    if (out) copyText(out, VALUE_SIZE, text);
    return RET_OK;
}

bool Is_ZJ_Chassis(bool set) {
    char text[VALUE_SIZE] = "";
    return Get_Native_Chassis_ID(text, set) == RET_OK && strncmp(text, "ZJ", 2) == 0;
}

// Prefers the stored "Chassis" value, the name under which Get_Chassis_ID saves its result, and
// falls back to the hardware sources when it is absent or blank.
static int getStoredOrNativeChassisId(char* out, bool set) {
    if (IDsFromRegistry) {
        char text[VALUE_SIZE] = "";
        bool found = false;
        if (Get_System_Info_REGISTRY("Chassis", text, set, &found) && usableValue(text)) {
            copyText(out, VALUE_SIZE, text);
            return RET_OK;
        }
    }
    return Get_Native_Chassis_ID(out, set);
}

static bool startsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// Maps D-number, chassis and optionally model to an abstract id through the table. Without a
// matching row the chassis id itself is returned with RET_OK, so success does not prove that a row
// matched.
int Get_Abstract_Chassis_ID(char* out, bool set) {
    char dnumber[VALUE_SIZE] = "";
    if (!Get_Systemboard_D_Nummer(dnumber, set)) return RET_NOTAVAILABLE;
    char chassis[VALUE_SIZE] = "";
    if (getStoredOrNativeChassisId(chassis, set) != RET_OK) return RET_NOTAVAILABLE;
    if (Read_System_ID_File() != RET_OK) return RET_NOTAVAILABLE;
    char result[VALUE_SIZE];
    copyText(result, sizeof result, chassis);
    char model[VALUE_SIZE] = "";
    // The model is looked up at most once, and just when a row asks for it: -1 is not asked, 0 is
    // failed, 1 is known.
    int modelState = -1;  // not asked yet
    for (system_id_file_entry** row = system_id_entry_list; row && *row; ++row) {
        const system_id_file_entry* e = *row;
        // The table text is the prefix, not the machine's value: a row with D2030 matches
        // D2030-A1. An empty column matches everything.
        if (!startsWith(dnumber, e->d_number)) continue;
        if (!startsWith(chassis, e->native_chassis_id)) continue;
        if (e->native_model_id[0]) {
            if (modelState < 0) modelState = Get_Model_Name(model, set) == RET_OK ? 1 : 0;
            // Unlike the two prefix tests, the model must match exactly; if it could not be read,
            // rows that name a model are skipped.
            if (!modelState || strcmp(model, e->native_model_id) != 0) continue;
        }
        // A row without an abstract id does not end the search, so a later row can still supply
        // one. The first complete match wins, which makes row order significant.
        if (!e->abstract_id[0]) continue;
        copyText(result, sizeof result, e->abstract_id);
        break;
    }
    if (VerboseLevel != 0 || hwpFileDebugLevel() != 0) dbg(5, "Abstract IDs '%s' '%s'\n", dnumber, result);
    if (out) copyText(out, VALUE_SIZE, result);
    // `out` is filled before this write, so the caller holds the id even when RET_FATAL_ERROR
    // comes back.
    if (set && writeFrameworkValue("Chassis", result) != 0) return RET_FATAL_ERROR;
    return RET_OK;
}

int Get_Chassis_ID(char* out, bool set) {
    char text[VALUE_SIZE] = "";
    bool found = Get_Model_Name(text, set) == RET_OK && isVirtualMachineName(text);
    if (!found) {
        // On success the abstract lookup has already filled `out` and written the framework value.
        // Any failure, including a failed write, falls through to the raw sources.
        if (Get_Abstract_Chassis_ID(out, set) == RET_OK) return RET_OK;
        if (askSource(true, KOBHW_CHASSIS, text) || askSource(false, KOBHW_CHASSIS, text)) {
            if (set && putEnvVar("CHASSISID", text) != RET_OK) return RET_NOTAVAILABLE;
            found = true;
        } else {
            // No putEnvVar here, because the service query publishes CHASSISID itself when `set`
            // is true.
            found = kmrpChassis(text, set);
        }
    }
    if (!found) return RET_NOTAVAILABLE;
    if (out) copyText(out, VALUE_SIZE, text);
    if (set && writeFrameworkValue("Chassis", text) != 0) return RET_FATAL_ERROR;
    return RET_OK;
}

bool Is_ChassisID_Available(bool set) {
    char text[VALUE_SIZE] = "";
    return Get_Chassis_ID(text, set) == RET_OK;
}

// Publishes first and copies second, so `out` stays untouched when the environment write fails.
static bool publishBoard(const char* text, char* out, bool set) {
    if (set && putEnvVar("SACHNUMMER", text) != RET_OK) return false;
    if (out) copyText(out, VALUE_SIZE, text);
    return true;
}

// Tries SMBIOS before WMI, the reverse of the chassis order. Each source is asked once for the log
// and once more for the value. The last parameter is ignored.
bool Get_Systemboard_Info(char* out, bool set, bool*) {
    char text[VALUE_SIZE];
    int status = 0;
    askSource(false, KOBHW_BOARD, text, &status);
    dbg(1, "SMBIOS: %d >%s<\n", status, text);
    if (askSource(false, KOBHW_BOARD, text)) return publishBoard(text, out, set);
    askSource(true, KOBHW_BOARD, text, &status);
    dbg(1, "WMI: %d  >%s<\n", status, text);
    if (askSource(true, KOBHW_BOARD, text)) return publishBoard(text, out, set);
    if (kmrpAllowed(set)) {
        memset(text, 0, sizeof text);
        // The service query publishes SYSTEMMODEL under `set`, so this branch bypasses
        // publishBoard and SACHNUMMER.
        if (Get_Systemboard_Model_KMRP(text, set) == RET_OK && usableValue(text)) {
            if (out) copyText(out, VALUE_SIZE, text);
            return true;
        }
        return false;
    }
    CloseDebugFile(1);
    return false;
}

// Same source order as Get_Systemboard_Info but without log output. It returns the whole board
// text, not the part from the D onwards.
bool Get_Native_Systemboard_DNumber(char* out, bool set, bool*) {
    char text[VALUE_SIZE];
    if (askSource(false, KOBHW_BOARD, text) || askSource(true, KOBHW_BOARD, text)) return publishBoard(text, out, set);
    if (kmrpAllowed(set)) {
        memset(text, 0, sizeof text);
        if (Get_Systemboard_Model_KMRP(text, set) == RET_OK && usableValue(text)) {
            if (out) copyText(out, VALUE_SIZE, text);
            return true;
        }
    }
    return false;
}

bool Get_WMI_Systemboard_Info(char* out, bool set, bool*) {
    char text[VALUE_SIZE];
    return askSource(true, KOBHW_BOARD, text) && publishBoard(text, out, set);
}

bool Get_SMBIOS_Systemboard_Info(char* out, bool set, bool*) {
    char text[VALUE_SIZE];
    return askSource(false, KOBHW_BOARD, text) && publishBoard(text, out, set);
}

// Cuts the board text at its first capital D: X1-D2030 yields D2030 and stores "D2030 ==
// X1-D2030". If the text already starts with D, it is stored alone. Without a D, just a virtual
// machine name is accepted.
bool Get_Systemboard_D_Nummer(char* out, bool set) {
    char board[VALUE_SIZE] = "";
    if (!Get_Systemboard_Info(board, set, nullptr)) return false;
    const char* d = strchr(board, 'D');
    if (d) {
        if (out) copyText(out, VALUE_SIZE, d);
        if (!set) return true;
        // Room for two full texts, the four-character separator and the terminator.
        char value[2 * VALUE_SIZE + 8];
        if (strcmp(d, board) == 0) snprintf(value, sizeof value, "%s", d);
        else snprintf(value, sizeof value, "%s == %s", d, board);
        return writeFrameworkValue("systemBoard", value) == 0;
    }
    if (!isVirtualMachineName(board)) return false;
    if (out) copyText(out, VALUE_SIZE, board);
    return !set || writeFrameworkValue("systemBoard", board) == 0;
}

bool Is_BoardID_Available(bool set) {
    char text[VALUE_SIZE] = "";
    return Get_Systemboard_D_Nummer(text, set);
}

bool Is_Valid_Systemboard(const char* reference, bool set) {
    // An empty reference is a prefix of every string, so without this test it would match any
    // board.
    if (!reference || !*reference) return false;
    char dnumber[VALUE_SIZE] = "";
    return Get_Systemboard_D_Nummer(dnumber, set) && startsWith(dnumber, reference);
}

bool Is_Valid_Chassis(const char* reference, bool set) {
    if (!reference || !*reference) return false;
    char chassis[VALUE_SIZE] = "";
    return Get_Chassis_ID(chassis, set) == RET_OK && startsWith(chassis, reference);
}

// Extracts the text between the first two quotes after `key`, so board="D2030" gives D2030.
// Overlong text is cut to VALUE_SIZE - 1; `out` stays unchanged on failure.
static bool parseReference(const char* key, const char* argument, char* out) {
    const char* at = strstr(argument, key);
    if (!at) return false;
    const char* open = strchr(at, '"');
    if (!open) return false;
    const char* close = strchr(open + 1, '"');
    if (!close) return false;
    size_t n = static_cast<size_t>(close - open - 1);
    if (n > VALUE_SIZE - 1) n = VALUE_SIZE - 1;
    memcpy(out, open + 1, n);
    out[n] = '\0';
    return true;
}

bool Is_Valid_System(const char* argument, bool set) {
    if (!argument || !*argument) return false;
    char board[VALUE_SIZE] = "", chassis[VALUE_SIZE] = "";
    bool haveBoard = parseReference("board", argument, board);
    bool haveChassis = parseReference("chassis", argument, chassis);
    dbg(1, "Referenz Chassis: >%s<\n", chassis);
    dbg(1, "Referenz Board: >%s<\n", board);
    if (!haveBoard && !haveChassis) return false;
    // The keys are searched again so that a key without a quoted value fails the check rather than
    // being skipped: its reference stays empty, and the validity functions reject empty
    // references.
    bool boardKey = strstr(argument, "board") != nullptr;
    bool chassisKey = strstr(argument, "chassis") != nullptr;
    if (boardKey && chassisKey) return Is_Valid_Systemboard(board, set) && Is_Valid_Chassis(chassis, set);
    if (boardKey) return Is_Valid_Systemboard(board, set);
    return Is_Valid_Chassis(chassis, set);
}

bool Is_ChassisBoardID_Available(const char* argument, bool set) {
    if (!argument || !*argument) return false;
    char board[VALUE_SIZE] = "", chassis[VALUE_SIZE] = "";
    bool haveBoard = parseReference("board", argument, board);
    bool haveChassis = parseReference("chassis", argument, chassis);
    if (!haveBoard && !haveChassis) return false;
    bool boardKey = strstr(argument, "board") != nullptr;
    bool chassisKey = strstr(argument, "chassis") != nullptr;
    // The quoted values are not compared here; they merely have to parse for at least one key.
    if (boardKey && chassisKey) return Is_BoardID_Available(set) && Is_ChassisID_Available(set);
    if (boardKey) return Is_BoardID_Available(set);
    return Is_ChassisID_Available(set);
}

bool Is_Virtual_Machine(bool set) {
    char chassis[VALUE_SIZE] = "";
    return Get_Chassis_ID(chassis, set) == RET_OK && isVirtualMachineName(chassis);
}

// The first row whose D-number prefix matches decides, even if its answer is no. Passing false for
// `set` keeps this query from publishing anything.
bool Is_Blade_System() {
    char dnumber[VALUE_SIZE] = "";
    if (!Get_Systemboard_D_Nummer(dnumber, false)) return false;
    if (Read_System_ID_File() != RET_OK) {
        dbg(1, "Can't Read_System_Id-File returned error\n");
        return false;
    }
    for (system_id_file_entry** row = system_id_entry_list; row && *row; ++row) {
        if (!startsWith(dnumber, (*row)->d_number)) continue;
        dbg(1, "Entry found in System_Ids IsBlade = %s\n", (*row)->is_blade);
        if (strncmp((*row)->is_blade, "yes", 3) != 0) return false;
        dbg(1, "returnvalue set to TRUE\n");
        return true;
    }
    return false;
}

bool Get_System_Info_REGISTRY(const char* valueName, char* out, bool set, bool* found) {
    if (!out || !valueName || !IDsFromRegistry) return false;
    char value[VALUE_SIZE] = "";
    if (getSubKeyValue(frameworkKeyPath(), valueName, 0, value, sizeof value) != 0) return false;
    // Set as soon as the value has been read, so it can be true although the function later
    // returns false on a failed environment write.
    if (found) *found = true;
    if (strcmp(valueName, "systemBoard") == 0) {
        // Splits the form written by Get_Systemboard_D_Nummer: the left part goes to `out`, the
        // right part to SACHNUMMER, with the blanks next to the separator kept. Without a
        // separator both get the whole value.
        char* eq = strstr(value, "==");
        const char* full = value;
        if (eq) {
            *eq = '\0';
            full = eq + 2;
        }
        copyText(out, VALUE_SIZE, value);
        if (set && putEnvVar("SACHNUMMER", full) != RET_OK) return false;
        return true;
    }
    copyText(out, VALUE_SIZE, value);
    if (set && putEnvVar("CHASSISID", value) != RET_OK) return false;
    return true;
}
