// Wall time and sleeping, through one clock that tests can drive.
#pragma once
#include <cstddef>
#include <ctime>

namespace plat {

time_t clockNow();
void clockSleepMs(unsigned ms);
// The local time as ctime writes it ("Thu Dec 17 06:00:00 2026\n").
void clockCtime(time_t t, char* buf, size_t size);

}  // namespace plat
