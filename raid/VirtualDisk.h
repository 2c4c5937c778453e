// A virtual drive of the RAID model: a facade over its virtual drive data.
#pragma once
#include "raid/VdData.h"

class Spare;

// Forwards nearly every call unchanged to the drive data it holds and returns that object's answer
// untranslated. Only getDedicatedSpares and hasForeignPd do work of their own, walking from the
// spans to their arrays. The one piece of state added here is the cached spare list.
class VirtualDisk : public RaidElement {
public:
    // Null when data is null. The creator of element type 2.
    static RaidElement* create(RaidElementData* data, Controller* controller);
    // Takes the data unchecked. The forwarding methods dereference it without a test, so it must
    // not be null; create makes sure of that.
    VirtualDisk(VdData* data, Controller* controller);
    ~VirtualDisk() override;
    string toString() override;

    // Dedicated spares of the arrays under the spans, one per drive; the list stays the drive's.
    int getDedicatedSpares(ArrayList<Spare*>** out);
    // 1 when an array under the spans holds a drive with a foreign configuration.
    int hasForeignPd(uint8_t* out);

    // As in the getters below, the value comes back through `out` and the int is the data object's
    // own answer. `out` is passed on unchecked.
    int getName(char** out) { return vd()->getName(out); }
    int getDefaultCachePolicy(uint8_t* out) { return vd()->getDefaultCachePolicy(out); }
    int getAccessPolicy(uint8_t* out) { return vd()->getAccessPolicy(out); }
    int getDiskCachePolicy(uint8_t* out) { return vd()->getDiskCachePolicy(out); }
    int getCurrentCachePolicy(uint8_t* out) { return vd()->getCurrentCachePolicy(out); }
    int getRaidLevel(uint8_t* out) { return vd()->getRaidLevel(out); }
    int getRaidQualifier(uint8_t* out) { return vd()->getRaidQualifier(out); }
    int getSecondaryRaidLevel(uint8_t* out) { return vd()->getSecondaryRaidLevel(out); }
    int getStripSize(uint8_t* out) { return vd()->getStripSize(out); }
    int getDrivesPerSpan(uint8_t* out) { return vd()->getDrivesPerSpan(out); }
    int getSpanDepth(uint8_t* out) { return vd()->getSpanDepth(out); }
    int getState(uint8_t* out) { return vd()->getState(out); }
    int getConsistent(uint8_t* out) { return vd()->getConsistent(out); }
    // Takes a 32-bit flag, although getConsistent reads the value back as one byte.
    int setConsistent(uint32_t flag) { return vd()->setConsistent(flag); }
    int getBgiDisabled(uint8_t* out) { return vd()->getBgiDisabled(out); }
    int getProgress(void* out) { return vd()->getProgress(out); }
    int getAllowedOps(void* out) { return vd()->getAllowedOps(out); }
    int getSize(uint64_t* out) { return vd()->getSize(out); }
    int getSizes(uint64_t* size, uint64_t* redundancy) { return vd()->getSizes(size, redundancy); }
    // The starting point of both span walks. They allow for a null list even with status 0, and
    // neither deletes the list, so treat it as borrowed.
    int getSpans(ArrayList<Span*>** out) { return vd()->getSpans(out); }
    int getStartBlock(uint64_t* out) { return vd()->getStartBlock(out); }
    // The output comes first and the span index second, and the index is a single byte.
    int getSpanBlockCount(uint64_t* out, uint8_t span) { return vd()->getSpanBlockCount(out, span); }
    int getSecured(uint8_t* out) { return vd()->getSecured(out); }
    int getBadBlocksExist(uint8_t* out) { return vd()->getBadBlocksExist(out); }
    // The result is untyped, so the caller has to know the record's layout before casting it.
    int getCacheAssociations(void** out) { return vd()->getCacheAssociations(out); }
    int clearBadBlocks() { return vd()->clearBadBlocks(); }
    int setName(const char* name) { return vd()->setName(name); }
    // The default and the current cache policy have separate setters, and this facade does not
    // call one from the other.
    int setDefaultCachePolicy(uint8_t v) { return vd()->setDefaultCachePolicy(v); }
    int setAccessPolicy(uint8_t v) { return vd()->setAccessPolicy(v); }
    int removeBlockedAccess(uint8_t all) { return vd()->removeBlockedAccess(all); }
    int setDiskCachePolicy(uint8_t v) { return vd()->setDiskCachePolicy(v); }
    int setCurrentCachePolicy(uint8_t v) { return vd()->setCurrentCachePolicy(v); }
    int setBgiDisabled(uint8_t v) { return vd()->setBgiDisabled(v); }
    // Nothing here pairs this with endUpdate, and the setters forward without calling either. A
    // caller that uses the pair must see to both calls itself, on its error paths too.
    int beginUpdate() { return vd()->beginUpdate(); }
    int endUpdate() { return vd()->endUpdate(); }
    int startConsistencyCheck() { return vd()->startConsistencyCheck(); }
    int abortConsistencyCheck() { return vd()->abortConsistencyCheck(); }
    int startInit() { return vd()->startInit(); }
    int startFullInit() { return vd()->startFullInit(); }
    int abortInit() { return vd()->abortInit(); }
    // The list is handed on as a pointer, with no copy made and nothing freed here.
    int startReconstruction(uint8_t level, uint8_t mode, ArrayList<PhysicalDevice*>* drives, uint8_t extra) {
        return vd()->startReconstruction(level, mode, drives, extra);
    }
    int addSpan(Span* span) { return vd()->addSpan(span); }
    // The queries for bits 0, 1, 3, 5, 14, 24 and 25 write their answer to `out`, so their return
    // value must not be read as the answer. Those for bits 7, 9, 15 and 26 have no `out`.
    int isAllowedOpBit0(uint8_t* out) { return vd()->isAllowedOpBit0(out); }
    int isAllowedOpBit24(uint8_t* out) { return vd()->isAllowedOpBit24(out); }
    int isAllowedOpBit1(uint8_t* out) { return vd()->isAllowedOpBit1(out); }
    // The facade does not ask this before startConsistencyCheck; a caller that wants the check
    // makes it first.
    int canStartConsistencyCheck(uint8_t* out) { return vd()->canStartConsistencyCheck(out); }
    int isAllowedOpBit3(uint8_t* out) { return vd()->isAllowedOpBit3(out); }
    int canExpand(uint8_t* out) { return vd()->canExpand(out); }
    int isAllowedOpBit5(uint8_t* out) { return vd()->isAllowedOpBit5(out); }
    int canMakeSecure(uint8_t* out) { return vd()->canMakeSecure(out); }
    int noOperation() { return vd()->noOperation(); }
    int keepInfoOnLoadFailure() { return vd()->keepInfoOnLoadFailure(); }
    int makeSecure() { return vd()->makeSecure(); }
    int disableSnapshot() { return vd()->disableSnapshot(); }
    // No check is made here that `ids` has room for what is written; the caller provides the
    // space.
    int getRepositoryTargetIds(uint32_t* ids, uint32_t* count) { return vd()->getRepositoryTargetIds(ids, count); }
    // With no output parameter, the int is the only channel for the answer, so a plain test for
    // zero does not mean the same as it does for the getters.
    int isRepository() { return vd()->isRepository(); }
    int takeSnapshot(const char* name) { return vd()->takeSnapshot(name); }
    // The block is passed by value, so the caller's own copy stays as it was.
    int createNamedView(const char* name, const void* field16, uint8_t byte, int32_t size, VdBlock8 block) {
        return vd()->createNamedView(name, field16, byte, size, block);
    }
    int setAutoSnapshot(uint8_t v) { return vd()->setAutoSnapshot(v); }
    int getAutoSnapshot(uint8_t* out) { return vd()->getAutoSnapshot(out); }
    int setAutoDeleteOldestSnapshot(uint8_t v) { return vd()->setAutoDeleteOldestSnapshot(v); }
    int getAutoDeleteOldestSnapshot(uint8_t* out) { return vd()->getAutoDeleteOldestSnapshot(out); }
    int disableSnapshotOf(uint32_t mbox0) { return vd()->disableSnapshotOf(mbox0); }
    int isSnapshotRepository() { return vd()->isSnapshotRepository(); }
    int isSnapshotEnabled() { return vd()->isSnapshotEnabled(); }
    // The first two arguments are 32 bits wide and the last two are bytes. Swapped arguments still
    // compile and may be cut to a byte, so keep the order.
    int enableSnapshot(uint32_t a, uint32_t b, uint8_t c, uint8_t d) { return vd()->enableSnapshot(a, b, c, d); }
    int snapshotCommand07(VdBlock8 block) { return vd()->snapshotCommand07(block); }
    int deleteSnapshot(uint8_t all, VdBlock8 block) { return vd()->deleteSnapshot(all, block); }
    int deleteView(VdBlock8 block) { return vd()->deleteView(block); }
    int createView(VdBlock72 block) { return vd()->createView(block); }
    int getRepositoryMapping(void** out) { return vd()->getRepositoryMapping(out); }
    int snapshotQuery0C(void** out) { return vd()->snapshotQuery0C(out); }
    int cleanSnapshotRepository() { return vd()->cleanSnapshotRepository(); }
    // Unlike the queries for bits 0 to 5, this one gives its answer in the return value.
    int isAllowedOpBit7() { return vd()->isAllowedOpBit7(); }
    int canDisableSnapshot() { return vd()->canDisableSnapshot(); }
    int isAllowedOpBit9() { return vd()->isAllowedOpBit9(); }
    int isSscd() { return vd()->isSscd(); }
    int hasMirror() { return vd()->hasMirror(); }
    int isAllowedOpBit15() { return vd()->isAllowedOpBit15(); }
    int breakMirror() { return vd()->breakMirror(); }
    int getMirrorInfo(void** out) { return vd()->getMirrorInfo(out); }
    int joinMirror(uint8_t mode) { return vd()->joinMirror(mode); }
    int getInfoSize(uint64_t* out) { return vd()->getInfoSize(out); }
    int isAllowedOpBit14(uint8_t* out) { return vd()->isAllowedOpBit14(out); }
    int isAllowedOpBit25(uint8_t* out) { return vd()->isAllowedOpBit25(out); }
    int getDefaultPowerPolicy(uint8_t* out) { return vd()->getDefaultPowerPolicy(out); }
    int setPowerPolicy(uint8_t v) { return vd()->setPowerPolicy(v); }
    int getCurrentPowerPolicy(uint8_t* out) { return vd()->getCurrentPowerPolicy(out); }
    int canStartSecureErase() { return vd()->canStartSecureErase(); }
    // All four arguments are bytes, so the compiler cannot notice a wrong order.
    // startSecureEraseWithPatterns takes the same list but forwards to a different call, and the
    // facade never chooses between the two.
    int startSecureErase(uint8_t mode, uint8_t flag, uint8_t patternA, uint8_t patternB) {
        return vd()->startSecureErase(mode, flag, patternA, patternB);
    }
    int canStopSecureErase() { return vd()->canStopSecureErase(); }
    int stopSecureErase() { return vd()->stopSecureErase(); }
    int disablePi() { return vd()->disablePi(); }
    int isAllowedOpBit26() { return vd()->isAllowedOpBit26(); }
    int suspendCcBgi() { return vd()->suspendCcBgi(); }
    int resumeCcBgi() { return vd()->resumeCcBgi(); }
    int suspendReconstruction() { return vd()->suspendReconstruction(); }
    int resumeReconstruction() { return vd()->resumeReconstruction(); }
    int getPi(uint8_t* out) { return vd()->getPi(out); }
    int setPi(uint8_t v) { return vd()->setPi(v); }
    int getCurrentAccessPolicy(uint8_t* out) { return vd()->getCurrentAccessPolicy(out); }
    int getSscdOffline(uint8_t* out) { return vd()->getSscdOffline(out); }
    int probeRead() { return vd()->probeRead(); }
    int startSecureEraseWithPatterns(uint8_t mode, uint8_t flag, uint8_t patternA, uint8_t patternB) {
        return vd()->startSecureEraseWithPatterns(mode, flag, patternA, patternB);
    }

    // Gives changeable data even from a const drive. The pointer is lent, not handed over.
    VdData* vd() const { return vdData_; }

private:
    // Copying is private because a memberwise copy would leave two drives deleting the same spare
    // list.
    VirtualDisk(const VirtualDisk&);
    VirtualDisk& operator=(const VirtualDisk&);
    // The same object the base class receives, kept under its derived type so that forwarding
    // needs no cast. This class's destructor does not delete it.
    VdData* vdData_;
    // Null until a search finds at least one spare. Once set it is returned as it stands and not
    // rebuilt, so later changes to the arrays' spares do not show in this object.
    ArrayList<Spare*>* dedicatedSpares;
};
