// The service control manager over the Win32 service calls.
#include "platform/services.h"
#include "platform/winerr.h"

#include <cstring>
#include <vector>
#include <windows.h>

namespace plat {

struct ScHandle {
    SC_HANDLE h;
};

static int lastError() { return static_cast<int>(GetLastError()); }

// Asks for full access, so a caller without administrator rights gets the access denied error
// here. The handle is ended with svcClose.
int svcOpenManager(ScHandle** out) {
    SC_HANDLE h = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!h) return lastError();
    *out = new ScHandle{h};
    return 0;
}

int svcOpenService(ScHandle* manager, const char* name, ScHandle** out) {
    SC_HANDLE h = OpenServiceA(manager->h, name, SERVICE_ALL_ACCESS);
    if (!h) return lastError();
    *out = new ScHandle{h};
    return 0;
}

// A result of 0 means the stop request was accepted, not that the service has ended; svcQueryState
// tells when it has.
int svcStop(ScHandle* service) {
    SERVICE_STATUS st;
    return ControlService(service->h, SERVICE_CONTROL_STOP, &st) ? 0 : lastError();
}

// The state is passed on by number, so SvcState has to keep the values of the Win32 SERVICE_*
// states.
int svcQueryState(ScHandle* service, SvcState* state) {
    SERVICE_STATUS st;
    if (!QueryServiceStatus(service->h, &st)) return lastError();
    *state = static_cast<SvcState>(st.dwCurrentState);
    return 0;
}

int svcStart(ScHandle* service) { return StartServiceA(service->h, 0, nullptr) ? 0 : lastError(); }

int svcQueryBinaryPath(ScHandle* service, char* buf, size_t bufSize) {
    if (bufSize > MAXDWORD) bufSize = MAXDWORD;
    // The configuration record needs its own alignment; the path is copied out of it.
    std::vector<QUERY_SERVICE_CONFIGA> record(bufSize / sizeof(QUERY_SERVICE_CONFIGA) + 1);
    DWORD needed = 0;
    // bufSize bounds the whole record, the structure with all its strings, so this can fail for a
    // buffer that would hold the path alone. The extra element above makes up for the division
    // rounding down.
    if (!QueryServiceConfigA(service->h, record.data(), static_cast<DWORD>(bufSize), &needed)) return lastError();
    const char* path = record[0].lpBinaryPathName ? record[0].lpBinaryPathName : "";
    size_t len = strlen(path);
    if (len + 1 > bufSize) return ERR_INSUFFICIENT_BUFFER;
    memcpy(buf, path, len + 1);
    return 0;
}

// Serves manager and service handles alike; null is ignored.
void svcClose(ScHandle* h) {
    if (!h) return;
    CloseServiceHandle(h->h);
    delete h;
}

}  // namespace plat
