// Linux back ends of the device and enumeration interfaces: the simulated
// system's SCSI adapters and the controller simulator behind their miniport.
//
// The adapters come from the "scsi" object of the Windows system state
// (simstate.h):
//
//   "scsi": {"classError": 0,
//            "adapters": [{"hardwareId": "PCI\\VEN_1D93&DEV_0520&SUBSYS_00011D93&REV_01",
//                          "controller": 0, "luns": [[1, 64, 0]],
//                          "openError": 0, "miniportError": 0, "ignoresRequests": false,
//                          "noInterface": false, "noHardwareId": false}]}
//
// "controller" is the simulator's library id of the controller the miniport
// reaches (none: the miniport refuses every frame). Without "adapters" there is
// one adapter per simulated controller, in the simulator's order, with the
// hardware id made from the controller's PCI ids and the controller's
// management logical unit at path 1, target 0x40.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct SimAdapter {
    std::string instanceId;
    std::string hardwareId;
    bool hasHardwareId = true;
    std::string interfacePath;
    bool hasInterface = true;
    int openError = 0;
    int miniportError = 0;
    bool ignoresRequests = false;
    int64_t controller = -1;
    std::vector<std::array<uint8_t, 3>> luns;  // path id, target id, lun
};

const std::vector<SimAdapter>& simAdapters();
// Error of enumerating the SCSI adapter class (0: it works).
int simAdapterClassError();
// ProcessLibCommand of the controller simulator; 1 when it cannot be loaded.
int quarnlibCall(void* block);

// I/O controls of an adapter's storage-port interface.
int adapterIoControl(const SimAdapter& a, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t* returned);

}  // namespace plat
