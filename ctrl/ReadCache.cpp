/*
 * Answers repeated controller reads from memory. readKey turns a request into a byte string, empty
 * when it must not be cached. capture copies a finished request's results into a Reply for store,
 * and replay copies a Reply found by find into a new parameter object. Both find and store first
 * drop all replies if a pause has been counted since the last check.
 */
#include "ReadCache.h"

#include <cstring>

#include "DpParams.h"
#include "System.h"

bool ReadCache::isCachedOpcode(uint32_t opcode) { return ::isCachedOpcode(opcode); }

bool ReadCache::isReadCdb(const uint8_t* cdb, uint8_t cdbLength) {
    if (!cdb || cdbLength == 0) return false;
    switch (cdb[0]) {
    case 0x12:  // INQUIRY
    case 0x37:  // READ DEFECT DATA (10)
    case 0x4D:  // LOG SENSE
        return true;
    case 0xA1:  // ATA PASS-THROUGH (12): IDENTIFY DEVICE only
        // The length test comes first so that byte 9 lies within the command.
        return cdbLength >= 12 && cdb[9] == 0xEC;
    default: return false;
    }
}

namespace {

void append(std::string& key, const void* p, size_t n) { key.append(static_cast<const char*>(p), n); }

// Takes bits 3 and 4 of the frame flags: 0x0010 gives 2, 0x0018 gives 3.
uint8_t directionOf(uint16_t flags) { return uint8_t((flags >> 3) & 3); }

// Opcode and mailbox words of a direct or driver command; false for other requests.
bool commandOf(const OzmDpParams* params, uint32_t* opcode, uint32_t mbox[3]) {
    if (const DcmdOzmDpParams* d = dynamic_cast<const DcmdOzmDpParams*>(params)) {
        *opcode = d->getOpcode();
        mbox[0] = d->getMbox0();
        mbox[1] = d->getMbox1();
        mbox[2] = d->getMbox2();
        return true;
    }
    if (const DriverOzmDPParams* v = dynamic_cast<const DriverOzmDPParams*>(params)) {
        *opcode = v->getOpcode();
        mbox[0] = v->getMbox0();
        mbox[1] = v->getMbox1();
        mbox[2] = v->getMbox2();
        return true;
    }
    return false;
}

void setMailbox(OzmDpParams* params, const uint32_t mbox[3]) {
    if (DcmdOzmDpParams* d = dynamic_cast<DcmdOzmDpParams*>(params)) d->setMailbox(mbox[0], mbox[1], mbox[2]);
    else if (DriverOzmDPParams* v = dynamic_cast<DriverOzmDPParams*>(params)) v->setMailbox(mbox[0], mbox[1], mbox[2]);
}

}  // namespace

// Builds a binary key that may contain zero bytes. A direct or driver command takes 22 bytes: kind
// 1, opcode 4, mailbox 12, length 4, direction 1. A 6-byte INQUIRY takes 17, as target, LUN and
// the command bytes replace opcode and mailbox.
std::string ReadCache::readKey(const OzmDpParams* params) {
    if (!params) return std::string();
    const uint32_t length = params->dataLength();
    const uint8_t direction = directionOf(params->frameFlags());
    if (direction != DIR_FROM_CTRL) return std::string();
    const uint8_t kind = params->paramsType();
    std::string key(1, char(kind));
    uint32_t opcode = 0;
    uint32_t mbox[3] = {0, 0, 0};
    if (commandOf(params, &opcode, mbox)) {
        // Without a buffer there is no data to keep, so a later replay would report success but
        // deliver nothing.
        if (!isCachedOpcode(opcode) || (!params->getBuffer() && length != 0)) return std::string();
        append(key, &opcode, 4);
        append(key, mbox, 12);
    } else if (const DcdbOzmDpParams* s = dynamic_cast<const DcdbOzmDpParams*>(params)) {
        const uint8_t cdbLength = s->getCdbLength() > 16 ? 16 : s->getCdbLength();
        if (!isReadCdb(s->getCdb(), cdbLength)) return std::string();
        const uint16_t target = s->getTargetId();
        key.push_back(char(s->frameCommand()));
        append(key, &target, 2);
        key.push_back(char(s->getLun()));
        key.push_back(char(cdbLength));
        append(key, s->getCdb(), cdbLength);
    } else {
        return std::string();
    }
    // The length is part of the key so that replay, which copies without a bound of its own, meets
    // a buffer length no smaller than the kept data.
    append(key, &length, 4);
    key.push_back(char(direction));
    return key;
}

// The status is not set here and stays 0, which suits successful requests only.
ReadCache::Reply ReadCache::capture(const OzmDpParams* params, uint32_t transferred, uint32_t senseWritten) {
    Reply r;
    uint32_t opcode = 0;
    commandOf(params, &opcode, r.mbox);
    const uint32_t length = params->dataLength();
    const uint8_t* buffer = static_cast<const uint8_t*>(params->getBuffer());
    // Keeps the smaller of the two counts: 36 bytes transferred into a 512-byte buffer keep 36,
    // and replay leaves the other 476 untouched.
    if (buffer) r.data.assign(buffer, buffer + (transferred < length ? transferred : length));
    const DcdbOzmDpParams* s = dynamic_cast<const DcdbOzmDpParams*>(params);
    if (senseWritten && s && s->getSenseBuffer()) {
        const uint8_t* sense = static_cast<const uint8_t*>(s->getSenseBuffer());
        r.sense.assign(sense, sense + (senseWritten < s->getSenseLength() ? senseWritten : s->getSenseLength()));
    }
    return r;
}

int ReadCache::replay(const Reply& reply, OzmDpParams* params) {
    uint8_t* buffer = static_cast<uint8_t*>(params->getBuffer());
    if (buffer && !reply.data.empty()) std::memcpy(buffer, reply.data.data(), reply.data.size());
    const DcdbOzmDpParams* s = dynamic_cast<const DcdbOzmDpParams*>(params);
    if (s && s->getSenseBuffer() && !reply.sense.empty())
        std::memcpy(s->getSenseBuffer(), reply.sense.data(), reply.sense.size());
    uint32_t opcode = 0;
    uint32_t ignored[3];
    // Callers may read results from the mailbox, so the kept words overwrite the request's own;
    // pass-through requests have none.
    if (commandOf(params, &opcode, ignored)) setMailbox(params, reply.mbox);
    return reply.status;
}

void ReadCache::dropAfterPause() {
    uint64_t now = pauseCount();
    if (now != pauses_) {
        perController_.clear();
        pauses_ = now;
    }
}

// The pointer refers into the map: invalidating the controller, or a find or store after a pause,
// ends its life.
const ReadCache::Reply* ReadCache::find(const std::string& controller, const std::string& key) {
    dropAfterPause();
    auto c = perController_.find(controller);
    if (c == perController_.end()) return nullptr;
    auto e = c->second.find(key);
    return e == c->second.end() ? nullptr : &e->second;
}

void ReadCache::store(const std::string& controller, const std::string& key, Reply reply) {
    // Must precede the insert; otherwise the next lookup after a pause would discard the new reply
    // with the old ones.
    dropAfterPause();
    perController_[controller][key] = std::move(reply);
}

void ReadCache::invalidate(const std::string& controller) { perController_.erase(controller); }
