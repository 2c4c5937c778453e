// State of the simulated system: one JSON document, loaded once per process
// from the state file and saved atomically after each request that changed it.
//
// Outline (numbers are JSON numbers; sizes in 512-byte blocks unless named):
// {
//   "schema": 1,
//   "clock": seconds (virtual clock, Unix time; only `quarnsim clock` moves it),
//   "host": { "osName", "osVersion", "driverName", "driverVersion" },
//   "faults": [ { "target": "dcmd" | "pd" | "init" | "ctrllist" | "ctrlinfo",
//                 "opcode": n (dcmd opcode, or SCSI opcode for "pd"; absent = any),
//                 "controller": libraryId (absent = any),
//                 "status": n, "count": n (-1 = every call) } ],
//   "controllers": [ {
//     "libraryId": n,                     // the library's controller id
//     "pci": { "vendorId", "deviceId", "subVendorId", "subDeviceId", "bus", "device", "function" },
//     "info": { "productName", "serialNumber", "packageVersion", "firmwareVersion",
//               "firmwareDate", "biosVersion", "bootBlockVersion", "memoryMB",
//               "sasAddress", "maxLds", "maxSpans", "raidLevels": [0,1,5,6,...],
//               "minStripCode", "maxStripCode", ... },
//     "properties": { controller settings: rates, patrol read, alarm, ... },
//     "manufacturing": { "stripCode", "writePolicy", "readPolicy", ... },
//     "oem": { "oemId", "snapshot", "lumidex" },
//     "enclosures": [ { "deviceId", "index", "slots", "vendor", "product", "revision",
//                       "serial", "sasAddress", "port", "position", "fans",
//                       "powerSupplies", "temperatureSensors", "alarms" } ],
//     "drives": [ { "deviceId", "sequence", "enclosureId" (65535 none), "enclosureIndex",
//                   "slot", "interface": "SAS"|"SATA", "media": "HDD"|"SSD",
//                   "blockSize", "rawBlocks", "nonCoercedBlocks", "coercedBlocks",
//                   "state" (firmware drive state, 0 unconfigured good),
//                   "vendor", "product", "revision", "serial", "wwn",
//                   "sasAddresses": [a0, a1], "ports": [p0, p1], "deviceSpeed",
//                   "linkSpeed", "temperature", "mediaErrors", "otherErrors",
//                   "predictiveFailures", "foreign", "spunUp",
//                   "security": { "fdeCapable", "fdeEnabled", "secured", "locked" } } ],
//     "battery": { "present", "typeCode", "voltageMv", "currentMa", "temperatureC",
//                  "fwStatus", "chargePercent", "nextLearnTime", "autoLearnMode", ...
//                  (every field: sim/dcmd_bbu.cpp) },
//     "config": { "arrays": [ { "ref", "drives": [deviceId...], ... } ],
//                 "virtualDrives": [ { "targetId", "sequence", "name", "raidLevel",
//                                      "arrays": [ref...], "sizeBlocks", "state", ... } ],
//                 "spares": [ { "deviceId", "dedicatedTo": [ref...], ... } ] },
//     "foreignConfigs": [ { "guid", "config": { same shape as "config" } } ],
//     "events": { "nextSeq": n, "bootSeq": n, "clearedSeq": n, "shutdownSeq": n,
//                 "log": [ { "seq", "time", "code", "class", "locale", "description", ... } ] },
//                 (event fields and sim::logEvent, the helper handlers call: sim/events.h)
//     "termLog": text of the firmware terminal log,
//     "backgroundOps": [ { "kind": "rebuild"|"copyback"|"clear"|"erase"|"patrol"|
//                                  "init"|"cc"|"reconstruct",
//                          "target": deviceId or targetId, "startedAt", "durationSec",
//                          "paused" } ],
//     "security": { "keyId", "keyDigest" (never the key itself), "keyAssigned",
//                   "keyFailed", "rebootRequired" },
//     "mfgData": { "serialNumber", "revision", "mfgDate", "reworkDate" },   (dcmd_ctrlmfg.cpp)
//     "firmwareKeys": [ "KEY=VALUE", ... ], "clockOffset": s, "clockUnset",
//     "flash": { "open", "size", "received", "digest", "busy", "maxImageBytes", ... }
//                                                                          (dcmd_flash.cpp)
//     info also: "images", "pendingImages", "imageSignature", "chipRevision",
//                "rawBytes": { "OFFSET": [bytes] }                         (dcmd_ctrlinfo.cpp)
//     "bios": { "bootTarget", "bootIsDrive", "disabled", "continueOnError", "autoSelectBoot",
//               "keyAgentFlags", "rawBytes" }                                (dcmd_bios.cpp)
//     "patrolRead": { "mode", "delay", "nextStart", "state", "iterations", ... },
//     "ccSchedule": { "supported", "mode", "excluded", "start", "delay", ... } (dcmd_pr.cpp)
//     "pdFwDownload": { "deviceId", "commands", "size", "received", "busyAnswers" },
//     drives and enclosures also: "firmwareDownloads", "firmwareImageBytes",
//     drives: "fwDownloadBlocked"                                     (passthru_fwdl.cpp)
//     "perfMon": { "interval", "startedAt", "running", "period", "metrics" } (dcmd_perfmon.cpp)
//     "ttyBattery": 0 off, 1 on, 2 off for this boot                     (dcmd_ttybbu.cpp)
//     drives also: "dpm": { "averages", "extended", "longest", "histogram" } (dcmd_dpm.cpp)
//   } ]
// }
#pragma once

#include <cstdint>
#include <string>

#include "SimCore.h"

namespace sim {

// Path of the state file: $QUARNLIB_SIM_STATE, else quarnlib-sim.json in the current folder.
std::string statePath();

// Options of a generated system (quarnsim init).
struct SystemSpec {
    int controllers = 1;
    int enclosures = 2;        // per controller (the default system has 1)
    int drives = 8;            // per controller, spread over the enclosures
    int directDrives = 1;      // of those, drives outside any enclosure
    std::string kinds = "mix"; // mix | sas-hdd | sas-ssd | sata-hdd | sata-ssd
    uint64_t sizeBlocks = 0;   // 0: a size per drive model
};

// The built-in default system (the state a missing file is created from).
Json defaultSystem();
Json buildSystem(const SystemSpec& plan);
// False when a drive of the plan would need a slot number that does not fit in a byte.
bool specFits(const SystemSpec& plan);

// The process's state for statePath(): loaded on first use (created from the
// default system when the file is missing). Null when the file cannot be read
// or parsed.
Json* loadedState();
// Writes the state to its file atomically (temporary file and rename, under a
// lock on "<file>.lock"). Answers false on failure.
bool saveState(const Json& state, const std::string& path);
bool saveLoadedState();
// Reads a state file (no caching). Null json on failure.
Json readStateFile(const std::string& path);

// The controller with the given library id, or null.
Json* findController(Json& state, uint32_t libraryId);

// Moves the virtual clock and completes background operations that end.
void advanceClock(Json& state, uint64_t seconds);

}  // namespace sim
