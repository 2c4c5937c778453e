// Fuzzes the identification-table line parser: any bytes, split into lines
// as the reader reads them, must parse without overrunning a row.
#include "hwprobe/Hwprobe.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char line[1024];
    size_t at = 0;
    while (at < size) {
        size_t n = 0;
        while (at + n < size && n < sizeof line - 1 && data[at + n] != '\n') ++n;
        bool newline = at + n < size && data[at + n] == '\n' && n < sizeof line - 1;
        memcpy(line, data + at, n);
        if (newline) line[n++] = '\n';
        line[n] = '\0';
        at += n;
        system_id_file_entry row;
        if (idTableParseLine(line, &row, at >= size)) {
            // Every column stays terminated within its width.
            if (!memchr(row.d_number, 0, sizeof row.d_number) ||
                !memchr(row.native_chassis_id, 0, sizeof row.native_chassis_id) ||
                !memchr(row.abstract_id, 0, sizeof row.abstract_id) ||
                !memchr(row.native_model_id, 0, sizeof row.native_model_id) ||
                !memchr(row.is_blade, 0, sizeof row.is_blade))
                __builtin_trap();
        }
        char copy[1024];
        memcpy(copy, line, n + 1);
        unquoteField(trimField(copy));
        string2int(copy, 16);
    }
    return 0;
}
