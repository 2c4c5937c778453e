// State of the simulated system: one JSON document, loaded once per process
// from the state file and saved after each request that changed it (StateLock::save).
//
// Outline (numbers are JSON numbers; sizes in 512-byte blocks unless named):
// {
//   "schema": 1,
//   "clock": seconds (virtual clock, Unix time; `quarnsim clock` moves it, a running
//            clock at each request ("clockRun": sim/SimClock.h), and the caller's
//            clock with $QUARNLIB_SIM_FOLLOW_CLOCK, see QuarnSimFollowClock),
//   "host": { "osName", "osVersion", "driverName", "driverVersion" },
//   "faults": [ { "target": "dcmd" | "pd" | "init" | "ctrllist" | "ctrlinfo",
//                 "opcode": n (dcmd opcode, or SCSI opcode for "pd"; absent = any),
//                 "controller": libraryId (absent = any),
//                 "status": n, "count": n (-1 = every call),
//                 "skip": n (matching requests let through first; absent = 0) } ],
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
//     "dpm": { "enabled", "maxCommands", "maxLatencyCommands", "unitsPerSecond", "clearedMask" },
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
//                   "security": { "fdeCapable", "fdeEnabled", "secured", "locked",
//                                 "foreignKey", "keyId", "keyDigest" } } ], (dcmd_security.cpp)
//     "battery": { "present", "typeCode", "voltageMv", "currentMa", "temperatureC",
//                  "fwStatus", "chargePercent", "nextLearnFwTime", "autoLearnMode", ...
//                  (every field: sim/dcmd_bbu.cpp) },
//     "config": { "arrays": [ { "ref", "drives": [deviceId...], ... } ],
//                 "virtualDrives": [ { "targetId", "sequence", "name", "raidLevel",
//                                      "arrays": [ref...], "sizeBlocks", "state", ... } ],
//                 (property, protection and bad-block keys: sim/dcmd_ldprops.cpp)
//                 "spares": [ { "deviceId", "dedicatedTo": [ref...], ... } ] },
//     "foreignConfigs": [ { "guid", "config": { same shape as "config" } } ],
//     "events": { "nextSeq": n, "bootSeq": n, "clearedSeq": n, "shutdownSeq": n,
//                 "log": [ { "seq", "time", "code", "class", "locale", "description", ... } ] },
//                 (event fields and sim::logEvent, the helper handlers call: sim/events.h)
//     "termLog": text of the firmware terminal log,
//     "backgroundOps": [ { "kind": "rebuild"|"copyback"|"clear"|"erase"|"patrol"|
//                                  "init"|"cc"|"bgi"|"reconstruct"|"vdErase"|"learn",
//                          "target": deviceId or targetId, "startedAt", "durationSec",
//                          "paused" } ] (each ends on the virtual clock: sim::advanceClock),
//     "ldOpSeconds": { "cc", "init", "fullInit" } (sim/dcmd_ldops.cpp),
//     "security": { "keyId", "keyDigest" (never the key itself), "keyAssigned",
//                   "keyFailed", "rebootRequired", "ekms", "lockKeyBinding",
//                   "pendingDigest", "pendingKeyId" },                     (dcmd_security.cpp)
//     secure erases: backgroundOps "erase" (drive) and "vdErase" (virtual drive) with
//                    "mode", "patternA", "patternB", "deleteVd"; virtual drives: "encryption" (1
//                    secured); info: "driveSecurity", "externalKeyMgmt", "allowedOpsQuery"
//     "mfgData": { "serialNumber", "revision", "mfgDate", "reworkDate" },   (dcmd_ctrlmfg.cpp)
//     "firmwareKeys": [ "KEY=VALUE", ... ], "clockOffset": s, "clockUnset",
//     "flash": { "open", "size", "received", "digest", "busy", "maxImageBytes", "nextPart",
//                "unreadable", ... }
//                                                                          (dcmd_flash.cpp)
//     info also: "images", "pendingImages", "imageSignature", "chipRevision",
//                "rawBytes": { "OFFSET": [bytes] }                         (dcmd_ctrlinfo.cpp)
//     "phys": [ { "sasAddress", "phyId", "deviceBits", "targetBits", "linkRate", "disabled",
//                 "errors": { "invalidDword", "disparity", "lossOfSync", "resetProblem" } } ]
//             (absent: derived from the enclosures and direct drives), "phyCount",
//     "connectors": [ { "name", "kind", "mode" } ] (absent: two internal connectors)
//     "pulledDrives": [ drives out of their slots ]                       (SimDrills.h)
//     (also read: battery "absentStatus"; info "memoryUncorrectableErrors", "sasConnectorInfo")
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
//     drive states, missing rows, locate, removal, rebuild/clear/copyback: "jbodConversionsLeft",
//     "rebuildSeconds", "clearSeconds", "copybackSeconds"; drive "locating",
//     "preparedForRemoval"; array row 65535 = missing      (dcmd_pdstate.cpp, dcmd_pdops.cpp)
//     enclosure services: enclosure "simModules", "voltageSensors", "slotElementType",
//     "bothSlotTypes", "ses"                                                 (passthru_ses.cpp)
//     "preservedCache": [targetId...]                                        (pinned_cache.h)
//     drives also: "idleSince" (spin-down of idle drives)                    (spin_down.h)
//   } ]
// }
#pragma once

#include <cstdint>
#include <string>

#include "sim/SimCore.h"

namespace simphy {

// The PHYs of a controller whose state lists none ("phys"): two connectors of four.
constexpr unsigned kDefaultPhys = 8;
// An enclosure's expander is attached through a wide port of up to four PHYs: those of
// its "port" (port * 4 onwards) that no drive outside an enclosure takes ("ports"[0]).
constexpr unsigned kPhysPerPort = 4;

}  // namespace simphy

namespace sim {

// Path of the state file: $QUARNLIB_SIM_STATE, else quarnlib-sim.json in the current folder.
std::string statePath();

// Options of a generated system (quarnsim init).
struct SystemSpec {
    int controllers = 1;
    int enclosures = 2;         // per controller
    int drives = 8;             // per controller, spread over the enclosures
    int directDrives = 1;       // of those, drives outside any enclosure
    std::string kinds = "mix";  // mix | sas-hdd | sas-ssd | sata-hdd | sata-ssd | sas-fde
    uint64_t sizeBlocks = 0;    // 0: a size per drive model
};

// The built-in default system (the state a missing file is created from).
Json defaultSystem();
Json buildSystem(const SystemSpec& plan);
// False when a drive of the plan would need a slot number that does not fit in a byte,
// or the drives outside the enclosures more PHYs than the enclosures leave free.
bool specFits(const SystemSpec& plan);
// How many drives outside the enclosures the plan's enclosures leave PHYs for.
int maxDirectDrives(const SystemSpec& plan);

// Exclusive hold of a state file: the lock on "<file>.lock" (anything but a
// regular file of this user's there is refused) for the life of the object. The
// state holds key digests and is private to its user: a state path that names
// anything but a regular file of the process's own user (a symbolic link, a FIFO,
// a device, a folder, another user's file) is refused before the lock is made or
// taken. The wait for another holder is bounded ($QUARNLIB_SIM_LOCK_WAIT seconds,
// 0 to 3600, default 30; any other value is refused); then ok() is false and
// error() says why. A process that waited that long once tries the lock only once
// at its next holds, until it has it again, so that a run of requests waits once.
// Every change reloads, changes and saves under one hold.
class StateLock {
public:
    explicit StateLock(const std::string& path);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    bool ok() const { return held_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // Reads the state; a missing file gives the default system (not yet saved).
    // A state that does not fit the table of sim/StateCheck.h is refused unless
    // `checked` is false (quarnsim set, which checks what it writes and so can
    // mend such a state).
    bool load(Json& out, bool* created = nullptr, bool checked = true);
    // Writes the state through the tool's file writer (toolos::openFile). Where the
    // writer can replace the file (one name, an owner and group the new file can
    // take, no extended attributes a new file there lacks) the save is atomic: a
    // private copy of a fresh name, renamed over the file once complete and on
    // disk. Otherwise the writer writes the file in place, with its guarantees,
    // waiting for another program's lock of the file no longer than for the
    // state's own lock. Copies that older builds' saves cut short left beside it
    // go at a process's first save. The file is private (it holds key digests): it
    // is made so before it is written, and one that is no longer this user's
    // regular file, or that others may use and cannot be made private, is
    // refused; a replaced file keeps the group of the one it replaces (as far as
    // the process may give it). False with the file as it was when it cannot
    // be written whole (or is larger than a state may be read). With `kept`, a
    // descriptor of the file saved is handed over open, or -1 when it could not
    // be opened again (the save succeeded all the same).
    bool save(const Json& state, int* kept = nullptr);
    // Writes a whole state text the same way.
    bool saveText(const std::string& text, int* kept = nullptr);
private:
    std::string path_;
    std::string error_;
    bool held_ = false;
    std::string readOnly_;  // why no lock could be made (reads only); empty: none
};

// One library request's hold on the state of statePath(): the lock is held
// from construction to destruction; state() reloads the file only when another
// process saved it since this one last read or wrote it.
class StateSession {
public:
    StateSession();
    ~StateSession();
    StateSession(const StateSession&) = delete;
    StateSession& operator=(const StateSession&) = delete;
    // Null when the file cannot be locked, read or parsed (error() says why).
    Json* state();
    const std::string& error() const { return error_; }
    // Ends the request; saves the state when it changed. False when the save
    // failed (error() says why): the process's copy is then dropped, the next
    // request reads the file.
    bool finish(bool changed);
private:
    StateLock lock_;
    Json* state_ = nullptr;
    std::string error_;
    bool finished_ = false;
};

// Requests that only read need no lock: while the file is unchanged since this
// process last read or wrote it, a request runs on the process's copy as it is.
// The copy, or null when the file must be read again (under a StateSession).
Json* currentCopy();
// Saves the copy after a request run on currentCopy() changed it. kStale when
// another process saved the file meanwhile: the copy is dropped and the request
// must run again under a StateSession.
// kFailed when it could not be saved (`why` then says why).
enum class Commit { kSaved, kFailed, kStale };
Commit commitCopy(std::string* why = nullptr);
// Drops the copy (a request on it ended half way).
void dropCopy();

// Writes the state to its file as StateLock::save does, under the lock. False on failure.
bool saveState(const Json& state, const std::string& path);
// Reads a state file (no caching, no lock). Null json on failure.
Json readStateFile(const std::string& path);
// The deepest nesting of arrays and objects a state file may have (the top
// object is level 1): deeper than any state the simulator writes (about 8
// levels) by a wide margin; the JSON writer recurses once per level.
constexpr int kMaxStateDepth = 64;
// False for a JSON text nested deeper than a state file may be.
bool jsonWithinDepth(const std::string& text);

// The controller with the given library id, or null. In the library's own
// state a controller is read from the file only when first found here.
Json* findController(Json& state, uint32_t libraryId);
// The same for a request that reads only a few members of the controller's
// drives: a controller not parsed yet is read into `scratch` (which the answer
// then points to) with each drive holding only the members `driveMembers` names
// (a null-terminated list); changes must go to findController's.
Json* findControllerWithDriveMembers(Json& state, uint32_t libraryId, Json& scratch, const char* const* driveMembers);
// The number of controllers and the library id of the i-th (`absent` when it
// has none), without reading the controllers.
size_t controllerCount(Json& state);
uint32_t controllerIdAt(Json& state, size_t i, uint32_t absent);

// Every controller of the loaded state read, and kept for this request.
void parseAllControllers(Json& state);

}  // namespace sim
