// Drive firmware download processor: prepares each target with the controller, then
// sends the image through WRITE BUFFER (or ATA DOWNLOAD MICROCODE for SATA drives).
#include "CpMgmt/CmdPro/PdFwDlCp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "raid/Adapter.h"
#include "ctrl/CtrlInfoRecord.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "util/EnclSlotId.h"
#include "util/NumText.h"
#include "parsers/PdFwDownload.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "ctrl/System.h"
#include "ctrl/Dcmd.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "TokenIds.h"
#include "platform/tool/ToolOs.h"

namespace {
CpRegistration<PdRawFwDwnLdCp> pdRawFwDwnLdCpRegistration;
const uint32_t kChunk = 32768;
// WRITE BUFFER carries offsets and lengths in 24 bits; the prepare record counts the
// commands in one byte.
const uint32_t kMaxImage = 0x1000000;
// In chunks this limit is met before kMaxImage: 255 * 32768 = 8355840 bytes, or 254 chunks when an
// activation command is counted as well.
const uint32_t kMaxCommands = 255;
const int kStBusy = 50;
const int kBusyAttempts = 7;
// Each busy answer is followed by a pause, the last one too, so prepareDownload() gives up after
// about 7 * 30 = 210 seconds.
const unsigned kBusyWaitSeconds = 30;
const uint8_t kSata = 3;

// DOWNLOAD_SAVE takes the whole image in one command. OFFSETS and DEFER take a chunk each, and
// after DEFER the new code waits for ACTIVATE.
enum : uint8_t {
    WB_DOWNLOAD_SAVE = 0x05,
    WB_DOWNLOAD_OFFSETS = 0x07,
    WB_DOWNLOAD_DEFER = 0x0E,
    WB_ACTIVATE = 0x0F,
};

// The image's size; false (after the message) when it cannot be opened.
bool measureImage(const string& fileName, uint32_t* size) {
    // end stays -1 when opening, seeking or telling fails, so one test covers all three. A length
    // beyond 32 bits is stored as 0xFFFFFFFF, which the size limits refuse; plain truncation would
    // turn 4 GiB + 1 into 1.
    FILE* f = toolos::openFile(fileName.c_str(), "rb");
    long end = -1;
    if (f && fseek(f, 0, SEEK_END) == 0) end = ftell(f);
    if (f) fclose(f);
    if (end < 0) {
        printMessage(kMsgOpenFailed, fileName.c_str());
        return false;
    }
    *size = static_cast<uint32_t>(std::min<unsigned long long>(static_cast<unsigned long long>(end), 0xFFFFFFFFu));
    return true;
}

// Rounds up to whole chunks: 100000 bytes need (100000 + 32767) / 32768 = 4 commands, or 5 with
// the activation. The sum can wrap near the 32-bit limit, but the caller refuses such images by
// size alone.
uint32_t commandCount(uint32_t size, uint8_t mode, uint8_t forceActivate) {
    if (mode == 5) return 1;
    return (size + kChunk - 1) / kChunk + (forceActivate ? 1 : 0);
}

// Image type of a drive behind a SAS-SATA bridge, by the four characters at the first '.'.
int drvFwTypeFromExtension(const string& fileName) {
    const char* name = fileName.c_str();
    // Only the text from the first dot counts: fw.dab gives 239, fw.1.dab is compared as .1.d and
    // refused. A name without a dot is compared from its start and cannot match.
    const char* ext = strchr(name, '.');
    if (!ext) ext = name;
    static const struct {
        const char* lower;
        const char* upper;
        int type;
    } kTypes[] = {{".dfw", ".DFW", 1}, {".dab", ".DAB", 239}, {".dao", ".DAO", 3}, {".dpk", ".DPK", 10}};
    for (const auto& t : kTypes)
        if (strncmp(ext, t.lower, 4) == 0 || strncmp(ext, t.upper, 4) == 0) return t.type;
    printMessage(kMsgText, "Invalid firmware type for Quillon device -- valid Quillon firmware required\n");
    return -1;
}

// Big-endian: 0x012345 becomes 01 23 45. Bits above 24 are lost, so callers keep sizes below
// kMaxImage.
void put24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}

void writeBuffer(uint8_t* cdb, uint8_t mode, uint8_t bufferId, uint32_t offset, uint32_t length) {
    memset(cdb, 0, 16);
    cdb[0] = 0x3B;
    cdb[1] = mode;
    cdb[2] = bufferId;
    put24(cdb + 3, offset);
    put24(cdb + 6, length);
}

// The length travels as a count of 512-byte blocks, low byte first: 32768 bytes are 64 blocks, so
// cdb[4] is 64 and cdb[5] is 0.
void ataDownload(uint8_t* cdb, uint32_t length) {
    memset(cdb, 0, 16);
    uint32_t blocks = length / 512;
    cdb[0] = 0xA1;
    cdb[1] = 0x0A;
    cdb[2] = 0xC6;
    cdb[3] = 0x07;
    cdb[4] = static_cast<uint8_t>(blocks);
    cdb[5] = static_cast<uint8_t>(blocks >> 8);
    cdb[8] = 0xA0;
    cdb[9] = 0x92;
}
}  // namespace

CommandProcessor* PdRawFwDwnLdCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdRawFwDwnLdCp : nullptr;
}

ArrayList<unsigned short>* PdRawFwDwnLdCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDFWDOWNLOAD}); }

int PdRawFwDwnLdCp::process(CpController* cp, ParsedObject* record) {
    PdFwDownloadPo* po = static_cast<PdFwDownloadPo*>(record);
    if (!po) return -1;
    return downloadToDevices(cp, po->getFileName(), po->getDriveList(), po->getSataBridge(), po->getEncDevId(),
                             po->getDownloadMode(), po->getForceActivate());
}

// For each device: find it and check that it may be updated, announce the image to the controller,
// then send it. A drive that is not found is skipped after its line; a failed check, announcement
// or transfer ends the walk, leaving later devices untouched.
int PdRawFwDwnLdCp::downloadToDevices(CpController* cp, const string& fileName, ArrayList<EnclSlotId*>* devices,
                                      uint8_t sataBridge, uint8_t encDevId, int downloadMode, uint8_t forceActivate) {
    int adapter = adapterNumber(cp);
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (adapterAfterRefresh(cp, &rm, &ad) != 0) return -1;
    for (unsigned i = 0; devices && i < devices->count(); ++i) {
        EnclSlotId* item = devices->get(static_cast<unsigned char>(i));
        unsigned short encl = item->getEnclId();
        uint8_t slot = item->getSlotId();
        uint16_t deviceId = encl;
        uint8_t mode = static_cast<uint8_t>(downloadMode), bridge = 0, interfaceType = 0;
        if (encDevId) {
            // With encDevId set, the enclosure field is itself the device id. No drive is looked
            // up and the interface type stays 0, so the image goes by WRITE BUFFER in chunks.
            mode = 7;
        } else {
            PhysicalDevice* pd = nullptr;
            int st = findDrive(this, cp, rm, encl, slot, &pd, &encl);
            if (st != 0) return st;
            if (!pd) {
                printMessage(kMsgDriveNotFound, adapter, formatEnclosureId(encl), slot);
                continue;
            }
            if (sataBridge) {
                st = pd->isSasSataBridge(&bridge);
                if (st != 0) return st;
                if (!bridge) {
                    printMessage(kMsgAdapterDeviceEnclosureSlot, adapter, formatEnclosureId(encl), slot);
                    return -1;
                }
                mode = 7;
                // Checked before the controller is told about the download, so a wrong image name
                // stops here rather than at the first chunk.
                if (drvFwTypeFromExtension(fileName) < 0) return -1;
            }
            uint8_t blocked = 0;
            st = pd->isFwDownloadBlocked(&blocked);
            if (st != 0) return st;
            if (blocked) {
                printMessage(kMsgFirmwareDownloadDeviceEnclosure, formatEnclosureId(encl), slot, adapter);
                return -1;
            }
            st = pd->getDeviceId(&deviceId);
            if (st != 0) return st;
            // The type stays 0 if nothing is written, which selects WRITE BUFFER.
            pd->getInterfaceType(&interfaceType);
        }
        // Has to come before any image data: it tells the controller the image size and how many
        // commands will follow.
        int st = prepareDownload(cp, deviceId, fileName, mode, forceActivate);
        if (st != 0) {
            printMessage(kMsgFirmwareDownloadDeviceEnclosureSlotAdapter, formatEnclosureId(encl), slot, adapter);
            return st;
        }
        ControllerInfo info;
        st = readControllerInfo(cp->getController(), &info);
        if (st != 0) {
            printMessage(kMsgOperationFailed, adapter, "Get Controller Info command failed");
            return st;
        }
        int r = 0;
        if (mode == 7) r = downloadChunked(cp, deviceId, fileName, bridge, interfaceType, forceActivate);
        // If the chunked transfer fails, the image is tried again as one command, whose result
        // replaces the first. With forceActivate there is no such second try.
        if ((r != 0 || mode == 5) && !forceActivate) r = downloadWhole(cp, deviceId, fileName, interfaceType);
        if (r != 0) return r;
    }
    return 0;
}

int PdRawFwDwnLdCp::prepareDownload(CpController* cp, uint16_t deviceId, const string& fileName, uint8_t mode,
                                    uint8_t forceActivate) {
    uint32_t size = 0;
    if (!measureImage(fileName, &size)) return -1;
    uint32_t commands = commandCount(size, mode, forceActivate);
    if (size == 0 || size >= kMaxImage || commands > kMaxCommands) {
        printMessage(kMsgText, "Firmware image size is not supported for drive download.\n");
        return -1;
    }
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
        // Rebuilt for each attempt. Byte 0 is the command count, bytes 4 to 7 the size with its
        // low byte first: 0x012345 gives 45 23 01 00.
        uint8_t record[40];
        memset(record, 0, sizeof record);
        record[0] = static_cast<uint8_t>(commands);
        for (int b = 0; b < 4; ++b) record[4 + b] = static_cast<uint8_t>(size >> (8 * b));
        int st = sendDcmd(cp->getController(), OPC_PD_FW_DOWNLOAD_PREPARE, record, sizeof record, deviceId);
        switch (st) {
        case 0: printMessage(kMsgNewline); return 0;
        case kStBusy:
            printMessage(kMsgText, "\nMicroCode Update is already in progress. Please wait...");
            pauseSeconds(kBusyWaitSeconds);
            continue;
        case 12: printMessage(kMsgText, "\ninvalid device ID\n"); return st;
        case 64: printMessage(kMsgText, "\nOnly one PD can be updated within an array, at one time\n"); return st;
        case 32: printMessage(kMsgText, "\nFW can't allocate sufficient memory - try again later\n"); return st;
        case 1: printMessage(kMsgText, "\nFw doesnt support microcode update to multiple PDs\n"); return st;
        case 3: printMessage(kMsgText, "\nOne or more input Parameters is invalid\n"); return st;
        default:
            printMessage(kMsgText, "\nExecution of KV_DCMD_CTRL_PD_FW_DOWNLOAD_PREPARE command failed\n ");
            return -1;
        }
    }
    printMessage(kMsgText, "\nMicroCode Update is already in progress. try again later");
    printMessage(kMsgNewline);
    return kStBusy;
}

int PdRawFwDwnLdCp::downloadChunked(CpController* cp, uint16_t deviceId, const string& fileName, uint8_t bridge,
                                    uint8_t interfaceType, uint8_t forceActivate) {
    uint32_t size = 0;
    if (!measureImage(fileName, &size)) return -1;
    FILE* f = toolos::openFile(fileName.c_str(), "rb");
    if (!f) {
        printMessage(kMsgOpenFailed, fileName.c_str());
        return -1;
    }
    uint8_t* buffer = new (std::nothrow) uint8_t[kChunk];
    if (!buffer) {
        fclose(f);
        return -1;
    }
    uint8_t cdb[16], sense[32];
    uint32_t offset = 0, length = kChunk;
    int result = 0;
    do {
        memset(buffer, 0, kChunk);
        length = static_cast<uint32_t>(fread(buffer, 1, length, f));
        // Nothing read although bytes are due means a read error or a file shorter than measured;
        // without this exit offset would stand still and the loop might never end.
        if (length == 0) {
            result = -1;
            break;
        }
        uint8_t cdbLength = 10;
        if (interfaceType == kSata) {
            ataDownload(cdb, length);
            cdbLength = 12;
        } else {
            // Behind a bridge the image type goes out as the buffer id, such as 3 for .dao;
            // otherwise, and for a deferred activation, it is 0.
            int type = 0;
            if (!forceActivate && bridge) type = drvFwTypeFromExtension(fileName);
            if (type < 0) {
                result = -1;
                break;
            }
            writeBuffer(cdb, forceActivate ? WB_DOWNLOAD_DEFER : WB_DOWNLOAD_OFFSETS, static_cast<uint8_t>(type),
                        offset, length);
        }
        memset(sense, 0, sizeof sense);
        result = sendDownloadCdb(cp, deviceId, 1, cdbLength, cdb, length, buffer, sense, sizeof sense);
        if (result != 0) break;
        offset += length;
        // A full chunk while at least 32768 bytes remain, else the rest: 100000 bytes go as three
        // full chunks and 1696 bytes.
        length = size - offset > kChunk - 1 ? kChunk : size - offset;
    } while (offset < size);
    // Activation only follows when every chunk was accepted. SATA drives were sent no deferred
    // download, so they have nothing to activate.
    if (result == 0 && forceActivate && interfaceType != kSata) {
        writeBuffer(cdb, WB_ACTIVATE, 0, 0, 0);
        memset(sense, 0, sizeof sense);
        result = sendDownloadCdb(cp, deviceId, 1, 10, cdb, 0, nullptr, sense, sizeof sense);
    }
    fclose(f);
    delete[] buffer;
    return result;
}

int PdRawFwDwnLdCp::downloadWhole(CpController* cp, uint16_t deviceId, const string& fileName, uint8_t interfaceType) {
    uint32_t size = 0;
    if (!measureImage(fileName, &size)) return -1;
    // The file is measured anew here, so the 24-bit length limit is tested again before the buffer
    // is sized by it.
    if (size == 0 || size >= kMaxImage) return -1;
    FILE* f = toolos::openFile(fileName.c_str(), "rb");
    if (!f) {
        printMessage(kMsgOpenFailed, fileName.c_str());
        return -1;
    }
    uint8_t* buffer = new (std::nothrow) uint8_t[size];
    if (!buffer) {
        fclose(f);
        return -1;
    }
    memset(buffer, 0, size);
    size_t got = fread(buffer, 1, size, f);
    fclose(f);
    // A partly read image is never sent.
    if (got != size) {
        delete[] buffer;
        return -1;
    }
    uint8_t cdb[16], sense[32];
    uint8_t cdbLength = 16;
    if (interfaceType == kSata) {
        ataDownload(cdb, size);
        cdbLength = 12;
    } else {
        writeBuffer(cdb, WB_DOWNLOAD_SAVE, 0, 0, size);
    }
    memset(sense, 0, sizeof sense);
    int st = sendDownloadCdb(cp, deviceId, 1, cdbLength, cdb, size, buffer, sense, sizeof sense);
    delete[] buffer;
    return st;
}

// Each command of either transfer goes through here, so a chunked download prints one line per
// chunk. The three bytes shown are the length field of a WRITE BUFFER; in the ATA form they are
// other fields. cdb must hold at least 9 bytes.
int PdRawFwDwnLdCp::sendDownloadCdb(CpController* cp, uint16_t deviceId, uint8_t direction, uint8_t cdbLength,
                                    const uint8_t* cdb, uint32_t dataLength, void* data, uint8_t* sense,
                                    uint8_t senseLength) {
    printf("Flashing firmware image size 0x%x (0x%x 0x%x 0x%x). Please wait...\n", dataLength, cdb[6], cdb[7], cdb[8]);
    DcdbOzmDpParams p(4, deviceId, 0, cdbLength, cdb, dataLength, data, direction, senseLength, sense, 0, 0);
    return cp->getController()->processCommand(&p);
}
