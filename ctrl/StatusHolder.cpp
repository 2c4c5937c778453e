/*
 * Keeps one process-wide status word; reading resets it, so a second read gives 0.
 */
#include "ctrl/StatusHolder.h"

namespace {
uint32_t g_lastFirmwareStatus = 0;
}

void setLastFirmwareStatus(uint32_t value) { g_lastFirmwareStatus = value; }

uint32_t lastFirmwareStatus() {
    uint32_t v = g_lastFirmwareStatus;
    g_lastFirmwareStatus = 0;
    return v;
}
