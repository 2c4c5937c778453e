// Devices and I/O controls over CreateFile and DeviceIoControl. An overlapped
// device keeps one event and one request block for its last I/O control.
#include "platform/device.h"
#include "platform/winerr.h"

#include <cstring>
#include <windows.h>

namespace plat {

// Opens a device by path, sends it I/O controls and closes it. On an overlapped device
// devIoControl may return ERR_IO_PENDING, and devWait then collects the outcome. All requests
// share the one event and OVERLAPPED, so a pending control must finish before the next is sent,
// and its buffers must live until then.
struct Device {
    HANDLE h;
    bool overlapped;
    OVERLAPPED ov;
};

static int lastError() {
    DWORD e = GetLastError();
    return e ? static_cast<int>(e) : ERR_GEN_FAILURE;
}

int devOpen(const char* path, bool overlapped, DevHandle* out) {
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    Device* d = new Device;
    memset(d, 0, sizeof *d);
    d->h = h;
    d->overlapped = overlapped;
    if (overlapped) {
        // Manual reset: the event stays signalled after a wait until devIoControl resets it.
        d->ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!d->ov.hEvent) {
            int rc = lastError();
            CloseHandle(h);
            delete d;
            return rc;
        }
    }
    *out = d;
    return 0;
}

int devIoControl(DevHandle dev, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                 uint32_t* returned) {
    DWORD bytes = 0;
    if (dev->overlapped) {
        // The event handle is carried over the memset, which clears what the previous request left
        // in the block.
        HANDLE event = dev->ov.hEvent;
        memset(&dev->ov, 0, sizeof dev->ov);
        dev->ov.hEvent = event;
        ResetEvent(event);
    }
    BOOL ok = DeviceIoControl(dev->h, code, const_cast<void*>(in), inSize, out, outSize, &bytes,
                              dev->overlapped ? &dev->ov : nullptr);
    if (!ok) return lastError();  // ERR_IO_PENDING: collected by devWait
    // Set only when the control finishes at once, not when it is left pending.
    if (returned) *returned = bytes;
    return 0;
}

int devWait(DevHandle dev, uint32_t milliseconds) {
    if (!dev->overlapped) return ERR_INVALID_PARAMETER;
    DWORD w = WaitForSingleObject(dev->ov.hEvent, milliseconds);
    // A timeout cancels nothing: the request is still running and devWait can be called again.
    if (w == WAIT_TIMEOUT) return ERR_TIMEOUT;
    if (w != WAIT_OBJECT_0) return lastError();
    DWORD bytes = 0;
    // The event tells only that the request ended; its own success or error comes from here.
    return GetOverlappedResult(dev->h, &dev->ov, &bytes, FALSE) ? 0 : lastError();
}

int devFlush(DevHandle dev) { return FlushFileBuffers(dev->h) ? 0 : lastError(); }

int devClose(DevHandle dev) {
    if (!dev) return ERR_INVALID_HANDLE;
    if (dev->overlapped && dev->ov.hEvent) CloseHandle(dev->ov.hEvent);
    // The error is read before delete can disturb it. The Device is gone even when closing fails.
    int rc = CloseHandle(dev->h) ? 0 : lastError();
    delete dev;
    return rc;
}

}  // namespace plat
