// Virtual drive data over the firmware's virtual-drive records and commands.
#pragma once
#include "raid/LdRecords.h"
#include "raid/VdData.h"

// A forward declaration is enough here because the class only stores and returns pointers to the
// id. Code that calls the id's methods, such as toString reading the target id, includes
// raid/VdIdOzm.h itself.
class VdIdOzm;

// Works from three records held by pointer: information, properties and parameters. Each has its
// own load method returning 0 on success, and a reader such as toString loads the ones it needs
// before touching the pointers. A nonzero return means the record must not be read.
class VdDataOzm : public VdData {
public:
    // The id is taken as a raw pointer and may be null: toString checks it and falls back to
    // target id 0.
    VdDataOzm(Controller* controller, VdIdOzm* id);
    // A virtual drive still to be created, with its own zeroed records.
    VdDataOzm(Controller* controller, VdIdOzm* id, uint8_t raidLevel, uint8_t stripSize, uint8_t currentCache,
              uint8_t defaultCache, uint8_t encryption, uint8_t powerPolicy);
    ~VdDataOzm() override;
    // Loads all three records, then reads the OEM information and the cache associations, and
    // hands everything to vdInfoText. A failed load or OEM read gives an empty string; a failed
    // association read does so only when the OEM record's byte 11 is nonzero.
    string toString() override;
    int getName(char** out) override;
    int getDefaultCachePolicy(uint8_t* out) override;
    int getAccessPolicy(uint8_t* out) override;
    int getDiskCachePolicy(uint8_t* out) override;
    int getCurrentCachePolicy(uint8_t* out) override;
    int getRaidLevel(uint8_t* out) override;
    int getRaidQualifier(uint8_t* out) override;
    int getSecondaryRaidLevel(uint8_t* out) override;
    int getStripSize(uint8_t* out) override;
    int getDrivesPerSpan(uint8_t* out) override;
    int getSpanDepth(uint8_t* out) override;
    int getState(uint8_t* out) override;
    int getConsistent(uint8_t* out) override;
    int setConsistent(uint32_t flag) override;
    int getBgiDisabled(uint8_t* out) override;
    int getProgress(void* out) override;
    int getAllowedOps(void* out) override;
    int getSize(uint64_t* out) override;
    // Both values count 512-byte blocks, as the information text halves them to get kilobytes:
    // 2097152 blocks become 1048576 KB, or 1 GB.
    int getSizes(uint64_t* size, uint64_t* redundancy) override;
    int getSpans(ArrayList<Span*>** out) override;
    int getStartBlock(uint64_t* out) override;
    int getSpanBlockCount(uint64_t* out, uint8_t span) override;
    int getSecured(uint8_t* out) override;
    int getBadBlocksExist(uint8_t* out) override;
    // On success the caller owns the buffer and frees it as a uint8_t array, as toString does. Its
    // 32-bit entry count sits at byte 4 and the target ids are read from byte 11 onwards.
    int getCacheAssociations(void** out) override;
    int clearBadBlocks() override;
    int setName(const char* name) override;
    int setDefaultCachePolicy(uint8_t v) override;
    int setAccessPolicy(uint8_t v) override;
    int removeBlockedAccess(uint8_t all) override;
    int setDiskCachePolicy(uint8_t v) override;
    int setCurrentCachePolicy(uint8_t v) override;
    int setBgiDisabled(uint8_t v) override;
    int beginUpdate() override;
    int endUpdate() override;
    int startConsistencyCheck() override;
    int abortConsistencyCheck() override;
    int startInit() override;
    int startFullInit() override;
    int abortInit() override;
    int startReconstruction(uint8_t level, uint8_t mode, ArrayList<PhysicalDevice*>* drives, uint8_t extra) override;
    int addSpan(Span* span) override;
    int isAllowedOpBit0(uint8_t* out) override;
    int isAllowedOpBit24(uint8_t* out) override;
    int isAllowedOpBit1(uint8_t* out) override;
    int canStartConsistencyCheck(uint8_t* out) override;
    int isAllowedOpBit3(uint8_t* out) override;
    int canExpand(uint8_t* out) override;
    int isAllowedOpBit5(uint8_t* out) override;
    int canMakeSecure(uint8_t* out) override;
    int noOperation() override;
    int keepInfoOnLoadFailure() override;
    int makeSecure() override;
    int disableSnapshot() override;
    int getRepositoryTargetIds(uint32_t* ids, uint32_t* count) override;
    int isRepository() override;
    int takeSnapshot(const char* name) override;
    int createNamedView(const char* name, const void* field16, uint8_t byte, int32_t size, VdBlock8 block) override;
    int setAutoSnapshot(uint8_t v) override;
    int getAutoSnapshot(uint8_t* out) override;
    int setAutoDeleteOldestSnapshot(uint8_t v) override;
    int getAutoDeleteOldestSnapshot(uint8_t* out) override;
    int disableSnapshotOf(uint32_t mbox0) override;
    int isSnapshotRepository() override;
    int isSnapshotEnabled() override;
    int enableSnapshot(uint32_t a, uint32_t b, uint8_t c, uint8_t d) override;
    int snapshotCommand07(VdBlock8 block) override;
    int deleteSnapshot(uint8_t all, VdBlock8 block) override;
    int deleteView(VdBlock8 block) override;
    int createView(VdBlock72 block) override;
    int getRepositoryMapping(void** out) override;
    int snapshotQuery0C(void** out) override;
    int cleanSnapshotRepository() override;
    // Without an out argument the answer has to travel in the return value, unlike isAllowedOpBit0
    // and the others that write through out, so the two kinds of result must not be tested alike.
    int isAllowedOpBit7() override;
    int canDisableSnapshot() override;
    int isAllowedOpBit9() override;
    int isSscd() override;
    int hasMirror() override;
    int isAllowedOpBit15() override;
    int breakMirror() override;
    int getMirrorInfo(void** out) override;
    int joinMirror(uint8_t mode) override;
    int getInfoSize(uint64_t* out) override;
    int isAllowedOpBit14(uint8_t* out) override;
    int isAllowedOpBit25(uint8_t* out) override;
    int getDefaultPowerPolicy(uint8_t* out) override;
    int setPowerPolicy(uint8_t v) override;
    int getCurrentPowerPolicy(uint8_t* out) override;
    int canStartSecureErase() override;
    int startSecureErase(uint8_t mode, uint8_t flag, uint8_t patternA, uint8_t patternB) override;
    int canStopSecureErase() override;
    int stopSecureErase() override;
    int startSecureEraseWithPatterns(uint8_t mode, uint8_t flag, uint8_t patternA, uint8_t patternB) override;
    int disablePi() override;
    int isAllowedOpBit26() override;
    int suspendCcBgi() override;
    int resumeCcBgi() override;
    int suspendReconstruction() override;
    int resumeReconstruction() override;
    int getPi(uint8_t* out) override;
    int setPi(uint8_t v) override;
    int getCurrentAccessPolicy(uint8_t* out) override;
    int getSscdOffline(uint8_t* out) override;
    int probeRead() override;

    // Point the records at a configuration's virtual-drive entry (not owned).
    void setProperties(LdProperties* p) { properties = p; }
    // Same borrowing rule as setProperties: only the pointer is stored, so the configuration entry
    // must outlive its use here. The pointer it replaces is not released by this call.
    void setParameters(LdParameters* p) { parameters = p; }
    // Returns 0 on success. The information record supplies the size, the running operations with
    // their progress, and the repository flag of the text.
    int loadInfo();
    // Returns 0 on success. The properties record supplies the name and the cache, access, disk
    // cache and power policies of the text.
    int loadProperties();
    // Returns 0 on success. The parameters record supplies the RAID layout, state, strip size,
    // encryption and PI type of the text.
    int loadParameters();
    // Hands out the cached pointer without loading anything, so call loadInfo or setInfo first to
    // have a record to read.
    const LdInfo* getInfo() const { return info; }
    // The cached information record (tests and callers holding a record set it).
    void setInfo(const LdInfo& record);
    // Returns the stored pointer, not a copy, so changes made through it, such as setSequence, are
    // seen by this object too.
    VdIdOzm* getVdId() const { return vdId_; }

private:
    // Copying is kept private because the object holds raw record pointers; a memberwise copy
    // would leave two objects sharing the same records.
    VdDataOzm(const VdDataOzm&);
    VdDataOzm& operator=(const VdDataOzm&);
    uint32_t vdRef() const;
    int sendVdCommand(uint32_t opcode, uint8_t value);
    int loadAllowedOps(uint8_t* supported);
    int allowedBit(unsigned bit, uint8_t* out);
    int allowedBitResult(unsigned bit, int unsupported);
    int setProperty(size_t offset, uint8_t value);
    int twoCallRead(uint32_t opcode, uint32_t probeSize, uint32_t (*sizeOf)(const uint8_t*), void** out);
    bool isNew() const;

    uint8_t keepInfo;
    uint8_t dirty;
    uint8_t written_;  // properties written: the firmware moved the drive's sequence number
    // May point at a record inside a configuration, through setProperties, so it cannot be assumed
    // to belong to this object.
    LdProperties* properties;
    LdParameters* parameters;
    LdInfo* info;
    uint32_t allowedOps;
    ArrayList<Span*>* spans;
    VdIdOzm* vdId_;
    bool ownRecords_;
};
