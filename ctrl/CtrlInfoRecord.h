// The controller information record (direct command 0x01010000) and the controller
// properties block it carries a copy of. Little-endian, packed; bit 0 is the least
// significant bit of its byte.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Controller properties (direct command 0x01020100), 64 bytes.
struct ControllerProperties {
    uint16_t sequence;                    // 0
    uint16_t predictiveFailPollInterval;  // 2: seconds
    uint16_t interruptThrottleCount;      // 4
    uint16_t interruptThrottleTimeout;    // 6: microseconds
    uint8_t rebuildRate;                  // 8: percent
    uint8_t patrolReadRate;               // 9
    uint8_t bgiRate;                      // 10
    uint8_t ccRate;                       // 11
    uint8_t reconstructionRate;           // 12
    uint8_t cacheFlushInterval;           // 13: seconds
    uint8_t spinupDriveCount;             // 14
    uint8_t spinupDelay;                  // 15: seconds
    uint8_t clusterEnable;                // 16
    uint8_t coercionMode;                 // 17: 0 none, 2 1GB, else 128MB
    uint8_t alarmEnable;                  // 18
    uint8_t autoRebuildDisabled;          // 19
    uint8_t batteryWarningDisabled;       // 20
    uint8_t eccBucketSize;                // 21
    uint16_t eccBucketLeakRate;           // 22: minutes
    uint8_t restoreHotSpareOnInsertion;   // 24
    uint8_t exposeEnclosureDevices;       // 25
    uint8_t maintainPdFailHistory;        // 26
    uint8_t hostReorderingDisabled;       // 27
    uint8_t abortCcOnError;               // 28
    uint8_t loadBalanceMode;              // 29
    uint8_t autoDetectBackplane;          // 30: 1 i2c SEP, 2 SGPIO, 3 none
    uint8_t defaultSnapshotSpace;         // 31
    uint8_t flags32;                      // 32: bit 0 copyback disabled, 1 copyback on SMART, 2 patrol read
                                          //     corrects unconfigured areas, 3 FDE only, 4 NCQ disabled,
                                          //     5 copyback to SSD on SMART, 6 SSD patrol read,
                                          //     7 spin-down of unconfigured drives
    uint8_t flags33;                      // 33: bit 0 auto enhanced import, 2 online controller reset
                                          //     disabled, 3 boot with pinned cache, 4 hot-spare spin-down
                                          //     disabled, 5 JBOD, 7 disk activity for locate
    uint8_t flags34;                      // 34: bit 0 PI, 1 no import of PI configurations, 2-4 emergency
                                          //     spares, 5 force SGPIO
    uint8_t reserved35;
    uint8_t autoSnapshotSpace;            // 36
    uint8_t defaultViewSpace;             // 37
    uint16_t spinDownTime;                // 38: minutes
    uint8_t defaultLdPowerSavingPolicy;   // 40
    uint8_t powerSavingDisabledInterval;  // 41
    uint16_t powerSavingDisabledTime;     // 42
    uint8_t spinUpEncDriveCount;          // 44
    uint8_t spinUpEncDelay;               // 45
    uint8_t reserved46;
    uint8_t perfMode;          // 47: bits 0-1
    uint8_t perfTuning[8][2];  // 48: per mode, flush lines then latency units

    // Bits of flags32.
    static constexpr uint8_t COPYBACK_DISABLED = 1u << 0, SMART_COPYBACK = 1u << 1, PR_CORRECT_UNCONFIGURED = 1u << 2,
                             FDE_ONLY = 1u << 3, NCQ_DISABLED = 1u << 4, SSD_SMART_COPYBACK = 1u << 5,
                             SSD_PATROL_READ = 1u << 6, SPIN_DOWN_UNCONFIGURED = 1u << 7;
    // Bits of flags33.
    static constexpr uint8_t AUTO_ENHANCED_IMPORT = 1u << 0, ONLINE_RESET_DISABLED = 1u << 2,
                             BOOT_WITH_PINNED_CACHE = 1u << 3, HOT_SPARE_SPIN_DOWN_DISABLED = 1u << 4, JBOD = 1u << 5,
                             FLAG_14 = 1u << 6, DISK_ACTIVITY_FOR_LOCATE = 1u << 7;
    // Bits of flags34.
    static constexpr uint8_t PI = 1u << 0, PREVENT_PI_IMPORT = 1u << 1, EMERGENCY_GHSP = 1u << 2,
                             EMERGENCY_UG_SPARE = 1u << 3, EMERGENCY_SMARTER_SPARE = 1u << 4, FORCE_SGPIO = 1u << 5;
    // Bits of perfMode.
    static constexpr uint8_t PERF_MODE_MASK = 3;
};

// One entry of the firmware image table.
struct ImageComponent {
    uint8_t name[8];      // 0: "APP", "BIOS", "BTBL", ...
    uint8_t version[32];  // 8: text
    uint8_t reserved40[32];
};

// Controller information (direct command 0x01010000), 2,048 bytes.
struct ControllerInfo {
    static constexpr unsigned IMAGES = 8, PORTS = 8;

    uint16_t pciVendorId;     // 0
    uint16_t pciDeviceId;     // 2
    uint16_t pciSubVendorId;  // 4: also selects the board name
    uint16_t pciSubDeviceId;  // 6
    uint16_t controllerId;    // 8
    uint8_t chipRevision[2];  // 10: none when the first is 0
    uint8_t reserved12[20];
    uint8_t hostInterface;  // 32: bit 0 PCI-X, 1 PCI Express, 2 iSCSI, 3 SAS 3G
    uint8_t reserved33[6];
    uint8_t hostPortCount;            // 39
    uint64_t hostPortAddress[PORTS];  // 40
    uint8_t deviceInterface;          // 104: bit 0 SPI, 1 SAS 3G, 2 SATA 1.5G, 3 SATA 3G, 4 SAS 6G,
                                      //      5 SAS 12G
    uint8_t reserved105[6];
    uint8_t devicePortCount;               // 111
    uint64_t devicePortAddress[PORTS];     // 112: ports 0 to 7
    uint32_t imageSignature;               // 176: the image check word the controller accepts
    uint32_t imageCount;                   // 180: a count above IMAGES counts as IMAGES
    ImageComponent images[IMAGES];         // 184
    uint32_t pendingImageCount;            // 760
    ImageComponent pendingImages[IMAGES];  // 764
    uint8_t maxArms;                       // 1340
    uint8_t maxSpans;                      // 1341: per virtual drive
    uint8_t maxArrays;                     // 1342
    uint8_t maxLds;                        // 1343
    uint8_t productName[80];               // 1344: text
    uint8_t serialNumber[32];              // 1424: text
    uint8_t hwPresent;                     // 1456: bit 0 BBU, 1 alarm, 2 NVRAM, 3 serial debugger, 4 memory,
                                           //       5 flash, 6 TPM, 7 on-board expander
    uint8_t sensorsPresent;                // 1457: bit 2 ROC temperature, 3 controller temperature
    uint8_t reserved1458[6];
    uint16_t maxParallelCommands;        // 1464
    uint16_t maxSgeCount;                // 1466
    uint32_t maxDataTransferSize;        // 1468: sectors
    uint16_t vdCount;                    // 1472
    uint16_t vdDegraded;                 // 1474
    uint16_t vdOffline;                  // 1476
    uint16_t pdCount;                    // 1478
    uint16_t diskCount;                  // 1480
    uint16_t diskCritical;               // 1482
    uint16_t diskFailed;                 // 1484
    uint16_t nvramSize;                  // 1486: KB
    uint16_t memorySize;                 // 1488: MB
    uint16_t flashSize;                  // 1490: MB
    uint16_t memoryCorrectableErrors;    // 1492
    uint16_t memoryUncorrectableErrors;  // 1494
    uint8_t clusterPermitted;            // 1496
    uint8_t clusterActive;               // 1497
    uint16_t maxStripsPerIo;             // 1498
    uint8_t raidLevels;                  // 1500: bit 0 RAID 0, 1 RAID 1, 2 RAID 5, 3 RAID 1E, 4 RAID 6,
                                         //       5 RAID 10, 6 RAID 50, 7 RAID 60
    uint8_t raidLayouts;                 // 1501: bit 0 secondary level 3, 1 no RAID 00, 2 PRL 11,
                                         //       3 PRL 11 with spanning, 6 SSD-cache RAID 5, 7 bit 15
    uint8_t reserved1502[2];
    uint8_t adapterOps[4];  // 1504: [0] rates, alarm, cluster, BBU; [1] bit 0 spanning,
                            //       2 revertible hot spares; [2] bit 2 multipath,
                            //       4 import all foreign, 5 SAS connector names,
                            //       6 allowed-operations queries; [3] bit 0 partner
                            //       device id, 2 security, 3 more than 8 PHYs,
                            //       4 expansion without drives, 5 external keys
    uint8_t vdOps[4];       // 1508: [0] policies, reconstruction; [1] bit 0 controller
                            //       encryption, 1 bad block table, 3 performance
                            //       monitor, 4 power saving, 5 maximum without caching,
                            //       6 break mirror, 7 SSD cache; [2] bit 0 manual
                            //       SSD-cache association
    uint8_t minStripSize;   // 1512: code, 0 = 512 bytes
    uint8_t maxStripSize;   // 1513
    uint8_t reserved1514[2];
    uint8_t pdOps[4];         // 1516: [0] forced states; [1] bit 0 spin-down, 1 spin-up
                              //       before configuration, 2 T10 power states,
                              //       3 temperature
    uint8_t pdMix[4];         // 1520: [0] bit 0 SAS, 1 SATA, 2 mix in enclosure, 3 HDD
                              //       SAS/SATA in a VD, 4 SATA in cluster, 5 SSD
                              //       SAS/SATA in a VD, 6 SSD/HDD in a VD
    uint16_t eccBucketCount;  // 1524
    uint8_t reserved1526[2];
    uint8_t securityStatus[2];  // 1528: [0] bit 1 key assigned, 2 key failed, 3 key not
                                //       backed up, 5 offline VD cache preserved, 6 reboot
                                //       required; [1] bit 1 status bit 9
    uint8_t reserved1530[2];
    uint16_t forwardCompatibility;       // 1532
    uint16_t backwardCompatibility;      // 1534
    ControllerProperties properties;     // 1536: copy of the current properties
    uint8_t packageVersion[96];          // 1600: text
    uint64_t devicePortAddress2[PORTS];  // 1696: ports 8 to 15
    uint8_t reserved1760[128];
    uint16_t driveLimits[10];  // 1888: per RAID level, bits 0-3 minimum, 4-15 maximum
    uint8_t reserved1908[18];
    uint16_t infoValue1926;     // 1926
    uint8_t maxLdsPerArray;     // 1928: 0 means 16
    uint8_t maxLdsPerArrayAlt;  // 1929: 0 means maxLdsPerArray
    uint8_t lockKeyBinding;     // 1930
    uint8_t reserved1931[5];
    uint16_t maxSscdSize;           // 1936: GB
    uint16_t sscdSize;              // 1938: GB
    uint8_t expanderFwVersion[12];  // 1940: text
    uint8_t reserved1952[2];
    uint16_t fwCacheSize;  // 1954: MB
    uint8_t features[2];   // 1956: [0] bit 0 PI, 1-3 LDPI types 1-3, 5 shield state,
                           //       6 SSD write cache change blocked, 7 suspend and
                           //       resume; [1] bit 0 emergency spares, 5 performance
                           //       tuning, 6 SSD patrol read, 7 real-time scheduling
    uint8_t reserved1958[34];
    uint8_t spinupDrivesPerMinute;  // 1992
    uint8_t rocTemperature;         // 1993: degrees Celsius
    uint8_t controllerTemperature;  // 1994: degrees Celsius
    uint8_t reserved1995;
    uint16_t infoValue1996;  // 1996: 0 means 16
    uint8_t reserved1998[50];
};

#pragma pack(pop)

// The size of a controller information buffer.
constexpr uint32_t CTRL_INFO_SIZE = sizeof(ControllerInfo);

static_assert(sizeof(ControllerProperties) == 64, "ControllerProperties size");
static_assert(offsetof(ControllerProperties, eccBucketLeakRate) == 22, "ControllerProperties leak rate");
static_assert(offsetof(ControllerProperties, flags32) == 32, "ControllerProperties flags");
static_assert(offsetof(ControllerProperties, spinDownTime) == 38, "ControllerProperties spin-down");
static_assert(offsetof(ControllerProperties, perfMode) == 47, "ControllerProperties perf mode");
static_assert(offsetof(ControllerProperties, perfTuning) == 48, "ControllerProperties perf tuning");
static_assert(sizeof(ImageComponent) == 72, "ImageComponent size");
static_assert(sizeof(ControllerInfo) == 2048, "ControllerInfo size");
static_assert(offsetof(ControllerInfo, hostPortAddress) == 40, "ControllerInfo host ports");
static_assert(offsetof(ControllerInfo, deviceInterface) == 104, "ControllerInfo device interface");
static_assert(offsetof(ControllerInfo, devicePortAddress) == 112, "ControllerInfo device ports");
static_assert(offsetof(ControllerInfo, imageCount) == 180, "ControllerInfo images");
static_assert(offsetof(ControllerInfo, pendingImageCount) == 760, "ControllerInfo pending images");
static_assert(offsetof(ControllerInfo, maxArms) == 1340, "ControllerInfo limits");
static_assert(offsetof(ControllerInfo, productName) == 1344, "ControllerInfo product name");
static_assert(offsetof(ControllerInfo, serialNumber) == 1424, "ControllerInfo serial");
static_assert(offsetof(ControllerInfo, hwPresent) == 1456, "ControllerInfo hardware");
static_assert(offsetof(ControllerInfo, maxParallelCommands) == 1464, "ControllerInfo commands");
static_assert(offsetof(ControllerInfo, vdCount) == 1472, "ControllerInfo devices");
static_assert(offsetof(ControllerInfo, nvramSize) == 1486, "ControllerInfo memory");
static_assert(offsetof(ControllerInfo, raidLevels) == 1500, "ControllerInfo RAID levels");
static_assert(offsetof(ControllerInfo, adapterOps) == 1504, "ControllerInfo adapter ops");
static_assert(offsetof(ControllerInfo, minStripSize) == 1512, "ControllerInfo strips");
static_assert(offsetof(ControllerInfo, pdOps) == 1516, "ControllerInfo drive ops");
static_assert(offsetof(ControllerInfo, eccBucketCount) == 1524, "ControllerInfo ECC");
static_assert(offsetof(ControllerInfo, securityStatus) == 1528, "ControllerInfo security");
static_assert(offsetof(ControllerInfo, forwardCompatibility) == 1532, "ControllerInfo compatibility");
static_assert(offsetof(ControllerInfo, properties) == 1536, "ControllerInfo properties");
static_assert(offsetof(ControllerInfo, packageVersion) == 1600, "ControllerInfo package");
static_assert(offsetof(ControllerInfo, devicePortAddress2) == 1696, "ControllerInfo device ports 8-15");
static_assert(offsetof(ControllerInfo, driveLimits) == 1888, "ControllerInfo drive limits");
static_assert(offsetof(ControllerInfo, infoValue1926) == 1926, "ControllerInfo 1926");
static_assert(offsetof(ControllerInfo, maxSscdSize) == 1936, "ControllerInfo SSD cache");
static_assert(offsetof(ControllerInfo, expanderFwVersion) == 1940, "ControllerInfo expander");
static_assert(offsetof(ControllerInfo, fwCacheSize) == 1954, "ControllerInfo FW cache");
static_assert(offsetof(ControllerInfo, features) == 1956, "ControllerInfo features");
static_assert(offsetof(ControllerInfo, spinupDrivesPerMinute) == 1992, "ControllerInfo spin-up");
static_assert(offsetof(ControllerInfo, infoValue1996) == 1996, "ControllerInfo 1996");
