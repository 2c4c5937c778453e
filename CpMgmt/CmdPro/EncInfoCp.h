// Enclosure information (-EncInfo, 63) and status (-EncStatus, 113): the
// firmware's enclosure list, each enclosure's summary and inquiry data, and
// the element status read from its enclosure-services pages.
#pragma once
#include <cstdint>
#include <vector>

#include "CpMgmt/CommandProcessor.h"

class Controller;

// One status element of the enclosure status page.
struct SesElement {
    uint8_t bytes[4];
    uint8_t code;  // byte 0, bits 3-0
};

class EncInfoCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};

// Text of an element status code.
const char* sesStatusText(uint8_t code);

// RECEIVE DIAGNOSTIC RESULTS of one page from the enclosure device (its full
// 16-bit device id); `dest` gets `length` bytes on success.
int SESReceiveDiag(int adapter, uint16_t deviceId, uint8_t page, uint16_t length, uint8_t* dest,
                   Controller* controller);

// The configuration page in a 1024-byte work buffer: the page from byte 16,
// the offset of its first type descriptor header in the prefix.
struct SesConfig {
    std::vector<uint8_t> work = std::vector<uint8_t>(1024, 0);
    uint8_t typeCount() const { return work[16 + 10]; }
    // Header k: element type and number of possible elements (0 beyond the page).
    uint8_t headerType(unsigned k) const;
    uint8_t headerCount(unsigned k) const;
    // Offset of the element's status element in the status page, or 0.
    unsigned elementOffset(uint8_t type, unsigned index) const;

private:
    size_t headerAt(unsigned k) const;
};
int SESGetConfigPage(int adapter, uint16_t deviceId, SesConfig& config, Controller* controller);
