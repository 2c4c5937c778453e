// Drive information texts, composed from a cached drive information record.
// The few lines that need the adapter, the model or a SCSI command ask a
// PdTextSource, so each text can be built and checked on a record alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include "raid/PdRecords.h"

// What the texts ask beyond the record. Statuses: 0 success.
class PdTextSource {
public:
    virtual ~PdTextSource() {}
    // Disk group, span and arm of the drive; 0 when found.
    virtual int findDrivePosition(uint8_t* diskGroup, uint8_t* span, uint8_t* arm) = 0;
    // False when there is no adapter: the adapter lines are left out.
    virtual bool hasAdapter() = 0;
    virtual int isEmergencySpareInfoSupported(uint8_t* out) = 0;
    virtual int getEmergencyUgSpareEnabled(uint8_t* out) = 0;
    virtual int isMultipathPortInfoSupported(uint8_t* out) = 0;
    virtual int getOemId(uint32_t* out) = 0;
    virtual int isPdTemperatureSupported(uint8_t* out) = 0;
    // 68 characters: serial number, model number, firmware revision.
    virtual int getIdentifyText(char* out68) = 0;
    virtual int getFruCruCode(uint8_t* present, uint8_t* out12) = 0;
    virtual int readTemperatureLog(uint8_t* out32) = 0;
    virtual int readBridgeLog(uint8_t* out158) = 0;
};

// Each writes at most `cap` - 1 characters and a terminator; output beyond is cut.
// `stateOverride` 0xFFFF means none.
void pdIdentityText(const PdInfo& info, PdTextSource& src, char* buf, size_t cap);
void pdStatusText(const PdInfo& info, uint16_t stateOverride, PdTextSource& src, char* buf, size_t cap);
void pdFeaturesText(const PdInfo& info, uint16_t stateOverride, PdTextSource& src, char* buf, size_t cap);

// Name of an interface code 1 to 4, else "Unknown".
const char* pdInterfaceName(unsigned code);
// Firmware state name by state and power state byte.
const char* pdStateName(uint16_t state, uint8_t powerState);
// World wide name text from the identification page parts (512-byte output).
void pdWwnText(const PdInfo& info, char* out512);
// Identify data to the 68-character identification text.
void pdIdentifyToText(const uint8_t* identify512, char* out68);
