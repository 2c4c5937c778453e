// The state's shape and ranges, one table of nodes: what each member the
// simulator reads must be, and the range of each number it reads at a fixed width.
#include "sim/StateCheck.h"
#include "sim/JsonText.h"
#include "sim/CtrlSupport.h"
#include "sim/SimClock.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace sim {
namespace {

// Holds the rules for the simulator's JSON state as constant tables of nodes that point at one
// another, and checks values against them. One walk (check) goes over a parsed value, the other
// (checkText) over text as a cursor reads it; both find a member's rule through memberNode, so the
// tables serve both. A third entry follows a JSON pointer down the tables and then checks one
// value there. An empty message means the value fits; otherwise it gives the place and the first
// misfit. Members the tables don't name mostly pass unread, and an absent member is no misfit.
enum class Kind {
    kNumber,    // an integer from min to max
    kNumberIf,  // the same when it is a number; anything else is let be
    kText,
    kHex,  // a text of min to max hexadecimal digits
    kFlag,
    kObject,   // members: the ones checked; each: every member not named
    kIndexed,  // an object whose members are named by numbers from 0 to max (indexName); each: every member
    kArray,    // each: every element
    kTuple,    // an array of exactly the members' count; the i-th member checks the i-th element
    kUnknown,  // a member of an object whose names are known (Node::knows), by a name not among them
};

// Node and Member point at each other, so one of them has to be declared before it is defined.
struct Member;

// One rule. What min and max bound depends on the kind: the value of a number, the digit count of
// a hexadecimal text, the highest name of an indexed object (max alone). The other kinds leave
// them at 0.
struct Node {
    Kind kind;
    // Signed, while max is unsigned: together they hold both a lower bound such as -0xFFFFFFFF and
    // an upper one of UINT64_MAX, which no single 64-bit type could.
    int64_t min;
    uint64_t max;
    // May be null for an object without named members (memberNode tests for it). A tuple needs a
    // real list, since tupleSize reads it without a test.
    const Member* members;  // ends with a null key
    // Null on an object means that members outside the list are not checked. An array node needs
    // one, because check dereferences it for each element.
    const Node* each;
    // When set, an object's member that `members` does not name is one only when this knows its name.
    bool (*knows)(const char* name, size_t size) = nullptr;
};

// A named rule. The entry that ends a list has a null node too, so a loop must test the key before
// it uses the node. In a tuple the keys only make up the count: elements are found, and reported,
// by index.
struct Member {
    const char* key;
    const Node* node;
};

// The upper bound comes first because the lower one is mostly 0, so the arguments stand in the
// reverse order of the node's fields: number(32, 1) allows 1 to 32.
constexpr Node number(uint64_t max, int64_t min = 0) { return Node{Kind::kNumber, min, max, nullptr, nullptr}; }
// Keeps the address of the element's rule, not a copy, so that rule must live as long as this
// node; the tables here are constants at namespace scope.
constexpr Node arrayOf(const Node* each) { return Node{Kind::kArray, 0, 0, nullptr, each}; }
// Named members win over `each`. Left out, `each` is null and other members pass unchecked; given,
// it becomes the rule for every name outside the list.
constexpr Node objectOf(const Member* members, const Node* each = nullptr) {
    return Node{Kind::kObject, 0, 0, members, each};
}
// The bound is the highest name allowed, not a count: a record of 2,048 bytes takes 2047.
constexpr Node indexedBy(uint64_t max, const Node* each) { return Node{Kind::kIndexed, 0, max, nullptr, each}; }
// With the default minimum of 0 an empty string fits; a text that must have at least one digit
// passes 1.
constexpr Node hexText(uint64_t most, int64_t fewest = 0) { return Node{Kind::kHex, fewest, most, nullptr, nullptr}; }
// Takes no length: tupleSize counts it from the list, so adding an entry to the list also changes
// the length an array must have.
constexpr Node tupleOf(const Member* members) { return Node{Kind::kTuple, 0, 0, members, nullptr}; }

const Node kU8 = number(0xFF);
const Node kU16 = number(0xFFFF);
const Node kU32 = number(0xFFFFFFFFu);
// Every unsigned 64-bit number passes the upper bound, so what this refuses is a negative number,
// a fraction or a value that is no number.
const Node kU64 = number(UINT64_MAX);
const Node kText{Kind::kText, 0, 0, nullptr, nullptr};
const Node kFlag{Kind::kFlag, 0, 0, nullptr, nullptr};
const Node kU8s = arrayOf(&kU8);
const Node kU16s = arrayOf(&kU16);
const Node kU64s = arrayOf(&kU64);
const Node kTexts = arrayOf(&kText);
const Node kU32s = arrayOf(&kU32);
// Counts the handlers read as an int.
const Node kInt = number(0x7FFFFFFF);
// A moment as the firmware keeps it: year, month, day, hour, minute, second.
const Member kMoment[] = {{"year", &kU16},  {"month", &kU8},  {"day", &kU8},     {"hour", &kU8},
                          {"minute", &kU8}, {"second", &kU8}, {nullptr, nullptr}};
// Exactly six elements: an array of five or seven is refused. Element 0 is held to 16 bits and the
// others to 8; these are widths, not calendar limits.
const Node kMomentNode = tupleOf(kMoment);

// Drive performance statistics: a part given replaces the derived one.
const Member kDpmAverages[] = {
    {"iops", &kU32}, {"rateKBs", &kU32}, {"responseUnits", &kU32}, {"queueDepth", &kU32}, {nullptr, nullptr}};
// As with every list here, any subset of the members fits, which is what lets a state give only
// some of the averages.
const Node kDpmAveragesNode = objectOf(kDpmAverages);
const Member kDpmExtended[] = {{"readSectors", &kU64},   {"writeSectors", &kU64},  {"fuaSectors", &kU64},
                               {"readCommands", &kU32},  {"writeCommands", &kU32}, {"fuaCommands", &kU32},
                               {"flushCommands", &kU32}, {nullptr, nullptr}};
const Node kDpmExtendedNode = objectOf(kDpmExtended);
const Node kCdb = hexText(32);  // up to 16 bytes
const Member kDpmCommand[] = {{"start", &kU32}, {"end", &kU32}, {"stamp", &kU32}, {"cdb", &kCdb}, {nullptr, nullptr}};
const Node kDpmCommandNode = objectOf(kDpmCommand);
const Node kDpmCommands = arrayOf(&kDpmCommandNode);
const Member kDriveDpm[] = {{"averages", &kDpmAveragesNode},
                            {"extended", &kDpmExtendedNode},
                            {"longest", &kDpmCommands},
                            {"histogram", &kU32s},
                            {nullptr, nullptr}};
const Node kDriveDpmNode = objectOf(kDriveDpm);

// A pulled drive's place in its array.
const Member kMissingFrom[] = {{"array", &kU16}, {"row", &kU64}, {nullptr, nullptr}};
const Node kMissingFromNode = objectOf(kMissingFrom);
const Member kSpare[] = {
    {"deviceId", &kU16}, {"dedicatedTo", &kU16s}, {"revertible", &kFlag}, {"affinity", &kFlag}, {nullptr, nullptr}};
const Node kSpareNode = objectOf(kSpare);
// A spare's record kept while the drive is no spare, its arrays by identity (simcfg::spareNamed).
const Member kNamedSpare[] = {{"spare", &kSpareNode}, {"arrays", &kTexts}, {nullptr, nullptr}};
const Node kNamedSpareNode = objectOf(kNamedSpare);

// A hot spare moved off a controller: that controller's library id, the spare's record
// and the arrays it is dedicated to, by their identities (sim/SimDrills.h).
const Member kSpareHome[] = {{"libraryId", &kU32}, {"spare", &kSpareNode}, {"arrays", &kTexts}, {nullptr, nullptr}};
const Node kSpareHomeNode = objectOf(kSpareHome);

const Member kDriveSecurity[] = {{"fdeCapable", &kFlag}, {"fdeEnabled", &kFlag}, {"secured", &kFlag},
                                 {"locked", &kFlag},     {"foreignKey", &kFlag}, {nullptr, nullptr}};
const Node kDriveSecurityNode = objectOf(kDriveSecurity);

// The configuration a drive carries away from its array (sim/dcmd_cfg.h).
extern const Node kConfigNode;
// Its "seq", the array's number its data is current as of (0: outdated), and "written", the
// one its record was written with; one without a number (written before arrays had one)
// holds nothing current, one without "written" is as new as its "seq".
const Member kOnDisk[] = {{"guid", &kText},    {"arrayGuid", &kText}, {"array", &kU16},   {"row", &kU64},
                          {"state", &kU16},    {"seq", &kU32},        {"written", &kU32}, {"config", &kConfigNode},
                          {"rowGone", &kFlag}, {nullptr, nullptr}};
// Uses the same configuration node as the controller's own "config", so the copy a drive carries
// obeys the same rules.
const Node kOnDiskNode = objectOf(kOnDisk);
// What a locked drive carries, unread until a key opens it (sim/security.h).
const Member kSealed[] = {{"missingFrom", &kMissingFromNode},
                          {"spare", &kSpareNode},
                          {"onDisk", &kOnDiskNode},
                          {nullptr, nullptr}};
// The parts are the very nodes that a drive and the spare list use for them, so a record fits or
// fails alike whether it is sealed or not.
const Node kSealedNode = objectOf(kSealed);

// Serves both "drives" and "pulledDrives" of a controller. There is no rule for other names, so a
// member added to the state but not here passes with whatever type it has; list it if a reader
// depends on its type or width.
const Member kDrive[] = {
    {"deviceId", &kU16},
    {"sequence", &kU16},
    {"enclosureId", &kU16},
    {"enclosureIndex", &kU8},
    {"slot", &kU8},
    {"interface", &kText},
    {"media", &kText},
    {"blockSize", &kU32},
    {"rawBlocks", &kU64},
    {"nonCoercedBlocks", &kU64},
    {"coercedBlocks", &kU64},
    {"state", &kU16},
    {"vendor", &kText},
    {"product", &kText},
    {"revision", &kText},
    {"serial", &kText},
    {"wwn", &kText},
    {"sasAddresses", &kU64s},
    {"ports", &kU8s},
    {"deviceSpeed", &kU8},
    {"linkSpeed", &kU8},
    {"temperature", &kU8},
    {"mediaErrors", &kU32},
    {"otherErrors", &kU32},
    {"predictiveFailures", &kU32},
    {"lastPredictiveFailureSeq", &kU32},
    {"foreign", &kFlag},
    {"spunUp", &kFlag},
    {"locating", &kFlag},
    {"preparedForRemoval", &kFlag},
    {"fwDownloadBlocked", &kFlag},
    {"security", &kDriveSecurityNode},
    {"dpm", &kDriveDpmNode},
    {"firmwareDownloads", &kInt},
    {"firmwareImageBytes", &kU32},
    {"missingFrom", &kMissingFromNode},
    {"onDisk", &kOnDiskNode},
    {"sealed", &kSealedNode},
    {"failed", &kFlag},
    {"jbod", &kFlag},
    {"lostAt", &kU32},
    {"heldSeq", &kU32},
    {"tookRow", &kFlag},
    {"spareHome", &kSpareHomeNode},
    {nullptr, nullptr},
};
const Node kDriveNode = objectOf(kDrive);
const Node kDrives = arrayOf(&kDriveNode);

// Status overrides of the enclosure's elements by kind: four status bytes an element.
const Node kSesElement = arrayOf(&kU8);
const Node kSesElements = arrayOf(&kSesElement);
// Names no members, so any element kind is accepted as a name, and its value must be an array of
// arrays of bytes. The number of bytes in an element is not judged by this table.
const Node kSesNode = objectOf(nullptr, &kSesElements);
const Member kEnclosure[] = {
    {"deviceId", &kU16},
    {"index", &kU8},
    {"slots", &kU8},
    {"port", &kU8},
    {"position", &kU8},
    {"sasAddress", &kU64},
    {"fans", &kU8},
    {"powerSupplies", &kU8},
    {"temperatureSensors", &kU8},
    {"alarms", &kU8},
    {"simModules", &kU8},
    {"voltageSensors", &kU8},
    {"slotElementType", &kU8},
    {"bothSlotTypes", &kFlag},
    {"kind", &kU8},
    {"faulty", &kFlag},
    {"vendor", &kText},
    {"product", &kText},
    {"revision", &kText},
    {"serial", &kText},
    {"ses", &kSesNode},
    {"firmwareDownloads", &kInt},
    {"firmwareImageBytes", &kU32},
    {nullptr, nullptr},
};
const Node kEnclosureNode = objectOf(kEnclosure);
const Node kEnclosures = arrayOf(&kEnclosureNode);

// The copy back a row owes: the revertible spare that holds it (its serial), the slot it
// copies back onto and the spare's record by identity.
const Member kOwed[] = {{"row", &kU64},         {"holder", &kText},  {"enclosureId", &kU16}, {"slot", &kU8},
                        {"spare", &kSpareNode}, {"arrays", &kTexts}, {nullptr, nullptr}};
const Node kOwedNode = objectOf(kOwed);
const Node kOwedList = arrayOf(&kOwedNode);
// An array's "seq": its sequence number, from 1 (1 when absent).
const Node kArraySeq = number(0xFFFFFFFFu, 1);
// "seq" starts at 1 here, while the "seq" in a drive's on-disk record may be 0, the mark of
// outdated data. Giving both the same node would either let an array have number 0 or refuse an
// outdated drive.
const Member kArray[] = {{"ref", &kU16},           {"drives", &kU16s},  {"sizeBlocks", &kU64}, {"guid", &kText},
                         {"revertTo", &kOwedList}, {"seq", &kArraySeq}, {"holders", &kTexts},  {nullptr, nullptr}};
const Node kArrayNode = objectOf(kArray);
// Declared ahead of its definition because configurations nest: one holds virtual drives, and the
// "mirror" of a virtual drive holds a configuration again. The walk still ends, since it goes down
// only where the value itself has something.
extern const Node kConfigNode;
const Member kSnapshot[] = {{"time", &kMomentNode}, {"name", &kText}, {nullptr, nullptr}};
const Node kSnapshotNode = objectOf(kSnapshot);
const Node kSnapshots = arrayOf(&kSnapshotNode);
const Member kSnapshotSource[] = {{"repository", &kU8},   {"sectors", &kU64},         {"auto", &kFlag},
                                  {"keepOldest", &kFlag}, {"snapshots", &kSnapshots}, {nullptr, nullptr}};
const Node kSnapshotSourceNode = objectOf(kSnapshotSource);
const Member kBadBlocks[] = {{"corrected", &kU64}, {"uncorrected", &kU64}, {nullptr, nullptr}};
const Node kBadBlocksNode = objectOf(kBadBlocks);
const Member kMirror[] = {{"config", &kConfigNode}, {nullptr, nullptr}};
const Node kMirrorNode = objectOf(kMirror);
// Reached through every configuration, a mirror's included. Policies and codes are held to a byte
// only; whether a code has a meaning is not decided here.
const Member kVirtualDrive[] = {
    {"targetId", &kU8},
    {"sequence", &kU16},
    {"raidLevel", &kU8},
    {"secondaryLevel", &kU8},
    {"arrays", &kU16s},
    {"sizeBlocks", &kU64},
    {"sectors", &kU64},
    {"state", &kU8},
    {"start", &kU64},
    {"blocksPerDrive", &kU64},
    {"name", &kText},
    {"snapshotName", &kText},
    {"stripCode", &kU8},
    {"access", &kU8},
    {"currentAccess", &kU8},
    {"defaultCache", &kU8},
    {"currentCache", &kU8},
    {"diskCache", &kU8},
    {"powerPolicy", &kU8},
    {"currentPowerPolicy", &kU8},
    {"encryption", &kU8},
    {"pi", &kU8},
    {"bgiDisabled", &kU8},
    {"consistent", &kFlag},
    {"dataLost", &kFlag},
    {"reconstructing", &kFlag},
    {"cachedData", &kFlag},
    {"lumidex", &kFlag},
    {"sscdOffline", &kFlag},
    {"repository", &kFlag},
    {"snapshot", &kSnapshotSourceNode},
    {"badBlocks", &kBadBlocksNode},
    {"mirror", &kMirrorNode},
    {"associations", &kU8s},
    {nullptr, nullptr},
};
const Node kVirtualDriveNode = objectOf(kVirtualDrive);
const Node kArrays = arrayOf(&kArrayNode);
const Node kVirtualDrives = arrayOf(&kVirtualDriveNode);
const Node kSpares = arrayOf(&kSpareNode);
// Shared by four places: the controller's configuration, a foreign one, the one in a drive's
// on-disk record and the one in a mirror. A change to this list changes what all four accept.
const Member kConfig[] = {{"arrays", &kArrays},
                          {"virtualDrives", &kVirtualDrives},
                          {"spares", &kSpares},
                          {nullptr, nullptr}};
const Node kConfigNode = objectOf(kConfig);
const Member kForeign[] = {{"config", &kConfigNode}, {"guid", &kText}, {nullptr, nullptr}};
const Node kForeignNode = objectOf(kForeign);
const Node kForeignConfigs = arrayOf(&kForeignNode);

// One list for all kinds of operation. The members are not tied to the value of "kind", so a
// rebuild that carries "newLevel" fits as long as the number is a byte.
const Member kOperation[] = {
    {"kind", &kText},       {"target", &kU32},           {"source", &kU16},    {"startedAt", &kU64},
    {"durationSec", &kU64}, {"paused", &kFlag},          {"deleteVd", &kFlag}, {"raidLevel", &kU8},
    {"addDrives", &kU16s},  {"removeDrives", &kU16s},    {"newLevel", &kU8},   {"newBlocksPerDrive", &kU64},
    {"full", &kFlag},       {"spare", &kNamedSpareNode}, {"smart", &kFlag},    {"targetSpare", &kNamedSpareNode},
    {"removeRows", &kU16s}, {nullptr, nullptr}};
const Node kOperationNode = objectOf(kOperation);
const Node kOperations = arrayOf(&kOperationNode);

// Every property is a byte or a 16-bit word of the properties record (flags may be true or false).
const Node kPropertyValue{Kind::kNumberIf, 0, 0xFFFF, nullptr, nullptr};
// The alarm's state is read as a flag only.
const Member kProperties[] = {{"sequence", &kU16}, {"perfTuning", &kU8s}, {"alarmEnabled", &kFlag}, {nullptr, nullptr}};
// The named members matter because the rule for the rest lets through whatever is not a number:
// without its own entry, "perfTuning" would pass as an array with its elements unread, and
// "sequence" could be a text. The node also serves "factoryProperties".
const Node kPropertiesNode = objectOf(kProperties, &kPropertyValue);

const Node kPercent = number(100);
// A signed 16-bit value, -32768 to 32767, for a battery's current, the one battery member that may
// be negative.
const Node kI16 = number(0x7FFF, -0x8000);
const Member kBatteryMode[] = {{"id", &kU8},           {"retentionHours", &kU8},     {"serviceLifeYears", &kU8},
                               {"temperatureC", &kU8}, {"transparentLearn", &kFlag}, {nullptr, nullptr}};
const Node kBatteryModeNode = objectOf(kBatteryMode);
const Node kBatteryModes = arrayOf(&kBatteryModeNode);
// The same name can have another width elsewhere: "temperatureC" is 16 bits here but 8 in a
// battery mode, and "serial" is a number here but a text for a drive.
const Member kBattery[] = {
    {"present", &kFlag},
    {"failed", &kFlag},
    {"sleeping", &kFlag},
    {"sealed", &kFlag},
    {"sohGood", &kFlag},
    {"modeSupported", &kFlag},
    {"transparentLearn", &kFlag},
    {"absentStatus", &kU32},
    {"typeCode", &kU8},
    {"typeDetail", &kU8},
    {"fwStatus", &kU32},
    {"voltageMv", &kU16},
    {"currentMa", &kI16},
    {"temperatureC", &kU16},
    {"packEnergyJ", &kU16},
    {"capacitance", &kU8},
    {"reserveSpace", &kU8},
    {"gasGaugeStatus", &kU16},
    {"chargePercent", &kPercent},
    {"absoluteChargePercent", &kPercent},
    {"maxErrorPercent", &kPercent},
    {"chargerStatus", &kU16},
    {"chargerState", &kU16},
    {"chargerControl", &kU16},
    {"chargingCurrentMa", &kU16},
    {"chargeTimeHours", &kU8},
    {"remainingMah", &kU16},
    {"fullCapacityMah", &kU16},
    {"runTimeToEmptyMin", &kU16},
    {"averageTimeToEmptyMin", &kU16},
    {"averageTimeToFullMin", &kU16},
    {"cycleCount", &kU16},
    {"capacityAlarmMah", &kU16},
    {"timeAlarmMin", &kU16},
    {"manufactureDate", &kText},
    {"designCapacity", &kU16},
    {"designVoltageMv", &kU16},
    {"specificationInfo", &kU16},
    {"serial", &kU16},
    {"packConfiguration", &kU16},
    {"manufacturer", &kText},
    {"deviceName", &kText},
    {"chemistry", &kText},
    {"moduleVersion", &kText},
    {"appData", &kU8},
    {"learnPeriodSec", &kU32},
    {"nextLearnTime", &kU64},
    {"nextLearnFwTime", &kU32},
    {"learnDelayHours", &kU8},
    {"autoLearnMode", &kU8},
    {"bbuMode", &kU8},
    {"learnDurationSec", &kU64},
    {"modes", &kBatteryModes},
    {"eeprom", &kU8s},
    {"fru", &kText},
    {nullptr, nullptr},
};
const Node kBatteryNode = objectOf(kBattery);

const Member kImage[] = {{"name", &kText}, {"version", &kText}, {nullptr, nullptr}};
const Node kImageNode = objectOf(kImage);
const Node kImages = arrayOf(&kImageNode);
// Bytes of the 2,048-byte record from the offset that names them.
const Node kRawBytes = indexedBy(2047, &kU8s);
// The operations the firmware announces, a flag each by its name.
const Node kOperationFlags{Kind::kObject, 0, 0, nullptr, &kFlag, simctrl::isOperationName};
// Configuration limits: an array record holds 32 drives, a virtual drive's record 8 spans;
// a controller reports none below 1 but the virtual drives per array, 0 there meaning 16.
const Node kArmsLimit = number(32, 1);
const Node kSpansLimit = number(8, 1);
const Node kCountLimit = number(0xFF, 1);
// "supported" is stricter than the other members: its node has a name test, so a misspelled
// operation is reported instead of passing unread as other unlisted names do.
const Member kInfo[] = {
    {"productName", &kText},
    {"serialNumber", &kText},
    {"firmwareVersion", &kText},
    {"firmwareDate", &kText},
    {"firmwareTime", &kText},
    {"biosVersion", &kText},
    {"bootBlockVersion", &kText},
    {"packageVersion", &kText},
    {"chipRevision", &kText},
    {"imageSignature", &kText},
    {"images", &kImages},
    {"pendingImages", &kImages},
    {"rawBytes", &kRawBytes},
    {"sasAddress", &kU64},
    {"backEndPorts", &kU8},
    {"maxSpans", &kSpansLimit},
    {"maxLds", &kCountLimit},
    {"maxLdsPerArray", &kU8},
    {"memoryMB", &kU16},
    {"memoryUncorrectableErrors", &kU16},
    {"raidLevels", &kU8s},
    {"spanning", &kFlag},
    {"minStripCode", &kU8},
    {"maxStripCode", &kU8},
    {"eccBucketCount", &kU16},
    {"forwardCompatibility", &kU16},
    {"backwardCompatibility", &kU16},
    {"maxLumidexGB", &kU16},
    {"lumidexGB", &kU16},
    {"rocTemperatureC", &kU8},
    {"controllerTemperatureC", &kU8},
    {"alarmPresent", &kFlag},
    {"allowedOpsQuery", &kFlag},
    {"badBlockTable", &kFlag},
    {"breakMirror", &kFlag},
    {"controllerTemperatureSensor", &kFlag},
    {"diskCachePolicy", &kFlag},
    {"driveSecurity", &kFlag},
    {"emergencySpareInfo", &kFlag},
    {"expansionWithoutDrives", &kFlag},
    {"externalKeyMgmt", &kFlag},
    {"flashPresent", &kFlag},
    {"foreignImportAll", &kFlag},
    {"hddSasSataMix", &kFlag},
    {"lumidexManualAssociation", &kFlag},
    {"maxPowerSavingWithoutCaching", &kFlag},
    {"memoryPresent", &kFlag},
    {"morePhys", &kFlag},
    {"nvramPresent", &kFlag},
    {"pdTemperature", &kFlag},
    {"perfMon", &kFlag},
    {"perfTuning", &kFlag},
    {"powerSaving", &kFlag},
    {"protectionInformation", &kFlag},
    {"realTimeScheduling", &kFlag},
    {"revertibleHotSpares", &kFlag},
    {"rocTemperatureSensor", &kFlag},
    {"sasConnectorInfo", &kFlag},
    {"spinDown", &kFlag},
    {"spinUpBeforeConfig", &kFlag},
    {"ssdHddMix", &kFlag},
    {"ssdPatrolReadSupported", &kFlag},
    {"ssdSasSataMix", &kFlag},
    {"suspendResume", &kFlag},
    {"supported", &kOperationFlags},
    {"maxArms", &kArmsLimit},
    {"maxArrays", &kCountLimit},
    {"maxParallelCommands", &kU16},
    {"maxSgeCount", &kU16},
    {"maxTransferSectors", &kU32},
    {"maxStripsPerIo", &kU16},
    {"nvramKB", &kU16},
    {"flashMB", &kU16},
    {nullptr, nullptr},
};
const Node kInfoNode = objectOf(kInfo);
const Member kSecurity[] = {{"keyAssigned", &kFlag},   {"keyFailed", &kFlag},    {"rebootRequired", &kFlag},
                            {"ekms", &kFlag},          {"lockKeyBinding", &kU8}, {"keyId", &kText},
                            {"pendingKeyId", &kText},  {"keyDigest", &kText},    {"escrowDigest", &kText},
                            {"pendingDigest", &kText}, {nullptr, nullptr}};
const Node kSecurityNode = objectOf(kSecurity);
// The manufacturing defaults: a byte each but for these.
const Member kManufacturing[] = {{"sasAddress", &kU64},
                                 {"spinDownTime", &kU16},
                                 {"joinMirrorDisabled", &kFlag},
                                 {nullptr, nullptr}};
const Node kManufacturingNode = objectOf(kManufacturing, &kU8);
const Member kDate[] = {{"year", &kU32}, {"month", &kU32}, {"day", &kU32}, {nullptr, nullptr}};
// An object with named parts, unlike kMomentNode, which is an array read by position; the two
// forms do not stand in for each other.
const Node kDateNode = objectOf(kDate);
const Member kMfgData[] = {{"serialNumber", &kText},
                           {"revision", &kText},
                           {"mfgDate", &kDateNode},
                           {"reworkDate", &kDateNode},
                           {nullptr, nullptr}};
const Node kMfgDataNode = objectOf(kMfgData);
const Member kCaptureFilter[] = {{"kind", &kU8}, {"code", &kU32}, {nullptr, nullptr}};
const Node kCaptureFilterNode = objectOf(kCaptureFilter);
const Node kCaptureFilters = arrayOf(&kCaptureFilterNode);
const Member kCapture[] = {{"enabled", &kFlag}, {"running", &kFlag},           {"mode", &kU8},    {"value", &kU32},
                           {"data", &kText},    {"filters", &kCaptureFilters}, {nullptr, nullptr}};
const Node kCaptureNode = objectOf(kCapture);
const Member kPci[] = {{"vendorId", &kU16}, {"deviceId", &kU16}, {"subVendorId", &kU16}, {"subDeviceId", &kU16},
                       {"bus", &kU32},      {"device", &kU8},    {"function", &kU8},     {nullptr, nullptr}};
const Node kPciNode = objectOf(kPci);

// The class is a signed byte, written either way.
const Node kEventClass = number(0xFF, -0x80);
const Member kEvent[] = {{"seq", &kU32},          {"time", &kU64},         {"stamp", &kU32},  {"code", &kU32},
                         {"locale", &kU16},       {"class", &kEventClass}, {"argType", &kU8}, {"args", &kText},
                         {"description", &kText}, {nullptr, nullptr}};
const Node kEventNode = objectOf(kEvent);
const Node kEventLog = arrayOf(&kEventNode);
const Member kEventFields[] = {{"nextSeq", &kU32},       {"bootSeq", &kU32},  {"clearedSeq", &kU32},
                               {"shutdownSeq", &kU32},   {"log", &kEventLog}, {"capacity", &kU32},
                               {"countOverride", &kU32}, {"arriving", &kU32}, {nullptr, nullptr}};
const Node kEventsNode = objectOf(kEventFields);

// Seconds from the virtual clock to the controller's own, either way: up to every offset
// -AdpSetTime leaves.
const Node kClockOffset = number(uint64_t(sim::kClockOffsetMax), -0xFFFFFFFFLL);

// The OEM record: a byte each.
const Node kOemNode = objectOf(nullptr, &kU8);
const Member kDpm[] = {{"enabled", &kFlag},       {"maxCommands", &kU16}, {"maxLatencyCommands", &kU16},
                       {"unitsPerSecond", &kU32}, {"clearedMask", &kU32}, {nullptr, nullptr}};
const Node kDpmNode = objectOf(kDpm);
const Node kLinkRate = number(0x3F);  // six bits of the entry's byte
const Member kPhyErrors[] = {
    {"invalidDword", &kU32}, {"disparity", &kU32}, {"lossOfSync", &kU32}, {"resetProblem", &kU32}, {nullptr, nullptr}};
const Node kPhyErrorsNode = objectOf(kPhyErrors);
const Member kPhy[] = {{"sasAddress", &kU64},       {"phyId", &kU8},      {"disabled", &kFlag},
                       {"deviceBits", &kU8},        {"targetBits", &kU8}, {"linkRate", &kLinkRate},
                       {"errors", &kPhyErrorsNode}, {nullptr, nullptr}};
const Node kPhyNode = objectOf(kPhy);
const Node kPhys = arrayOf(&kPhyNode);
// Each name leads straight to one byte, whereas the controller's "rawBytes" has an array of bytes
// under each name.
const Node kPhyLinkSpeeds = indexedBy(0xFF, &kU8);
const Member kConnector[] = {{"name", &kText}, {"kind", &kU8}, {"mode", &kU8}, {nullptr, nullptr}};
const Node kConnectorNode = objectOf(kConnector);
const Node kConnectors = arrayOf(&kConnectorNode);
const Member kSnapshotView[] = {{"source", &kU8},         {"targetId", &kU8},        {"time", &kMomentNode},
                                {"snapshotName", &kText}, {"name", &kText},          {"sectors", &kU64},
                                {"access", &kU8},         {"created", &kMomentNode}, {nullptr, nullptr}};
const Node kSnapshotViewNode = objectOf(kSnapshotView);
const Node kSnapshotViews = arrayOf(&kSnapshotViewNode);
const Member kLdOpSeconds[] = {{"cc", &kU64}, {"init", &kU64}, {"fullInit", &kU64}, {nullptr, nullptr}};
const Node kLdOpSecondsNode = objectOf(kLdOpSeconds);
const Member kPatrolRead[] = {{"mode", &kU8},       {"maxConcurrent", &kU8}, {"onSsd", &kU8},
                              {"nextStart", &kU32}, {"delay", &kU32},        {"iterations", &kU32},
                              {"state", &kU8},      {"runSeconds", &kU64},   {nullptr, nullptr}};
const Node kPatrolReadNode = objectOf(kPatrolRead);
const Member kCcSchedule[] = {{"supported", &kFlag}, {"mode", &kU8},         {"excluded", &kU16s},
                              {"start", &kU32},      {"delay", &kU32},       {"iterations", &kU32},
                              {"state", &kU8},       {"vdsCompleted", &kU8}, {"checking", &kU8s},
                              {"pending", &kU8s},    {nullptr, nullptr}};
const Node kCcScheduleNode = objectOf(kCcSchedule);
// Metrics may have any name; only their values are held to 32 bits.
const Node kMetricsNode = objectOf(nullptr, &kU32);
const Member kPerfMon[] = {{"interval", &kU16}, {"startedAt", &kU64},       {"running", &kFlag},
                           {"period", &kU64},   {"metrics", &kMetricsNode}, {nullptr, nullptr}};
const Node kPerfMonNode = objectOf(kPerfMon);
const Node kBiosRawBytes = indexedBy(63, &kU8);  // bytes of the 64-byte record by offset
const Member kBios[] = {{"bootTarget", &kU16},        {"disabled", &kU8},      {"continueOnError", &kU8},
                        {"bootIsDrive", &kU8},        {"keyAgentFlags", &kU8}, {"autoSelectBoot", &kU8},
                        {"rawBytes", &kBiosRawBytes}, {nullptr, nullptr}};
const Node kBiosNode = objectOf(kBios);
const Member kFlashComponent[] = {{"tag", &kText}, {"version", &kText}, {"package", &kText}, {nullptr, nullptr}};
const Node kFlashComponentNode = objectOf(kFlashComponent);
const Node kFlashComponents = arrayOf(&kFlashComponentNode);
const Node kDigest = hexText(16, 1);  // 64 bits
const Member kFlash[] = {{"open", &kFlag},
                         {"busy", &kFlag},
                         {"size", &kU64},
                         {"received", &kU64},
                         {"digest", &kDigest},
                         {"flashed", &kDigest},
                         {"components", &kFlashComponents},
                         {"maxImageBytes", &kU64},
                         {nullptr, nullptr}};
const Node kFlashNode = objectOf(kFlash);
const Member kPdFwDownload[] = {{"busyAnswers", &kInt}, {"deviceId", &kU16}, {"commands", &kU8},   {"sent", &kU8},
                                {"size", &kU32},        {"received", &kU32}, {"deferred", &kFlag}, {nullptr, nullptr}};
const Node kPdFwDownloadNode = objectOf(kPdFwDownload);

// The top list for one controller, used both when the whole state is checked and when
// checkControllerText looks up a single member by name. A name that is not here yields a null
// node, and its value is stepped over unchecked.
const Member kController[] = {
    {"libraryId", &kU32},
    {"info", &kInfoNode},
    {"drives", &kDrives},
    {"pulledDrives", &kDrives},
    {"enclosures", &kEnclosures},
    {"config", &kConfigNode},
    {"foreignConfigs", &kForeignConfigs},
    {"backgroundOps", &kOperations},
    {"properties", &kPropertiesNode},
    {"events", &kEventsNode},
    {"battery", &kBatteryNode},
    {"pci", &kPciNode},
    {"security", &kSecurityNode},
    {"manufacturing", &kManufacturingNode},
    {"mfgData", &kMfgDataNode},
    {"eventCapture", &kCaptureNode},
    {"preservedCache", &kU8s},
    {"firmwareKeys", &kTexts},
    // Durations and counts the handlers read as an int.
    {"rebuildSeconds", &kInt},
    {"copybackSeconds", &kInt},
    {"clearSeconds", &kInt},
    {"reconstructSeconds", &kInt},
    {"clockOffset", &kClockOffset},
    {"clockUnset", &kFlag},
    {"jbodConversionsLeft", &kInt},
    {"nextVdSequence", &kU32},
    {"nextArrayGuid", &kU32},
    {"phyCount", &kInt},
    {"ttyBattery", &kU8},
    {"termLog", &kText},
    {"oem", &kOemNode},
    {"dpm", &kDpmNode},
    {"phys", &kPhys},
    {"phyLinkSpeeds", &kPhyLinkSpeeds},
    {"connectors", &kConnectors},
    {"snapshotViews", &kSnapshotViews},
    {"ldOpSeconds", &kLdOpSecondsNode},
    {"factoryProperties", &kPropertiesNode},
    {"patrolRead", &kPatrolReadNode},
    {"ccSchedule", &kCcScheduleNode},
    {"perfMon", &kPerfMonNode},
    {"bios", &kBiosNode},
    {"flash", &kFlashNode},
    {"pdFwDownload", &kPdFwDownloadNode},
    {nullptr, nullptr},
};
const Node kControllerNode = objectOf(kController);
// check recognises the list of controllers by this node's address, so the "controllers" entry of
// kTop must point at this very node; an equal copy would not be skipped when asked.
const Node kControllers = arrayOf(&kControllerNode);

const Node kFaultStatus = number(0x7FFFFFFF);
// Differs from kFaultStatus only in also allowing -1.
const Node kFaultCount = number(0x7FFFFFFF, -1);
const Member kFault[] = {{"target", &kText},        {"opcode", &kU32},       {"controller", &kU32},
                         {"status", &kFaultStatus}, {"count", &kFaultCount}, {"skip", &kFaultStatus},
                         {nullptr, nullptr}};
const Node kFaultNode = objectOf(kFault);
const Node kFaults = arrayOf(&kFaultNode);

const Member kHost[] = {
    {"osName", &kText}, {"osVersion", &kText}, {"driverName", &kText}, {"driverVersion", &kText}, {nullptr, nullptr}};
const Node kHostNode = objectOf(kHost);

const Member kTop[] = {
    {"clock", &kU32}, {"controllers", &kControllers}, {"faults", &kFaults}, {"host", &kHostNode}, {nullptr, nullptr}};
const Node kTopNode = objectOf(kTop);

// A member's name as a token of a JSON pointer.
std::string token(const std::string& key) { return (Json::json_pointer() / key).to_string().substr(1); }

// The JSON library keeps non-negative numbers from a text as unsigned and negative ones as signed,
// while a number set from a signed C++ value stays signed, so both forms are tested. The unsigned
// test has to come first, because is_number_integer is true for unsigned numbers too and reading
// 2^64 - 1 as signed would give -1. A float is refused even when whole, such as 1.0.
bool inRange(const Json& v, const Node& n) {
    if (v.is_number_unsigned()) {
        const uint64_t x = v.get<uint64_t>();
        // The lower bound is converted only when positive. A minimum of -32768 turned into
        // unsigned would become a number near 2^64 and refuse every ordinary value.
        return x <= n.max && (n.min <= 0 || x >= static_cast<uint64_t>(n.min));
    }
    if (v.is_number_integer()) {
        int64_t x = v.get<int64_t>();
        // The sign is tested before the conversion for the same reason: -5 against -32768 to 32767
        // passes the minimum and then skips the maximum, which it would fail as a huge unsigned
        // number.
        return x >= n.min && (x < 0 || static_cast<uint64_t>(x) <= n.max);
    }
    return false;  // a fraction or a number beyond 64 bits
}

// Counts entries up to the null key, 6 for kMoment. The list must not be null.
size_t tupleSize(const Node& n) {
    size_t count = 0;
    while (n.members[count].key) ++count;
    return count;
}

// Shared by check and checkValueAt, so both word a bad name the same way.
std::string indexRange(const Node& n) { return "from 0 to " + std::to_string(n.max); }

// The type is tested first because get_ref throws on a value that is not a string. The length is
// compared before any digit is looked at, and hexDigit is called for its verdict only; the digit's
// value is dropped.
bool hexFits(const Json& v, const Node& n) {
    if (!v.is_string()) return false;
    const std::string& text = v.get_ref<const std::string&>();
    if (text.size() < static_cast<uint64_t>(n.min) || text.size() > n.max) return false;
    uint8_t digit;
    for (char c : text)
        if (!hexDigit(c, digit)) return false;
    return true;
}

// Stands for a refused name. It has to be a node of its own, since a null result from memberNode
// already means that the member is let be.
const Node kUnknownName{Kind::kUnknown, 0, 0, nullptr, nullptr};

// Finds the rule for a member: first the named ones, then the name test if the object has one,
// then the rule for all others, which may be null. The key comes as pointer and length because
// checkText can pass a piece of the text it reads, with no terminator after it.
const Node* memberNode(const Node& n, const char* key, size_t size) {
    for (const Member* m = n.members; m && m->key; ++m)
        if (m->key[0] == *key && strncmp(m->key, key, size) == 0 && m->key[size] == 0) return m->node;
    // Only reached by a name outside the list, so a listed member needs no approval from the name
    // test.
    if (n.knows && !n.knows(key, size)) return &kUnknownName;
    return n.each;
}
const Node* memberNode(const Node& n, const std::string& key) { return memberNode(n, key.c_str(), key.size()); }

// Checks `v` against `n`; `at` is its place. `skipControllers`: the top's
// "controllers" is checked to be an array only.
std::string check(const Json& v, const Node& n, const std::string& at, bool skipControllers = false) {
    // Returns at the first misfit, so a message tells of one problem even if the value has
    // several.
    switch (n.kind) {
    case Kind::kNumberIf:
        // What is no number passes; a number falls through to the same range test as kNumber, so
        // the two cases must stay next to each other in this order.
        if (!v.is_number()) return std::string();
        [[fallthrough]];
    case Kind::kNumber:
        if (inRange(v, n)) return std::string();
        return at + ": not an integer from " + std::to_string(n.min) + " to " + std::to_string(n.max);
    case Kind::kText: return v.is_string() ? std::string() : at + ": not a string";
    case Kind::kHex:
        if (hexFits(v, n)) return std::string();
        return at + ": not a string of " + std::to_string(n.min) + " to " + std::to_string(n.max) +
               " hexadecimal digits";
    // Only a JSON true or false fits; 0 and 1 are refused.
    case Kind::kFlag: return v.is_boolean() ? std::string() : at + ": not true or false";
    // The value is not looked at: the name alone is the misfit.
    case Kind::kUnknown: return at + ": not a name the simulator knows here";
    case Kind::kTuple:
        // The length is compared before the loop because the loop takes its rules by the array's
        // index: with one element too many it would reach the list's end entry, whose node is
        // null.
        if (!v.is_array() || v.size() != tupleSize(n)) return at + ": not an array of " + std::to_string(tupleSize(n));
        for (size_t i = 0; i < v.size(); ++i) {
            std::string why = check(v[i], *n.members[i].node, at + "/" + std::to_string(i));
            if (!why.empty()) return why;
        }
        return std::string();
    case Kind::kArray:
        if (!v.is_array()) return at + ": not an array";
        // Placed after the type test and before the elements, so a skipped list of controllers
        // must still be an array.
        if (skipControllers) return std::string();
        for (size_t i = 0; i < v.size(); ++i) {
            std::string why = check(v[i], *n.each, at + "/" + std::to_string(i));
            if (!why.empty()) return why;
        }
        return std::string();
    case Kind::kIndexed:
    case Kind::kObject:
        if (!v.is_object()) return at + ": not an object";
        // Goes over the members the value has, not over those of the table, which is why a missing
        // member is not reported.
        for (auto it = v.begin(); it != v.end(); ++it) {
            uint64_t index;
            // Judges the name only; the number it stands for is not used here. An indexed node has
            // no named members, so the lookup that follows gives its `each`.
            if (n.kind == Kind::kIndexed && !indexName(it.key(), n.max, index))
                return at + "/" + token(it.key()) + ": not named by a number " + indexRange(n);
            const Node* m = memberNode(n, it.key());
            if (!m) continue;
            // The flag is handed down only to the controllers' own node. Passed on to every
            // member, it would also leave the elements of "faults" unchecked.
            std::string why = check(it.value(), *m, at + "/" + token(it.key()), skipControllers && m == &kControllers);
            if (!why.empty()) return why;
        }
        return std::string();
    }
    // Every kind returns inside the switch; this gives the function a result on the path after it
    // as well.
    return std::string();
}

// A place in a text being checked, spelled out only for a misfit.
struct Place {
    // Links to the place one level up, which lives in a caller's stack frame, so a Place is valid
    // only during the calls below the one that made it.
    const Place* up;
    // Not owned and not necessarily terminated; read it together with the length.
    const char* key;  // null: the index-th element of an array
    size_t index;     // else the key's length
    // Builds the pointer from the root down by recursion: "controllers", element 0, then "drives"
    // give /controllers/0/drives. Names go through token, so a slash within a name is escaped, not
    // taken for a separator.
    std::string pointer() const {
        std::string head = up ? up->pointer() : std::string();
        return head + "/" + (key ? token(std::string(key, index)) : std::to_string(index));
    }
};

// The same check over a text the quick reader steps through: the cursor is at
// a value at nesting `depth`. False when the quick reader declines the text;
// the first misfit goes to `why`, and the value is stepped over all the same.
bool checkText(JsonCursor& c, const Node* n, int depth, const Place& at, std::string& why) {
    // Set anew at each value. The recursion keeps the count itself, adding one for each array or
    // object it has stepped into.
    c.setDepth(depth);
    // Without a rule, or once a misfit has been found, the value is only stepped over. The rest of
    // the text still has to be read, so the cursor ends up after the value and a text the reader
    // declines is still noticed.
    if (!n || !why.empty()) return c.skipValue();
    const char next = c.peek();
    // The first character and the rule must agree before the walk goes in element by element.
    // Tuples and indexed objects are left to the branch below, which reads them whole and gives
    // them to check.
    const bool array = next == '[' && n->kind == Kind::kArray;
    const bool object = next == '{' && n->kind == Kind::kObject;
    if (!array && !object) {
        // What fits without reading it: a string as a text, a literal as a flag.
        if ((next == '"' && n->kind == Kind::kText) || ((next == 't' || next == 'f') && n->kind == Kind::kFlag) ||
            (n->kind == Kind::kNumberIf && next != '-' && (next < '0' || next > '9')))
            return c.skipValue();
        Json v;
        // An array or object where the rule wants something else is a misfit by its type alone. An
        // empty one in its place gives check the same message without building contents that may
        // be large. Tuples and indexed objects are excluded because their contents decide.
        if ((next == '[' || next == '{') && n->kind != Kind::kTuple && n->kind != Kind::kIndexed) {
            v = next == '[' ? Json::array() : Json::object();
            if (!c.skipValue()) return false;
        } else if (!c.value(v)) {
            return false;
        }
        // Checked with an empty place, so the message starts with a colon or with the path inside
        // the value. The outer place is put in front only on a misfit:
        // /controllers/0/drives/3/slot followed by ": not an integer from 0 to 255".
        why = check(v, *n, std::string());
        if (!why.empty()) why.insert(0, at.pointer());  // its place, spelled out only now
        return true;
    }
    // Steps over the opening bracket that peek has already seen.
    c.take(next);
    const char close = array ? ']' : '}';
    // An empty array or object ends here; the loop expects at least one element or member.
    if (c.take(close)) return true;
    // Holds a key that needs decoding. Each nesting level has its own, so the key and the Place
    // pointing into it stay intact while the member's value is checked further down.
    std::string escaped;
    KeyOrder order;
    for (size_t i = 0;; ++i) {
        bool ok;
        if (array) {
            // The index is kept in the Place as a number and turned into text only if a misfit has
            // to be reported.
            ok = checkText(c, n->each, depth + 1, Place{&at, nullptr, i}, why);
        } else {
            const char* key;
            size_t size;
            // A key without escapes is used where it stands in the text; string is the second
            // attempt, decoding into the buffer of this level.
            if (!c.plainString(key, size)) {
                if (!c.string(escaped)) return false;
                key = escaped.c_str();
                size = escaped.size();
            }
            // The order follows the text: the key is judged, the colon taken, and only then is the
            // cursor at the member's value. A key that `order` turns down declines the whole text,
            // just as a missing colon does.
            ok = order.next(key, size) && c.take(':') &&
                 checkText(c, memberNode(*n, key, size), depth + 1, Place{&at, key, size}, why);
        }
        // False says nothing about the rules, only that the reader gave up on the text; a misfit
        // travels in `why` with a true result.
        if (!ok) return false;
        if (c.take(close)) return true;
        // After a value there is either the closing bracket, tested just before, or a comma;
        // anything else declines the text.
        if (!c.take(',')) return false;
    }
}

}  // namespace

// Checks one member of one controller with the cursor at the member's value, without going through
// the top of the state. The two places made here supply the start of the path, so index 2 and key
// "bios" report under /controllers/2/bios; 11 is the length of "controllers". `why` must be empty
// on entry, or the value is only stepped over.
bool checkControllerText(JsonCursor& c, int depth, size_t index, const std::string& key, std::string& why) {
    const Place list{nullptr, "controllers", 11}, controller{&list, nullptr, index};
    return checkText(c, memberNode(kControllerNode, key), depth, Place{&controller, key.c_str(), key.size()}, why);
}

// The flag is turned round for check. With `controllers` false the list only has to be an array,
// which suits a caller that checks the controllers' members one by one.
std::string checkState(const Json& state, bool controllers) { return check(state, kTopNode, "", !controllers); }

// Follows the pointer through the tables, not through a state, so the place need not exist yet.
// For /controllers/0/drives/3/slot it goes from the top over the controllers and the drives to the
// byte rule, and a value of 256 is refused. Where the path leaves what the tables know, the value
// is accepted.
std::string checkValueAt(const std::string& pointer, const Json& value) {
    const Node* n = &kTopNode;
    // An empty pointer means the whole state: the loop does not run and the value is checked
    // against the top node. Otherwise the start at 1 passes the leading slash.
    size_t pos = pointer.empty() ? std::string::npos : 1;
    // Less than or equal, because a pointer that ends in a slash has one more, empty, name at its
    // end.
    while (n && pos != std::string::npos && pos <= pointer.size()) {
        size_t end = pointer.find('/', pos);
        std::string key = pointer.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // Undoes the pointer's escapes after the split, so that a decoded slash does not divide a
        // name. The search resumes behind each replaced character: "~01" becomes "~1" and stays
        // so, where a second pass would turn it into a slash.
        for (size_t t = 0; (t = key.find('~', t)) != std::string::npos; ++t)
            key.replace(t, 2, key.compare(t, 2, "~1") == 0 ? "/" : "~");
        // The pointer up to and including this name, so that a message about a bad name points at
        // it and not at the deeper place asked for.
        const std::string at = pointer.substr(0, end);
        uint64_t index;
        if (n->kind == Kind::kArray) {
            // The index is not examined, since every element has the same rule; this also covers
            // "-", the place after the last element.
            n = n->each;
        } else if (n->kind == Kind::kTuple) {
            // Its elements are replaced only: one more or fewer would not fit.
            const size_t count = tupleSize(*n);
            // The bound is needed before the next step, which uses the index to pick from the
            // member list; for a moment it allows 0 to 5.
            if (!indexName(key, count - 1, index)) return at + ": not an index from 0 to " + std::to_string(count - 1);
            n = n->members[index].node;
        } else if (n->kind == Kind::kIndexed) {
            if (!indexName(key, n->max, index)) return at + ": not named by a number " + indexRange(*n);
            n = n->each;
        } else if (n->kind == Kind::kObject) {
            n = memberNode(*n, key);
        } else {
            n = nullptr;  // inside a number or a text: nothing the table knows
        }
        // The end mark is kept as it is: npos + 1 wraps to 0, and the loop would start over from
        // the beginning of the pointer.
        pos = end == std::string::npos ? end : end + 1;
    }
    return n ? check(value, *n, pointer) : std::string();
}

// Accepts both cases, so "b" and "B" give 11. `out` is written only on success.
bool hexDigit(char c, uint8_t& out) {
    if (c >= '0' && c <= '9') out = static_cast<uint8_t>(c - '0');
    else if (c >= 'a' && c <= 'f') out = static_cast<uint8_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') out = static_cast<uint8_t>(c - 'A' + 10);
    else return false;
    return true;
}

// Reads a name as a number from 0 to max, in decimal or in hexadecimal after 0x: with max 2047,
// "2047" and "0x7FF" are the same index and "2048" is refused. Signs, spaces and empty names are
// refused as well. `out` keeps its old value on failure.
bool indexName(const std::string& key, uint64_t max, uint64_t& out) {
    // Needs at least one character after the prefix. A bare "0x" therefore counts as decimal, and
    // the rule against a leading zero refuses it.
    const bool hex = key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X');
    const size_t first = hex ? 2 : 0;
    // Decimal without a leading zero (which an older reader took for octal), or 0x and hexadecimal digits.
    if (key.empty() || (!hex && key.size() > 1 && key[0] == '0')) return false;
    const unsigned base = hex ? 16 : 10;
    uint64_t v = 0;
    for (size_t i = first; i < key.size(); ++i) {
        uint8_t digit;
        // hexDigit also accepts letters, so the comparison with the base is what refuses "1a" as a
        // decimal name.
        if (!hexDigit(key[i], digit) || digit >= base) return false;
        // Tested before the multiplication, so v cannot overflow even with the largest max. For
        // "2048" and max 2047, v is 204 at the last digit and (2047 - 8) / 10 is 203, so it is
        // refused; for "2047" the limit is 204 and it passes. The digit is compared with max first
        // because max - digit would wrap round for a small max, such as 5 with the digit 9.
        if (digit > max || v > (max - digit) / base) return false;  // past max
        v = v * base + digit;
    }
    out = v;
    return true;
}

// Reads a whole number from 0 to 255; booleans, texts and floats give false, and `out` is then
// left alone.
bool byteOf(const Json& v, uint8_t& out) {
    if (!v.is_number_integer()) return false;
    // An unsigned number is compared as unsigned: 2^64 - 1 read as signed would be -1. Once this
    // test is passed the value is within a byte, so either form can be read as signed below.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > 0xFF : (v.get<int64_t>() < 0 || v.get<int64_t>() > 0xFF))
        return false;
    out = static_cast<uint8_t>(v.get<int64_t>());
    return true;
}


}  // namespace sim
