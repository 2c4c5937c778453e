// Local-time helpers for firmware time stamps (seconds since 2000-01-01 00:00 local time).
#pragma once
#include <cstdint>
#include <ctime>

// Local 2000-01-01 00:00 as a time_t, with the given daylight-saving flag.
time_t firmwareEpoch(int isDst);
// Seconds the local zone moves at daylight-saving time (0 where it has none).
time_t dstOffset();
// Seconds since local 2000-01-01 00:00 of a broken-down local time, its daylight-saving
// flag taken as 0; false when the C library cannot convert it or the firmware's 32 bits
// cannot hold it (before 2000, after early 2136).
bool toFirmwareSeconds(const struct tm* time, uint32_t* out);
