// A controller whose firmware answers direct commands from handlers set by the test.
#pragma once
#include "raid/RaidDeps.h"

#include <cstring>
#include <functional>
#include <map>
#include <vector>

// Answers direct commands in memory and keeps a log of them. The fake registers itself as data
// provider of the controller it owns, so commands sent through ctrl() arrive in processCommand,
// which logs them and runs the handler stored for the opcode by on() or image(). Handlers have to
// be set before the tested code asks, and the fake must outlive everything that uses its
// controller. The two put helpers write the little-endian fields of reply images.
struct FwCall {
    uint32_t opcode;
    uint32_t mbox0;
    uint32_t length;
};

class FakeFirmware : public DataProvider {
public:
    // Handler: (mailbox word 0, data, length) -> firmware status.
    typedef std::function<int(uint32_t, uint8_t*, uint32_t)> Handler;

    FakeFirmware() : id_(0x100, 0), controller_(&id_) { controller_.addDataProvider(this); }

    Controller* ctrl() { return &controller_; }
    void on(uint32_t opcode, Handler h) { handlers_[opcode] = h; }
    // Answers a read with a copy of the given image (cut to the request's length).
    void image(uint32_t opcode, std::vector<uint8_t> bytes) {
        // The image is captured by value. When the request is longer than the image, the bytes
        // beyond it are left as they were.
        on(opcode, [bytes](uint32_t, uint8_t* d, uint32_t n) {
            memcpy(d, bytes.data(), n < bytes.size() ? n : bytes.size());
            return 0;
        });
    }
    int count(uint32_t opcode) const {
        int n = 0;
        for (const FwCall& c : calls) n += c.opcode == opcode;
        return n;
    }
    std::vector<FwCall> calls;

    int processCommand(DpParams* params) override {
        DcmdOzmDpParams* p = dynamic_cast<DcmdOzmDpParams*>(params);
        if (!p) return -1;
        uint32_t len = p->dataLength();
        calls.push_back({p->getOpcode(), p->getMbox0(), len});
        auto it = handlers_.find(p->getOpcode());
        // A command without a handler is still logged, then fails with status 1.
        if (it == handlers_.end()) return 1;
        // A null buffer is reported with length 0, so handlers that copy min(n, size) bytes write
        // nothing.
        return it->second(p->getMbox0(), static_cast<uint8_t*>(p->getBuffer()), p->getBuffer() ? len : 0);
    }
    bool supports(uint8_t kind) const override { return kind == 0; }

private:
    std::map<uint32_t, Handler> handlers_;
    // Must stay declared before controller_, which is constructed with its address.
    YbCtrlId id_;
    QelSasHwrController controller_;
};

inline void put16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
    b[off] = (uint8_t)v;
    b[off + 1] = (uint8_t)(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = (uint8_t)(v >> (8 * i));
}
