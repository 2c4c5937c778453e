// Console output (standard output and standard error).
#pragma once

namespace plat {

void conPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void conErrorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
