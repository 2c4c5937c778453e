// Drive-security key services of the adapter data: every block is built on the
// stack, sent once and zeroed before it goes out of scope. Nothing is cached
// but the controller information and the BIOS data record the key bits live in.
#include <cstring>
#include <new>

#include "ctrl/Dcmd.h"
#include "raid/AdapterDataOzm.h"
#include "raid/OzmData.h"
#include "ctrl/CtrlInfoRecord.h"

namespace {


enum : size_t {
    KEY_CREATE_SIZE = 364,
    KEY_FIELD = 0,
    KEY_FIELD_LEN = 36,
    PASS_FIELD = 36,
    PASS_FIELD_LEN = 72,
    ID_FIELD = 108,
    ID_FIELD_LEN = 256,
    KEY_TEXT_SIZE = 104,
    KEY_ID_SIZE = 256,
    BIOS_DATA_SIZE = 64,
    BIOS_KEY_AGENT_FLAGS = 9,  // byte of the BIOS data record
};

// Key status bytes of the controller information.
enum : uint32_t {
    KEY_STATUS = offsetof(ControllerInfo, securityStatus[0]),
    KEY_STATUS2 = offsetof(ControllerInfo, securityStatus[1]),
};
const uint32_t kControllerItself = 0xFFFF;

// Zeroing the compiler may not drop as a dead store.
void wipe(void* p, size_t n) {
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    while (n--) *b++ = 0;
}

// Copies a text into a field; false when it does not fit with its terminator,
// except that `exact` allows a text of the field's full width (sent unterminated).
bool putText(uint8_t* field, size_t width, const string& text, bool exact = false) {
    size_t n = static_cast<size_t>(text.length());
    if (n > width || (n == width && !exact)) return false;
    memcpy(field, text.c_str(), n);
    return true;
}

// Sends a 104-byte key text block; an empty key sends an all-zero block.
int sendKeyText(Controller* c, uint32_t opcode, uint32_t m0, const string* key) {
    uint8_t block[KEY_TEXT_SIZE];
    memset(block, 0, sizeof block);
    int st = -1;
    if (!key || putText(block, sizeof block, *key)) st = sendDcmd(c, opcode, block, sizeof block, m0);
    wipe(block, sizeof block);
    return st;
}

int readKeyId(Controller* c, uint32_t opcode, uint32_t m0, string& out) {
    char block[KEY_ID_SIZE + 1];
    memset(block, 0, sizeof block);
    int st = sendDcmd(c, opcode, block, KEY_ID_SIZE, m0);
    if (st == 0) out = string(block);  // at most 256 characters: block[256] stays NUL
    return st;
}

}  // namespace

int AdapterDataOzm::createSecurityKey(const string& key, const string& passphrase, const string& keyId, uint8_t mode) {
    uint8_t block[KEY_CREATE_SIZE];
    memset(block, 0, sizeof block);
    int st = -1;
    if (putText(block + KEY_FIELD, KEY_FIELD_LEN, key) && putText(block + PASS_FIELD, PASS_FIELD_LEN, passphrase) &&
        putText(block + ID_FIELD, ID_FIELD_LEN, keyId, true))
        st = sendDcmd(controller_, OPC_KEY_CREATE, block, sizeof block, mode);
    wipe(block, sizeof block);
    return st;
}

int AdapterDataOzm::setExternalKeyMgmt(uint8_t mode) {
    uint8_t block[KEY_CREATE_SIZE];
    memset(block, 0, sizeof block);
    return sendDcmd(controller_, OPC_KEY_CREATE, block, sizeof block, mode);
}

int AdapterDataOzm::confirmSecurityKeyChange(const string& key) {
    return sendKeyText(controller_, OPC_KEY_CONFIRM_CHANGE, 0, &key);
}

int AdapterDataOzm::confirmSecurityKeyChangeNoKey() {
    return sendKeyText(controller_, OPC_KEY_CONFIRM_CHANGE, 0, nullptr);
}

int AdapterDataOzm::setEscrowKey(const string& key) { return sendKeyText(controller_, OPC_KEY_ESCROW, 0, &key); }

int AdapterDataOzm::verifySecurityKey(const string& key, uint8_t mode) {
    return sendKeyText(controller_, OPC_KEY_VERIFY, mode, &key);
}

int AdapterDataOzm::destroySecurityKey() { return sendDcmd(controller_, OPC_KEY_DESTROY, nullptr); }

int AdapterDataOzm::getSecurityKeyId(string& out) {
    return readKeyId(controller_, OPC_KEY_ID_GET, kControllerItself, out);
}

int AdapterDataOzm::getControllerKeyId(string& out) { return readKeyId(controller_, OPC_KEY_ID_READ, 0, out); }

int AdapterDataOzm::setSecurityKeyId(const string& keyId) {
    uint8_t block[KEY_ID_SIZE];
    memset(block, 0, sizeof block);
    if (!putText(block, sizeof block, keyId, true)) return -1;
    return sendDcmd(controller_, OPC_KEY_ID_SET, block, sizeof block, kControllerItself);
}

int AdapterDataOzm::isSecurityKeyAssigned(uint8_t* out) { return infoBit(KEY_STATUS, 1, out); }
int AdapterDataOzm::isSecurityKeyFailed(uint8_t* out) { return infoBit(KEY_STATUS, 2, out); }
int AdapterDataOzm::getSecurityStatusBit9(uint8_t* out) { return infoBit(KEY_STATUS2, 1, out); }

int AdapterDataOzm::isSecurityKeyAbsentOrFailed(uint8_t* out) {
    uint8_t assigned = 0;
    int st = isSecurityKeyAssigned(&assigned);
    if (st != 0) return st;
    if (!assigned) {
        *out = 1;
        return 0;
    }
    return isSecurityKeyFailed(out);
}

int AdapterDataOzm::isRebootRequired(uint8_t* out) {
    dropControllerInfo();
    return infoBit(KEY_STATUS, 6, out);
}

int AdapterDataOzm::getKeyMgmtAgentFlags(uint8_t* out) {
    if (!biosData) {
        uint8_t* rec = new (std::nothrow) uint8_t[BIOS_DATA_SIZE];
        if (!rec) return -1;
        memset(rec, 0, BIOS_DATA_SIZE);
        int st = sendDcmd(controller_, OPC_BIOS_DATA_GET, rec, BIOS_DATA_SIZE);
        if (st != 0) {
            delete[] rec;
            return st;
        }
        biosData = rec;
    }
    *out = biosData[BIOS_KEY_AGENT_FLAGS];
    return 0;
}
