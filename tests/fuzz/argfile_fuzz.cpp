// Fuzzes the argument-file reader: the basic parameters, both command sections'
// walks and the keyword rules of every flag line, judged against a few codes.
// The input is not terminated, so any read past its end is caught.
#include "seqrun/Seqrun.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = static_cast<char*>(malloc(size ? size : 1));
    if (size) memcpy(text, data, size);
    resetRunState();
    g_run.noReboot = true;  // a reboot rule must never reach the restart
    for (int autonomic = 0; autonomic < 2; autonomic++) {
        g_run.autonomic = autonomic != 0;
        readRuntimeSection(text, size, ".");
        releasePackageList();
    }
    for (int update = 0; update < 2; update++) {
        size_t pos, end;
        if (findCommandSection(text, size, update != 0, &pos, &end) != 0) continue;
        clearKeywordRules();
        size_t start, len;
        int lines = 0;
        while (nextCommandLine(text, size, end, &pos, &start, &len) == 1 && lines++ < 1000) {
            if (len < 6) continue;
            std::string command(text + start + 6, len - 6);
            if (command.compare(0, 4, "flag") != 0) continue;
            const char* rules = command.c_str() + (command.size() > 5 ? 5 : command.size());
            armKeywordRules(rules);
            for (int32_t rc : {0, 1, 2, 8, 16, -1, 666}) evaluateReturnCode(rc);
        }
        clearKeywordRules();
    }
    free(text);
    return 0;
}
