// The kernel driver's and the kernel's version texts: the driver's ioctl node, its version
// file and /proc/version.
#pragma once
#include <cstddef>
#include <cstdint>

enum { DRIVER_VERSION_REPLY_SIZE = 96, DRIVER_REPLY_DATE = 0, DRIVER_REPLY_VERSION = 32 };

enum DriverQueryResult { DRIVER_QUERY_OK = 0, DRIVER_NODE_MISSING = -1, DRIVER_REQUEST_FAILED = -2 };

// Asks the driver's ioctl node for its version reply (96 bytes, zeroed first).
DriverQueryResult queryDriverVersion(uint8_t* reply);

// The first line of the driver's version file without its line end, at most size - 1
// characters; false when the file cannot be opened.
bool readDriverVersionFile(char* out, size_t size);

// Up to size - 1 bytes from the start of /proc/version, NUL-terminated; false when it
// cannot be opened.
bool readKernelVersion(char* out, size_t size);
