/*
 * Carries firmware frames to the miniport driver through the SCSI miniport I/O control. The exec
 * methods lead to sendMiniportFrame, which builds one heap block from header, frame, sense area
 * and data, opens the controller's device, submits the block and copies the results back to the
 * parameter object's buffer and mailbox. The same block serves as input and output, so the reply
 * is read where the request was written. The device is opened and closed for each request, and the
 * driver's change of the signature is what shows that it took the request.
 */
#include "windows/WindowsOzmDataProvider.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ctrl/DpParams.h"
#include "ctrl/StatusHolder.h"
#include "windows/WindowsControllerMgmt.h"
#include "platform/device.h"

// Eight bytes with no terminating zero, so it is copied and compared by size and not as a string.
const char kMiniportSignature[8] = {'K', 'O', 'R', 'V', 'I', 'D', 'E', 'X'};

namespace {
const uint8_t kStRebootNeeded = 0x59;
const uint8_t kStPowerUpdate = 0x55;
const uint8_t kStDriveListNone = 2;

#pragma pack(push, 1)

// The SRB_IO_CONTROL header that opens the request.
struct MiniportHeader {
    uint32_t headerLength;  // 0
    char signature[8];      // 4: kMiniportSignature until the driver takes the request
    uint32_t timeout;       // 12
    uint32_t controlCode;   // 16
    uint32_t returnCode;    // 20
    uint32_t length;        // 24: the bytes after the header the driver moves
};

// A scatter-gather entry of the frame: address (the low 32 bits of the data area's
// place in the request, as the driver rebases it) and length.
struct MiniportSge {
    uint32_t address;
    uint32_t length;
};

// The firmware frame inside the request, as far as this provider fills or reads it.
struct MiniportFrame {
    uint8_t command;  // 0: OZM_FRAME_PD_SCSI, OZM_FRAME_DCMD or FRAME_STP
    uint8_t reserved1;
    uint8_t status;  // 2: the firmware's status, once the driver took the request
    uint8_t reserved3[3];
    uint8_t fisLength;  // 6: an STP frame's FIS bytes
    uint8_t sgeCount;   // 7
    uint8_t reserved8[8];
    uint16_t flags;  // 16: bit 0 cleared for the driver
    uint8_t reserved18[2];
    uint32_t dataLength;  // 20
    union {
        struct {                  // a direct or driver command
            // Opcode and mailbox take 16 bytes, which puts this entry at offset 40; the other
            // layout reserves 24 bytes and starts its entries at 48.
            uint32_t opcode;      // 24
            uint32_t mailbox[3];  // 28: as the firmware returned them
            MiniportSge sge;      // 40
        } dcmd;
        struct {  // a drive pass-through or an STP frame
            uint8_t reserved24[24];
            MiniportSge sge[2];  // 48: the data; an STP frame's FIS, then its data
        } scsi;
    };
};

#pragma pack(pop)

// These checks fix the byte offsets that the driver reads; a changed field or lost packing stops
// the build instead of sending a malformed request.
static_assert(sizeof(MiniportHeader) == MINIPORT_HEADER_SIZE, "MiniportHeader size");
static_assert(offsetof(MiniportHeader, timeout) == 12, "MiniportHeader timeout");
static_assert(offsetof(MiniportHeader, length) == 24, "MiniportHeader length");
static_assert(sizeof(MiniportFrame) == OZM_FRAME_SIZE, "MiniportFrame size");
static_assert(offsetof(MiniportFrame, status) == 2, "MiniportFrame status");
static_assert(offsetof(MiniportFrame, fisLength) == 6, "MiniportFrame FIS length");
static_assert(offsetof(MiniportFrame, sgeCount) == 7, "MiniportFrame SGE count");
static_assert(offsetof(MiniportFrame, flags) == 16, "MiniportFrame flags");
static_assert(offsetof(MiniportFrame, dataLength) == 20, "MiniportFrame data length");
static_assert(offsetof(MiniportFrame, dcmd.opcode) == 24, "MiniportFrame opcode");
static_assert(offsetof(MiniportFrame, dcmd.mailbox) == 28, "MiniportFrame mailbox");
static_assert(offsetof(MiniportFrame, dcmd.sge) == 40, "MiniportFrame direct-command SGE");
static_assert(offsetof(MiniportFrame, scsi.sge) == 48, "MiniportFrame pass-through SGEs");
static_assert(MINIPORT_FRAME_AT == sizeof(MiniportHeader), "the frame follows the header");

// The frame command of a SATA pass-through (STP).
const uint8_t FRAME_STP = 8;

// Only the low half of a 64-bit address is kept: 0x0000012345678000 is stored as 0x45678000.
void putSge(MiniportSge& sge, const uint8_t* address, uint32_t length) {
    sge.address = uint32_t(reinterpret_cast<uintptr_t>(address));
    sge.length = length;
}

}  // namespace

// `params` must not be null. On false, `controller` is left unchanged. The accepted frame commands
// are the same three as in sendMiniportFrame, so the two lists must be changed together.
bool WindowsOzmDataProvider::cacheTarget(OzmDpParams* params, std::string* controller) const {
    WindowsCtrlId* id = dynamic_cast<WindowsCtrlId*>(params->getControllerId());
    if (!id || !params->hasFrame()) return false;
    uint8_t command = params->getFrame()->getU8(0);
    if (command != OZM_FRAME_PD_SCSI && command != OZM_FRAME_DCMD && command != FRAME_STP) return false;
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
    // Parameters of another class have no sense buffer to offer, so the frame is sent without one.
    if (!p) return sendMiniportFrame(params);
    return sendMiniportFrame(params, p->getSenseBuffer(), p->getSenseLength());
}

int WindowsOzmDataProvider::sendMiniportFrame(OzmDpParams* params, void* sense, uint8_t senseLength) {
    if (!params || !params->hasFrame()) return -1;
    const uint8_t* src = params->getFrame()->getFrame();
    // The caller's frame is only read through this view; the changes below go to the copy inside
    // the request.
    const MiniportFrame& source = *reinterpret_cast<const MiniportFrame*>(src);
    uint8_t command = source.command;
    // Only these frames have a request layout; a virtual-drive SCSI frame is refused.
    if (command != OZM_FRAME_PD_SCSI && command != OZM_FRAME_DCMD && command != FRAME_STP) return 1;
    uint32_t dataLength = params->dataLength();
    uint16_t flags = params->frameFlags();
    uint8_t* buffer = static_cast<uint8_t*>(params->getBuffer());
    uint32_t fisLength = 0;
    if (command == FRAME_STP) {
        fisLength = source.fisLength;
        // The FIS length comes from a frame byte and could be up to 255; 20 is the most that is
        // given room in the request.
        if (fisLength > 20) fisLength = 20;
    }
    // At most 188 + 20 bytes are added to the data length below, so this margin of 256 keeps the
    // 32-bit sums from wrapping round to a small allocation.
    if (dataLength > UINT32_MAX - 256) return -1;
    // An STP request with a 20-byte FIS and 512 data bytes takes 188 + 20 + 512 = 720 bytes. Other
    // frames get one extra byte, so 512 data bytes make 701.
    uint32_t total = command == FRAME_STP ? MINIPORT_DATA_AT + fisLength + dataLength
                                          : MINIPORT_DATA_AT + dataLength + 1;
    uint8_t* rq = static_cast<uint8_t*>(calloc(total, 1));
    if (!rq) return -1;

    MiniportHeader& header = *reinterpret_cast<MiniportHeader*>(rq);
    header.headerLength = MINIPORT_HEADER_SIZE;
    memcpy(header.signature, kMiniportSignature, sizeof kMiniportSignature);
    header.timeout = params->timeout();
    header.controlCode = params->controlCode();
    // The 160 bytes are the span from the end of the header to the data area, 188 - 28. For the
    // 720-byte STP request this gives 692, which is the total without the header.
    header.length = dataLength + 160 + (command == FRAME_STP ? fisLength : 0);
    // The whole frame is copied before the entries, their count and the flags are overwritten; in
    // the other order the copy would undo those changes.
    memcpy(rq + MINIPORT_FRAME_AT, src, OZM_FRAME_SIZE);
    MiniportFrame& frame = *reinterpret_cast<MiniportFrame*>(rq + MINIPORT_FRAME_AT);
    uint8_t* data = rq + MINIPORT_DATA_AT;
    // fisLength is 0 for frames other than STP, so there dataPart equals data.
    uint8_t* dataPart = data + fisLength;
    if (command == OZM_FRAME_DCMD) {
        // The entry points into the request block and not at the caller's buffer, which is why
        // data is copied in before the call and out after it.
        putSge(frame.dcmd.sge, data, frame.dataLength);
        frame.sgeCount = 1;
    } else if (command == OZM_FRAME_PD_SCSI) {
        putSge(frame.scsi.sge[0], data, frame.dataLength);
        frame.sgeCount = 1;
    } else if (command == FRAME_STP) {
        putSge(frame.scsi.sge[0], data, fisLength);
        putSge(frame.scsi.sge[1], dataPart, dataLength);
        frame.sgeCount = 2;
    }
    frame.flags = uint16_t(frame.flags & ~1u);

    // Bit 0 of the result means data to the device, bit 1 data from it. Flags of 0x10 give 2, a
    // read; 0x18 gives 3, so the buffer is copied in and later out.
    uint8_t direction = uint8_t((flags >> 3) & 3);
    if ((direction & 1) && buffer) memcpy(dataPart, buffer, dataLength);
    else if (direction & 2) memset(dataPart, 0, dataLength);

    WindowsCtrlId* id = dynamic_cast<WindowsCtrlId*>(params->getControllerId());
    // The path is taken only after the cast has succeeded; a null or foreign id ends in the error
    // branch below, which frees the request.
    std::string path = id ? id->getDevicePath() : std::string();
    plat::DevHandle dev = nullptr;
    if (!id || plat::devOpen(path.c_str(), false, &dev) != 0) {
        printf("\n Invalid device handle. \n");
        free(rq);
        return 1;
    }

    // This value is returned if the driver leaves the signature unchanged in each try.
    int status = 1;
    bool taken = false;
    // Only an unchanged signature leads to another try, with the same block; an I/O control error
    // returns at once.
    for (uint32_t attempt = 0; attempt < MINIPORT_TRIES; ++attempt) {
        uint32_t got = 0;
        int e = plat::devIoControl(dev, plat::IOCTL_SCSI_MINIPORT, rq, total, rq, total, &got);
        if (e) {
            setLastFirmwareStatus(uint32_t(e) | 2);
            plat::devClose(dev);
            free(rq);
            return e;
        }
        // A differing signature means that the driver took the request, so the frame's status byte
        // is now valid.
        if (memcmp(header.signature, kMiniportSignature, sizeof kMiniportSignature) != 0) {
            taken = true;
            break;
        }
    }
    if (taken) {
        // The firmware's own status replaces the initial 1 and is returned even when it is not 0.
        status = frame.status;
        if (status == 0 || status == kStRebootNeeded) {
            // A read is copied back only for these two statuses, so after most errors the caller's
            // buffer keeps its content.
            if ((direction & 2) && buffer) memcpy(buffer, dataPart, dataLength);
        } else if (status == kStPowerUpdate && direction != 0) {
            // With this status the data comes back for any direction other than none, so a pure
            // write also overwrites the caller's buffer.
            if (buffer) memcpy(buffer, dataPart, dataLength);
        } else if (!(status == kStDriveListNone && command == OZM_FRAME_DCMD && params->paramsType() == DP_KIND_DCMD &&
                     frame.dcmd.opcode == OPC_PD_LIST_FILTERED)) {
            // Not reached for status 2 on a filtered drive list sent as a direct command: that
            // status is returned but not recorded as the last firmware status.
            setLastFirmwareStatus(FW_STATUS_MARK | uint32_t(status));
        }
        // The mailbox words as the firmware returned them.
        if (command == OZM_FRAME_DCMD) {
            // Read from the request block before it is freed; the parameter object receives the
            // values through whichever of the two classes it belongs to.
            const uint32_t mbox0 = frame.dcmd.mailbox[0], mbox1 = frame.dcmd.mailbox[1], mbox2 = frame.dcmd.mailbox[2];
            if (DcmdOzmDpParams* d = dynamic_cast<DcmdOzmDpParams*>(params)) d->setMailbox(mbox0, mbox1, mbox2);
            else if (DriverOzmDPParams* v = dynamic_cast<DriverOzmDPParams*>(params))
                v->setMailbox(mbox0, mbox1, mbox2);
        }
    }
    if (sense && senseLength) {
        // Limited by both sides: a caller with 18 bytes gets 18, one with 96 gets the 32 that the
        // sense area holds.
        uint32_t n = senseLength < MINIPORT_SENSE_SIZE ? uint32_t(senseLength) : uint32_t(MINIPORT_SENSE_SIZE);
        memcpy(sense, rq + MINIPORT_SENSE_AT, n);
        noteSenseWritten(n);
    }
    plat::devClose(dev);
    // `frame`, `header` and `dataPart` point into this block, so it is freed only after the last
    // copy; the returned status is already in a local variable.
    free(rq);
    return status;
}

WindowsOzmDataProvider* getWindowsOzmDataProvider() {
    // One shared object, built on first use, serves each controller; the target comes from the id
    // in the parameters, so callers must not delete it.
    static WindowsOzmDataProvider instance;
    return &instance;
}
