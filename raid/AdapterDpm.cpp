// Drive performance monitor of the controller: its configuration record and control.
#include "AdapterDataOzm.h"

#include <cstring>

namespace {
enum : uint32_t { OPC_DPM_CONFIG_GET = 0x0A010000, OPC_DPM_CONTROL = 0x0A030000 };
enum { DPM_CONFIG_SIZE = 16 };
}  // namespace

int AdapterDataOzm::getDpmConfig(uint8_t* enabled, void* record) {
    uint8_t buf[DPM_CONFIG_SIZE];
    memset(buf, 0, sizeof buf);
    DcmdOzmDpParams p(OPC_DPM_CONFIG_GET, 0, 0, 0, buf, sizeof buf, 0, 0);
    int st = controller->processCommand(&p);
    if (st != 0) return st;
    if (enabled) *enabled = buf[0];
    if (record) memcpy(record, buf, sizeof buf);
    return 0;
}

// Actions 0 off, 1 on, 2 clear the statistics named by the mask; others send nothing.
int AdapterDataOzm::controlDpm(uint8_t action, uint8_t mask) {
    if (action > 2) return 0;
    DcmdOzmDpParams p(OPC_DPM_CONTROL, action, action == 2 ? mask : 0, 0, nullptr, 0, 0, 0);
    return controller->processCommand(&p);
}
