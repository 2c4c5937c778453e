// Linux back ends: Windows path spelling to host paths, errno to Windows codes.
#pragma once
#include <string>

namespace plat {

// "C:\pkg\x" becomes $TARNIX_WINROOT/C/pkg/x ("/" when unset); backslashes
// become slashes; relative paths stay relative to the current folder. Each
// component that does not exist as spelled is matched without regard to case.
std::string hostPath(const char* winPath);

int winErrorFromErrno(int err);

}  // namespace plat
