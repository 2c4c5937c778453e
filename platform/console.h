// Console output (standard output and standard error).
#pragma once
#include <cstdarg>

namespace plat {

void conPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void conVprintf(const char* fmt, va_list ap);
void conErrorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
