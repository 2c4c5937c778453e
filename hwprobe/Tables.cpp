// The identification table and the Fibre Channel configuration file: two
// bar-separated text tables read into growable entry lists.
#include "hwprobe/Hwprobe.h"
#include "platform/dynlib.h"
#include "platform/fs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Both lists are null until the first append and then end with a null pointer, so readers need no
// count. The readers of the files append, so a second read adds to the rows already there.
system_id_file_entry** system_id_entry_list = nullptr;
fc_config_file_entry** fc_config_entry_list = nullptr;
static size_t g_systemIdCount = 0;
static size_t g_fcConfigCount = 0;
// Periphery records hang on (unaligned) links of packed entries; this list
// keeps them reachable for the life of the process as well.
static void** g_peripheryRecords = nullptr;
static size_t g_peripheryCount = 0;

static const char kLibraryName[] = "Hwprobe.dll";
static const char kTableName[] = "System_Ids_2_Abstract_Ids.txt";
enum { LINE_SIZE = 1024, PATH_SIZE = 1024 };

bool listAppend(void*** list, size_t* count, void* item) {
    // Two slots beyond the count hold the new item and the closing null: with 3 items, 5 slots are
    // asked for, the item goes to index 3 and the null to index 4. On failure the old block is
    // still valid, so `*list` is changed only after success.
    void** grown = static_cast<void**>(realloc(*list, (*count + 2) * sizeof(void*)));
    if (!grown) return false;
    grown[*count] = item;
    grown[*count + 1] = nullptr;
    *list = grown;
    ++*count;
    return true;
}

// Works in place and may answer a pointer into the middle of `text`, so the result must not be
// freed. Quotes, tabs and newlines turn into blanks everywhere, and then both ends are trimmed: "D
// 12" in double quotes with a newline behind it becomes D 12.
char* trimField(char* text) {
    if (!text) return text;
    for (char* p = text; *p; ++p)
        if (*p == '"' || *p == '\t' || *p == '\n') *p = ' ';
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    while (*text == ' ') ++text;
    return text;
}

// Keeps what stands between the first and the last single quote and drops the text outside them:
// x'ab'c gives ab. With one quote only, the text after it is kept.
char* unquoteField(char* text) {
    if (!text) return text;
    char* first = strchr(text, '\'');
    if (!first) return text;
    char* last = strrchr(first + 1, '\'');
    if (last) *last = '\0';
    return first + 1;
}

// Cuts trailing blanks and newlines off the caller's text, so pass a copy if the original is still
// needed. Text that is empty or is not wholly a number gives -1. In base 16, 10DF gives 4319.
int string2int(char* text, int base) {
    if (!text) return -1;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = '\0';
    if (n == 0) return -1;
    char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    // strtoul knows no other base (and then leaves `end` unset).
    if (base != 0 && (base < 2 || base > 36)) return -1;
    errno = 0;
    char* end = nullptr;
    unsigned long value = strtoul(p, &end, base);
    // The second test matters where unsigned long has 64 bits: there strtoul accepts numbers that
    // do not fit the 32-bit result without setting ERANGE.
    if (errno == ERANGE || value > 0xFFFFFFFFul) {
        // Reported and answered as no number: a plug-in never ends its host.
        fprintf(stderr, "strtoul: %s\n", strerror(ERANGE));
        return -1;
    }
    // A character left over after the digits makes the whole text invalid. Values from 80000000
    // hex upward turn negative in the cast, so callers that refuse negative results refuse them
    // too.
    int result = *end ? -1 : static_cast<int>(static_cast<unsigned>(value));
    return negative ? -result : result;
}

// Reads one line of at most LINE_SIZE - 1 characters with its line end ("\r\n"
// read as "\n"). A longer line is read to its end and reported as too long.
// Answers false at the end of the file.
static bool readLine(FILE* f, char* line, bool* tooLong) {
    *tooLong = false;
    if (!fgets(line, LINE_SIZE, f)) return false;
    size_t n = strlen(line);
    // A missing newline is normal on the last line of a file, so only a line cut short before the
    // end counts as too long.
    if (n > 0 && line[n - 1] != '\n' && !feof(f)) {
        *tooLong = true;
        int c;
        // The rest of the long line is consumed, so the next call starts on a new line and the
        // callers' line numbers stay right.
        while ((c = fgetc(f)) != EOF && c != '\n') {
        }
        return true;
    }
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
        line[n - 2] = '\n';
        line[n - 1] = '\0';
    }
    return true;
}

// A # at any position skips the whole line, not only one at its start. Lines with --+-- are the
// rulers of the table.
static bool skippedLine(const char* line) { return strchr(line, '#') || strstr(line, "--+--"); }

// Stores a cleaned field; false when it is longer than the column.
static bool storeField(char* column, size_t width, const char* text) {
    // A text as long as the column is refused as well, since its terminator would not fit.
    if (strlen(text) >= width) return false;
    strcpy(column, text);
    return true;
}

// Fills `row` from one table line. -1 for a line that makes no row, -2 for a
// field longer than its column, 0 for a row.
static int parseIdLine(char* line, system_id_file_entry* row) {
    // Columns that a short line does not reach stay empty strings.
    memset(row, 0, sizeof *row);
    struct Column {
        char* text;
        size_t width;
    } columns[] = {
        {row->d_number, sizeof row->d_number},       {row->native_chassis_id, sizeof row->native_chassis_id},
        {row->abstract_id, sizeof row->abstract_id}, {row->native_model_id, sizeof row->native_model_id},
        {row->is_blade, sizeof row->is_blade},
    };
    char* save = nullptr;
    int fields = 0;
    // strtok_r treats adjacent bars as one, so an empty column must hold at least a blank to keep
    // its place: a||b gives two fields, a| |b gives three.
    for (char* field = strtok_r(line, "|", &save); field; field = strtok_r(nullptr, "|", &save)) {
        char* text = unquoteField(trimField(field));
        // Fields after the fifth are counted but not stored, so extra columns do no harm.
        if (fields < 5 && !storeField(columns[fields].text, columns[fields].width, text)) return -2;
        ++fields;
    }
    return fields ? 0 : -1;
}

// Parses a single line without touching the list. The line is cut up in the process, and the last
// parameter is not used.
bool idTableParseLine(char* line, system_id_file_entry* row, bool) {
    if (skippedLine(line)) return false;
    return parseIdLine(line, row) == 0;
}

int Read_System_ID_File() {
    char path[PATH_SIZE];
    int err = plat::dlModulePath(kLibraryName, path, sizeof path);
    if (err == plat::ERR_MOD_NOT_FOUND) {
        dbg(1, "Can't get a handle for %s\n", kLibraryName);
        return RET_NOLIBFILE;
    }
    if (err != 0) {
        dbg(1, "Can't locate %s\n", kLibraryName);
        return RET_NOLIBFILE;
    }
    char folder[PATH_SIZE];
    // The table is looked for next to the library, not in the working directory, which serves only
    // when the module path has no separator.
    char* slash = const_cast<char*>(plat::fsLastSeparator(path, true));
    if (slash) {
        *slash = '\0';
        copyText(folder, sizeof folder, path);
    } else if (plat::fsGetCurrentDir(folder, sizeof folder) != 0) {
        folder[0] = '\0';
    }
    char table[PATH_SIZE];
    // snprintf answers the length it needed, so a result that reaches the buffer size means the
    // path was cut and must not be opened.
    if (snprintf(table, sizeof table, "%s\\%s", folder, kTableName) >= static_cast<int>(sizeof table)) {
        dbg(1, "Can't locate %s\n", kLibraryName);
        return RET_NOLIBFILE;
    }
    if (VerboseLevel != 0 || hwpFileDebugLevel() != 0) dbg(5, "system-id-file: %s\n", table);

    int openErr = 0;
    FILE* f = plat::fsOpenStream(table, "rb", &openErr);
    if (!f) {
        dbg(1, "Error: Could not open file %s\n", table);
        CloseDebugFile(1);
        return RET_TABLE_NOT_OPENED;
    }
    char line[LINE_SIZE];
    bool tooLong;
    int number = 0;
    while (readLine(f, line, &tooLong)) {
        // Skipped lines are counted too, so the number in a message is the line's place in the
        // file.
        ++number;
        if (tooLong) {
            dbg(1, "Error line %d: line too long, skipped\n", number);
            continue;
        }
        if (skippedLine(line)) {
            if (strstr(line, "--+--") && !strchr(line, '#'))
                dbg(5, "------------+------------------+------------------\n");
            else dbg(5, "%s", line);
            continue;
        }
        // The line is parsed into a local row first, so memory is taken only for lines that are
        // kept.
        system_id_file_entry row;
        int r = parseIdLine(line, &row);
        if (r == -1) continue;
        if (r == -2) {
            dbg(1, "Error line %d: field too long, skipped\n", number);
            continue;
        }
        auto* entry = static_cast<system_id_file_entry*>(calloc(1, sizeof row));
        // The list owns the entry only once the append succeeds; until then it is freed here. Rows
        // appended earlier stay in the list.
        if (!entry || !listAppend(reinterpret_cast<void***>(&system_id_entry_list), &g_systemIdCount, entry)) {
            free(entry);
            dbg(1, "Could not allocate memory for new system_id_file entry.\n");
            CloseDebugFile(1);
            fclose(f);
            return RET_NOMEMORY;
        }
        *entry = row;
        dbg(5, " %-10s | %-16s | %-16s %-16s %-10s\n", row.d_number, row.native_chassis_id, row.abstract_id,
            row.native_model_id, row.is_blade);
    }
    fclose(f);
    return RET_OK;
}

// Frees the periphery records of a refused line; they are the last ones
// appended to the record list.
static void freePeriphery(fc_periphery_info* p) {
    // Each record must leave g_peripheryRecords before it is freed, or the list would keep a
    // dangling pointer.
    while (p) {
        fc_periphery_info* next = p->next;
        if (g_peripheryCount && g_peripheryRecords[g_peripheryCount - 1] == p) {
            g_peripheryRecords[--g_peripheryCount] = nullptr;
        } else {
            for (size_t i = 0; i < g_peripheryCount; ++i)
                if (g_peripheryRecords[i] == p) {
                    // The last record fills the gap, as the order of this list carries no meaning.
                    // Freeing the chain A, B, C from the list A, B, C leaves C, B, then C, then
                    // nothing.
                    g_peripheryRecords[i] = g_peripheryRecords[--g_peripheryCount];
                    g_peripheryRecords[g_peripheryCount] = nullptr;
                    break;
                }
        }
        free(p);
        p = next;
    }
}

// Parses one controller line into `entry`. 0 done, RET_BAD_LINE for an
// invalid identifier, RET_NOMEMORY.
static int parseFcLine(char* line, int number, fc_config_file_entry* entry) {
    static const char* const kIdNames[] = {"Vendor-Id", "Device-Id", "Sub-Vendor-Id", "Sub-System-Id"};
    char* texts[] = {entry->col1,
                     entry->col2,
                     entry->vendor_text,
                     entry->device_text,
                     entry->sub_vendor_text,
                     entry->sub_system_text,
                     entry->col7,
                     entry->col8,
                     entry->col9,
                     entry->col10,
                     entry->col11,
                     entry->col12};
    // Runs parallel to `texts`: field n goes to texts[n-1] with the limit widths[n-1]. A changed
    // column size must be changed here as well.
    size_t widths[] = {20, 20, 6, 6, 6, 6, 20, 20, 80, 80, 7, 20};
    int* ids[] = {&entry->vendor_id, &entry->device_id, &entry->sub_vendor_id, &entry->sub_system_id};
    fc_periphery_info* last = nullptr;
    char* save = nullptr;
    int field = 0;
    for (char* raw = strtok_r(line, "|", &save); raw; raw = strtok_r(nullptr, "|", &save)) {
        ++field;
        char* text = trimField(raw);
        if (field <= 12) {
            copyText(texts[field - 1], widths[field - 1], text);  // longer texts are cut
            if (field >= 3 && field <= 6) {
                // string2int edits its text, so it gets a copy and the message and echo below
                // still show the field as read. The number comes from the whole field, not from
                // the shortened column.
                char number_text[LINE_SIZE];
                copyText(number_text, sizeof number_text, text);
                int value = string2int(number_text, 16);
                // An empty identifier is refused here as well, since string2int answers -1 for it.
                if (value < 0) {
                    if (hwpFileDebugLevel() > 0 && PrintDebugOnScreen)
                        fprintf(stderr, "\nError line %d: %s %s is not a valid hex value!\n", number,
                                kIdNames[field - 3], text);
                    return RET_BAD_LINE;
                }
                *ids[field - 3] = value;
            }
            static const char* const kEcho[] = {" %18s |", " %16s |", " %6s |",  " %6s |",  " %6s |",  " %6s |",
                                                " %12s |", " %12s |", " %12s |", " %12s |", " %12s |", " %12s |"};
            dbg(99, kEcho[field - 1], text);
            continue;
        }
        // From field 13 on, every three fields make one periphery record: 13, 14 and 15 fill the
        // first, 16 starts the second. `last` is therefore set before a second or third text
        // arrives.
        int k = (field - 13) % 3;
        if (k == 0) {
            auto* p = static_cast<fc_periphery_info*>(calloc(1, sizeof(fc_periphery_info)));
            // The record is registered before it is linked to the entry, so freePeriphery finds
            // every record of a chain in the list.
            if (p && !listAppend(&g_peripheryRecords, &g_peripheryCount, p)) {
                free(p);
                p = nullptr;
            }
            if (!p) {
                dbg(1, "Could not allocate memory for new fc_periphery_info.\n");
                CloseDebugFile(1);
                return RET_NOMEMORY;
            }
            if (last) last->next = p;
            else entry->periphery = p;
            last = p;
            copyText(p->text1, sizeof p->text1, text);
            dbg(99, " %12s |", text);
        } else if (k == 1) {
            copyText(last->text2, sizeof last->text2, text);
            dbg(99, " %18s |", text);
        } else {
            copyText(last->text3, sizeof last->text3, text);
            dbg(99, " %12s", text);
        }
    }
    dbg(99, "\n");
    // The -1 for a line without fields makes the caller drop the entry without reporting a bad
    // line.
    return field ? RET_OK : -1;
}

int Read_FC_Config_File(const char* path) {
    int openErr = 0;
    FILE* f = path ? plat::fsOpenStream(path, "rb", &openErr) : nullptr;
    if (!f) {
        dbg(1, "Error: Could not open file %s\n", path ? path : "(null)");
        CloseDebugFile(1);
        return RET_FCFILE_NOT_OPENED;
    }
    int result = RET_OK;
    char line[LINE_SIZE];
    bool tooLong;
    int number = 0;
    while (readLine(f, line, &tooLong)) {
        ++number;
        if (tooLong) {
            // A bad line does not stop the reading, but the final result keeps it in mind.
            // RET_BAD_LINE can therefore come with a list of good entries.
            result = RET_BAD_LINE;
            continue;
        }
        if (skippedLine(line)) continue;
        auto* entry = static_cast<fc_config_file_entry*>(calloc(1, sizeof(fc_config_file_entry)));
        if (!entry) {
            dbg(1, "Could not allocate memory for new fc_config_file entry.\n");
            CloseDebugFile(1);
            fclose(f);
            return RET_NOMEMORY;
        }
        int r = parseFcLine(line, number, entry);
        // Only a fully parsed entry is appended; a failed append turns into RET_NOMEMORY and
        // shares the cleanup below.
        if (r == RET_OK && !listAppend(reinterpret_cast<void***>(&fc_config_entry_list), &g_fcConfigCount, entry)) {
            dbg(1, "Could not allocate memory for new fc_config_file entry.\n");
            r = RET_NOMEMORY;
        }
        if (r == RET_OK) continue;
        // The entry holds the head of the chain, so the records must go first. A line refused for
        // an identifier has none yet, and the call does nothing.
        freePeriphery(entry->periphery);
        free(entry);
        if (r == RET_NOMEMORY) {
            CloseDebugFile(1);
            fclose(f);
            return RET_NOMEMORY;
        }
        if (r == RET_BAD_LINE) result = RET_BAD_LINE;  // the line is left out, the rest read
    }
    fclose(f);
    return result;
}
