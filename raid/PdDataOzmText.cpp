// The three drive information texts of the drive data.
#include <cstring>

#include "raid/Adapter.h"
#include "raid/PdDataOzm.h"
#include "raid/PdInfoText.h"
#include "raid/RaidManager.h"

namespace {

// Answers the texts' questions from the drive data, its adapter and its model.
class PdDataTextSource : public PdTextSource {
public:
    // Built on the stack for one text call. It keeps a reference to the drive data, so it must not
    // outlive it.
    explicit PdDataTextSource(PdDataOzm& pd) : pd_(pd), adapter_(nullptr) {
        // Clears whatever a failed lookup may have left, so that the null tests below are
        // reliable.
        if (pd_.getAdapter(&adapter_) != 0) adapter_ = nullptr;
    }
    int findDrivePosition(uint8_t* dg, uint8_t* span, uint8_t* arm) override {
        return pd_.findDrivePosition(dg, span, arm);
    }
    bool hasAdapter() override { return adapter_ != nullptr; }
    int isEmergencySpareInfoSupported(uint8_t* out) override {
        // Without an adapter the answer is -1, which the formatters treat as a failed query, and
        // the line that depends on it is left out.
        return adapter_ ? adapter_->isEmergencySpareInfoSupported(out) : -1;
    }
    int getEmergencyUgSpareEnabled(uint8_t* out) override {
        return adapter_ ? adapter_->getEmergencyUgSpareEnabled(out) : -1;
    }
    int isMultipathPortInfoSupported(uint8_t* out) override {
        return adapter_ ? adapter_->isMultipathPortInfoSupported(out) : -1;
    }
    int getOemId(uint32_t* out) override { return adapter_ ? adapter_->getOemId(out) : -1; }
    int isPdTemperatureSupported(uint8_t* out) override {
        return adapter_ ? adapter_->isPdTemperatureSupported(out) : -1;
    }
    int getIdentifyText(char* out68) override { return pd_.getIdentifyText(out68); }
    int getFruCruCode(uint8_t* present, uint8_t* out12) override { return pd_.getFruCruCode(present, out12); }
    int readTemperatureLog(uint8_t* out32) override { return pd_.readTemperatureLog(out32); }
    int readBridgeLog(uint8_t* out158) override {
        // Looks at the held record without fetching it. The text methods have already run loadInfo
        // by then; the null test covers other uses.
        const PdInfo* info = pd_.getInfo();
        return info ? pd_.readBridgeLog(out158, info->deviceId) : -1;
    }

private:
    PdDataOzm& pd_;
    Adapter* adapter_;
};

}  // namespace

// The record must be loaded before the formatter runs, since *info is dereferenced for it. No
// override is passed because the identity text shows no state.
string PdDataOzm::toString() {
    if (loadInfo() != 0) return string();
    PdDataTextSource src(*this);
    char buf[512];
    pdIdentityText(*info, src, buf, sizeof(buf));
    return string(buf);
}

string PdDataOzm::toStringStatus() {
    if (loadInfo() != 0) return string();
    PdDataTextSource src(*this);
    char buf[512];
    // The override goes in separately, leaving the record as fetched.
    pdStatusText(*info, stateOverride, src, buf, sizeof(buf));
    return string(buf);
}

string PdDataOzm::toStringFeatures() {
    if (loadInfo() != 0) return string();
    PdDataTextSource src(*this);
    // Twice the size of the other two buffers, as this text adds a block per port and the bridge
    // details.
    char buf[1024];
    pdFeaturesText(*info, stateOverride, src, buf, sizeof(buf));
    return string(buf);
}
