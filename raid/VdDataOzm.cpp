// Virtual drive data over LdInfo (0x03020000), the configuration entry and the
// virtual-drive commands.
#include "raid/VdDataOzm.h"

#include <cstring>
#include <new>

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "ctrl/Controller.h"
#include "raid/OzmData.h"
#include "ctrl/DataProvider.h"
#include "ctrl/Dcmd.h"
#include "ctrl/DpParams.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/VdIdOzm.h"

// Fetches a virtual drive's record from the controller on first need, answers the getters from
// that cached copy and turns changes and actions into firmware commands. loadInfo fills the
// record; properties and parameters then point into it or, for a drive still to be created, to
// records the object owns. Setters touch memory only, endUpdate sends the result, and the next
// loadProperties reads the drive again. Many commands name the drive by vdRef, which includes the
// sequence number, so that number has to stay current. Spans are not fetched here: addSpan
// supplies them, and the size calculations depend on them.
VdDataOzm::VdDataOzm(Controller* controller, VdIdOzm* idArg)
    : VdData(controller, idArg), keepInfo(0), dirty(0), written_(0), properties(nullptr), parameters(nullptr),
      info(nullptr), allowedOps(0), spans(nullptr), vdId_(idArg), ownRecords_(false) {}

VdDataOzm::VdDataOzm(Controller* controller, VdIdOzm* idArg, uint8_t raidLevel, uint8_t stripSize, uint8_t currentCache,
                     uint8_t defaultCache, uint8_t encryption, uint8_t powerPolicy)
    : VdDataOzm(controller, idArg) {
    // With both records present from the start, loadProperties and loadParameters return at once,
    // so the getters built on them work for a drive the firmware does not know yet.
    properties = new LdProperties;
    parameters = new LdParameters;
    memset(properties, 0, sizeof(*properties));
    memset(parameters, 0, sizeof(*parameters));
    // Tells the destructor that these two records are separate allocations and not views into
    // info.
    ownRecords_ = true;
    parameters->primaryRaidLevel = raidLevel;
    parameters->stripSize = stripSize;
    parameters->encryptionType = encryption;
    properties->currentCachePolicy = currentCache;
    properties->defaultCachePolicy = defaultCache;
    properties->defaultPowerPolicy = powerPolicy;
}

bool VdDataOzm::isNew() const { return vdId_ && vdId_->getNumber() == 255 && vdId_->getSequence() == 0xFFFF; }

VdDataOzm::~VdDataOzm() {
    // When properties and parameters were loaded from the controller they point into info and end
    // with it. Deleting them as well would free memory inside that record, hence the ownership
    // test below.
    delete info;
    // The records of a virtual drive still to be created are its own.
    if (ownRecords_ || isNew()) {
        if (ownRecords_) {
            delete properties;
            delete parameters;
        }
    }
    deleteAll(spans);
}

uint32_t VdDataOzm::vdRef() const {
    if (!vdId_) return 0;
    // Target id in the low byte, sequence number in the upper half: target 3 with sequence 7 gives
    // 0x00070003. Bits 8 to 15 stay 0. Without an id the reference is 0.
    return (vdId_->getTargetId() & 0xFFu) | (static_cast<uint32_t>(vdId_->getSequence()) << 16);
}

int VdDataOzm::sendVdCommand(uint32_t opcode, uint8_t value) {
    return sendDcmd(controller_, opcode, nullptr, 0, vdRef(), value);
}

int VdDataOzm::loadInfo() {
    // One successful load serves the object's whole life; later calls cost no command.
    if (info) return 0;
    if (!vdId_) return -1;
    LdInfo* rec = new (std::nothrow) LdInfo;
    if (!rec) return -1;
    memset(rec, 0, sizeof(*rec));
    int st = sendDcmd(controller_, OPC_LD_INFO, rec, 0, vdId_->getTargetId() & 0xFF);
    if (st != 0) {
        // With keepInfo set, a failed load counts as success and leaves an all-zero record. It is
        // cleared again because the failed command may have written part of it. Being cached like
        // a real one, it also stops later calls from asking again.
        if (keepInfo) {
            memset(rec, 0, sizeof(*rec));
            info = rec;
            return 0;
        }
        delete rec;
        return st;
    }
    info = rec;
    return 0;
}

void VdDataOzm::setInfo(const LdInfo& record) {
    // An existing record is overwritten in place and not replaced, because properties and
    // parameters may point into it; a new allocation would leave them dangling. Once a record is
    // set, loadInfo no longer asks the controller.
    if (!info) info = new (std::nothrow) LdInfo;
    if (info) *info = record;
}

int VdDataOzm::loadProperties() {
    if (properties && written_) {
        // Each accepted write advances the drive's sequence number, which the record and
        // the drive's reference carry: after this object's own write, read the record
        // again before the next update, so that the update is not refused as stale.
        LdInfo fresh;
        // The answer goes to a local record first. If the read fails, the properties and written_
        // stay as they were, and the next call tries again.
        memset(&fresh, 0, sizeof fresh);
        int st = sendDcmd(controller_, OPC_LD_INFO, &fresh, 0, vdId_->getTargetId() & 0xFF);
        if (st != 0) return st;
        *properties = fresh.properties;
        // vdRef takes the sequence number from the id and not from the properties, so both have to
        // be brought up to date together.
        vdId_->setSequence(fresh.properties.sequence);
        written_ = 0;
    }
    if (properties) return 0;
    int st = loadInfo();
    if (st != 0) return st;
    // This is a view into info, not a copy: a setter that changes the properties changes the
    // cached record too.
    properties = &info->properties;
    return 0;
}

int VdDataOzm::loadParameters() {
    // Unlike the properties, the parameters are not read again after a write. Values such as the
    // state stay as first loaded unless setInfo replaces the record they point into.
    if (parameters) return 0;
    int st = loadInfo();
    if (st != 0) return st;
    parameters = &info->parameters;
    return 0;
}

int VdDataOzm::keepInfoOnLoadFailure() {
    keepInfo = 1;
    return 0;
}

int VdDataOzm::noOperation() { return 0; }

// ---- getters ----

#define VD_PROP(name, expr) \
    int VdDataOzm::name(uint8_t* out) { \
        int st = loadProperties(); \
        if (st != 0) return st; \
        *out = static_cast<uint8_t>(expr); \
        return 0; \
    }
// The expression is evaluated only after the load succeeded, so it may dereference the record
// pointer. On failure the caller's output is left untouched.
#define VD_PARAM(name, expr) \
    int VdDataOzm::name(uint8_t* out) { \
        int st = loadParameters(); \
        if (st != 0) return st; \
        *out = static_cast<uint8_t>(expr); \
        return 0; \
    }

// Two of the getters below do more than copy a field. The snapshot flags share one byte, bit 0 for
// automatic snapshots and bit 1 for deleting the oldest, so a value of 2 reads as 0 and 1. RAID
// level 17 is reported as 1, which also makes getSizes count it as a mirror.
VD_PROP(getDefaultCachePolicy, properties->defaultCachePolicy)
VD_PROP(getAccessPolicy, properties->accessPolicy)
VD_PROP(getDiskCachePolicy, properties->diskCachePolicy)
VD_PROP(getCurrentCachePolicy, properties->currentCachePolicy)
VD_PROP(getBgiDisabled, properties->bgiDisabled)
VD_PROP(getAutoSnapshot, properties->snapshotFlags & 1)
VD_PROP(getAutoDeleteOldestSnapshot, (properties->snapshotFlags >> 1) & 1)
VD_PROP(getDefaultPowerPolicy, properties->defaultPowerPolicy)
VD_PROP(getCurrentPowerPolicy, properties->currentPowerPolicy)
VD_PARAM(getRaidLevel, parameters->primaryRaidLevel == 17 ? 1 : parameters->primaryRaidLevel)
VD_PARAM(getRaidQualifier, parameters->raidQualifier)
VD_PARAM(getSecondaryRaidLevel, parameters->secondaryRaidLevel)
VD_PARAM(getStripSize, parameters->stripSize)
VD_PARAM(getDrivesPerSpan, parameters->drivesPerSpan)
VD_PARAM(getSpanDepth, parameters->spanDepth)
VD_PARAM(getState, parameters->state)
VD_PARAM(getConsistent, parameters->consistent)
VD_PARAM(getSecured, parameters->encryptionType)
VD_PARAM(getBadBlocksExist, parameters->badBlocksExist)
VD_PARAM(getPi, parameters->piType)
VD_PARAM(getSscdOffline, parameters->sscdOffline)
VD_PARAM(getCurrentAccessPolicy, parameters->currentAccessPolicy)

#undef VD_PROP
#undef VD_PARAM

int VdDataOzm::getName(char** out) {
    int st = loadProperties();
    if (st != 0) return st;
    *out = properties->name;
    return 0;
}

int VdDataOzm::getInfoSize(uint64_t* out) {
    int st = loadInfo();
    if (st != 0) return st;
    *out = info->size;
    return 0;
}

// A Lumidex cache drive; 0 when the parameters cannot be had.
int VdDataOzm::isSscd() {
    if (loadParameters() != 0) return 0;
    return parameters->isSscd == 1 ? 1 : 0;
}

int VdDataOzm::isRepository() {
    // The result carries both the flag and a load failure, so compare it with 1 and do not test
    // for non-zero.
    int st = loadInfo();
    if (st != 0) return st;
    return info->flags303 & 1;
}

int VdDataOzm::isSnapshotRepository() { return isRepository(); }

int VdDataOzm::isSnapshotEnabled() {
    int st = loadInfo();
    if (st != 0) return st;
    return info->parameters.snapshotsEnabled != 0 ? 1 : 0;
}

// ---- property setters ----

int VdDataOzm::setProperty(size_t offset, uint8_t value) {
    // Nothing is loaded on demand here; without a preceding beginUpdate, or records made by the
    // constructor, the change is refused.
    if (!properties) return -1;
    reinterpret_cast<uint8_t*>(properties)[offset] = value;
    dirty = 1;
    return 0;
}

// The numbers in these setters are byte offsets into LdProperties and have to follow any change of
// its layout.
int VdDataOzm::setDefaultCachePolicy(uint8_t v) { return setProperty(20, v); }
int VdDataOzm::setAccessPolicy(uint8_t v) { return setProperty(21, v); }
int VdDataOzm::setDiskCachePolicy(uint8_t v) { return setProperty(22, v); }
int VdDataOzm::setCurrentCachePolicy(uint8_t v) { return setProperty(23, v); }
int VdDataOzm::setBgiDisabled(uint8_t v) { return setProperty(24, v); }
int VdDataOzm::setPowerPolicy(uint8_t v) { return setProperty(26, v); }

int VdDataOzm::setAutoSnapshot(uint8_t v) {
    if (!properties) return -1;
    // Only bit 0 is replaced, so the neighbouring flag survives: flags 2 with v 1 become 3. Just
    // the lowest bit of v counts, so a v of 2 switches the option off.
    return setProperty(25, static_cast<uint8_t>((properties->snapshotFlags & ~1u) | (v & 1)));
}

int VdDataOzm::setAutoDeleteOldestSnapshot(uint8_t v) {
    int st = loadInfo();
    if (st != 0) return st;
    if (!properties) return -1;
    properties = &info->properties;
    properties->snapshotFlags = static_cast<uint8_t>((properties->snapshotFlags & ~2u) | ((v & 1) << 1));
    dirty = 1;
    return 0;
}

int VdDataOzm::setName(const char* name) {
    // The limit of 15 characters leaves room for the terminating zero.
    if (!name || strlen(name) > 15) return -1;
    if (!properties) return -1;
    // Clearing the whole field first keeps the tail of a longer old name from being sent behind a
    // shorter new one.
    memset(properties->name, 0, sizeof(properties->name));
    strcpy(properties->name, name);
    dirty = 1;
    return 0;
}

int VdDataOzm::setPi(uint8_t v) {
    if (!properties || !parameters) return -1;
    parameters->piType = v;
    dirty = 1;
    return 0;
}

int VdDataOzm::beginUpdate() { return loadProperties(); }

int VdDataOzm::endUpdate() {
    // With no change pending there is no command, so the sequence number does not advance for
    // nothing.
    if (!dirty) return 0;
    dirty = 0;
    // The command works on a copy, so whatever it does to its buffer cannot reach the cached
    // properties.
    LdProperties copy = *properties;
    int st = sendDcmd(controller_, OPC_LD_SET_PROPERTIES, &copy, 0, vdRef());
    // Only an accepted write makes the cached sequence number stale; after a refused one
    // loadProperties has no reason to read again.
    if (st == 0) written_ = 1;
    return st;
}

// ---- commands ----

int VdDataOzm::setConsistent(uint32_t flag) {
    DcmdOptions options;
    options.ownRules = true;
    return sendDcmd(controller_, OPC_LD_SET_CONSISTENT, nullptr, 0, vdId_ ? vdId_->getTargetId() : 0, flag, 0, options);
}

int VdDataOzm::getProgress(void* out) {
    LdProgress p;
    memset(&p, 0, sizeof(p));
    int st = sendDcmd(controller_, OPC_LD_PROGRESS, &p, 0, vdId_ ? (vdId_->getTargetId() & 0xFF) : 0);
    // The caller's buffer must hold a whole LdProgress and is written only on success.
    if (st == 0) memcpy(out, &p, sizeof(p));
    return st;
}

int VdDataOzm::clearBadBlocks() { return sendDcmd(controller_, OPC_LD_CLEAR_BBT, nullptr, 0, vdRef()); }

int VdDataOzm::removeBlockedAccess(uint8_t all) {
    uint32_t ref = vdRef();
    // A target byte of 0xFF stands for all drives, while the sequence half is kept: 0x00070003
    // becomes 0x000700FF.
    if (all) ref = (ref & ~0xFFu) | 0xFF;
    return sendDcmd(controller_, OPC_LD_REMOVE_BLOCKED, nullptr, 0, ref);
}

int VdDataOzm::startConsistencyCheck() { return sendVdCommand(OPC_LD_CC_START, 0); }
int VdDataOzm::abortConsistencyCheck() { return sendVdCommand(OPC_LD_CC_ABORT, 0); }
int VdDataOzm::startInit() { return sendVdCommand(OPC_LD_INIT_START, 0); }
int VdDataOzm::startFullInit() { return sendVdCommand(OPC_LD_INIT_START, 1); }
int VdDataOzm::abortInit() { return sendVdCommand(OPC_LD_INIT_ABORT, 0); }
int VdDataOzm::makeSecure() { return sendVdCommand(OPC_LD_MAKE_SECURE, 0); }
int VdDataOzm::stopSecureErase() { return sendVdCommand(OPC_LD_ERASE_STOP, 0); }
int VdDataOzm::disablePi() { return sendVdCommand(OPC_LD_DISABLE_PI, 0); }
// Suspend and resume share one opcode and differ only in the value, 0 to suspend and 1 to resume;
// reconstruction below works the same way.
int VdDataOzm::suspendCcBgi() { return sendVdCommand(OPC_LD_SUSPEND_CC, 0); }
int VdDataOzm::resumeCcBgi() { return sendVdCommand(OPC_LD_SUSPEND_CC, 1); }
int VdDataOzm::suspendReconstruction() { return sendVdCommand(OPC_LD_SUSPEND_RECON, 0); }
int VdDataOzm::resumeReconstruction() { return sendVdCommand(OPC_LD_SUSPEND_RECON, 1); }

int VdDataOzm::startSecureErase(uint8_t mode, uint8_t flag, uint8_t patternA, uint8_t patternB) {
    if (patternA == 0) patternA = 0xAA;
    if (patternB == 0) patternB = 0x55;
    return startSecureEraseWithPatterns(mode, flag, patternA, patternB);
}

int VdDataOzm::startSecureEraseWithPatterns(uint8_t mode, uint8_t flag, uint8_t patternA, uint8_t patternB) {
    // One word carries all four arguments, lowest byte first: mode 1, patterns 0xAA and 0x55 and
    // flag 1 give 0x0155AA01.
    uint32_t word1 = mode | (static_cast<uint32_t>(patternA) << 8) | (static_cast<uint32_t>(patternB) << 16) |
                     (static_cast<uint32_t>(flag) << 24);
    return sendDcmd(controller_, OPC_LD_ERASE_START, nullptr, 0, vdRef(), word1);
}

int VdDataOzm::startReconstruction(uint8_t level, uint8_t mode, ArrayList<PhysicalDevice*>* drives, uint8_t extra) {
    ReconstructionRequest req;
    memset(&req, 0, sizeof(req));
    // A missing list counts as no drives, which allows a request that only changes the level. More
    // than 32 drives are refused before the request's table is filled.
    uint8_t n = drives ? drives->count() : 0;
    if (n > 32) return -1;
    for (uint8_t i = 0; i < n; ++i) {
        uint16_t idLocal = 0, seq = 0;
        drives->get(i)->getDeviceId(&idLocal);
        drives->get(i)->getSequenceNumber(&seq);
        req.drives[i].deviceId = idLocal;
        req.drives[i].sequence = seq;
    }
    // The extra byte is passed on only when the mode is neither 1 nor 2. In those two modes it is
    // dropped and stays 0 in the request; any other mode is sent as 0.
    if (mode == 1 || mode == 2) {
        req.mode = mode;
    } else {
        req.mode = 0;
        req.extra = extra;
    }
    req.driveCount = n;
    req.newRaidLevel = level;
    req.vdRef = vdRef();
    return sendDcmd(controller_, OPC_LD_RECON_START, &req, 0, vdRef());
}

// ---- allowed operations ----

int VdDataOzm::loadAllowedOps(uint8_t* supported) {
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) return -1;
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) return -1;
    int st = adapter->isAllowedOpsQuerySupported(supported);
    if (st != 0) return st;
    // An adapter that lacks the query is no error: the status is 0, supported is 0, and the
    // callers choose their own default.
    if (!*supported) return 0;
    // The mask is fetched anew on each call, since what is allowed changes with the drive's state.
    // Clearing it first means a failed command cannot leave permissions from an earlier call.
    allowedOps = 0;
    return sendDcmd(controller_, OPC_LD_ALLOWED_OPS, &allowedOps, 0, vdId_ ? (vdId_->getTargetId() & 0xFF) : 0);
}

int VdDataOzm::allowedBit(unsigned bit, uint8_t* out) {
    uint8_t supported = 0;
    int st = loadAllowedOps(&supported);
    // Where the adapter cannot be asked, the operation counts as allowed and the firmware decides
    // when the command arrives. With a mask of 0x14, bits 2 and 4 answer 1 and bit 3 answers 0.
    if (st == 0) *out = supported ? (allowedOps >> bit) & 1 : 1;
    return st;
}

int VdDataOzm::allowedBitResult(unsigned bit, int unsupported) {
    uint8_t supported = 0;
    // The status is dropped on purpose of the result form. If support cannot be established,
    // supported stays 0 and the default is returned; if the mask query itself fails, the cleared
    // mask gives 0.
    loadAllowedOps(&supported);
    return supported ? static_cast<int>((allowedOps >> bit) & 1) : unsupported;
}

int VdDataOzm::getAllowedOps(void* out) {
    uint8_t supported = 0;
    int st = loadAllowedOps(&supported);
    if (st == 0 && supported) memcpy(out, &allowedOps, 4);
    return st;
}

int VdDataOzm::isAllowedOpBit0(uint8_t* out) { return allowedBit(0, out); }
int VdDataOzm::isAllowedOpBit1(uint8_t* out) { return allowedBit(1, out); }
int VdDataOzm::canStartConsistencyCheck(uint8_t* out) { return allowedBit(2, out); }
int VdDataOzm::isAllowedOpBit3(uint8_t* out) { return allowedBit(3, out); }
int VdDataOzm::canExpand(uint8_t* out) { return allowedBit(4, out); }
int VdDataOzm::isAllowedOpBit5(uint8_t* out) { return allowedBit(5, out); }
int VdDataOzm::canMakeSecure(uint8_t* out) { return allowedBit(6, out); }
int VdDataOzm::isAllowedOpBit14(uint8_t* out) { return allowedBit(14, out); }
int VdDataOzm::isAllowedOpBit24(uint8_t* out) { return allowedBit(24, out); }
int VdDataOzm::isAllowedOpBit25(uint8_t* out) { return allowedBit(25, out); }
int VdDataOzm::isAllowedOpBit7() { return allowedBitResult(7, 1); }
int VdDataOzm::canDisableSnapshot() { return allowedBitResult(8, 1); }
int VdDataOzm::isAllowedOpBit9() { return allowedBitResult(9, 1); }
int VdDataOzm::hasMirror() { return allowedBitResult(16, 1); }
int VdDataOzm::isAllowedOpBit15() { return allowedBitResult(15, 1); }
int VdDataOzm::canStartSecureErase() { return allowedBitResult(21, 1); }
int VdDataOzm::canStopSecureErase() { return allowedBitResult(22, 1); }
// The one query here that defaults to 0: without the adapter's confirmation this operation counts
// as not allowed.
int VdDataOzm::isAllowedOpBit26() { return allowedBitResult(26, 0); }

// ---- spans and sizes ----

int VdDataOzm::addSpan(Span* span) {
    // The list is made on the first call, so its absence means that no span was ever supplied.
    if (!spans) spans = new ArrayList<Span*>(4);
    spans->add(span);
    return 0;
}

int VdDataOzm::getSpans(ArrayList<Span*>** out) {
    if (!spans) return -1;
    *out = spans;
    return 0;
}

int VdDataOzm::getSpanBlockCount(uint64_t* out, uint8_t i) {
    // Spans count from 0. This check also makes getSizes fail when the record states more spans
    // than were added.
    if (!spans || i >= spans->count()) return -1;
    return spans->get(i)->getBlockCount(out);
}

int VdDataOzm::getStartBlock(uint64_t* out) {
    if (!spans || spans->count() == 0) return -1;
    return spans->get(0)->getStartBlock(out);
}

int VdDataOzm::getSizes(uint64_t* size, uint64_t* redundancy) {
    uint8_t n = 0, d = 0, level = 0;
    int st = getDrivesPerSpan(&n);
    if (st == 0) st = getSpanDepth(&d);
    if (st == 0) st = getRaidLevel(&level);
    if (st != 0) return st;
    uint64_t total = 0, extra = 0;
    // Each span is added by its own block count, so spans may differ in size. For level 5 with 4
    // drives, a span of 1000 blocks per drive adds 3000 usable and 1000 redundant; two such spans
    // give 6000 and 2000.
    for (uint8_t i = 0; i < d; ++i) {
        uint64_t s = 0;
        st = getSpanBlockCount(&s, i);
        if (st != 0) return st;
        switch (level) {
        case 0: total += n * s; break;
        case 1:
            total += (n * s) / 2;
            extra += (n * s) / 2;
            break;
        case 5:
            total += (uint64_t(n) - 1) * s;
            extra += s;
            break;
        case 6:
            total += (uint64_t(n) - 2) * s;
            extra += 2 * s;
            break;
        // An unknown level fails before either output is written, so no partial sum gets out.
        default: return -1;
        }
    }
    *size = total;
    if (redundancy) *redundancy = extra;
    return 0;
}

int VdDataOzm::getSize(uint64_t* out) {
    uint64_t redundancy = 0;
    *out = 0;
    return getSizes(out, &redundancy);
}

// ---- cache associations, probe ----

int VdDataOzm::getCacheAssociations(void** out) {
    uint8_t target = vdId_ ? static_cast<uint8_t>(vdId_->getTargetId()) : 0;
    // The first call fetches just 12 bytes to learn the count at offset 4; the second fetches the
    // table in a buffer sized from it.
    uint8_t first[12];
    memset(first, 0, sizeof(first));
    int st = sendDcmd(controller_, OPC_LD_CACHE_MAP_GET, first, sizeof(first), target);
    if (st != 0) return st;
    uint32_t count;
    memcpy(&count, first + 4, 4);
    if (count == 0) {
        // Even an empty answer is handed out as a heap copy, so the caller can treat both cases
        // alike and release the result with delete[].
        uint8_t* copy = new (std::nothrow) uint8_t[12];
        if (!copy) return -1;
        memcpy(copy, first, 12);
        *out = copy;
        return 0;
    }
    // The bound keeps a bad count from causing a huge allocation and keeps count * 12 well inside
    // 32 bits: at the limit it is 12582912.
    if (count > 0x100000) return -1;
    uint8_t* buf = new (std::nothrow) uint8_t[count * 12];
    if (!buf) return -1;
    memset(buf, 0, count * 12);
    st = sendDcmd(controller_, OPC_LD_CACHE_MAP_GET, buf, count * 12, target);
    if (st != 0) {
        delete[] buf;
        return st;
    }
    *out = buf;
    return 0;
}

int VdDataOzm::probeRead() {
    if (!getOzmDataProvider(255)) return 1;
    // A SCSI READ(10) for one block at address 0.
    uint8_t cdb[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    uint8_t buf[512];
    uint8_t sense[32];
    memset(buf, 0, sizeof(buf));
    memset(sense, 0, sizeof(sense));
    DcdbOzmDpParams p(OZM_FRAME_LD_SCSI, vdId_ ? vdId_->getTargetId() : 0, 0, sizeof(cdb), cdb, sizeof(buf), buf,
                      DIR_FROM_CTRL, sizeof(sense), sense, 0, 0);
    controller_->processCommand(&p);
    // The answer says only that the read was issued, not that it succeeded; 1 means there was no
    // data provider to send it through.
    return 0;
}

// ---- snapshots and mirrors ----

int VdDataOzm::disableSnapshot() {
    if (!isSnapshotEnabled()) return 0;
    return sendDcmd(controller_, OPC_SNAP_DISABLE, nullptr, 0, vdRef());
}

int VdDataOzm::disableSnapshotOf(uint32_t mbox0) { return sendDcmd(controller_, OPC_SNAP_DISABLE, nullptr, 0, mbox0); }

int VdDataOzm::takeSnapshot(const char* name) {
    // Exactly 16 characters are accepted, because the name field needs no terminator; a shorter
    // name is padded by the zeroed record. The snapshot test uses <= 0 so that a failure of -1
    // counts as not enabled.
    if (!name || strlen(name) > 16 || isSnapshotEnabled() <= 0) return -1;
    uint8_t rec[72];
    memset(rec, 0, sizeof(rec));
    uint32_t ref = vdRef();
    memcpy(rec, &ref, 4);
    memcpy(rec + 12, name, strlen(name));
    return sendDcmd(controller_, OPC_SNAP_TAKE, rec, 0, 1);
}

int VdDataOzm::createNamedView(const char* name, const void* field16, uint8_t byte, int32_t size, VdBlock8 block) {
    uint8_t rec[72];
    memset(rec, 0, sizeof(rec));
    uint32_t ref = vdRef();
    memcpy(rec, &ref, 4);
    memcpy(rec + 4, block.b, 8);
    if (field16) memcpy(rec + 12, field16, 16);
    // Widened with its sign before the copy, since the record holds 8 bytes here; copying 8 bytes
    // straight from the 32-bit argument would read past it.
    int64_t wide = size;
    memcpy(rec + 32, &wide, 8);
    // A longer name is cut to 16 characters without a terminator, and a missing or empty one
    // leaves the field zero.
    if (name && *name) strncpy(reinterpret_cast<char*>(rec + 40), name, 16);
    rec[64] = byte;
    return sendDcmd(controller_, OPC_VIEW_CREATE, rec, 0, ref);
}

int VdDataOzm::enableSnapshot(uint32_t a, uint32_t b, uint8_t c, uint8_t d) {
    uint8_t rec[16];
    memset(rec, 0, sizeof(rec));
    memcpy(rec, &a, 4);
    memcpy(rec + 4, &b, 4);
    rec[8] = c;
    rec[9] = d == 1 ? 1 : 0;
    return sendDcmd(controller_, OPC_SNAP_ENABLE, rec, 0, vdRef());
}

int VdDataOzm::snapshotCommand07(VdBlock8 block) { return sendDcmd(controller_, OPC_SNAP_CMD07, block.b, 0, vdRef()); }
int VdDataOzm::deleteSnapshot(uint8_t all, VdBlock8 block) {
    return sendDcmd(controller_, OPC_SNAP_DELETE, block.b, 0, vdRef(), all);
}
int VdDataOzm::deleteView(VdBlock8 block) { return sendDcmd(controller_, OPC_VIEW_DELETE, block.b, 0, vdRef()); }
int VdDataOzm::createView(VdBlock72 block) { return sendDcmd(controller_, OPC_VIEW_CREATE, block.b, 0, vdRef()); }
int VdDataOzm::cleanSnapshotRepository() { return sendDcmd(controller_, OPC_SNAP_CLEAN, nullptr, 0, vdRef(), 255); }
int VdDataOzm::breakMirror() { return sendDcmd(controller_, OPC_MIRROR_BREAK, nullptr, 0, vdRef()); }
int VdDataOzm::joinMirror(uint8_t mode) { return sendDcmd(controller_, OPC_MIRROR_JOIN, nullptr, 0, vdRef(), mode); }

int VdDataOzm::twoCallRead(uint32_t opcode, uint32_t probeSize, uint32_t (*sizeOf)(const uint8_t*), void** out) {
    uint8_t* rec = nullptr;
    uint32_t size = 0;
    // readTwoCallRecord gets sizeOf so that the full size can be worked out from the reply itself;
    // probeSize is the length of the first request.
    int st = readTwoCallRecord(controller_, {opcode, vdId_ ? vdId_->getTargetId() : 0u, vdRef(), probeSize, sizeOf},
                               &rec, &size);
    if (st != 0) return st;
    // A count of 0: nothing to hand out.
    if (sizeOf(rec) == 0) {
        // The record is released here and the output stays unwritten, although the status is 0.
        // Callers tell this case by a pointer they preset to null.
        delete[] rec;
        return 0;
    }
    *out = rec;
    return 0;
}

namespace {
uint32_t mappingSize(const uint8_t* p) {
    uint32_t n;
    memcpy(&n, p + 4, 4);
    // An implausible count is treated like an empty table, which also keeps the multiplication
    // from overflowing. A plausible table larger than a firmware reply is marked unusable instead;
    // 5 entries need 60 bytes.
    if (n > 0x100000) return 0;
    return n * 12 > MAX_FW_REPLY ? TwoCallRecord::UNUSABLE : n * 12;
}
uint32_t query0CSize(const uint8_t* p) {
    uint32_t n;
    memcpy(&n, p + 8, 4);
    if (n == 0 || n > 0x100000) return 0;
    // Entries of 24 bytes follow a 16-byte head, so 2 entries need 64 bytes.
    return n * 24 + 16 > MAX_FW_REPLY ? TwoCallRecord::UNUSABLE : n * 24 + 16;
}
// A mirror-information record is laid out as a configuration record.
uint32_t mirrorInfoSize(const uint8_t* p) {
    uint16_t a, b, c;
    memcpy(&a, p + 4, 2);
    memcpy(&b, p + 8, 2);
    memcpy(&c, p + 12, 2);
    // The three 16-bit counts are weighted by their entry sizes. Counts of 1, 1 and 2 give 288 +
    // 256 + 80 + 32 = 656 bytes; even the largest counts fit in 32 bits.
    if (b != 0) return a * 288u + b * 256u + c * 40u + 32u;
    return c >= 2 ? c * 40u + 576u : 0;
}
}  // namespace

int VdDataOzm::getRepositoryMapping(void** out) { return twoCallRead(OPC_SNAP_MAPPING, 12, mappingSize, out); }
int VdDataOzm::snapshotQuery0C(void** out) { return twoCallRead(OPC_SNAP_QUERY0C, 40, query0CSize, out); }

int VdDataOzm::getRepositoryTargetIds(uint32_t* ids, uint32_t* count) {
    if (isRepository() != 1) return 0;
    void* buf = nullptr;
    // The buffer starts as null because the mapping call succeeds without writing it when the
    // table is empty; that case becomes a count of 0.
    int st = getRepositoryMapping(&buf);
    if (st != 0) return st;
    if (!buf) {
        *count = 0;
        return 0;
    }
    uint8_t* p = static_cast<uint8_t*>(buf);
    uint32_t n;
    memcpy(&n, p + 4, 4);
    *count = n;
    for (uint32_t i = 0; i < n; ++i) ids[i] = p[11 + i];
    delete[] p;
    return 0;
}

int VdDataOzm::getMirrorInfo(void** out) {
    uint8_t* rec = nullptr;
    uint32_t size = 0;
    // The probe of 616 bytes already covers a record with one entry of each kind: 288 + 256 + 40 +
    // 32.
    int st = readTwoCallRecord(controller_, {OPC_MIRROR_INFO, vdRef(), vdRef(), 616, &mirrorInfoSize}, &rec, &size);
    if (st != 0) return st;
    *out = rec;
    return 0;
}
