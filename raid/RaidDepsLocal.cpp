// Local forms of controller-layer services until that layer is available here.
#include "RaidDeps.h"

#ifndef RAID_REAL_DEPS
namespace {
uint32_t g_lastFwStatus;
ExpLd g_expLd;
}  // namespace

uint32_t lastFirmwareStatus() {
    uint32_t w = g_lastFwStatus;
    g_lastFwStatus = 0;
    return w;
}

void setLastFirmwareStatus(uint32_t value) { g_lastFwStatus = value; }

ExpLd* getExpLd(uint8_t) { return &g_expLd; }
#endif
