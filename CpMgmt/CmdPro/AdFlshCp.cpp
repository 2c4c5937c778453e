// Controller firmware flash processor.
#include "CpMgmt/CmdPro/AdFlshCp.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "parsers/AdpFwFlash.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "util/FileIO.h"
#include "util/Logger.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"
#include "util/Bytes.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/BbuRecords.h"

namespace {
// Checks a firmware image file against the controller and then loads it in steps. process measures
// the file, has checkImage compare signature and version through the headers that readFlashHeaders
// collects, opens a flash session, has download send the file in chunks, and finally orders the
// write. fwType must be set before the headers are read, as it relaxes the block-size rule. Once
// the session is open, a failed download or write is followed by a close command.
CpRegistration<AdpFwFlashCp> adpFwFlashCpRegistration;

const char* const kSource = "CpMgmt/CmdPro/AdFlshCp";

enum {
    ST_FLASH_NO_MEMORY = 14,
    ST_FLASH_IN_PROGRESS = 15,
    RESULT_INVALID_IMAGE = 17,
};

// Indexed by scanFlashHeader's kind. Entry 0 is never compared, as kind 0 accepts any tag, and the
// other tags are padded to the 4 bytes that memcmp reads.
const char* const kKindTags[] = {nullptr, "APP ", "BIOS", "BTBL", "CTLR", "PCLI", "QZVC"};

}  // namespace

CommandProcessor* AdpFwFlashCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpFwFlashCp : nullptr;
}

ArrayList<unsigned short>* AdpFwFlashCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPFWFLASH}); }

AdpFwFlashCp::AdpFwFlashCp() : headerList_(nullptr), fwType(0) {}

AdpFwFlashCp::~AdpFwFlashCp() { deleteAll(headerList_); }

int AdpFwFlashCp::sendToController(uint32_t opcode, uint32_t mbox0, void* buffer, CpController* cp, uint32_t length) {
    return ::sendDcmd(cp->getController(), opcode, buffer, length, mbox0);
}

int AdpFwFlashCp::getFileSize(const char* fileName) {
    FileIO* io = FileIO::getInstance();
    FileHandle* f = io->open(fileName, "rb");
    if (!f) {
        printMessage(kMsgOpenFailed, fileName);
        return -1;
    }
    int size = -1;
    if (io->seek(f, 0, FileIO::SeekEnd) == 0) {
        // A failed seek or tell and a size that does not fit an int both leave -1, so callers must
        // test the result before casting it to unsigned.
        long end = io->tell(f);
        if (end >= 0 && end <= INT_MAX) size = static_cast<int>(end);
    }
    io->close(f);
    return size;
}

// Gives 0 for any failure, which makes a search over the file find nothing. The position is left
// at the end, so a seek must come before the next read.
uint64_t AdpFwFlashCp::fileSize(FileHandle* file) {
    FileIO* io = FileIO::getInstance();
    if (io->seek(file, 0, FileIO::SeekEnd) != 0) return 0;
    long end = io->tell(file);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

// Steps through the file by FLASH_BLOCK, trying the fixed probe offsets at each step, and returns
// the first header whose signature and kind fit. The caller owns it. Null covers an unknown kind,
// no match and a failed allocation.
FlashHdr* AdpFwFlashCp::scanFlashHeader(FileHandle* file, uint32_t start, uint32_t length, uint32_t kind) {
    if (kind >= sizeof kKindTags / sizeof kKindTags[0]) return nullptr;
    FileIO* io = FileIO::getInstance();
    // Offsets are kept in 64 bits, so the end of the search never wraps.
    const uint64_t total = fileSize(file);
    uint64_t end = static_cast<uint64_t>(start) + length;
    if (end > total) end = total;
    for (uint64_t p = start; p < end; p += FLASH_BLOCK) {
        for (uint32_t probe : kFlashProbeOffsets) {
            uint64_t at = p + probe;
            if (at + 4 > total) continue;
            uint8_t word[4];
            if (io->seek(file, static_cast<long>(at), FileIO::SeekBegin) != 0) continue;
            if (io->read(word, 1, sizeof word, file) != sizeof word) continue;
            if (!isImageSignature(rdU32(word))) continue;
            FlashHdr* hdr = new (std::nothrow) FlashHdr;
            if (!hdr) return nullptr;
            // Cleared first because a header near the end of the file may be read short, and the
            // missing bytes are then zero.
            memset(hdr->bytes, 0, sizeof hdr->bytes);
            if (io->seek(file, static_cast<long>(at), FileIO::SeekBegin) == 0)
                io->read(hdr->bytes, 1, sizeof hdr->bytes, file);
            if (kind == 0 || memcmp(hdr->tag(), kKindTags[kind], 4) == 0) return hdr;
            delete hdr;
            // The first signature in a block settles that block: with the wrong tag, the search
            // goes on to the next block and not to the next probe.
            break;
        }
    }
    return nullptr;
}

// Follows the chain of components, where the size in one header leads to the next search. With an
// image of 10 blocks and a first size of 4, the second search starts at block 4 with 6 left. The
// headers stay in headerList_ for checkImage and are released by the destructor.
int AdpFwFlashCp::readFlashHeaders(FileHandle* file, uint32_t imageSize) {
    if (fwType != 1 && imageSize % FLASH_BLOCK != 0) return IMAGE_INVALID;
    if (!headerList_) headerList_ = new (std::nothrow) ArrayList<FlashHdr*>(4);
    if (!headerList_) return IMAGE_INVALID;
    FileIO::getInstance()->seek(file, 0, FileIO::SeekBegin);
    uint32_t s = 0, r = imageSize;
    while (s < imageSize) {
        FlashHdr* hdr = scanFlashHeader(file, s, r, 0);
        if (!hdr) break;
        // A crafted image must not grow the list past what it holds.
        if (headerList_->count() >= FLASH_MAX_HEADERS || headerList_->add(hdr) != 0) {
            delete hdr;
            return IMAGE_INVALID;
        }
        uint32_t size = hdr->size();
        // A zero size would search the same place again without end. The header just found is
        // kept, so the image can still pass.
        if (size == 0) break;
        // Nor may a size carry the next search past 4 GiB back to the start.
        if (static_cast<uint64_t>(s) + size > 0xFFFFFFFFull) return IMAGE_INVALID;
        s += size;
        r = size < r ? r - size : 0;
    }
    return headerList_->count() == 0 ? IMAGE_INVALID : IMAGE_OK;
}

// Reports in three ways: the return value tells of a failed controller request, invalid of a bad
// image and older of a version that is not new enough. The flags are not written on every path, so
// the caller must start them as false.
int AdpFwFlashCp::checkImage(CpController* cp, const ControllerInfo& ci, FileHandle* file, uint32_t size,
                             uint8_t noSigChk, uint8_t noVerChk, bool* invalid, bool* older) {
    int adapter = adapterNumber(cp);
    if (readFlashHeaders(file, size) == IMAGE_INVALID) {
        printMessage(kMsgErrorImageFileInvalid);
        *invalid = true;
        return 0;
    }
    if (!noSigChk && headerList_->get(0)->signature() != ci.imageSignature) {
        printMessage(kMsgErrorImageFileInvalid);
        *invalid = true;
        return 0;
    }
    if (noVerChk) return 0;
    FlashHdr* image = nullptr;
    for (unsigned i = 0; i < headerList_->count() && !image; ++i) {
        FlashHdr* h = headerList_->get(static_cast<unsigned char>(i));
        if (h->tagIs("APP ") || h->tagIs("QZVC")) image = h;
    }
    if (!image) return 0;
    string imageVersion = image->versionText();
    if (image->tagIs("APP ")) {
        uint32_t count = ci.imageCount;
        if (count > ControllerInfo::IMAGES) count = ControllerInfo::IMAGES;
        const ImageComponent* app = nullptr;
        for (uint32_t i = 0; i < count && !app; ++i) {
            if (memcmp(ci.images[i].name, "APP", 3) == 0) app = &ci.images[i];
        }
        string ctrlPackage = recordText(ci.packageVersion, sizeof ci.packageVersion);
        string imagePackage;
        // The package version is preferred, but just when both sides have one; otherwise the
        // component versions are compared. An equal version counts as older here, so loading the
        // same version again needs noVerChk.
        if (ctrlPackage.length() != 0 && image->packageVersion(&imagePackage)) {
            printMessage(kMsgPackageVersionController, ctrlPackage.c_str());
            printMessage(kMsgPackageVersionImageFile, imagePackage.c_str());
            *older = compareVersion(imagePackage.c_str(), ctrlPackage.c_str()) <= 0;
        } else if (app) {
            string ctrlVersion = recordText(app->version, sizeof *app - offsetof(ImageComponent, version));
            printMessage(kMsgFwVersionController, ctrlVersion.c_str());
            printMessage(kMsgFwVersionImageFile, imageVersion.c_str());
            *older = compareVersion(imageVersion.c_str(), ctrlVersion.c_str()) <= 0;
        }
        return 0;
    }
    uint8_t design[BBU_DESIGN_BYTES];
    memset(design, 0, sizeof design);
    int st = sendToController(OPC_BBU_DESIGN, 0, design, cp, sizeof design);
    if (st != 0) {
        logFirmwareFailure(kSource, 391, OPC_BBU_DESIGN, st);
        printMessage(kMsgAdapterText, adapter, "Get BBU Design Info Failed.");
        return -1;
    }
    const size_t moduleAt = offsetof(BbuDesignInfo, moduleVersion);  // the version runs to the record's end
    string module = recordText(design + moduleAt, sizeof design - moduleAt);
    printMessage(kMsgFwVersionController, module.c_str());
    // Here six characters are compared and an equal version is accepted: 1.2.34 against 1.2.35 is
    // older, 1.2.35 against itself is not.
    printMessage(kMsgFwVersionImageFile, imageVersion.c_str());
    *older = strncmp(imageVersion.c_str(), module.c_str(), 6) < 0;
    return 0;
}

int AdpFwFlashCp::download(CpController* cp, FileHandle* file, uint32_t size) {
    FileIO* io = FileIO::getInstance();
    uint8_t* chunk = new (std::nothrow) uint8_t[CHUNK_BYTES];
    if (!chunk) {
        printMessage(kMsgNoMemory, "flash download buffer");
        return -1;
    }
    io->seek(file, 0, FileIO::SeekBegin);
    uint32_t k = 0;
    uint64_t sent = 0;
    unsigned percent = 0;
    int status = 0;
    for (;;) {
        size_t n = io->read(chunk, 1, CHUNK_BYTES, file);
        // A short last chunk is still sent; the read after it returns 0 bytes and ends the loop
        // without an error.
        if (n == CHUNK_BYTES || (n > 0 && !io->error(file))) {
            status = sendToController(OPC_FLASH_DOWNLOAD, static_cast<uint32_t>(CHUNK_BYTES) * k, chunk, cp,
                                      static_cast<uint32_t>(n));
            if (status != 0) {
                printMessage(kMsgErrorFailedDownloadFlash);
                break;
            }
            sent += n;
            // In 64 bits: (percent + 5) x size overflows 32 bits for images above 43 MB.
            if (static_cast<uint64_t>(percent + 5) * size / 100 < sent) {
                // One chunk moves the figure by 5 at most. For 1000 bytes the first step needs
                // more than 50 sent. At 95 the limit equals the full size, which sent does not
                // exceed while the file keeps its size, so 100 is not shown.
                percent += 5;
                printf("\r%u%%   Completed", percent);
                char line[48];
                snprintf(line, sizeof line, "\r%u %%  Download Completed", percent);
                printMessage(kMsgText, line);
            }
            ++k;
            continue;
        }
        // Here n is 0, or short after a read error, so the error state tells a failed read from
        // the end of the file.
        if (io->error(file)) {
            printf("\nFile Read Error!!!!!!\n");
            printMessage(kMsgErrorFailedDownloadFlash);
            status = -1;
        } else {
            printMessage(kMsgText, "\rDownload Completed.     \n");
            status = 0;
        }
        break;
    }
    delete[] chunk;
    return status;
}

int AdpFwFlashCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    AdpFwFlashPo* po = static_cast<AdpFwFlashPo*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpFwFlashPo *");
        return -1;
    }
    fwType = po->getFwType();
    string name = po->getFileName();
    int size = getFileSize(name.c_str());
    if (fwType > 1) {
        printMessage(kMsgText, "Invalid FW Type\n");
        return -1;
    }
    // Type 1 is exempt from the block rule; for it a size of -1 is left until after the open
    // attempt, so a file that cannot be opened gets its own result.
    if (fwType != 1 && (size == -1 || size % FLASH_BLOCK != 0)) {
        printMessage(kMsgErrorFailedValidateImage, name.c_str());
        return RESULT_INVALID_IMAGE;
    }
    FileIO* io = FileIO::getInstance();
    FileHandle* file = io->open(name.c_str(), "rb");
    if (!file) {
        printMessage(kMsgOpenFailed, name.c_str());
        return -1;
    }
    if (size < 0) {  // a cache-module image too large to be measured
        io->close(file);
        printMessage(kMsgErrorFailedValidateImage, name.c_str());
        return RESULT_INVALID_IMAGE;
    }
    ControllerInfo ci;
    int st = readControllerInfo(cp->getController(), &ci);
    if (st != 0) {
        printMessage(kMsgErrorFailedGetController);
        io->close(file);
        return st;
    }
    printMessage(kMsgAdapterText, adapter, recordText(ci.productName, sizeof ci.productName).c_str());
    printMessage(kMsgVendorIdDeviceId, ci.pciVendorId, ci.pciDeviceId);

    bool invalid = false, older = false;
    // With both options set the headers are not read at all; with one set, checkImage still
    // requires a readable header.
    if (!po->getNoSigChk() || !po->getNoVerChk()) {
        st = checkImage(cp, ci, file, static_cast<uint32_t>(size), po->getNoSigChk(), po->getNoVerChk(), &invalid,
                        &older);
    }
    if (st != 0 || invalid || older) {
        io->close(file);
        if (st != 0) return st;
        if (invalid) return RESULT_INVALID_IMAGE;
        printMessage(kMsgErrorImageFileOlder);
        return -1;
    }

    // The status is ignored, since there may be no earlier session to close.
    sendToController(OPC_FLASH_CLOSE, 0, nullptr, cp, 0);
    st = sendToController(OPC_FLASH_OPEN, static_cast<uint32_t>(size), nullptr, cp, 0);
    if (st != 0) {
        io->close(file);
        printMessage(st == ST_FLASH_NO_MEMORY     ? kMsgFirmwareFailedAllocateMemory
                     : st == ST_FLASH_IN_PROGRESS ? kMsgFlashDownloadAlreadyProgress
                                                  : kMsgFailedOpenFlashStop);
        return st;
    }
    st = download(cp, file, static_cast<uint32_t>(size));
    io->close(file);
    if (st != 0) {
        // Ends the session after a failure; its own status is dropped so that the download's
        // reaches the caller.
        sendToController(OPC_FLASH_CLOSE, 0, nullptr, cp, 0);
        return st;
    }
    printMessage(kMsgFlashingImageAdapter);
    st = sendToController(OPC_FLASH_WRITE, 0, nullptr, cp, 0);
    if (st != 0) {
        printMessage(kMsgFirmwareFailedFlashFlash);
        sendToController(OPC_FLASH_CLOSE, 0, nullptr, cp, 0);
        return st;
    }
    printMessage(kMsgAdapterFlashCompleted, adapter);
    printMessage(kMsgReboot);
    return 0;
}
