// Client of the configuration service: "$SIP" request packets sent through
// the service's automation interface, and the query exports with their
// readiness wait.
#include "hwprobe/Hwprobe.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/sysinfo.h"
#include "platform/fs.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#ifndef HWPROBE_KMRP_CLSID
// Fetches single values from the configuration service, one private session per exported call. A
// query connects, determines the cabinet number, polls the service status until it is ready, sends
// a read request for one object and copies the reply as text. Request and reply share the same
// packet slot, so the header must be rebuilt before each send. The session reaches the service
// through a cookie in the global interface table and through dispatch ids looked up at connect
// time, so connecting must precede any call, and disconnecting must happen on the connecting
// thread. A build can define its own class id before this default applies.
#define HWPROBE_KMRP_CLSID "{3F6A2C81-94D7-4B1E-A05C-7E2D19B84F63}"
#endif

namespace {

// HEADER_READ is the header plus four data bytes, so a minimal packet can carry a small value
// without growing.
enum { HEADER_SIZE = 48, HEADER_READ = 52, SLOTS = 32, MAX_THREADS = 16 };
enum : uint32_t { CMD_STATUS = 0x0C80, CMD_READ = 0x0C00, CMD_CABINET = 0xE204 };
// Requests go out with STATUS_REQUEST; the other two are set locally for a failed call and an
// empty slot. None of them is accepted by usable(), so an unanswered packet cannot pass for a
// reply.
enum : uint32_t { STATUS_REQUEST = 22, STATUS_CALL_FAILED = 6, STATUS_NO_PACKET = 23 };

// Header field offsets.
enum {
    OFF_VERSION = 4,
    OFF_HLEN = 6,
    OFF_DLEN = 8,
    OFF_CMD = 12,
    OFF_OBJ = 16,
    OFF_INDEX = 20,
    OFF_CABINET = 24,
    OFF_STATUS = 28,
    OFF_AUXA = 36,
    OFF_AUXB = 38
};

// Assembles little-endian bytes one by one, so neither host byte order nor alignment matters: 80
// 0C 00 00 reads as 0x0C80.
uint32_t get32(const uint8_t* p, int off) {
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24;
}
void put32(uint8_t* p, int off, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[off + i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t* p, int off) { return uint16_t(p[off] | p[off + 1] << 8); }
void put16(uint8_t* p, int off, uint16_t v) {
    p[off] = uint8_t(v);
    p[off + 1] = uint8_t(v >> 8);
}

// One packet per slot: header and data in one zero-filled block.
struct SipPacketSet {
    // Owned heap blocks; null marks an unused slot.
    uint8_t* slot[SLOTS];
    // Allocated bytes including the header, not the data length held in the packet.
    size_t size[SLOTS];
    int current;
};

// Must run before any other set function, because newPacket frees whatever pointer it finds in the
// slot.
void setInit(SipPacketSet* s) { memset(s, 0, sizeof *s); }

void setDestroy(SipPacketSet* s) {
    // Stops at the first empty slot, so packets must lie without gaps from `current` onwards.
    for (int i = s->current; i < SLOTS && s->slot[i]; ++i) {
        free(s->slot[i]);
        s->slot[i] = nullptr;
    }
}

// Replaces the current packet with an empty one. Up to 4 data bytes take the 52-byte minimum; 100
// bytes take 48 + 100 = 148.
bool newPacket(SipPacketSet* s, uint32_t dataSize) {
    size_t size = HEADER_READ;
    if (dataSize > 4) size = HEADER_SIZE + dataSize;
    auto* p = static_cast<uint8_t*>(calloc(1, size));
    if (!p) return false;
    memcpy(p, "$SIP", 4);
    p[OFF_VERSION] = 2;
    put16(p, OFF_HLEN, HEADER_SIZE);
    // Freed after the allocation has succeeded, so running out of memory leaves the old packet
    // intact.
    free(s->slot[s->current]);
    s->slot[s->current] = p;
    s->size[s->current] = size;
    return true;
}

// Reuses an existing packet and rewrites its request fields, creating a packet just when the slot
// is empty.
bool setHeader(SipPacketSet* s, uint32_t cmd, uint32_t obj, uint32_t index, uint32_t cabinet, uint32_t status) {
    if (!s->slot[s->current] && !newPacket(s, 0)) return false;
    uint8_t* p = s->slot[s->current];
    put32(p, OFF_CMD, cmd);
    put32(p, OFF_OBJ, obj);
    put32(p, OFF_INDEX, index);
    put32(p, OFF_CABINET, cabinet);
    put32(p, OFF_STATUS, status);
    put16(p, OFF_AUXA, 0);
    put16(p, OFF_AUXB, 0);
    // Length zero keeps the data of a previous reply from being sent along with the next request.
    put32(p, OFF_DLEN, 0);
    return true;
}

// Stores data and status in the current packet, which must already exist. The block may be
// reallocated, so pointers into the slot taken before the call are stale afterwards.
bool setData(SipPacketSet* s, const uint8_t* data, uint32_t len, uint32_t status) {
    uint8_t* p = s->slot[s->current];
    if (!p) return false;
    if (len > 4 && len > get32(p, OFF_DLEN) && HEADER_SIZE + size_t(len) > s->size[s->current]) {
        auto* bigger = static_cast<uint8_t*>(calloc(1, HEADER_SIZE + size_t(len)));
        if (!bigger) return false;
        // Copying the header and the four inline bytes is enough, since the data area is about to
        // be overwritten.
        memcpy(bigger, p, HEADER_READ);
        free(p);
        p = bigger;
        s->slot[s->current] = p;
        s->size[s->current] = HEADER_SIZE + size_t(len);
    }
    // Small values are widened to 32 bits, which clears the leftover inline bytes: a single byte
    // 02 is stored as 02 00 00 00. Three bytes take the memcpy path and fit the inline area.
    if (len == 1 || len == 2 || len == 4) {
        uint32_t v = len == 1 ? data[0] : len == 2 ? get16(data, 0) : get32(data, 0);
        put32(p, HEADER_SIZE, v);
    } else if (len) {
        memcpy(p + HEADER_SIZE, data, len);
    }
    put32(p, OFF_DLEN, len);
    put32(p, OFF_STATUS, status);
    return true;
}

// Returns 0 for a missing packet or a position past the data; query() treats 0 as neither waiting
// nor ready.
uint8_t dataByte(const SipPacketSet* s, uint32_t pos) {
    const uint8_t* p = s->slot[s->current];
    if (!p || pos >= get32(p, OFF_DLEN)) return 0;
    return p[HEADER_SIZE + pos];
}

// The reply data as text, cut to the 512-byte result buffer.
void dataText(const SipPacketSet* s, char* out) {
    const uint8_t* p = s->slot[s->current];
    uint32_t len = p ? get32(p, OFF_DLEN) : 0;
    // The length field is limited to the allocated block, so a larger value in the header cannot
    // cause a read past its end. Copying also ends at the first zero byte or at VALUE_SIZE - 1.
    size_t room = p ? s->size[s->current] - HEADER_SIZE : 0;
    if (len > room) len = uint32_t(room);
    size_t n = 0;
    while (n < len && n < VALUE_SIZE - 1 && p[HEADER_SIZE + n]) ++n;
    if (n) memcpy(out, p + HEADER_SIZE, n);
    out[n] = '\0';
}

// A reply needs both an accepted status and some data; a good status with length zero is not
// enough.
bool usable(const SipPacketSet* s) {
    const uint8_t* p = s->slot[s->current];
    if (!p) return false;
    uint32_t st = get32(p, OFF_STATUS);
    return (st == 0 || st == 12 || st == 21 || st == 255) && get32(p, OFF_DLEN) != 0;
}

// These values index both kDispNames and KmrpSession::dispId, so the enum and the name table must
// keep the same order. The two empty names are never looked up and keep the id -1.
enum {
    ID_SYNC,
    ID_TIMEOUT,
    ID_VC,
    ID_CABINET,
    ID_VERSION,
    ID_VCEX,
    ID_CLIENT,
    ID_CMD,
    ID_8,
    ID_9,
    ID_ENABLE,
    ID_DISABLE,
    ID_COUNT
};
const char* const kDispNames[ID_COUNT] = {"SyncRequest",
                                          "DefaultTimeout",
                                          "VCRequest",
                                          "ServerCabinetNumber",
                                          "ServerControlVersion",
                                          "VCRequestEx",
                                          "ClientName",
                                          "CmdRequest",
                                          "",
                                          "",
                                          "EnableEvents",
                                          "DisableEvents"};
const char* const kClasses[] = {HWPROBE_KMRP_CLSID};

// Remembers what COM initialization returned on each thread, so that disconnect can tell whether
// an uninitialize is owed.
struct ThreadInit {
    std::thread::id thread;
    int32_t result;
};

// State of one connection. `haveCookie` together with `connected` marks it as usable, and
// `lastResult` holds the outcome of the latest creation, registration or call.
struct KmrpSession {
    std::recursive_mutex lock;
    ThreadInit threads[MAX_THREADS];
    int threadCount = 0;
    char clientName[257] = "";
    char server[256] = "";
    int connected = 0;
    int32_t lastResult = 0;
    // Has no initial value; connect fills it after registration, so it may be read just when
    // `haveCookie` is true.
    int32_t dispId[ID_COUNT];
    bool haveCookie = false;
    uint32_t cookie = 0;
    // The thread that registered the cookie; disconnect does nothing on any other thread.
    std::thread::id registrar;
};

// Turns C:\tools\probe.exe into probe by cutting after the last separator and at the last dot. If
// the path cannot be read the name stays empty, and connect then skips announcing it.
void programBaseName(char* out, size_t size) {
    char path[1024];
    out[0] = '\0';
    if (plat::sysProgramPath(path, sizeof path) != 0) return;
    const char* base = plat::fsLastSeparator(path, true);
    base = base ? base + 1 : path;
    copyText(out, size, base);
    char* dot = strrchr(out, '.');
    if (dot) *dot = '\0';
}

// Creates the service object and registers it for later calls. An existing cookie makes a repeated
// connect succeed at once.
bool connect(KmrpSession* k, const char* server) {
    if (!k->clientName[0]) programBaseName(k->clientName, sizeof k->clientName);
    std::lock_guard<std::recursive_mutex> hold(k->lock);
    std::thread::id self = std::this_thread::get_id();
    bool known = false;
    for (int i = 0; i < k->threadCount; ++i) known = known || k->threads[i].thread == self;
    // Initializes COM once per thread, before the early return below, because a second thread
    // using an existing cookie needs its own initialization.
    if (!known && k->threadCount < MAX_THREADS) k->threads[k->threadCount++] = {self, plat::comInitialize()};
    if (k->haveCookie) return true;
    plat::comInitializeSecurity();
    if (server && *server) copyText(k->server, sizeof k->server, server);
    plat::Dispatch* d = nullptr;
    k->lastResult = plat::comCreateInstance(kClasses[0], k->server, &d);
    if (k->lastResult != 0) {
        k->connected = 0;
        return false;
    }
    k->connected = 1;
    // The interface table lets each call fetch a pointer valid for its own thread, instead of
    // sharing a raw pointer between apartments.
    k->lastResult = plat::comGitRegister(d, &k->cookie);
    if (k->lastResult != 0) {
        plat::comRelease(d);
        k->connected = 0;
        return false;
    }
    k->haveCookie = true;
    k->registrar = self;
    for (int i = 0; i < ID_COUNT; ++i) {
        // -1 marks a member the service does not offer; callService uses it to choose a method,
        // and getCabinetNumber to skip the property.
        k->dispId[i] = -1;
        if (kDispNames[i][0] && plat::comGetDispId(d, kDispNames[i], &k->dispId[i]) != 0) k->dispId[i] = -1;
    }
    // The table holds its own reference, so the local one can go.
    plat::comRelease(d);
    if (k->clientName[0] && k->dispId[ID_CLIENT] != -1) {
        plat::Dispatch* live = nullptr;
        if (plat::comGitGet(k->cookie, &live) == 0) {
            plat::Variant v{};
            v.type = plat::VT_TEXT;
            v.text = k->clientName;
            // The result is ignored: a service that refuses the client name is still usable.
            plat::comInvoke(live, k->dispId[ID_CLIENT], plat::INVOKE_PUT, &v, 1, nullptr);
            plat::comRelease(live);
        }
    }
    return true;
}

// One call of the service through the global interface table.
int32_t invoke(KmrpSession* k, int id, plat::InvokeKind kind, plat::Variant* args, unsigned count,
               plat::Variant* result) {
    plat::Dispatch* d = nullptr;
    // Fetches a fresh pointer for each call and releases it below; a failed fetch is returned
    // before anything is invoked.
    k->lastResult = plat::comGitGet(k->cookie, &d);
    if (k->lastResult != 0) return k->lastResult;
    // Converting an exception into an error code lets the release below run and gives callers a
    // single way to detect failure.
    try {
        k->lastResult = plat::comInvoke(d, k->dispId[id], kind, args, count, result);
    } catch (...) {
        k->lastResult = plat::COM_E_SERVERFAULT;
    }
    plat::comRelease(d);
    return k->lastResult;
}

plat::Variant i2(int16_t v) {
    plat::Variant x{};
    x.type = plat::VT_I2;
    x.i2 = v;
    return x;
}

// Request steps 2 to 8 on a working header; the reply data is returned in a
// malloc'd block.
bool callService(KmrpSession* k, uint8_t* hdr, const uint8_t* data, uint32_t dataLen, int16_t value, int retries,
                 int step, uint8_t** replyData, uint32_t* replyLen) {
    *replyData = nullptr;
    *replyLen = 0;
    // The header is checked before the lock is taken; `hdr` must offer HEADER_READ bytes. The
    // reply outputs are already cleared, so an early return leaves the caller nothing to free.
    uint16_t hlen = get16(hdr, OFF_HLEN);
    if (memcmp(hdr, "$SIP", 4) != 0 || hlen < HEADER_SIZE) return false;
    std::lock_guard<std::recursive_mutex> hold(k->lock);
    put16(hdr, OFF_AUXA, 0);
    put16(hdr, OFF_AUXB, 0);
    if (!k->haveCookie || k->connected != 1) return false;
    // Preference order: CmdRequest takes the header as one block, while the two VC methods take
    // its fields as separate arguments. VCRequestEx has an eighth argument for the auxiliary bits,
    // which VCRequest goes without.
    int method = k->dispId[ID_CMD] != -1    ? ID_CMD
                 : k->dispId[ID_VCEX] != -1 ? ID_VCEX
                 : k->dispId[ID_VC] != -1   ? ID_VC
                                            : -1;
    if (method < 0) return false;

    plat::Variant args[10]{};
    unsigned count;
    // Gives the argument its own heap copy, because by-reference arguments can be changed by the
    // service. Empty input yields a null block with length 0.
    auto bytes = [](const uint8_t* src, uint32_t len) {
        plat::Variant v{};
        v.type = plat::VT_BYTES;
        v.byRef = true;
        if (src && len) {
            v.bytes = static_cast<uint8_t*>(malloc(len));
            if (v.bytes) {
                memcpy(v.bytes, src, len);
                v.len = len;
            }
        }
        return v;
    };
    int dataArg;
    if (method == ID_CMD) {
        args[0] = bytes(hdr, hlen <= HEADER_READ ? hlen : uint32_t(HEADER_READ));
        args[1] = bytes(data, dataLen);
        args[2] = i2(value);
        count = 3;
        dataArg = 1;
    } else {
        args[0] = i2(int16_t(get32(hdr, OFF_CMD)));
        args[1] = i2(int16_t(get32(hdr, OFF_OBJ)));
        args[2] = i2(int16_t(get32(hdr, OFF_INDEX)));
        args[3] = i2(int16_t(get32(hdr, OFF_CABINET)));
        args[4] = bytes(data, dataLen);
        args[5].type = plat::VT_UI1;
        args[5].byRef = true;
        args[5].ui1 = uint8_t(get32(hdr, OFF_STATUS));
        args[6] = i2(value);
        args[7].type = plat::VT_UI1;
        args[7].byRef = true;
        // Packs two fields into one byte, six low bits and two high bits: 5 and 2 give 5 + 128 =
        // 133, and the unpacking below turns 133 back into 5 and 2.
        args[7].ui1 = uint8_t((get16(hdr, OFF_AUXA) & 0x3F) | (get16(hdr, OFF_AUXB) & 0x3) << 6);
        count = method == ID_VCEX ? 8 : 7;
        dataArg = 4;
    }
    int valueArg = method == ID_CMD ? 2 : 6;
    int32_t hr = invoke(k, method, plat::INVOKE_METHOD, args, count, nullptr);
    // Repeats while the call succeeds and the status is 15, raising the value argument by `step`:
    // value 10, step 5 and two retries send 10, 15 and 20. query() passes zero retries, so it
    // sends once.
    for (int tries = 0; hr == 0 && tries < retries; ++tries) {
        uint32_t status = method == ID_CMD ? (args[0].len > OFF_STATUS ? args[0].bytes[OFF_STATUS] : 0) : args[5].ui1;
        if (status != 15) break;
        args[valueArg].i2 = int16_t(args[valueArg].i2 + step);
        hr = invoke(k, method, plat::INVOKE_METHOD, args, count, nullptr);
    }
    if (method == ID_CMD) {
        // Limits the copy to the returned length, the header length and HEADER_READ, whichever is
        // smallest, since `hdr` is a fixed buffer.
        size_t n = args[0].len < hlen ? args[0].len : hlen;
        if (n > HEADER_READ) n = HEADER_READ;
        if (args[0].bytes) memcpy(hdr, args[0].bytes, n);
    } else {
        put32(hdr, OFF_STATUS, uint32_t(int32_t(int8_t(args[5].ui1))));
        put16(hdr, OFF_AUXA, args[7].ui1 & 0x3F);
        put16(hdr, OFF_AUXB, args[7].ui1 >> 6);
    }
    *replyData = args[dataArg].bytes;
    *replyLen = args[dataArg].bytes ? args[dataArg].len : 0;
    // Ownership of the reply passes to the caller; clearing the pointer keeps the cleanup loop
    // from freeing it.
    args[dataArg].bytes = nullptr;
    // The length comes from the block actually returned, not from the header the service sent
    // back.
    put32(hdr, OFF_DLEN, *replyLen);
    for (unsigned i = 0; i < count; ++i) free(args[i].bytes);
    // Reports just whether the call went through; the service's own verdict is in the header
    // status.
    return hr == 0;
}

// Sends the current packet and replaces it with the reply. The call works on a stack copy of the
// header, and the result is the status left in the packet.
uint32_t request(KmrpSession* k, SipPacketSet* set, int16_t value, int retries, int step) {
    uint8_t* p = set->slot[set->current];
    if (!p) return STATUS_NO_PACKET;
    uint8_t hdr[HEADER_READ];
    memcpy(hdr, p, HEADER_READ);
    uint32_t len = get32(p, OFF_DLEN);
    size_t room = set->size[set->current] - HEADER_SIZE;
    const uint8_t* data = len ? p + HEADER_SIZE : nullptr;
    // Never sends more than the block holds, whatever the length field says.
    if (len > room) len = uint32_t(room);
    uint8_t* reply = nullptr;
    uint32_t replyLen = 0;
    bool ok = callService(k, hdr, data, len, value, retries, step, &reply, &replyLen);
    memcpy(p, hdr, HEADER_SIZE);
    // Reset before setData, which compares the new length with this field when deciding whether to
    // grow the block. It also leaves the packet without data if no reply arrives.
    put32(p, OFF_DLEN, 0);
    if (!ok) put32(p, OFF_STATUS, STATUS_CALL_FAILED);
    if (reply && replyLen) setData(set, reply, replyLen, get32(hdr, OFF_STATUS));
    free(reply);
    // Reads through the slot again because setData may have moved the packet, leaving `p`
    // dangling.
    return get32(set->slot[set->current], OFF_STATUS);
}

// Asks the ServerCabinetNumber property first and sends a request packet if that is missing, fails
// or has another type. `*out` changes just when a number arrives, so the caller must preset it.
bool getCabinetNumber(KmrpSession* k, uint32_t* out) {
    if (!k->haveCookie || k->connected != 1) return false;
    plat::Variant result{};
    int32_t hr = k->dispId[ID_CABINET] == -1 ? plat::COM_E_MEMBERNOTFOUND
                                             : invoke(k, ID_CABINET, plat::INVOKE_GET, nullptr, 0, &result);
    if (hr == 0 && result.type == plat::VT_I2) {
        *out = uint32_t(int32_t(result.i2));
        return true;
    }
    free(result.bytes);
    uint8_t hdr[HEADER_READ] = {};
    memcpy(hdr, "$SIP", 4);
    hdr[OFF_VERSION] = 2;
    put16(hdr, OFF_HLEN, HEADER_SIZE);
    put32(hdr, OFF_CMD, CMD_CABINET);
    put32(hdr, OFF_CABINET, 0xFFFFFFFFu);
    uint8_t* reply = nullptr;
    uint32_t len = 0;
    bool ok = callService(k, hdr, nullptr, 0, 0, 0, 0, &reply, &len);
    if (!ok) put32(hdr, OFF_STATUS, STATUS_CALL_FAILED);
    // The packet route accepts exactly two data bytes with status 0.
    if (ok && get32(hdr, OFF_STATUS) == 0 && len == 2) *out = get16(reply, 0);
    free(reply);
    // Reflects the last call, not whether `*out` was written.
    return k->lastResult == 0;
}

// Harmless to repeat: without a cookie it returns at once, which query() relies on when
// destroySession disconnects a second time.
void disconnect(KmrpSession* k) {
    std::lock_guard<std::recursive_mutex> hold(k->lock);
    if (!k->haveCookie) return;
    std::thread::id self = std::this_thread::get_id();
    if (k->registrar != self) return;
    // The revoke must come before COM is uninitialized on this thread.
    plat::comGitRevoke(k->cookie);
    k->haveCookie = false;
    k->connected = 0;
    for (int i = 0; i < k->threadCount; ++i) {
        if (k->threads[i].thread != self) continue;
        // Both S_OK (0) and S_FALSE (1) from COM initialization must be balanced by an
        // uninitialize; error results must not.
        if (k->threads[i].result == 0 || k->threads[i].result == 1) plat::comUninitialize();
        // The last entry fills the gap, since order does not matter; the loop ends here because
        // the count has changed.
        k->threads[i] = k->threads[--k->threadCount];
        break;
    }
}

void destroySession(KmrpSession* k) {
    disconnect(k);
    k->threadCount = 0;
    delete k;
}

// The shared query: object 0 asks only for the cabinet number.
int query(uint32_t object, char* out, uint32_t* cabinetOut, const char* variable, bool set) {
    // At least one destination is required. With `cabinetOut` the object is never read.
    if (!out && !cabinetOut) return RET_BADCALL;
    auto* k = new KmrpSession;
    if (!connect(k, nullptr)) {
        destroySession(k);
        return RET_FATAL_ERROR;
    }
    // Zero stays in use as the cabinet number if the lookup yields nothing, as its result is not
    // checked.
    uint32_t cabinet = 0;
    getCabinetNumber(k, &cabinet);
    SipPacketSet packets;
    setInit(&packets);
    int result = RET_NOTAVAILABLE;
    bool answered = setHeader(&packets, CMD_STATUS, 0, 0, cabinet, STATUS_REQUEST);
    if (answered) {
        request(k, &packets, 0, 0, 0);
        answered = usable(&packets);
    }
    uint8_t status = dataByte(&packets, 0);
    // Status 1 means keep waiting: up to 30 pauses of 10 seconds, so a call can block for about
    // five minutes. If the status is still 1 afterwards, the text queries return RET_NOTAVAILABLE.
    for (int waits = 0; answered && status == 1 && waits < 30; ++waits) {
        plat::clockSleepMs(10000);
        // The previous reply has overwritten length and status in the shared packet, so the
        // request is built anew.
        setHeader(&packets, CMD_STATUS, 0, 0, cabinet, STATUS_REQUEST);
        request(k, &packets, 0, 0, 0);
        answered = usable(&packets);
        status = dataByte(&packets, 0);
    }
    if (!answered) {
        result = RET_NOTAVAILABLE;
    } else if (cabinetOut) {
        *cabinetOut = cabinet;
        result = RET_OK;
    } else if (status == 2 || status == 3) {
        setHeader(&packets, CMD_READ, object, 0, cabinet, STATUS_REQUEST);
        request(k, &packets, 0, 0, 0);
        if (!usable(&packets)) {
            // A ready service that fails to deliver the object is a fatal error, unlike one that
            // is not ready, which gives RET_NOTAVAILABLE.
            result = RET_FATAL_ERROR;
        } else {
            dataText(&packets, out);
            result = RET_OK;
            // `out` already holds the text when publishing fails, so the caller can see a value
            // together with RET_FATAL_ERROR.
            if (set && variable && putEnvVar(variable, out) != RET_OK) result = RET_FATAL_ERROR;
        }
    }
    disconnect(k);
    setDestroy(&packets);
    destroySession(k);
    return result;
}

}  // namespace

// No variable name is passed, so `set` has no effect here or in the next two exports. `out` must
// hold VALUE_SIZE bytes.
int Get_BIOS_Version(char* out, bool set) { return out ? query(0xA006, out, nullptr, nullptr, set) : RET_BADCALL; }
int Get_NWB_Firmware_KMRP(char* out, bool set) { return out ? query(0x1B06, out, nullptr, nullptr, set) : RET_BADCALL; }
int Get_NWB_Model_KMRP(char* out, bool set) { return out ? query(0x1B08, out, nullptr, nullptr, set) : RET_BADCALL; }
int Get_CabinetModel_KMRP(char* out, bool set) {
    return out ? query(0x0608, out, nullptr, "CHASSISID", set) : RET_BADCALL;
}
// Shares CHASSISID with Get_CabinetModel_KMRP, so with `set` the later successful call determines
// the variable.
int Get_Chassis_ID_KMRP(char* out, bool set) {
    return out ? query(0x0108, out, nullptr, "CHASSISID", set) : RET_BADCALL;
}
int Get_Systemboard_Sachnummer_KMRP(char* out, bool set) {
    return out ? query(0x0201, out, nullptr, "SACHNUMMER", set) : RET_BADCALL;
}
// Publishes SYSTEMMODEL, not the SACHNUMMER variable used by the export above.
int Get_Systemboard_Model_KMRP(char* out, bool set) {
    return out ? query(0x0208, out, nullptr, "SYSTEMMODEL", set) : RET_BADCALL;
}
// Passes a number pointer and no text buffer, which makes query() stop after the status check;
// `set` has no effect.
int Get_CabinetNumber_KMRP(uint32_t* out, bool set) { return out ? query(0, nullptr, out, nullptr, set) : RET_BADCALL; }
