#include "ctrl/ReadCache.h"

#include <cstring>

#include "ctrl/DpParams.h"
#include "ctrl/System.h"

bool ReadCache::isReadOpcode(uint32_t opcode)
{
    switch (opcode) {
    case 0x01010000:  // controller information
    case 0x01020100:  // controller properties
    case 0x01030100:  // alarm state
    case 0x01070200:  // patrol read properties
    case 0x010E0201:  // manufacturing defaults
    case 0x010E8481:  // OEM information
    case 0x02010000:  // drive list
    case 0x02010100:  // filtered drive list
    case 0x02020000:  // drive information
    case 0x02060000:  // drive operation progress
    case 0x020A0000:  // drive allowed operations
    case 0x03010000:  // virtual-drive list
    case 0x03020000:  // virtual-drive information
    case 0x03080000:  // virtual-drive operation progress
    case 0x030B0000:  // virtual-drive allowed operations
    case 0x030E0100:  // bad-block table counts of a virtual drive
    case 0x030E0200:  // bad-block table counts of all virtual drives
    case 0x03100200:  // cache associations of a virtual drive
    case 0x03110200:  // virtual-drive mirror information
    case 0x04010000:  // configuration
    case 0x04070000:  // configuration allowed operations
    case 0x05010000:  // battery status
    case 0x05020000:  // battery capacity
    case 0x05030000:  // battery design information
    case 0x05050100:  // battery properties
    case 0x010E0302:  // battery manufacturing data
    case 0x09010000:  // enclosure list
    case 0x010C0100:  // BIOS data
    case 0x01150200:  // controller key id
    case 0x01150301:  // key id of the controller or a drive
    case 0xF0010100:  // driver version
    case 0xF0010200:  // driver PCI location
        return true;
    default:
        return false;
    }
}

bool ReadCache::isReadCdb(const uint8_t* cdb, uint8_t cdbLength)
{
    if (!cdb || cdbLength == 0) return false;
    switch (cdb[0]) {
    case 0x12:  // INQUIRY
    case 0x37:  // READ DEFECT DATA (10)
    case 0x4D:  // LOG SENSE
        return true;
    case 0xA1:  // ATA PASS-THROUGH (12): IDENTIFY DEVICE only
        return cdbLength >= 12 && cdb[9] == 0xEC;
    default:
        return false;
    }
}

namespace {

void append(std::string& key, const void* p, size_t n) { key.append(static_cast<const char*>(p), n); }

uint8_t directionOf(uint16_t flags) { return uint8_t((flags >> 3) & 3); }

// Opcode and mailbox words of a direct or driver command; false for other requests.
bool commandOf(const OzmDpParams* params, uint32_t* opcode, uint32_t mbox[3])
{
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

void setMailbox(OzmDpParams* params, const uint32_t mbox[3])
{
    if (DcmdOzmDpParams* d = dynamic_cast<DcmdOzmDpParams*>(params))
        d->setMailbox(mbox[0], mbox[1], mbox[2]);
    else if (DriverOzmDPParams* v = dynamic_cast<DriverOzmDPParams*>(params))
        v->setMailbox(mbox[0], mbox[1], mbox[2]);
}

}  // namespace

std::string ReadCache::readKey(const OzmDpParams* params)
{
    if (!params) return std::string();
    const uint32_t length = params->dataLength();
    const uint8_t direction = directionOf(params->frameFlags());
    if (direction != DIR_FROM_CTRL) return std::string();
    const uint8_t kind = params->paramsType();
    std::string key(1, char(kind));
    uint32_t opcode = 0;
    uint32_t mbox[3] = {0, 0, 0};
    if (commandOf(params, &opcode, mbox)) {
        if (!isReadOpcode(opcode) || (!params->getBuffer() && length != 0)) return std::string();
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
    append(key, &length, 4);
    key.push_back(char(direction));
    return key;
}

ReadCache::Reply ReadCache::capture(const OzmDpParams* params, uint32_t transferred, uint32_t senseWritten)
{
    Reply r;
    uint32_t opcode = 0;
    commandOf(params, &opcode, r.mbox);
    const uint32_t length = params->dataLength();
    const uint8_t* buffer = static_cast<const uint8_t*>(params->getBuffer());
    if (buffer) r.data.assign(buffer, buffer + (transferred < length ? transferred : length));
    const DcdbOzmDpParams* s = dynamic_cast<const DcdbOzmDpParams*>(params);
    if (senseWritten && s && s->getSenseBuffer()) {
        const uint8_t* sense = static_cast<const uint8_t*>(s->getSenseBuffer());
        r.sense.assign(sense, sense + (senseWritten < s->getSenseLength() ? senseWritten : s->getSenseLength()));
    }
    return r;
}

int ReadCache::replay(const Reply& reply, OzmDpParams* params)
{
    uint8_t* buffer = static_cast<uint8_t*>(params->getBuffer());
    if (buffer && !reply.data.empty()) std::memcpy(buffer, reply.data.data(), reply.data.size());
    const DcdbOzmDpParams* s = dynamic_cast<const DcdbOzmDpParams*>(params);
    if (s && s->getSenseBuffer() && !reply.sense.empty())
        std::memcpy(s->getSenseBuffer(), reply.sense.data(), reply.sense.size());
    uint32_t opcode = 0;
    uint32_t ignored[3];
    if (commandOf(params, &opcode, ignored)) setMailbox(params, reply.mbox);
    return reply.status;
}

void ReadCache::dropAfterPause()
{
    uint64_t now = pauseCount();
    if (now != pauses_) {
        perController_.clear();
        pauses_ = now;
    }
}

const ReadCache::Reply* ReadCache::find(const std::string& controller, const std::string& key)
{
    dropAfterPause();
    auto c = perController_.find(controller);
    if (c == perController_.end()) return nullptr;
    auto e = c->second.find(key);
    return e == c->second.end() ? nullptr : &e->second;
}

void ReadCache::store(const std::string& controller, const std::string& key, Reply reply)
{
    dropAfterPause();
    perController_[controller][key] = std::move(reply);
}

void ReadCache::invalidate(const std::string& controller) { perController_.erase(controller); }
