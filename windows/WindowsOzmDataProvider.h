// Controller access of the Windows build: every firmware frame goes to the
// controller's miniport driver as one request through its storage port.
#pragma once
#include <cstdint>
#include <string>

#include "ctrl/DataProvider.h"

class WindowsOzmDataProvider : public OzmDataProvider {
public:
    int execDcmd(OzmDpParams* params) override;
    int execDcdb(OzmDpParams* params) override;
    int execDriver(OzmDpParams* params) override;
    int execStp(OzmDpParams* params) override;

    // 0, the frame status, a system error of the I/O control, or 1 when the
    // device cannot be opened or the driver never took the request.
    // `sense` (may be null) receives up to `senseLength` bytes of the sense area.
    int sendMiniportFrame(OzmDpParams* params, void* sense = nullptr, uint8_t senseLength = 0);

protected:
    // The controller's device path, for the frames that have a request layout.
    bool cacheTarget(OzmDpParams* params, std::string* controller) const override;
};

WindowsOzmDataProvider* getWindowsOzmDataProvider();

// Request layout, little-endian: the SRB_IO_CONTROL header, the frame, reserved
// bytes, the sense area and the data.
enum : uint32_t {
    MINIPORT_HEADER_SIZE = 28,
    MINIPORT_FRAME_AT = 28,
    MINIPORT_SENSE_AT = 156,
    MINIPORT_SENSE_SIZE = 32,
    MINIPORT_DATA_AT = 188,
    MINIPORT_TRIES = 3,
};
extern const char kMiniportSignature[8];
