// Security-key state bits of the controller information and the escrow key hand-over.
#include <cstring>

#include "AdapterDataOzm.h"
#include "DataProvider.h"

namespace {
enum : uint32_t { OPC_ESCROW_KEY_SET = 0x01150800 };
const size_t kKeyBlock = 104;
}  // namespace

int AdapterDataOzm::isSecurityKeyAssigned(uint8_t* out) { return infoBit(1528, 1, out); }
int AdapterDataOzm::isSecurityKeyFailed(uint8_t* out) { return infoBit(1528, 2, out); }

int AdapterDataOzm::setEscrowKey(const apstring& key) {
    const char* text = key.c_str();
    size_t n = text ? strlen(text) : 0;
    // The block keeps the terminating NUL: a longer key is refused, never cut.
    if (n >= kKeyBlock) return -1;
    uint8_t block[kKeyBlock] = {};
    memcpy(block, text, n);
    DcmdOzmDpParams p(OPC_ESCROW_KEY_SET, 0, 0, 0, block, sizeof block, 0, 0);
    int st = controller->processCommand(&p);
    volatile uint8_t* wipe = block;
    for (size_t i = 0; i < sizeof block; ++i) wipe[i] = 0;
    return st;
}
