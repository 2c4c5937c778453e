// Drive data over the firmware's drive information record and drive commands.
#pragma once
#include "raid/PdData.h"
#include "raid/PdRecords.h"

// Answers questions about one physical drive and sends it commands, working from a single drive
// information record held behind the info pointer. A text request first calls loadInfo, gives an
// empty string if that returns nonzero, and otherwise hands the record to a formatter. Where the
// record is not enough, the formatter calls back for the drive position, identify text,
// temperature log or bridge log. A state override kept beside the record takes precedence over the
// recorded firmware state in the texts, so both must be considered together when the shown state
// changes.
class Adapter;

// Query methods report through an out pointer and return an int status. The text code counts 0 as
// success and leaves the value unread or falls back on anything else, so a new query should keep
// that convention.
class PdDataOzm : public PdData {
public:
    PdDataOzm(Controller* controller, PdIdOzm* id);
    ~PdDataOzm() override;
    // Identity text: calls loadInfo first and returns an empty string when that fails.
    string toString() override;
    // Status text: takes stateOverride into account, so its result can change while the record
    // stays the same.
    string toStringStatus() override;
    // Features text: the override matters here too, because it suppresses the foreign state lines.
    string toStringFeatures() override;
    int setState(uint8_t state) override;
    int getEnclosureIndex(uint8_t* out) override;
    int getEnclosureId(uint16_t* out) override;
    int getSlotNumber(uint8_t* out) override;
    int getSequenceNumber(uint16_t* out) override;
    int getDeviceId(uint16_t* out) override;
    int getEnclosurePosition(uint8_t* out) override;
    int getPortNumber(uint8_t* out) override;
    int getConnectorName(string** out) override;
    int hasConnectorInfo() override;
    int isEnclosureTypeNone() override;
    int isWidePortCapable() override;
    int getMediaErrorCount(uint32_t* out) override;
    int getOtherErrorCount(uint32_t* out) override;
    int getPredictiveFailureCount(uint32_t* out) override;
    int getLastPredictiveFailureSeq(uint32_t* out) override;
    int getRawSize(uint64_t* out) override;
    int getNonCoercedSize(uint64_t* out) override;
    int getCoercedSize(uint64_t* out) override;
    int getState(uint16_t* out) override;
    int getSasAddresses(uint64_t** out) override;
    int getInquiryData(uint8_t** out) override;
    int getKeyId(string& out) override;
    int startRebuild() override;
    int stopRebuild() override;
    int startClear() override;
    int stopClear() override;
    int startLocate(uint16_t param) override;
    int stopLocate() override;
    int spinUp() override;
    int reservedOperation() override;
    int markMissing() override;
    int prepareForRemoval() override;
    int undoPrepareForRemoval() override;
    int getProgress(void* out) override;
    int getDpmStats(uint32_t page, void* out) override;
    int getDpmStatData(uint32_t page, void* out) override;
    int getScsiDeviceType(uint8_t* out) override;
    int getAtaIdentifyData(void* out) override;
    int isInfoUnavailable(uint8_t* out) override;
    int getInterfaceType(uint8_t* out) override;
    int getMediaType(uint8_t* out) override;
    int getDeviceSpeed(uint8_t* out) override;
    int getRelatedPd(PhysicalDevice** out) override;
    int getLinkSpeed(uint8_t* out) override;
    int isNotCertified(uint8_t* out) override;
    int isNotSupported(uint8_t* out) override;
    int removeHotSpare() override;
    int makeHotSpare(ArrayList<Array*>* arrays, uint8_t revertible, uint8_t enclAffinity) override;
    int isConfigurable(uint8_t* out) override;
    int isForeign(uint8_t* out) override;
    int isAllowedOpBit0(uint8_t* out) override;
    int isAllowedOpBit1(uint8_t* out) override;
    int isAllowedOpBit2(uint8_t* out) override;
    int isAllowedOpBit3(uint8_t* out) override;
    int isAllowedOpBit4(uint8_t* out) override;
    int isAllowedOpBit5(uint8_t* out) override;
    int isAllowedOpBit6(uint8_t* out) override;
    int isAllowedOpBit7(uint8_t* out) override;
    int isAllowedOpBit8(uint8_t* out) override;
    int isAllowedOpBit9(uint8_t* out) override;
    int isAllowedOpBit10(uint8_t* out) override;
    int isAllowedOpBit11(uint8_t* out) override;
    int isAllowedOpBit12(uint8_t* out) override;
    int setStateOverride(uint16_t state) override;
    int getStateOverride(uint16_t* out) override;
    int isDataOutdated() override;
    int getForeignFlag() override;
    int markDataOutdated() override;
    int isCommissionedSpare() override;
    int isInfoFlag409Bit0() override;
    int isForeignPreviewCandidate() override;
    int getPartnerDeviceId(uint16_t* out) override;
    int startCopyback(PhysicalDevice* other) override;
    int stopCopyback() override;
    int getDeviceRef(uint32_t* out) override;
    int isReplaceMemberAllowed(uint8_t* out) override;
    int isInfoFlag361Bit7(uint8_t* out) override;
    int isInstantEraseCapable(uint8_t* out) override;
    int isInfoFlag362Bit2(uint8_t* out) override;
    int instantSecureErase() override;
    int isFwDownloadBlocked(uint8_t* out) override;
    int getPowerState(uint16_t* out) override;
    int isFdeCapable(uint16_t* out) override;
    int isSecured(uint16_t* out) override;
    int isSecuredByForeignKey(uint8_t* out) override;
    int isLocked(uint8_t* out) override;
    int reprovision() override;
    int isSasSataBridge(uint8_t* out) override;
    int getConnectorType(uint8_t* out) override;
    int needsEkmAttention(uint8_t* out) override;
    int isPiEligible(uint16_t* out) override;
    int getPiType(uint16_t* out) override;
    int getDpmHistogram(void* out) override;
    int getTemperature(uint8_t* out) override;
    int getWidePortCapable(uint8_t* out) override;
    int isSecureEraseStartAllowed() override;
    int startSecureErase(uint8_t mode, uint8_t patternA, uint8_t patternB) override;
    int isSecureEraseStopAllowed() override;
    int stopSecureErase() override;
    int isRebuildSuspendAllowed(uint8_t* out) override;
    int isRebuildResumeAllowed(uint8_t* out) override;
    int suspendRebuild() override;
    int resumeRebuild() override;
    int isCopybackSuspendAllowed(uint8_t* out) override;
    int isCopybackResumeAllowed(uint8_t* out) override;
    int suspendCopyback() override;
    int resumeCopyback() override;
    // The status text ignores the return value and looks at the present flag alone, with room for
    // 12 bytes behind out. The flag must therefore stay 0 when no code was obtained.
    int getFruCruCode(uint8_t* present, void* out) override;
    int getEnclosureFruInfo(uint8_t* valid, uint8_t* p, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) override;
    int startSecureEraseWithPatterns(uint8_t mode, uint8_t patternA, uint8_t patternB) override;

    // Fetches the drive information record once; 0 or the fetch status.
    int loadInfo();
    // The cached record, or null.
    const PdInfo* getInfo() const { return info; }
    // The drive information record as fetched (tests and the configuration model set it).
    void setInfo(const PdInfo& record);
    PdIdOzm* getPdId() const { return pdId_; }
    // Seconds between spin-up tries while the drive is still spinning up.
    static unsigned spinUpPauseSeconds;

    // Pieces of the texts.
    int findDrivePosition(uint8_t* diskGroup, uint8_t* span, uint8_t* arm);
    // Fills 68 characters with no terminator. The status text passes an uninitialised buffer and
    // prints all 68 after a 0 result, so success must mean that every one was written.
    int getIdentifyText(char* out68);
    // The features text zeroes the 32 bytes beforehand and takes byte 9 as degrees Celsius, with 0
    // meaning no reading.
    int readTemperatureLog(uint8_t* out32);
    // The buffer must hold 158 bytes: the last field the features text prints starts at byte 150
    // and is 8 long.
    int readBridgeLog(uint8_t* out158, uint16_t deviceId);
    // On a nonzero result the text code discards the pointer and goes on as if the drive had no
    // adapter.
    int getAdapter(Adapter** out);

private:
    // Copying is private because the object holds raw pointers, which a member-by-member copy
    // would share between two objects.
    PdDataOzm(const PdDataOzm&);
    PdDataOzm& operator=(const PdDataOzm&);
    int loadAllowedOps(uint8_t* supported);
    int allowedOpBit(unsigned bit, uint8_t* out);
    int simpleCommand(uint32_t opcode, bool needInfo);
    int suspendResume(uint32_t opcode, uint8_t value);
    int inquiry(uint8_t evpd, uint8_t page, uint8_t* out256);
    int connectorPort(uint8_t* port);
    int connectorPreconditions();
    // True when the drive's enclosure id equals its own device id. It is false while no record is
    // held, so call loadInfo first if the answer matters.
    bool isOwnEnclosure() const { return info && info->enclosureId == info->deviceId; }

    PdIdOzm* pdId_;
    // Null while no record is held. The text methods dereference it straight after loadInfo
    // returns 0, so a 0 result must guarantee that it is set.
    PdInfo* info;
    uint32_t allowedOps;
    // 0xFFFF means no override, and the texts then use the record's fwState. Any other value
    // replaces it: 17 shows "Failed" even if the record says 24, online. There is no initializer
    // here, so the constructor has to set it.
    uint16_t stateOverride;
    uint8_t outdated;
    // The failed read of an empty row's element (device id 0xFFFF), answered again.
    int emptyRowStatus_ = 0;
};
