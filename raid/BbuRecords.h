// Firmware records of the battery backup unit and the direct commands that read and
// write them. Little-endian, packed at the firmware's offsets.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>
#include <cstdint>


// Battery type codes (byte 0 of the status record).
enum : uint8_t {
    BBU_TYPE_NONE = 0,
    BBU_TYPE_BBU = 2,
    BBU_TYPE_HALBEX08 = 5,
    BBU_TYPE_QZVC = 6,
    BBU_TYPE_UNKNOWN = 7,
};

// Firmware status bits of the status record.
enum : uint32_t {
    BBU_FW_PACK_MISSING = 1u << 0,
    BBU_FW_VOLTAGE_LOW = 1u << 1,
    BBU_FW_TEMPERATURE_HIGH = 1u << 2,
    BBU_FW_CHARGING = 1u << 3,
    BBU_FW_DISCHARGING = 1u << 4,
    BBU_FW_LEARN_REQUESTED = 1u << 5,
    BBU_FW_LEARN_ACTIVE = 1u << 6,
    BBU_FW_LEARN_FAILED = 1u << 7,
    BBU_FW_LEARN_TIMEOUT = 1u << 8,
    BBU_FW_REPLACE_PACK = 1u << 10,
    BBU_FW_CAPACITY_LOW = 1u << 11,
    BBU_FW_PERIODIC_LEARN_REQUIRED = 1u << 12,
};

#pragma pack(push, 1)
// Type-dependent values of the status record: the gas-gauge types (1, 3, 4, 5).
struct BbuGasGaugeDetails {
    uint16_t gasGaugeStatus;         // 0
    uint16_t relativeStateOfCharge;  // 2: percent
    uint16_t chargerSystemState;     // 4
    uint16_t chargerSystemCtrl;      // 6
    uint16_t chargingCurrent;        // 8: mA
    uint16_t absoluteStateOfCharge;  // 10: percent
    uint16_t maxError;               // 12: percent
};

// Type-dependent values of the status record: the BBU type (2).
struct BbuChargerDetails {
    uint16_t gasGaugeStatus;         // 0
    uint16_t relativeStateOfCharge;  // 2: percent
    uint16_t chargerStatus;          // 4: 0 off, 1 complete, 2 in progress
    uint16_t remainingCapacity;      // 6: mAh
    uint16_t fullChargeCapacity;     // 8: mAh
    uint8_t stateOfHealthGood;       // 10
    uint8_t reserved11[3];
};

// Type-dependent values of the status record: the capacitor module (6).
struct BbuModuleDetails {
    uint8_t packEnergyLow;          // 0: joules, low byte
    uint8_t capacitance;            // 1
    uint8_t remainingReserveSpace;  // 2
    uint8_t packEnergyHigh;         // 3: joules, high byte
    uint8_t reserved4[10];
};

struct BbuStatus {
    uint8_t batteryType;
    uint8_t typeDetail;
    uint16_t voltage;      // mV
    int16_t current;       // mA
    uint16_t temperature;  // degrees Celsius
    uint32_t fwStatus;     // 8: BBU_FW_ bits
    uint8_t reserved1[20];
    union {  // 32: type-dependent values
        uint8_t details[14];
        BbuGasGaugeDetails gasGauge;
        BbuChargerDetails charger;
        BbuModuleDetails module;
    };
    uint8_t chargeTime;  // hours
    uint8_t reserved2[17];
};

struct BbuCapacityInfo {
    uint16_t relativeStateOfCharge;
    uint16_t absoluteStateOfCharge;
    uint16_t remainingCapacity;
    uint16_t fullChargeCapacity;
    uint16_t runTimeToEmpty;      // minutes; 0xFFFF = not discharging
    uint16_t averageTimeToEmpty;  // minutes; 0xFFFF = not discharging
    uint16_t averageTimeToFull;   // minutes; 0xFFFF = not charging
    uint16_t cycleCount;
    uint16_t maxError;
    uint16_t remainingCapacityAlarm;
    uint16_t remainingTimeAlarm;
    uint8_t reserved[26];
};

struct BbuDesignInfo {
    uint32_t manufactureDate;  // bits 0-4 day, 5-8 month, 9-24 year
    uint16_t designCapacity;   // mAh (joules for the capacitor module)
    uint16_t designVoltage;
    uint16_t specificationInfo;
    uint16_t serialNumber;
    uint16_t packStatConfiguration;
    char manufactureName[12];
    char deviceName[8];
    char deviceChemistry[13];
    uint8_t bbuModeSupported;
    uint8_t transparentLearn;
    char moduleVersion[8];
    uint8_t appData;
    uint8_t reserved[6];
};

struct BatteryMfgData {
    char batteryFru[8];
    char moduleFru[8];
    uint8_t reserved[16];
};

struct BbuProperties {
    uint32_t autoLearnPeriod;    // seconds
    uint32_t nextLearnTime;      // seconds since 2000-01-01 00:00
    uint8_t learnDelayInterval;  // hours
    uint8_t autoLearnMode;       // 0 enabled, 1 disabled, 2 warn via event
    uint8_t bbuMode;
    uint8_t reserved[21];
};

struct BbuModeEntry {
    uint8_t modeId;
    uint8_t retentionTime;  // hours
    uint8_t serviceLife;    // years
    uint8_t temperature;
    uint8_t flags;  // bit 0: transparent learn
    uint8_t reserved[3];
};
#pragma pack(pop)

static_assert(sizeof(BbuGasGaugeDetails) == 14 && sizeof(BbuChargerDetails) == 14 && sizeof(BbuModuleDetails) == 14 &&
                  offsetof(BbuChargerDetails, stateOfHealthGood) == 10,
              "battery status details");
static_assert(sizeof(BbuStatus) == 64 && offsetof(BbuStatus, fwStatus) == 8 && offsetof(BbuStatus, details) == 32 &&
                  offsetof(BbuStatus, chargeTime) == 46,
              "battery status record");
static_assert(sizeof(BbuCapacityInfo) == 48 && offsetof(BbuCapacityInfo, remainingTimeAlarm) == 20,
              "battery capacity record");
static_assert(sizeof(BbuDesignInfo) == 64 && offsetof(BbuDesignInfo, deviceName) == 26 &&
                  offsetof(BbuDesignInfo, bbuModeSupported) == 47 && offsetof(BbuDesignInfo, moduleVersion) == 49 &&
                  offsetof(BbuDesignInfo, appData) == 57,
              "battery design record");
static_assert(sizeof(BatteryMfgData) == 32, "battery manufacturing record");
static_assert(sizeof(BbuProperties) == 32 && offsetof(BbuProperties, bbuMode) == 10, "battery properties record");
static_assert(sizeof(BbuModeEntry) == 8, "battery mode entry");

// The record over the bytes of a buffer the controller filled.
// The entries of the mode list, which follow its 32-bit count.
inline const BbuModeEntry* bbuModes(const uint8_t* list) { return reinterpret_cast<const BbuModeEntry*>(list + 4); }
