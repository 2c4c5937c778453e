// The last firmware status, kept beside the call chain for the exit code.
#pragma once
#include <cstdint>

// 0x02010000 | status marks a pending firmware status; 0 means none.
enum : uint32_t { FW_STATUS_MARK = 0x02010000u };

void setLastFirmwareStatus(uint32_t value);
// Answers the stored word and clears it.
uint32_t lastFirmwareStatus();
