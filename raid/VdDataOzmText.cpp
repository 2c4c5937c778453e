// The virtual drive information text of the virtual drive data.
#include <cstring>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "ctrl/Dcmd.h"
#include "ctrl/DpParams.h"
#include "raid/RaidManager.h"
#include "raid/VdDataOzm.h"
#include "raid/VdIdOzm.h"
#include "raid/VdInfoText.h"
#include "ctrl/CtrlInfoRecord.h"

namespace {

// Answers the questions vdInfoText asks beyond the records, using the live drive, the controller
// and its adapter. It keeps a reference to the drive, so it must not outlive it; toString creates
// one on the stack for a single call.
class VdDataTextSource : public VdTextSource {
public:
    VdDataTextSource(VdDataOzm& vd, Controller* controller) : vd_(vd), controller_(controller), adapter_(nullptr) {
        RaidManager* rm = RaidManager::getInstance(controller);
        // A missing manager or a failed lookup leaves a null adapter, which hasAdapter reports so
        // that the text skips the adapter-dependent lines.
        if (!rm || rm->getAdapter(&adapter_) != 0) adapter_ = nullptr;
    }
    int getSizes(uint64_t* size, uint64_t* redundancy) override { return vd_.getSizes(size, redundancy); }
    bool hasAdapter() override { return adapter_ != nullptr; }
    // Needs a non-null adapter: call hasAdapter first, as vdInfoText does. The same holds for the
    // bad block and PI queries.
    int isPowerSavingSupported(uint8_t* out) override { return adapter_->isPowerSavingSupported(out); }
    int isMaxPowerSavingWithoutCaching(uint8_t* out) override {
        return adapter_ ? adapter_->isMaxPowerSavingWithoutCaching(out) : -1;
    }
    int isBadBlockTableSupported(uint8_t* out) override { return adapter_->isBadBlockTableSupported(out); }
    int isPiSupported(uint8_t* out) override { return adapter_->isPiSupported(out); }
    int getControllerInfoByte1529(uint8_t* out) override {
        ControllerInfo info;
        int st = readControllerInfo(controller_, &info);
        // The output is written only on success, so on failure the caller's value stays as it was.
        if (st == 0) *out = info.securityStatus[1];
        return st;
    }

private:
    VdDataOzm& vd_;
    Controller* controller_;
    Adapter* adapter_;
};

}  // namespace

string VdDataOzm::toString() {
    // vdInfoText dereferences all three records, so each must have loaded. The chain stops at the
    // first failure.
    if (loadInfo() != 0 || loadProperties() != 0 || loadParameters() != 0) return string();
    uint8_t oem[24];
    memset(oem, 0, sizeof(oem));
    DcmdOptions options;
    options.ownRules = true;
    if (sendDcmd(controller_, OPC_OEM_INFO_GET, oem, 0, 0, 0, 0, options) != 0) return string();
    const size_t kOemLumidex = 11;  // byte of the OEM information record
    bool lumidex = oem[kOemLumidex] != 0;
    void* assoc = nullptr;
    if (getCacheAssociations(&assoc) != 0) {
        assoc = nullptr;
        // Elsewhere a failed read just means no associations, and the text then says the drive is
        // not cached.
        if (lumidex) return string();
    }
    size_t assocLen = 0;
    if (assoc) {
        uint32_t count;
        memcpy(&count, static_cast<uint8_t*>(assoc) + 4, 4);
        // Twelve bytes per entry, with room for one even when the count is 0: a count of 3 gives
        // 36, a count of 0 gives 12. assocCount uses this length to bound its reads.
        assocLen = count ? count * 12u : 12u;
    }
    VdTextRecords r{info,       properties,
                    parameters, static_cast<uint8_t*>(assoc),
                    assocLen,   vdId_ ? vdId_->getTargetId() : static_cast<uint16_t>(0)};
    VdDataTextSource src(*this, controller_);
    char* buf = new char[2048];
    vdInfoText(r, src, buf, 2048);
    string text(buf);
    delete[] buf;
    // Freed only after formatting, since the records structure points into this buffer; deleting
    // null does nothing.
    delete[] static_cast<uint8_t*>(assoc);
    return text;
}
