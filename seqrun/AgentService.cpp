// The agent service "Kelvorsync" (stop, start, replace its program) and the
// forced restart.
#include "seqrun/Seqrun.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/services.h"
#include "platform/winerr.h"

#include <cstdlib>
#include <cstring>

static const char kAgentService[] = "Kelvorsync";
enum { CONFIG_BUFFER = 512, STOP_PENDING_POLL_MS = 100, STOP_PENDING_MAX_POLLS = 600 };

// In autonomic mode every error becomes the one failure code, so the caller cannot tell the causes
// apart; 0 stays 0.
static int agentResult(int err) {
    if (err == 0) return 0;
    return g_run.autonomic ? SEQ_AUTONOMIC_FAILURE : err;
}

int controlAgentService(bool start) {
    plat::ScHandle* manager = nullptr;
    plat::ScHandle* service = nullptr;
    int err = plat::svcOpenManager(&manager);
    if (err == 0) err = plat::svcOpenService(manager, kAgentService, &service);
    if (err == 0 && !start) {
        err = plat::svcStop(service);
    } else if (err == 0) {
        // Wait (at most a minute) until a stop still in progress has finished.
        for (int polls = 0; polls < STOP_PENDING_MAX_POLLS; polls++) {
            // Sleeping comes before the first query, so even a service already stopped costs 100
            // ms. If the stop is still pending after 600 polls, `err` is 0 and the start is tried
            // anyway.
            plat::clockSleepMs(STOP_PENDING_POLL_MS);
            plat::SvcState state;
            err = plat::svcQueryState(service, &state);
            if (err != 0 || state != plat::SVC_STOP_PENDING) break;
        }
        if (err == 0) err = plat::svcStart(service);
    }
    // Both handles start as null, so this cleanup serves every path, including a failed open.
    if (service) plat::svcClose(service);
    if (manager) plat::svcClose(manager);
    return agentResult(err);
}

int agentProgramPath(const char* config, char* out, size_t size) {
    while (*config == ' ') config++;
    // From here `config` stands on the first character that is not a blank, and all lengths count
    // from it.
    const char* begin = config;
    size_t n;
    if (*config == '"') {
        begin = config + 1;
        const char* close = strchr(begin, '"');
        // Without a closing quote the rest of the string is taken as the program.
        n = close ? static_cast<size_t>(close - begin) : strlen(begin);
    } else {
        // Unquoted: as Windows does, the first prefix ending before a blank
        // that names a file (as spelled or with ".exe") is the program.
        n = strlen(config);
        const char* firstBlank = strchr(config, ' ');
        bool found = false;
        // For C:\My App\svc.exe -k the loop tries C:\My, then C:\My.exe, then C:\My App\svc.exe,
        // which is a file, so n becomes 17 and the argument is dropped.
        for (const char* b = firstBlank; b && !found; b = strchr(b + 1, ' ')) {
            size_t k = static_cast<size_t>(b - config);
            char cand[SEQ_FOLDER_SIZE];
            // The 5 leaves room for ".exe" and its terminator, which are appended in place below.
            if (k + 5 > sizeof cand) break;
            memcpy(cand, config, k);
            cand[k] = '\0';
            unsigned attrs;
            if (plat::fsAttributes(cand, &attrs) == 0 && !(attrs & plat::ATTR_DIRECTORY)) {
                n = k;
                found = true;
            } else {
                strcpy(cand + k, ".exe");
                if (plat::fsAttributes(cand, &attrs) == 0 && !(attrs & plat::ATTR_DIRECTORY)) {
                    if (k + 5 > size) return plat::ERR_FILENAME_EXCED_RANGE;
                    memcpy(out, cand, k + 5);
                    return 0;
                }
            }
        }
        // The loop tests only prefixes that end before a blank, so the whole string is tried here:
        // if it exists, it is a path with blanks and no arguments. Otherwise the text up to the
        // first blank is taken.
        if (!found && firstBlank) {
            unsigned attrs;
            if (plat::fsAttributes(config, &attrs) != 0) n = static_cast<size_t>(firstBlank - config);
        }
    }
    if (n + 1 > size) return plat::ERR_FILENAME_EXCED_RANGE;
    memcpy(out, begin, n);
    out[n] = '\0';
    return 0;
}

// Finds the installed program through the service's own configuration and copies the new file to
// that path. It neither stops nor starts the service; that is left to controlAgentService, and
// Windows does not let a running program be overwritten.
int replaceAgentProgram(const char* fileName) {
    unsigned attrs;
    // Checked before the service is touched, so a missing source file gets its own error.
    if (plat::fsAttributes(fileName, &attrs) != 0) return agentResult(plat::ERR_FILE_NOT_FOUND);
    plat::ScHandle* manager = nullptr;
    plat::ScHandle* service = nullptr;
    char* config = nullptr;
    int err = plat::svcOpenManager(&manager);
    if (err == 0) err = plat::svcOpenService(manager, kAgentService, &service);
    if (err == 0) {
        config = static_cast<char*>(calloc(1, CONFIG_BUFFER));
        if (!config) err = plat::ERR_NOT_ENOUGH_MEMORY;
    }
    if (err == 0) err = plat::svcQueryBinaryPath(service, config, CONFIG_BUFFER);
    char program[CONFIG_BUFFER];
    if (err == 0) err = agentProgramPath(config, program, sizeof program);
    if (err == 0) err = plat::fsCopyFile(fileName, program, false);
    if (service) plat::svcClose(service);
    if (manager) plat::svcClose(manager);
    free(config);
    return agentResult(err);
}

// Returns the plain error even in autonomic mode, unlike the service functions above.
int requestReboot() {
    int err = plat::enableShutdownPrivilege(true);
    if (err != 0) return err;
    err = plat::restartSystem();
    // The privilege is given back even when the restart request failed, and the restart's error
    // takes precedence over this one.
    int off = plat::enableShutdownPrivilege(false);
    return err != 0 ? err : off;
}
