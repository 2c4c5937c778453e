/*
 * Reads version texts from three sources: a device request to the driver node, the driver's
 * version file and the kernel's version file. The functions share no state, open their source anew
 * on every call and leave the text in the caller's buffer.
 */
#include "ctrl/DriverInfo.h"

#include <cstdio>
#include <cstring>

#include "platform/tool/ToolOs.h"

namespace {

const char kIoctlNode[] = "/dev/corvane_sas_ioctl";
const char kVersionFile[] = "/sys/bus/pci/drivers/corvane_sas/version";
const char kKernelVersion[] = "/proc/version";
// Read direction, type 'M', number 7, 96-byte argument.
const unsigned long kVersionRequest = 0x80604D07UL;

}  // namespace

DriverQueryResult queryDriverVersion(uint8_t* reply) {
    // The reply must hold 96 bytes, the size encoded in the request number.
    memset(reply, 0, DRIVER_VERSION_REPLY_SIZE);
    toolos::DeviceRequestResult rc = toolos::deviceRequest(kIoctlNode, kVersionRequest, reply,
                                                           DRIVER_VERSION_REPLY_SIZE);
    if (rc == toolos::DeviceMissing) return DRIVER_NODE_MISSING;
    if (rc != toolos::DeviceRequestOk) {
        // A failed request may have filled part of the reply, so it is cleared again.
        memset(reply, 0, DRIVER_VERSION_REPLY_SIZE);
        return DRIVER_REQUEST_FAILED;
    }
    return DRIVER_QUERY_OK;
}

bool readDriverVersionFile(char* out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    FILE* f = fopen(kVersionFile, "r");
    if (!f) return false;
    // An empty file still returns true, with an empty string.
    if (!fgets(out, static_cast<int>(size), f)) out[0] = '\0';
    fclose(f);
    size_t n = strlen(out);
    while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r')) out[--n] = '\0';
    return true;
}

bool readKernelVersion(char* out, size_t size) {
    if (size == 0) return false;
    memset(out, 0, size);
    FILE* f = fopen(kKernelVersion, "r");
    if (!f) return false;
    // One byte stays free for the terminator; size 1 reads nothing and gives an empty string.
    size_t got = fread(out, 1, size - 1, f);
    out[got] = '\0';
    fclose(f);
    return true;
}
