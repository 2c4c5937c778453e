// A physical drive of the RAID model: a facade over its drive data.
#pragma once
#include "raid/PdData.h"

// Only a pointer to Spare is held and passed here, so the declaration is enough.
// PhysicalDevice.cpp includes raid/Spare.h because withTail calls the spare's toString.
class Spare;

// Holds one PdData and two links, to an array and to a spare, that are set after construction.
// Almost every method passes its arguments to the PdData method of the same name and returns that
// result unchanged, so rules, checks and firmware access belong in PdData. What this class adds
// itself is the links, the tail on the texts and the empty row test.
class PhysicalDevice : public RaidElement {
public:
    // Null when data is null. The creator of element type 1.
    static RaidElement* create(RaidElementData* data, Controller* controller);
    // Does not check data, while the forwarding methods dereference it without a test. Going
    // through create, which refuses null, keeps that precondition. Both links start as null.
    PhysicalDevice(PdData* data, Controller* controller);
    // Empty on purpose: the base destructor deletes the element's data, and the array and spare
    // are only linked, so deleting any of them here would risk a double delete.
    ~PhysicalDevice() override {}

    // Each text ends with the spare's text, or "\n" without spare.
    string toString() override;
    string toStringStatus();
    string toStringFeatures();

    // Stores the link only: neither the array nor the drive data is told, and a previous link is
    // dropped without being deleted. Null detaches the drive. The result is 0 in every case.
    int setArray(Array* a) {
        array = a;
        return 0;
    }
    // Writes through out without a test, so out must not be null. The result is 0 even when no
    // array is linked, so callers have to check the returned pointer and not the status.
    int getArray(Array** out) {
        *out = array;
        return 0;
    }
    // Decides how the texts end: with a spare set, withTail calls its toString each time a text is
    // built, so the spare must stay alive while linked. Pass null before it is destroyed, which
    // also brings back the plain line end.
    int setSpare(Spare* s) {
        spare = s;
        return 0;
    }
    // Returns the link directly and not through an out parameter as getArray does; null means that
    // no spare has been set.
    Spare* getSpare() const { return spare; }
    // True for the element of an array row that holds no drive (device id 0xFFFF):
    // no drive the firmware reports.
    bool isEmptyRow();

    // The state reaches the data as its low 8 bits.
    int setState(uint16_t state) { return pd()->setState(static_cast<uint8_t>(state)); }
    // From here on the int result is whatever PdData returns, and out pointers are handed on
    // untested.
    int getEnclosureIndex(uint8_t* out) { return pd()->getEnclosureIndex(out); }
    int getEnclosureId(uint16_t* out) { return pd()->getEnclosureId(out); }
    int getSlotNumber(uint8_t* out) { return pd()->getSlotNumber(out); }
    int getSequenceNumber(uint16_t* out) { return pd()->getSequenceNumber(out); }
    int getDeviceId(uint16_t* out) { return pd()->getDeviceId(out); }
    int getEnclosurePosition(uint8_t* out) { return pd()->getEnclosurePosition(out); }
    int getPortNumber(uint8_t* out) { return pd()->getPortNumber(out); }
    int getConnectorName(string** out) { return pd()->getConnectorName(out); }
    int hasConnectorInfo() { return pd()->hasConnectorInfo(); }
    int isEnclosureTypeNone() { return pd()->isEnclosureTypeNone(); }
    int isWidePortCapable() { return pd()->isWidePortCapable(); }
    int getMediaErrorCount(uint32_t* out) { return pd()->getMediaErrorCount(out); }
    int getOtherErrorCount(uint32_t* out) { return pd()->getOtherErrorCount(out); }
    int getPredictiveFailureCount(uint32_t* out) { return pd()->getPredictiveFailureCount(out); }
    int getLastPredictiveFailureSeq(uint32_t* out) { return pd()->getLastPredictiveFailureSeq(out); }
    int getRawSize(uint64_t* out) { return pd()->getRawSize(out); }
    int getNonCoercedSize(uint64_t* out) { return pd()->getNonCoercedSize(out); }
    int getCoercedSize(uint64_t* out) { return pd()->getCoercedSize(out); }
    int getState(uint16_t* out) { return pd()->getState(out); }
    int getSasAddresses(uint64_t** out) { return pd()->getSasAddresses(out); }
    int getInquiryData(uint8_t** out) { return pd()->getInquiryData(out); }
    int getKeyId(string& out) { return pd()->getKeyId(out); }
    int startRebuild() { return pd()->startRebuild(); }
    int stopRebuild() { return pd()->stopRebuild(); }
    int startClear() { return pd()->startClear(); }
    int stopClear() { return pd()->stopClear(); }
    int startLocate(uint16_t param) { return pd()->startLocate(param); }
    int stopLocate() { return pd()->stopLocate(); }
    int spinUp() { return pd()->spinUp(); }
    int reservedOperation() { return pd()->reservedOperation(); }
    int markMissing() { return pd()->markMissing(); }
    int prepareForRemoval() { return pd()->prepareForRemoval(); }
    int undoPrepareForRemoval() { return pd()->undoPrepareForRemoval(); }
    // The buffer is untyped and its length is not passed on, so nothing here can catch one that is
    // too small. The caller must provide the room that PdData::getProgress fills; the same holds
    // for the other void pointers in this class.
    int getProgress(void* out) { return pd()->getProgress(out); }
    int getDpmStats(uint32_t page, void* out) { return pd()->getDpmStats(page, out); }
    int getDpmStatData(uint32_t page, void* out) { return pd()->getDpmStatData(page, out); }
    int getScsiDeviceType(uint8_t* out) { return pd()->getScsiDeviceType(out); }
    int getAtaIdentifyData(void* out) { return pd()->getAtaIdentifyData(out); }
    int isInfoUnavailable(uint8_t* out) { return pd()->isInfoUnavailable(out); }
    int getInterfaceType(uint8_t* out) { return pd()->getInterfaceType(out); }
    int getMediaType(uint8_t* out) { return pd()->getMediaType(out); }
    int getDeviceSpeed(uint8_t* out) { return pd()->getDeviceSpeed(out); }
    int getRelatedPd(PhysicalDevice** out) { return pd()->getRelatedPd(out); }
    int getLinkSpeed(uint8_t* out) { return pd()->getLinkSpeed(out); }
    int isNotCertified(uint8_t* out) { return pd()->isNotCertified(out); }
    int isNotSupported(uint8_t* out) { return pd()->isNotSupported(out); }
    int removeHotSpare() { return pd()->removeHotSpare(); }
    // The two flags have the same type, so swapping them would still compile. Keep their order the
    // same in the caller, here and in PdData.
    int makeHotSpare(ArrayList<Array*>* arrays, uint8_t revertible, uint8_t enclAffinity) {
        return pd()->makeHotSpare(arrays, revertible, enclAffinity);
    }
    int isConfigurable(uint8_t* out) { return pd()->isConfigurable(out); }
    int isForeign(uint8_t* out) { return pd()->isForeign(out); }
    // Thirteen wrappers, for bits 0 to 12, share one signature. A wrapper that called the wrong
    // number would compile and answer for another operation, so the number in the name and in the
    // call must match.
    int isAllowedOpBit0(uint8_t* out) { return pd()->isAllowedOpBit0(out); }
    int isAllowedOpBit1(uint8_t* out) { return pd()->isAllowedOpBit1(out); }
    int isAllowedOpBit2(uint8_t* out) { return pd()->isAllowedOpBit2(out); }
    int isAllowedOpBit3(uint8_t* out) { return pd()->isAllowedOpBit3(out); }
    int isAllowedOpBit4(uint8_t* out) { return pd()->isAllowedOpBit4(out); }
    int isAllowedOpBit5(uint8_t* out) { return pd()->isAllowedOpBit5(out); }
    int isAllowedOpBit6(uint8_t* out) { return pd()->isAllowedOpBit6(out); }
    int isAllowedOpBit7(uint8_t* out) { return pd()->isAllowedOpBit7(out); }
    int isAllowedOpBit8(uint8_t* out) { return pd()->isAllowedOpBit8(out); }
    int isAllowedOpBit9(uint8_t* out) { return pd()->isAllowedOpBit9(out); }
    int isAllowedOpBit10(uint8_t* out) { return pd()->isAllowedOpBit10(out); }
    int isAllowedOpBit11(uint8_t* out) { return pd()->isAllowedOpBit11(out); }
    int isAllowedOpBit12(uint8_t* out) { return pd()->isAllowedOpBit12(out); }
    // Takes the full 16 bits, unlike setState. That matters for 0xFFFF, which the information
    // texts read as no override: cut to 8 bits it would arrive as 0x00FF and look like a real
    // state.
    int setStateOverride(uint16_t state) { return pd()->setStateOverride(state); }
    int getStateOverride(uint16_t* out) { return pd()->getStateOverride(out); }
    int isDataOutdated() { return pd()->isDataOutdated(); }
    int getForeignFlag() { return pd()->getForeignFlag(); }
    int markDataOutdated() { return pd()->markDataOutdated(); }
    int isCommissionedSpare() { return pd()->isCommissionedSpare(); }
    int isInfoFlag409Bit0() { return pd()->isInfoFlag409Bit0(); }
    int isForeignPreviewCandidate() { return pd()->isForeignPreviewCandidate(); }
    int getPartnerDeviceId(uint16_t* out) { return pd()->getPartnerDeviceId(out); }
    int startCopyback(PhysicalDevice* other) { return pd()->startCopyback(other); }
    int stopCopyback() { return pd()->stopCopyback(); }
    int getDeviceRef(uint32_t* out) { return pd()->getDeviceRef(out); }
    int isReplaceMemberAllowed(uint8_t* out) { return pd()->isReplaceMemberAllowed(out); }
    int isInfoFlag361Bit7(uint8_t* out) { return pd()->isInfoFlag361Bit7(out); }
    int isInstantEraseCapable(uint8_t* out) { return pd()->isInstantEraseCapable(out); }
    int isInfoFlag362Bit2(uint8_t* out) { return pd()->isInfoFlag362Bit2(out); }
    int instantSecureErase() { return pd()->instantSecureErase(); }
    int isFwDownloadBlocked(uint8_t* out) { return pd()->isFwDownloadBlocked(out); }
    // The out width differs between similar queries: this one and isSecured take 16 bits, isLocked
    // takes 8. Match the variable to the signature, because casting the address of a single byte
    // would let a 16-bit store overwrite its neighbour.
    int getPowerState(uint16_t* out) { return pd()->getPowerState(out); }
    int isFdeCapable(uint16_t* out) { return pd()->isFdeCapable(out); }
    int isSecured(uint16_t* out) { return pd()->isSecured(out); }
    int isSecuredByForeignKey(uint8_t* out) { return pd()->isSecuredByForeignKey(out); }
    int isLocked(uint8_t* out) { return pd()->isLocked(out); }
    int reprovision() { return pd()->reprovision(); }
    int isSasSataBridge(uint8_t* out) { return pd()->isSasSataBridge(out); }
    int getConnectorType(uint8_t* out) { return pd()->getConnectorType(out); }
    int needsEkmAttention(uint8_t* out) { return pd()->needsEkmAttention(out); }
    int isPiEligible(uint16_t* out) { return pd()->isPiEligible(out); }
    int getPiType(uint16_t* out) { return pd()->getPiType(out); }
    int getDpmHistogram(void* out) { return pd()->getDpmHistogram(out); }
    int getTemperature(uint8_t* out) { return pd()->getTemperature(out); }
    int getWidePortCapable(uint8_t* out) { return pd()->getWidePortCapable(out); }
    int isSecureEraseStartAllowed() { return pd()->isSecureEraseStartAllowed(); }
    // Has the same parameter list as startSecureEraseWithPatterns but calls a different PdData
    // method, so the compiler cannot tell when one is used for the other.
    int startSecureErase(uint8_t mode, uint8_t patternA, uint8_t patternB) {
        return pd()->startSecureErase(mode, patternA, patternB);
    }
    int isSecureEraseStopAllowed() { return pd()->isSecureEraseStopAllowed(); }
    int stopSecureErase() { return pd()->stopSecureErase(); }
    int isRebuildSuspendAllowed(uint8_t* out) { return pd()->isRebuildSuspendAllowed(out); }
    int isRebuildResumeAllowed(uint8_t* out) { return pd()->isRebuildResumeAllowed(out); }
    // Does not ask isRebuildSuspendAllowed first. The query and the action are separate calls,
    // here and for resume and copyback, so a caller that wants the answer beforehand must ask for
    // it.
    int suspendRebuild() { return pd()->suspendRebuild(); }
    int resumeRebuild() { return pd()->resumeRebuild(); }
    int isCopybackSuspendAllowed(uint8_t* out) { return pd()->isCopybackSuspendAllowed(out); }
    int isCopybackResumeAllowed(uint8_t* out) { return pd()->isCopybackResumeAllowed(out); }
    int suspendCopyback() { return pd()->suspendCopyback(); }
    int resumeCopyback() { return pd()->resumeCopyback(); }
    int getFruCruCode(uint8_t* present, void* out) { return pd()->getFruCruCode(present, out); }
    // All six pointers have the same type and come without lengths, so only their order tells them
    // apart.
    int getEnclosureFruInfo(uint8_t* valid, uint8_t* p, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) {
        return pd()->getEnclosureFruInfo(valid, p, a, b, c, d);
    }
    int startSecureEraseWithPatterns(uint8_t mode, uint8_t patternA, uint8_t patternB) {
        return pd()->startSecureEraseWithPatterns(mode, patternA, patternB);
    }

    // Gives the drive data with its own type, so callers need no cast from the base's data. Being
    // const protects only the pointer: the PdData can still be changed through a const
    // PhysicalDevice.
    PdData* pd() const { return pdData_; }

private:
    // Copying is closed to callers because two elements would then share one PdData, and both base
    // destructors would delete it.
    PhysicalDevice(const PhysicalDevice&);
    PhysicalDevice& operator=(const PhysicalDevice&);
    string withTail(const string& text);
    // The same object that the constructor hands to the base, kept under its derived type. It must
    // not be replaced on its own, or the texts and queries would use other data than the base
    // holds.
    PdData* pdData_;
    Array* array;
    Spare* spare;
};
