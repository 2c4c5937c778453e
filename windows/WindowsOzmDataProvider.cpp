#include "windows/WindowsOzmDataProvider.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ctrl/DpParams.h"
#include "ctrl/StatusHolder.h"
#include "windows/WindowsControllerMgmt.h"
#include "platform/device.h"
#include "util/Bytes.h"

const char kMiniportSignature[8] = {'K', 'O', 'R', 'V', 'I', 'D', 'E', 'X'};

namespace {
const uint8_t kStRebootNeeded = 0x59;
const uint8_t kStPowerUpdate = 0x55;
const uint8_t kStDriveListNone = 2;

// A scatter-gather entry of the frame: address (the low 32 bits of the data
// area's place in the request, as the driver rebases it) and length.
void putSge(uint8_t* frame, uint32_t at, const uint8_t* address, uint32_t length) {
    wrU32(frame + at, uint32_t(reinterpret_cast<uintptr_t>(address)));
    wrU32(frame + at + 4, length);
}

}  // namespace

bool WindowsOzmDataProvider::cacheTarget(OzmDpParams* params, std::string* controller) const {
    WindowsCtrlId* id = dynamic_cast<WindowsCtrlId*>(params->getControllerId());
    if (!id || !params->hasFrame()) return false;
    uint8_t command = params->getFrame()->getU8(0);
    if (command != 4 && command != 5 && command != 8) return false;
    *controller = id->getDevicePath();
    return true;
}

int WindowsOzmDataProvider::execDcmd(OzmDpParams* params) { return sendMiniportFrame(params); }
int WindowsOzmDataProvider::execDriver(OzmDpParams* params) { return sendMiniportFrame(params); }
int WindowsOzmDataProvider::execStp(OzmDpParams* params) { return sendMiniportFrame(params); }

int WindowsOzmDataProvider::execDcdb(OzmDpParams* params) {
    // The sense buffer is the one the parameter object holds, never an address
    // read back out of the frame.
    DcdbOzmDpParams* p = dynamic_cast<DcdbOzmDpParams*>(params);
    if (!p) return sendMiniportFrame(params);
    return sendMiniportFrame(params, p->getSenseBuffer(), p->getSenseLength());
}

int WindowsOzmDataProvider::sendMiniportFrame(OzmDpParams* params, void* sense, uint8_t senseLength) {
    if (!params || !params->hasFrame()) return -1;
    const uint8_t* src = params->getFrame()->getFrame();
    uint8_t command = src[0];
    // Only these frames have a request layout; a virtual-drive SCSI frame is refused.
    if (command != 4 && command != 5 && command != 8) return 1;
    uint32_t dataLength = params->dataLength();
    uint16_t flags = params->frameFlags();
    uint8_t* buffer = static_cast<uint8_t*>(params->getBuffer());
    uint32_t fisLength = 0;
    if (command == 8) {
        fisLength = src[6];
        if (fisLength > 20) fisLength = 20;
    }
    if (dataLength > UINT32_MAX - 256) return -1;
    uint32_t total = command == 8 ? MINIPORT_DATA_AT + fisLength + dataLength : MINIPORT_DATA_AT + dataLength + 1;
    uint8_t* rq = static_cast<uint8_t*>(calloc(total, 1));
    if (!rq) return -1;

    wrU32(rq, MINIPORT_HEADER_SIZE);
    memcpy(rq + 4, kMiniportSignature, sizeof kMiniportSignature);
    wrU32(rq + 12, params->timeout());
    wrU32(rq + 16, params->controlCode());
    wrU32(rq + 24, dataLength + 160 + (command == 8 ? fisLength : 0));
    uint8_t* frame = rq + MINIPORT_FRAME_AT;
    memcpy(frame, src, OZM_FRAME_SIZE);
    uint8_t* data = rq + MINIPORT_DATA_AT;
    uint8_t* dataPart = data + fisLength;
    if (command == 5) {
        putSge(frame, 40, data, rdU32(frame + 20));
        frame[7] = 1;
    } else if (command == 4) {
        putSge(frame, 48, data, rdU32(frame + 20));
        frame[7] = 1;
    } else if (command == 8) {
        putSge(frame, 48, data, fisLength);
        putSge(frame, 56, dataPart, dataLength);
        frame[7] = 2;
    }
    uint16_t frameFlags = uint16_t(frame[16] | frame[17] << 8) & ~1u;
    frame[16] = uint8_t(frameFlags);
    frame[17] = uint8_t(frameFlags >> 8);

    uint8_t direction = uint8_t((flags >> 3) & 3);
    if ((direction & 1) && buffer) memcpy(dataPart, buffer, dataLength);
    else if (direction & 2) memset(dataPart, 0, dataLength);

    WindowsCtrlId* id = dynamic_cast<WindowsCtrlId*>(params->getControllerId());
    std::string path = id ? id->getDevicePath() : std::string();
    plat::DevHandle dev = nullptr;
    if (!id || plat::devOpen(path.c_str(), false, &dev) != 0) {
        printf("\n Invalid device handle. \n");
        free(rq);
        return 1;
    }

    int status = 1;
    bool taken = false;
    for (uint32_t attempt = 0; attempt < MINIPORT_TRIES; ++attempt) {
        uint32_t got = 0;
        int e = plat::devIoControl(dev, plat::IOCTL_SCSI_MINIPORT, rq, total, rq, total, &got);
        if (e) {
            setLastFirmwareStatus(uint32_t(e) | 2);
            plat::devClose(dev);
            free(rq);
            return e;
        }
        if (memcmp(rq + 4, kMiniportSignature, sizeof kMiniportSignature) != 0) {
            taken = true;
            break;
        }
    }
    if (taken) {
        status = frame[2];
        if (status == 0 || status == kStRebootNeeded) {
            if ((direction & 2) && buffer) memcpy(buffer, dataPart, dataLength);
        } else if (status == kStPowerUpdate && direction != 0) {
            if (buffer) memcpy(buffer, dataPart, dataLength);
        } else if (!(status == kStDriveListNone && command == 5 && params->paramsType() == DP_KIND_DCMD &&
                     rdU32(frame + 24) == OPC_PD_LIST_FILTERED)) {
            setLastFirmwareStatus(FW_STATUS_MARK | uint32_t(status));
        }
        // The mailbox words as the firmware returned them.
        if (command == 5) {
            if (DcmdOzmDpParams* d = dynamic_cast<DcmdOzmDpParams*>(params))
                d->setMailbox(rdU32(frame + 28), rdU32(frame + 32), rdU32(frame + 36));
            else if (DriverOzmDPParams* v = dynamic_cast<DriverOzmDPParams*>(params))
                v->setMailbox(rdU32(frame + 28), rdU32(frame + 32), rdU32(frame + 36));
        }
    }
    if (sense && senseLength) {
        uint32_t n = senseLength < MINIPORT_SENSE_SIZE ? uint32_t(senseLength) : uint32_t(MINIPORT_SENSE_SIZE);
        memcpy(sense, rq + MINIPORT_SENSE_AT, n);
        noteSenseWritten(n);
    }
    plat::devClose(dev);
    free(rq);
    return status;
}

WindowsOzmDataProvider* getWindowsOzmDataProvider() {
    static WindowsOzmDataProvider instance;
    return &instance;
}
