#include "DriverInfo.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "System.h"

namespace {

const char kIoctlNode[] = "/dev/corvane_sas_ioctl";
const char kVersionFile[] = "/sys/bus/pci/drivers/corvane_sas/version";
const char kKernelVersion[] = "/proc/version";
// Read direction, type 'M', number 7, 96-byte argument.
const unsigned long kVersionRequest = 0x80604D07UL;

// The one ioctl call site. Under the test path prefix the node is a regular file whose
// bytes stand in for the driver's answer; a short file is a refused request.
int driverIoctl(int fd, unsigned long request, void* arg, size_t size) {
    struct stat st;
    if (osTestRootSet() && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ssize_t got = pread(fd, arg, size, 0);
        return got == static_cast<ssize_t>(size) ? 0 : -1;
    }
    return ioctl(fd, request, arg);
}

}  // namespace

DriverQueryResult queryDriverVersion(uint8_t* reply) {
    memset(reply, 0, DRIVER_VERSION_REPLY_SIZE);
    int fd = open(osFilePath(kIoctlNode).c_str(), O_RDONLY);
    if (fd < 0) return DRIVER_NODE_MISSING;
    int rc = driverIoctl(fd, kVersionRequest, reply, DRIVER_VERSION_REPLY_SIZE);
    close(fd);
    if (rc != 0) {
        memset(reply, 0, DRIVER_VERSION_REPLY_SIZE);
        return DRIVER_REQUEST_FAILED;
    }
    return DRIVER_QUERY_OK;
}

bool readDriverVersionFile(char* out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    FILE* f = fopen(osFilePath(kVersionFile).c_str(), "r");
    if (!f) return false;
    if (!fgets(out, static_cast<int>(size), f)) out[0] = '\0';
    fclose(f);
    size_t n = strlen(out);
    while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r')) out[--n] = '\0';
    return true;
}

bool readKernelVersion(char* out, size_t size) {
    if (size == 0) return false;
    memset(out, 0, size);
    FILE* f = fopen(osFilePath(kKernelVersion).c_str(), "r");
    if (!f) return false;
    size_t got = fread(out, 1, size - 1, f);
    out[got] = '\0';
    fclose(f);
    return true;
}
