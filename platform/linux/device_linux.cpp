// Devices of the simulated Windows system: the storage-port interfaces of the
// SCSI adapters (scsisim.h).
#include "platform/device.h"

#include <strings.h>

#include "platform/winerr.h"
#include "platform/linux/disksim.h"
#include "platform/linux/scsisim.h"

namespace plat {

// Opens simulated devices by path and routes their I/O controls. devOpen binds a handle either to
// a disk number or to an adapter, and devIoControl and devFlush choose their back end by which of
// the two is set. The caller owns the handle until devClose deletes it.
struct Device {
    const SimAdapter* adapter = nullptr;
    int disk = -1;
    int pending = -1;  // result of an overlapped I/O control not yet collected
};

int devOpen(const char* path, bool, DevHandle* out) {
    *out = nullptr;
    if (!path) return ERR_INVALID_PARAMETER;
    // Disk paths are tried first; a negative number means the path names no disk, and the
    // adapters' interface paths are searched instead.
    int disk = diskNumberOf(path);
    if (disk >= 0) {
        if (int e = diskOpen(disk)) return e;
        Device* d = new Device;
        d->disk = disk;
        *out = d;
        return ERR_SUCCESS;
    }
    for (const SimAdapter& a : simAdapters()) {
        if (!a.hasInterface || strcasecmp(a.interfacePath.c_str(), path) != 0) continue;
        // Returned before a Device is allocated, so a failed open leaves nothing to free and the
        // caller's handle null.
        if (a.openError) return a.openError;
        Device* d = new Device;
        d->adapter = &a;
        *out = d;
        return ERR_SUCCESS;
    }
    return ERR_FILE_NOT_FOUND;
}

int devIoControl(DevHandle dev, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                 uint32_t* returned) {
    // Cleared ahead of the handle check, so a call refused for a null handle still reports zero
    // bytes.
    if (returned) *returned = 0;
    if (!dev) return ERR_INVALID_HANDLE;
    if (dev->adapter) return adapterIoControl(*dev->adapter, code, in, inSize, out, outSize, returned);
    if (dev->disk >= 0) return diskIoControl(dev->disk, code, in, inSize, out, outSize, returned);
    return ERR_INVALID_FUNCTION;
}

int devWait(DevHandle dev, uint32_t) {
    if (!dev) return ERR_INVALID_HANDLE;
    int r = dev->pending < 0 ? ERR_SUCCESS : dev->pending;
    dev->pending = -1;
    return r;
}

int devFlush(DevHandle dev) {
    if (!dev) return ERR_INVALID_HANDLE;
    // An adapter has nothing to flush here, so it reports success.
    return dev->disk >= 0 ? diskFlush(dev->disk) : ERR_SUCCESS;
}

int devClose(DevHandle dev) {
    if (!dev) return ERR_INVALID_HANDLE;
    delete dev;
    return ERR_SUCCESS;
}

}  // namespace plat
