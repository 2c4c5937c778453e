// Firmware records of the report commands, copied into the caller's buffer. Records the
// RAID model keeps (manufacturing defaults, SAS connectors, drive information) come from
// its cache, so a run reads each of them once; the controller information comes the same
// way through readCachedControllerInfo (raid/CachedRecords.h).
#pragma once
#include <cstdint>

class Controller;

enum {
    REPORT_MFG_DEFAULTS_SIZE = 72,
    REPORT_BBU_STATUS_SIZE = 64,
    REPORT_BBU_DESIGN_SIZE = 64,
    REPORT_PD_INFO_SIZE = 512,
    REPORT_LD_INFO_SIZE = 384,
    REPORT_SAS_CONNECTORS_SIZE = 168,
    REPORT_DRIVER_PCI_SIZE = 112,
    REPORT_DRIVER_VERSION_SIZE = 112,
};

// Firmware status of a battery status read on a controller without a battery.
enum { BBU_STATUS_NO_BATTERY = 0x22 };

// Each answers 0 or the firmware status; the buffer is zeroed first and stays zero on failure.
int copyMfgDefaults(Controller* controller, uint8_t* out);
int copySasConnectorList(Controller* controller, uint8_t* out);
int readBbuStatusRecord(Controller* controller, uint8_t* out);
int readBbuDesignRecord(Controller* controller, uint8_t* out);
int readPdInfoRecord(Controller* controller, uint16_t deviceId, uint8_t* out);
int readLdInfoRecord(Controller* controller, uint8_t targetId, uint8_t* out);
// The driver's PCI location block (bus at 0, device at 4, function at 5).
int readDriverPciInfo(Controller* controller, uint8_t* out);
// The driver's version reply: operating system name at 12 and version at 28, driver
// name at 40 and version at 60 (texts of 16, 12, 20 and 52 bytes).
int readDriverVersionRecord(Controller* controller, uint8_t* out);
