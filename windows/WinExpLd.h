// Windows disk names of virtual drives and snapshot views.
#pragma once
#include "ctrl/System.h"

class WinExpLd : public ExpLd {
public:
    int onLdChange(Controller*, uint16_t, uint8_t) override { return 0; }
    int getOsDeviceName(uint32_t targetId, char* name, Controller* ctrl) override;
    int lookupOsDeviceName(uint32_t targetId, char* name, Controller* ctrl) override;
};
