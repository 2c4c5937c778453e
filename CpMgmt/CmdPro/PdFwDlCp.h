// Drive firmware download processor (-PdFwDownload).
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "util/CppStr.h"
#include "util/EnclSlotId.h"

// Declares no data members of its own, so the controller, file name and options travel from helper
// to helper as arguments. Only downloadToDevices takes a list of enclosure and slot pairs; the
// other helpers work on one drive, named by its 16-bit device id.
class PdRawFwDwnLdCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;

    int downloadToDevices(CpController* cp, const string& fileName, ArrayList<EnclSlotId*>* devices, uint8_t sataBridge,
                          uint8_t encDevId, int downloadMode, uint8_t forceActivate);
    int prepareDownload(CpController* cp, uint16_t deviceId, const string& fileName, uint8_t mode,
                        uint8_t forceActivate);
    int downloadChunked(CpController* cp, uint16_t deviceId, const string& fileName, uint8_t bridge,
                        uint8_t interfaceType, uint8_t forceActivate);
    // Unlike prepareDownload and downloadChunked, this takes no forceActivate argument, so a
    // caller that needs that option must pass it through one of those two.
    int downloadWhole(CpController* cp, uint16_t deviceId, const string& fileName, uint8_t interfaceType);
    // One pass-through command to the device (its full 16-bit id).
    int sendDownloadCdb(CpController* cp, uint16_t deviceId, uint8_t direction, uint8_t cdbLength, const uint8_t* cdb,
                        uint32_t dataLength, void* data, uint8_t* sense, uint8_t senseLength);
};
