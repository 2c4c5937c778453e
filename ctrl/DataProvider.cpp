/*
 * Runs parameter objects on a controller by looking up a handler for their kind and calling it,
 * with a cache of earlier reads in between. The library provider turns each request it accepts
 * into a LibCommand block and passes that to an entry point resolved at run time. Results flow
 * back the same way: mailbox words and data return to the parameter object, and notes left by the
 * handler tell the cache what may be kept. A request that is not a cacheable read drops the stored
 * reads of its controller before it is sent.
 */
#include "ctrl/DataProvider.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ctrl/Controller.h"
#include "ctrl/DpParams.h"
#include "ctrl/PlatformAccess.h"
#include "ctrl/ReadCache.h"
#include "ctrl/System.h"

// ---- OzmDataProvider -------------------------------------------------------

OzmDataProvider::OzmDataProvider() : handlers_(new HandlerEntry[MAX_HANDLERS]), handlerCount_(0) {
    // These are pointers to virtual functions, so the derived class's override runs when one is
    // called. The constructor only stores them; calling one here would be too early, as the
    // derived part does not exist yet.
    registerHandler(DP_KIND_DCMD, &OzmDataProvider::execDcmd);
    registerHandler(DP_KIND_DCDB, &OzmDataProvider::execDcdb);
    registerHandler(DP_KIND_DRIVER, &OzmDataProvider::execDriver);
    registerHandler(DP_KIND_STP, &OzmDataProvider::execStp);
}

OzmDataProvider::~OzmDataProvider() { delete[] handlers_; }

void OzmDataProvider::registerHandler(uint16_t kind, Handler handler) {
    // A full table ignores further registrations.
    if (handlerCount_ >= MAX_HANDLERS) return;
    handlers_[handlerCount_].kind = kind;
    handlers_[handlerCount_].handler = handler;
    ++handlerCount_;
}

const OzmDataProvider::HandlerEntry* OzmDataProvider::find(uint8_t kind) const {
    // Searches from the newest entry back, so a later registration for the same kind replaces an
    // earlier one.
    for (uint8_t i = handlerCount_; i > 0; --i)
        if (handlers_[i - 1].kind == kind) return &handlers_[i - 1];
    return nullptr;
}

bool OzmDataProvider::supports(uint8_t kind) const { return find(kind) != nullptr; }

int OzmDataProvider::processCommand(DpParams* params) {
    if (!params) return -1;
    const HandlerEntry* e = find(params->paramsType());
    if (!e) return -1;
    OzmDpParams* p = dynamic_cast<OzmDpParams*>(params);
    std::string controller;
    // p is null when params is of another type; the cache is then bypassed and the handler has to
    // cope with null.
    int rc = p && cacheTarget(p, &controller) ? sendThroughCache(e->handler, p, controller) : (this->*(e->handler))(p);
    // Statuses travel as 16-bit values; one that does not fit must not turn into success.
    if (rc < 0 || rc > 0xFFFF) return 0xFFFF;
    return rc;
}

bool OzmDataProvider::cacheTarget(OzmDpParams*, std::string*) const { return false; }

int OzmDataProvider::sendThroughCache(Handler handler, OzmDpParams* params, const std::string& controller) {
    const std::string key = ReadCache::readKey(params);
    if (key.empty()) {
        // An empty key marks a request that is not a cacheable read and may change the controller.
        // The entries go before the call, so they are gone even if it fails.
        cache_.invalidate(controller);
        return (this->*handler)(params);
    }
    if (const ReadCache::Reply* r = cache_.find(controller, key)) return ReadCache::replay(*r, params);
    // answer_ is a member shared by successive requests, so it is reset before the handler runs;
    // otherwise notes from the previous request would decide how this answer is stored.
    answer_ = Answer();
    answer_.transferred = params->dataLength();
    int rc = (this->*handler)(params);
    // Only a clean answer is kept.
    if (rc == 0 && answer_.keep)
        cache_.store(controller, key, ReadCache::capture(params, answer_.transferred, answer_.senseWritten));
    return rc;
}

// ---- QuarnlibDp ------------------------------------------------------------

QuarnlibDp::QuarnlibDp(const apstring& library, const apstring& entry)
    : handle_(getSystem()->loadLibrary(library)), entry_(nullptr) {
    if (handle_) entry_ = reinterpret_cast<ProcessLibCommandFn>(getSystem()->findSymbol(handle_, entry));
    initialise();
}

// handle_ stays null because this object did not load the library, so the destructor unloads
// nothing.
QuarnlibDp::QuarnlibDp(ProcessLibCommandFn entry) : handle_(nullptr), entry_(entry) { initialise(); }

QuarnlibDp::~QuarnlibDp() {
    if (handle_) getSystem()->unloadLibrary(handle_);
}

void QuarnlibDp::initialise() {
    if (!entry_) return;
    // The buffer is on the stack and so is valid only during this call.
    uint8_t data[LIB_INIT_SIZE] = {};
    LibCommand cmd = {};
    cmd.cmdType = LIB_GROUP_LIBRARY;
    cmd.cmd = LIB_CMD_INIT;
    cmd.dataSize = sizeof data;
    cmd.data = data;
    callLibrary(&cmd);
}

int QuarnlibDp::callLibrary(LibCommand* command) {
    if (!entry_) return 1;
    return entry_(command);
}

// processCommand() passes null for an object that is not an OzmDpParams, and send() would
// dereference it.
int QuarnlibDp::execDcmd(OzmDpParams* params) { return params ? send(params) : -1; }
int QuarnlibDp::execDcdb(OzmDpParams* params) { return params ? send(params) : -1; }
int QuarnlibDp::execStp(OzmDpParams* params) { return params ? send(params) : -1; }
int QuarnlibDp::execDriver(OzmDpParams* params) { return params ? sendDriverCommand(params) : -1; }

namespace {

// Null when the controller id is of another type. sendDcmd() and sendScsi() use the result
// unchecked, so their callers must test it first.
YbCtrlId* libraryIdOf(OzmDpParams* params) { return dynamic_cast<YbCtrlId*>(params->getControllerId()); }

// Takes bits 3 and 4 of the frame flags: 0x0010 gives 2, 0x0018 gives 3.
uint8_t directionOf(uint16_t flags) { return uint8_t((flags >> 3) & 3); }

}  // namespace

// Direct and driver commands and drive pass-throughs reach the library.
bool QuarnlibDp::cacheTarget(OzmDpParams* params, std::string* controller) const {
    YbCtrlId* id = libraryIdOf(params);
    if (!id) return false;
    if (params->paramsType() != DP_KIND_DRIVER) {
        if (!params->hasFrame()) return false;
        uint8_t command = params->getFrame()->getU8(0);
        // Must match the commands send() accepts: one it refuses never reaches the controller and
        // so must not empty the cache.
        if (command != OZM_FRAME_DCMD && command != OZM_FRAME_PD_SCSI) return false;
    }
    uint32_t libraryId = id->getLibraryId();
    // The key is the raw 4 bytes of the id. The explicit length matters because an id such as 1
    // contains zero bytes, at which a plain C text would end.
    controller->assign(reinterpret_cast<const char*>(&libraryId), sizeof libraryId);
    return true;
}

int QuarnlibDp::send(OzmDpParams* params) {
    if (!libraryIdOf(params)) return 1;
    if (!params->hasFrame()) return -1;
    // The choice follows the command in frame byte 0, not the kind, which lets three handlers
    // share this function.
    switch (params->getFrame()->getU8(0)) {
    case OZM_FRAME_DCMD: {
        DcmdOzmDpParams* d = dynamic_cast<DcmdOzmDpParams*>(params);
        if (!d) return 1;
        uint32_t mbox[3] = {d->getMbox0(), d->getMbox1(), d->getMbox2()};
        int rc = sendDcmd(params, d->getOpcode(), params->controlCode(), mbox);
        // The returned words are written back whatever rc is.
        d->setMailbox(mbox[0], mbox[1], mbox[2]);
        return rc;
    }
    case OZM_FRAME_PD_SCSI: return sendScsi(params);
    default:
        // A virtual-drive pass-through has no request in the library.
        return 1;
    }
}

int QuarnlibDp::sendDriverCommand(OzmDpParams* params) {
    if (!libraryIdOf(params)) return 1;
    DriverOzmDPParams* d = dynamic_cast<DriverOzmDPParams*>(params);
    if (!d) return 1;
    uint32_t mbox[3] = {d->getMbox0(), d->getMbox1(), d->getMbox2()};
    int rc = sendDcmd(params, d->getOpcode(), d->controlCode(), mbox);
    d->setMailbox(mbox[0], mbox[1], mbox[2]);
    return rc;
}

// Sends the direct-command block; mbox receives the mailbox words the library returns.
int QuarnlibDp::sendDcmd(OzmDpParams* params, uint32_t opcode, uint32_t controlCode, uint32_t* mbox) {
    const uint32_t ctrlId = libraryIdOf(params)->getLibraryId();
    const uint32_t length = params->dataLength();
    const uint8_t direction = directionOf(params->frameFlags());
    uint8_t* buffer = static_cast<uint8_t*>(params->getBuffer());

    LibDcmdBlock block;
    // Clears the fields not set below.
    std::memset(&block, 0, sizeof block);
    block.dataLength = length;
    block.opcode = opcode;
    block.controlCode = controlCode;
    block.direction = direction;
    for (int i = 0; i < 3; ++i) block.mbox[i] = mbox[i];
    block.buffer = buffer;

    LibCommand cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.cmdType = LIB_GROUP_FW;
    cmd.cmd = LIB_CMD_DCMD;
    cmd.ctrlId = ctrlId;
    cmd.dataSize = sizeof block;
    cmd.data = &block;
    int rc = callLibrary(&cmd);
    // Without an entry point the block is untouched, so the caller gets its own words back.
    for (int i = 0; i < 3; ++i) mbox[i] = block.mbox[i];
    return rc;
}

int QuarnlibDp::sendScsi(OzmDpParams* params) {
    DcdbOzmDpParams* p = dynamic_cast<DcdbOzmDpParams*>(params);
    if (!p) return 1;
    uint32_t len = p->dataLength();
    // The total must fit the 32-bit dataSize of the command; a larger length would wrap to a small
    // size.
    if (len > UINT32_MAX - sizeof(LibScsiBlock)) return -1;
    // The block and its data travel as one allocation, with the data directly behind the block.
    size_t total = sizeof(LibScsiBlock) + size_t(len);
    uint8_t* mem = static_cast<uint8_t*>(calloc(total, 1));
    if (!mem) return -1;
    LibScsiBlock* block = reinterpret_cast<LibScsiBlock*>(mem);
    uint8_t* data = mem + sizeof(LibScsiBlock);
    const OzmFrame* f = p->getFrame();
    uint8_t dir = directionOf(p->frameFlags());

    block->deviceId = p->getTargetId();
    block->one = 1;
    block->lun = f->getU8(5);
    block->direction = dir;
    block->timeout = p->timeout();
    block->cdbLength = f->getU8(6);
    // Copies at most 16 bytes, from frame bytes 32 to 47, even if the frame gives a greater
    // length.
    for (uint8_t i = 0; i < block->cdbLength && i < 16; ++i) block->cdb[i] = f->getU8(32 + i);
    block->dataLength = len;
    uint8_t* buffer = static_cast<uint8_t*>(p->getBuffer());
    // Data is copied in only when the direction includes the controller; otherwise the area stays
    // zero from calloc.
    if ((dir == DIR_TO_CTRL || dir == DIR_BOTH) && buffer) std::memcpy(data, buffer, len);

    LibCommand cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.cmdType = LIB_GROUP_FW;
    cmd.cmd = LIB_CMD_SCSI;
    cmd.ctrlId = libraryIdOf(params)->getLibraryId();
    cmd.deviceId = block->deviceId;
    cmd.dataSize = uint32_t(total);
    cmd.data = mem;
    int rc = callLibrary(&cmd);

    // A SCSI status prints its line each time: such an answer is not kept.
    if (block->scsiStatus) {
        printScsiStatus(block->scsiStatus);
        noteNotKept();
    }
    // Limits the length the library reports to what the caller asked for, so the copy stays within
    // the data area: with len 512, a reported 96 moves 96 bytes and a reported 4096 moves 512.
    const uint32_t moved = block->dataLength < len ? block->dataLength : len;
    if (buffer) std::memcpy(buffer, data, moved);
    noteTransferred(moved);
    free(mem);
    return rc;
}

void printScsiStatus(uint8_t status) {
    static const struct {
        uint8_t status;
        const char* name;
    } names[] = {
        {0x02, "Check condition"},
        {0x04, "Condition met"},
        {0x08, "Busy"},
        {0x10, "Intermediate"},
        {0x14, "Intermediate condition met"},
        {0x18, "Reservation conflict"},
        {0x22, "Command terminated"},
        {0x28, "Task set full"},
        {0x30, "ACA active"},
    };
    // A status not in the table falls through to the hexadecimal line, for example 0x40.
    for (const auto& n : names) {
        if (n.status == status) {
            printf("Returned SCSI status for the command : %s\n", n.name);
            return;
        }
    }
    printf("Returned SCSI status for the command : 0x%X (Not Defined)\n", status);
}

namespace {
// Stays null until getQuarnlibDp() first runs, which lets forgetFirmwareReads() clear the cache
// without loading the library just for that.
QuarnlibOzmDp* g_provider;
}  // namespace

void forgetFirmwareReads() {
    if (PlatformAccess* access = platformAccess()) {
        if (OzmDataProvider* dp = access->dataProvider()) dp->forgetReads();
        // A registered platform access takes precedence: the library provider is left alone even
        // if the platform has no data provider.
        return;
    }
    if (g_provider) g_provider->forgetReads();
}

QuarnlibDp* getQuarnlibDp() {
    // Lives until the process ends; the library stays loaded.
    static QuarnlibOzmDp* instance = g_provider = new QuarnlibOzmDp;
    return instance;
}

OzmDataProvider* getOzmDataProvider(uint8_t kind) {
    if (PlatformAccess* access = platformAccess()) return access->dataProvider();
    // Other kinds give null, so callers have to test the result.
    if (kind != 0 && kind != 255) return nullptr;
    return getQuarnlibDp();
}
