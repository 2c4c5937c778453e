// Physical drive ids and the format-neutral drive data interface.
#pragma once
#include <cstdint>
#include "raid/RaidElement.h"

class Array;
class PhysicalDevice;

class PhysicalDeviceId : public RaidElementId {
public:
    ~PhysicalDeviceId() override {}
};

// A drive as the firmware knows it; the device id keys every drive command.
class PdIdOzm : public PhysicalDeviceId {
public:
    // Holds the four values as given; nothing is checked against the firmware. A device id of
    // 0xFFFF marks an empty row, which PdDataOzm::loadInfo treats specially.
    PdIdOzm(uint8_t enclIndex, uint8_t slot, uint16_t deviceId, uint16_t enclId)
        : enclIndex_(enclIndex), slot_(slot), deviceId_(deviceId), enclId_(enclId) {}
    // Ids of this kind have no text form; the answer is an empty string.
    string toString() override { return string(); }
    ~PdIdOzm() override {}
    uint8_t getEnclosureIndex() const { return enclIndex_; }
    uint8_t getSlotNumber() const { return slot_; }
    uint16_t getDeviceId() const { return deviceId_; }
    uint16_t getEnclosureId() const { return enclId_; }
private:
    uint8_t enclIndex_;
    uint8_t slot_;
    uint16_t deviceId_;
    uint16_t enclId_;
};

// Statuses: 0 success, -1 a failure found here, else the firmware status.
class PdData : public RaidElementData {
public:
    PdData(Controller* controller, PdIdOzm* idArg) : RaidElementData(controller, idArg) {}
    ~PdData() override {}
    virtual string toStringStatus() = 0;
    virtual string toStringFeatures() = 0;

    // PdDataOzm answers -1, without a command, when its record already shows the wanted state.
    virtual int setState(uint8_t state) = 0;

    virtual int getEnclosureIndex(uint8_t* out) = 0;
    virtual int getEnclosureId(uint16_t* out) = 0;
    virtual int getSlotNumber(uint8_t* out) = 0;
    virtual int getSequenceNumber(uint16_t* out) = 0;
    virtual int getDeviceId(uint16_t* out) = 0;
    virtual int getEnclosurePosition(uint8_t* out) = 0;
    // Success does not promise a port: for a drive with its own enclosure data and no usable path
    // *out stays as it was. Preset it to 255 to tell the two apart.
    virtual int getPortNumber(uint8_t* out) = 0;
    virtual int getConnectorName(string** out) = 0;
    // Like the other methods without an out parameter that ask a question, this returns the answer
    // itself, 1 or 0, and not a status.
    virtual int hasConnectorInfo() = 0;
    virtual int isEnclosureTypeNone() = 0;
    virtual int isWidePortCapable() = 0;

    virtual int getMediaErrorCount(uint32_t* out) = 0;
    virtual int getOtherErrorCount(uint32_t* out) = 0;
    virtual int getPredictiveFailureCount(uint32_t* out) = 0;
    virtual int getLastPredictiveFailureSeq(uint32_t* out) = 0;
    virtual int getRawSize(uint64_t* out) = 0;
    virtual int getNonCoercedSize(uint64_t* out) = 0;
    virtual int getCoercedSize(uint64_t* out) = 0;
    virtual int getState(uint16_t* out) = 0;
    // Points into the drive's cached record: do not free it, nor use it after the drive data is
    // deleted. The same goes for getInquiryData.
    virtual int getSasAddresses(uint64_t** out) = 0;
    virtual int getInquiryData(uint8_t** out) = 0;
    // `out` changes only on success.
    virtual int getKeyId(string& out) = 0;

    virtual int startRebuild() = 0;
    virtual int stopRebuild() = 0;
    virtual int startClear() = 0;
    virtual int stopClear() = 0;
    virtual int startLocate(uint16_t param) = 0;
    virtual int stopLocate() = 0;
    // May block for a long time, since a busy drive is asked again after a pause.
    virtual int spinUp() = 0;
    virtual int reservedOperation() = 0;
    virtual int markMissing() = 0;
    virtual int prepareForRemoval() = 0;
    virtual int undoPrepareForRemoval() = 0;

    virtual int getProgress(void* out) = 0;
    // `out` must have room for 56 bytes.
    virtual int getDpmStats(uint32_t page, void* out) = 0;
    // `out` must have room for 400 bytes on page 2 and for 40 on other pages.
    virtual int getDpmStatData(uint32_t page, void* out) = 0;

    virtual int getScsiDeviceType(uint8_t* out) = 0;
    // `out` must have room for the 512 bytes of identify data.
    virtual int getAtaIdentifyData(void* out) = 0;
    // The answer is in *out; the return value is 0 even when the drive record cannot be read.
    virtual int isInfoUnavailable(uint8_t* out) = 0;
    virtual int getInterfaceType(uint8_t* out) = 0;
    virtual int getMediaType(uint8_t* out) = 0;
    virtual int getDeviceSpeed(uint8_t* out) = 0;
    virtual int getRelatedPd(PhysicalDevice** out) = 0;
    virtual int getLinkSpeed(uint8_t* out) = 0;
    virtual int isNotCertified(uint8_t* out) = 0;
    virtual int isNotSupported(uint8_t* out) = 0;

    virtual int removeHotSpare() = 0;
    // A null `arrays` asks for a spare tied to no array; otherwise at most 16 arrays may be given.
    // Only the low bits of `revertible` and `enclAffinity` count.
    virtual int makeHotSpare(ArrayList<Array*>* arrays, uint8_t revertible, uint8_t enclAffinity) = 0;
    virtual int isConfigurable(uint8_t* out) = 0;
    virtual int isForeign(uint8_t* out) = 0;

    // Where the controller cannot be asked for allowed operations, the thirteen bit getters answer
    // 1, so the operation is offered and the firmware decides when it is tried.
    virtual int isAllowedOpBit0(uint8_t* out) = 0;
    virtual int isAllowedOpBit1(uint8_t* out) = 0;
    virtual int isAllowedOpBit2(uint8_t* out) = 0;
    virtual int isAllowedOpBit3(uint8_t* out) = 0;
    virtual int isAllowedOpBit4(uint8_t* out) = 0;
    virtual int isAllowedOpBit5(uint8_t* out) = 0;
    virtual int isAllowedOpBit6(uint8_t* out) = 0;
    virtual int isAllowedOpBit7(uint8_t* out) = 0;
    virtual int isAllowedOpBit8(uint8_t* out) = 0;
    virtual int isAllowedOpBit9(uint8_t* out) = 0;
    virtual int isAllowedOpBit10(uint8_t* out) = 0;
    virtual int isAllowedOpBit11(uint8_t* out) = 0;
    virtual int isAllowedOpBit12(uint8_t* out) = 0;

    // The override lives in this object only and is not sent to the firmware; it reads 0xFFFF
    // until set.
    virtual int setStateOverride(uint16_t state) = 0;
    virtual int getStateOverride(uint16_t* out) = 0;
    virtual int isDataOutdated() = 0;
    virtual int getForeignFlag() = 0;
    virtual int markDataOutdated() = 0;
    virtual int isCommissionedSpare() = 0;
    virtual int isInfoFlag409Bit0() = 0;
    virtual int isForeignPreviewCandidate() = 0;
    virtual int getPartnerDeviceId(uint16_t* out) = 0;

    virtual int startCopyback(PhysicalDevice* other) = 0;
    virtual int stopCopyback() = 0;
    // Device id in the low half, sequence number in the high half: device 0x0012 with sequence 3
    // gives 0x00030012.
    virtual int getDeviceRef(uint32_t* out) = 0;
    virtual int isReplaceMemberAllowed(uint8_t* out) = 0;
    virtual int isInfoFlag361Bit7(uint8_t* out) = 0;

    virtual int isInstantEraseCapable(uint8_t* out) = 0;
    virtual int isInfoFlag362Bit2(uint8_t* out) = 0;
    virtual int instantSecureErase() = 0;
    virtual int isFwDownloadBlocked(uint8_t* out) = 0;
    virtual int getPowerState(uint16_t* out) = 0;
    virtual int isFdeCapable(uint16_t* out) = 0;
    virtual int isSecured(uint16_t* out) = 0;
    // A record that cannot be read is reported as 1 here and in isLocked, not as the firmware
    // status; *out is then untouched.
    virtual int isSecuredByForeignKey(uint8_t* out) = 0;
    virtual int isLocked(uint8_t* out) = 0;
    virtual int reprovision() = 0;
    virtual int isSasSataBridge(uint8_t* out) = 0;
    virtual int getConnectorType(uint8_t* out) = 0;
    virtual int needsEkmAttention(uint8_t* out) = 0;
    virtual int isPiEligible(uint16_t* out) = 0;
    virtual int getPiType(uint16_t* out) = 0;
    // `out` must have room for 152 bytes, which are cleared even when the call fails.
    virtual int getDpmHistogram(void* out) = 0;
    virtual int getTemperature(uint8_t* out) = 0;
    virtual int getWidePortCapable(uint8_t* out) = 0;

    virtual int isSecureEraseStartAllowed() = 0;
    // A pattern of 0 means the default pattern here, not zeros on the drive.
    virtual int startSecureErase(uint8_t mode, uint8_t patternA, uint8_t patternB) = 0;
    virtual int isSecureEraseStopAllowed() = 0;
    virtual int stopSecureErase() = 0;

    virtual int isRebuildSuspendAllowed(uint8_t* out) = 0;
    virtual int isRebuildResumeAllowed(uint8_t* out) = 0;
    virtual int suspendRebuild() = 0;
    virtual int resumeRebuild() = 0;
    virtual int isCopybackSuspendAllowed(uint8_t* out) = 0;
    virtual int isCopybackResumeAllowed(uint8_t* out) = 0;
    virtual int suspendCopyback() = 0;
    virtual int resumeCopyback() = 0;

    // On success with *present 0 nothing is written to `out`; otherwise it receives 12 bytes.
    virtual int getFruCruCode(uint8_t* present, void* out) = 0;
    // Writes 8, 3, 8, 6 and 4 bytes through `p`, `a`, `b`, `c` and `d`. Check the status as well
    // as *valid before using them.
    virtual int getEnclosureFruInfo(uint8_t* valid, uint8_t* p, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) = 0;

    // Secure erase with the two patterns sent as given (0 included).
    virtual int startSecureEraseWithPatterns(uint8_t mode, uint8_t patternA, uint8_t patternB) = 0;
};
