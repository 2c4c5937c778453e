// Virtual drive ids and the format-neutral virtual drive data interface.
#pragma once
#include <cstdint>
#include "raid/RaidElement.h"

// Separates the identity of a virtual drive from the operations on it, so that callers work
// through base pointers and the firmware's record layout stays in the subclasses. An id holds the
// drive number and leaves the target id and comparison to its subclass. Property changes follow a
// fixed order: beginUpdate, then the setters, then endUpdate, which sends them. Start, abort,
// suspend and delete calls act at once and need no such bracket. The permission queries tell
// beforehand whether the controller would accept an operation.
class PhysicalDevice;
class Span;

class VdId : public RaidElementId {
public:
    explicit VdId(uint8_t number) : number_(number) {}
    ~VdId() override {}
    virtual uint16_t getTargetId() = 0;
    virtual bool equals(RaidElementId* other) = 0;
    uint8_t getNumber() const { return number_; }
    void setNumber(uint8_t n) { number_ = n; }
private:
    // In VdDataOzm the value 255, together with sequence number 0xFFFF, marks a drive that is
    // still to be created.
    uint8_t number_;
};

// 8-byte and 72-byte blocks passed by value to the snapshot commands.
struct VdBlock8 {
    // The struct wrapper makes the copy possible: a bare array parameter would decay to a pointer
    // into the caller's memory.
    uint8_t b[8];
};
struct VdBlock72 {
    uint8_t b[72];
};

// Statuses: 0 success, -1 a failure found here, else the firmware status;
// operations marked "result" answer their value instead.
class VdData : public RaidElementData {
public:
    VdData(Controller* controller, RaidElementId* idArg) : RaidElementData(controller, idArg) {}
    ~VdData() override {}

    // Lends the text kept inside the object: the caller must not free it, and should copy it if it
    // has to outlast a later rename or reload.
    virtual int getName(char** out) = 0;
    virtual int getDefaultCachePolicy(uint8_t* out) = 0;
    virtual int getAccessPolicy(uint8_t* out) = 0;
    virtual int getDiskCachePolicy(uint8_t* out) = 0;
    virtual int getCurrentCachePolicy(uint8_t* out) = 0;
    virtual int getRaidLevel(uint8_t* out) = 0;
    virtual int getRaidQualifier(uint8_t* out) = 0;
    virtual int getSecondaryRaidLevel(uint8_t* out) = 0;
    virtual int getStripSize(uint8_t* out) = 0;
    virtual int getDrivesPerSpan(uint8_t* out) = 0;
    virtual int getSpanDepth(uint8_t* out) = 0;
    virtual int getState(uint8_t* out) = 0;
    virtual int getConsistent(uint8_t* out) = 0;
    virtual int setConsistent(uint32_t flag) = 0;
    virtual int getBgiDisabled(uint8_t* out) = 0;

    virtual int getProgress(void* out) = 0;
    virtual int getAllowedOps(void* out) = 0;
    virtual int getSize(uint64_t* out) = 0;
    // The redundancy pointer may be null when only the usable size is wanted; the size pointer may
    // not.
    virtual int getSizes(uint64_t* size, uint64_t* redundancy) = 0;
    // Fails with -1 until addSpan has been called at least once. The list stays with the object.
    virtual int getSpans(ArrayList<Span*>** out) = 0;
    virtual int getStartBlock(uint64_t* out) = 0;
    virtual int getSpanBlockCount(uint64_t* out, uint8_t span) = 0;
    virtual int getSecured(uint8_t* out) = 0;
    virtual int getBadBlocksExist(uint8_t* out) = 0;
    // On success the caller gets a uint8_t array of its own and releases it with delete[].
    virtual int getCacheAssociations(void** out) = 0;

    virtual int clearBadBlocks() = 0;
    virtual int setName(const char* name) = 0;
    virtual int setDefaultCachePolicy(uint8_t v) = 0;
    virtual int setAccessPolicy(uint8_t v) = 0;
    virtual int removeBlockedAccess(uint8_t all) = 0;
    virtual int setDiskCachePolicy(uint8_t v) = 0;
    virtual int setCurrentCachePolicy(uint8_t v) = 0;
    virtual int setBgiDisabled(uint8_t v) = 0;
    // Call this before the setters: they refuse with -1 while no property record is loaded.
    virtual int beginUpdate() = 0;
    virtual int endUpdate() = 0;

    virtual int startConsistencyCheck() = 0;
    virtual int abortConsistencyCheck() = 0;
    virtual int startInit() = 0;
    virtual int startFullInit() = 0;
    virtual int abortInit() = 0;
    virtual int startReconstruction(uint8_t level, uint8_t mode, ArrayList<PhysicalDevice*>* drives, uint8_t extra) = 0;
    virtual int addSpan(Span* span) = 0;

    // These write 1 or 0 through the pointer, so that a failed query stays distinguishable from a
    // refusal. The permission queries without a pointer fold both into one answer.
    virtual int isAllowedOpBit0(uint8_t* out) = 0;
    virtual int isAllowedOpBit24(uint8_t* out) = 0;
    virtual int isAllowedOpBit1(uint8_t* out) = 0;
    virtual int canStartConsistencyCheck(uint8_t* out) = 0;
    virtual int isAllowedOpBit3(uint8_t* out) = 0;
    virtual int canExpand(uint8_t* out) = 0;
    virtual int isAllowedOpBit5(uint8_t* out) = 0;
    virtual int canMakeSecure(uint8_t* out) = 0;

    virtual int noOperation() = 0;
    // Has to come before the first load to matter, because it changes how a failed load is
    // treated.
    virtual int keepInfoOnLoadFailure() = 0;
    virtual int makeSecure() = 0;

    virtual int disableSnapshot() = 0;
    // The caller provides room in ids for every entry reported, as no capacity is passed. For a
    // drive that is no repository the call succeeds and leaves count as it was, so preset it to 0.
    virtual int getRepositoryTargetIds(uint32_t* ids, uint32_t* count) = 0;
    virtual int isRepository() = 0;
    virtual int takeSnapshot(const char* name) = 0;
    virtual int createNamedView(const char* name, const void* field16, uint8_t byte, int32_t size, VdBlock8 block) = 0;
    virtual int setAutoSnapshot(uint8_t v) = 0;
    virtual int getAutoSnapshot(uint8_t* out) = 0;
    virtual int setAutoDeleteOldestSnapshot(uint8_t v) = 0;
    virtual int getAutoDeleteOldestSnapshot(uint8_t* out) = 0;
    virtual int disableSnapshotOf(uint32_t mbox0) = 0;
    virtual int isSnapshotRepository() = 0;
    virtual int isSnapshotEnabled() = 0;
    virtual int enableSnapshot(uint32_t a, uint32_t b, uint8_t c, uint8_t d) = 0;
    virtual int snapshotCommand07(VdBlock8 block) = 0;
    virtual int deleteSnapshot(uint8_t all, VdBlock8 block) = 0;
    virtual int deleteView(VdBlock8 block) = 0;
    virtual int createView(VdBlock72 block) = 0;
    // Success can leave the pointer unwritten when there is nothing to report, so set it to null
    // first.
    virtual int getRepositoryMapping(void** out) = 0;
    virtual int snapshotQuery0C(void** out) = 0;
    virtual int cleanSnapshotRepository() = 0;
    virtual int isAllowedOpBit7() = 0;
    virtual int canDisableSnapshot() = 0;
    virtual int isAllowedOpBit9() = 0;

    virtual int isSscd() = 0;
    virtual int hasMirror() = 0;
    virtual int isAllowedOpBit15() = 0;
    virtual int breakMirror() = 0;
    virtual int getMirrorInfo(void** out) = 0;
    virtual int joinMirror(uint8_t mode) = 0;

    virtual int getInfoSize(uint64_t* out) = 0;
    virtual int isAllowedOpBit14(uint8_t* out) = 0;
    virtual int isAllowedOpBit25(uint8_t* out) = 0;
    virtual int getDefaultPowerPolicy(uint8_t* out) = 0;
    virtual int setPowerPolicy(uint8_t v) = 0;
    virtual int getCurrentPowerPolicy(uint8_t* out) = 0;
    virtual int canStartSecureErase() = 0;
    // A pattern of 0 means the default here; use startSecureEraseWithPatterns to send a real 0.
    virtual int startSecureErase(uint8_t mode, uint8_t flag, uint8_t patternA, uint8_t patternB) = 0;
    virtual int canStopSecureErase() = 0;
    virtual int stopSecureErase() = 0;
    virtual int disablePi() = 0;
    virtual int isAllowedOpBit26() = 0;

    virtual int suspendCcBgi() = 0;
    virtual int resumeCcBgi() = 0;
    virtual int suspendReconstruction() = 0;
    virtual int resumeReconstruction() = 0;

    virtual int getPi(uint8_t* out) = 0;
    virtual int setPi(uint8_t v) = 0;
    virtual int getCurrentAccessPolicy(uint8_t* out) = 0;
    virtual int getSscdOffline(uint8_t* out) = 0;
    virtual int probeRead() = 0;

    // Secure erase with the two patterns sent as given (0 included).
    virtual int startSecureEraseWithPatterns(uint8_t mode, uint8_t flag, uint8_t patternA, uint8_t patternB) = 0;
};
