// Local-time helpers for firmware time stamps (seconds since 2000-01-01 00:00 local time).
#pragma once
#include <ctime>

// Local 2000-01-01 00:00 as a time_t, with the given daylight-saving flag.
time_t firmwareEpoch(int isDst);
// Seconds the local zone moves at daylight-saving time (0 where it has none).
time_t dstOffset();
