// System information and the installer's product queries.
#pragma once
#include <cstddef>

namespace plat {

enum : int { ERR_PROC_NOT_FOUND = 127, ERR_UNKNOWN_PRODUCT = 1605, ERR_UNKNOWN_PROPERTY = 1608 };
enum ProcArch : unsigned { ARCH_X86 = 0, ARCH_IA64 = 6, ARCH_AMD64 = 9 };

// The processor architecture as the process sees it (a 32-bit program on a
// 64-bit system sees x86).
int sysProcessorArch(unsigned* arch);
// Whether the process runs under the 32-bit emulation of a 64-bit system;
// ERR_PROC_NOT_FOUND when the system has no such query.
int sysIsWow64(bool* wow64);
int sysVersion(unsigned* major, unsigned* minor);
unsigned sysProcessId();

// Product number `index` related to an upgrade code ("{...}", 38 characters
// and a terminator in `product`); ERR_NO_MORE_ITEMS past the last one.
int msiRelatedProduct(const char* upgradeCode, unsigned index, char product[39]);
// A product property as text; *size holds the buffer size and receives the
// length. ERR_MORE_DATA when it does not fit.
int msiProductInfo(const char* product, const char* property, char* buf, size_t* size);

}  // namespace plat

namespace plat {
// Full path of the program file of the process (Windows spelling).
int sysProgramPath(char* buf, size_t size);
}  // namespace plat
