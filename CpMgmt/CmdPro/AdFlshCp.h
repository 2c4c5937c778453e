// Controller firmware flash processor (-AdpFwFlash): checks an image against the
// controller, then downloads and flashes it.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "raid/FlashHdr.h"
#include "ctrl/CtrlInfoRecord.h"

class FileHandle;

class AdpFwFlashCp : public CommandProcessor {
public:
    enum { CHUNK_BYTES = 32768, BBU_DESIGN_BYTES = 64 };
    // Results of the header walk.
    enum { IMAGE_OK = 0, IMAGE_INVALID = 1 };

    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    AdpFwFlashCp();
    ~AdpFwFlashCp() override;
    int process(CpController* cp, ParsedObject* record) override;

    // Size in bytes of the file, or -1 (with the open-failure line when it cannot be opened).
    static int getFileSize(const char* fileName);

    // The first component header at or after `start`, searched block by block up to
    // start + length and the end of the file; kind 0 any tag, 1 "APP ", 2 "BIOS",
    // 3 "BTBL", 4 "CTLR", 5 "PCLI", 6 "QZVC". Null when none; the caller owns the copy.
    FlashHdr* scanFlashHeader(FileHandle* file, uint32_t start, uint32_t length, uint32_t kind);
    // Lists every component of the image: IMAGE_OK, or IMAGE_INVALID for an image
    // without components, of a size the firmware type does not allow, or whose
    // component sizes run past what a 32-bit offset or the list can hold.
    int readFlashHeaders(FileHandle* file, uint32_t imageSize);

    // Direct command to the controller bound to cp (length 0: the opcode's own);
    // 0 or the failure status.
    static int sendToController(uint32_t opcode, uint32_t mbox0, void* buffer, CpController* cp, uint32_t length);

    void setFwType(uint8_t type) { fwType = type; }
    ArrayList<FlashHdr*>* headers() const { return headerList_; }

private:
    uint64_t fileSize(FileHandle* file);
    int checkImage(CpController* cp, const ControllerInfo& ci, FileHandle* file, uint32_t size, uint8_t noSigChk,
                   uint8_t noVerChk, bool* invalid, bool* older);
    int download(CpController* cp, FileHandle* file, uint32_t size);

    ArrayList<FlashHdr*>* headerList_;
    uint8_t fwType;
};
