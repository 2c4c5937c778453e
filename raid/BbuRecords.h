// Firmware records of the battery backup unit and the direct commands that read and
// write them. Little-endian, packed at the firmware's offsets.
#pragma once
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

#pragma pack(push, 1)
struct BbuStatus {
    uint8_t batteryType;
    uint8_t typeDetail;
    uint16_t voltage;      // mV
    int16_t current;       // mA
    uint16_t temperature;  // degrees Celsius
    uint32_t fwStatus;
    uint8_t reserved1[20];
    uint8_t details[14];  // type-dependent values
    uint8_t chargeTime;   // hours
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
