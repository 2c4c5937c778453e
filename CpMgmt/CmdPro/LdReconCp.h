// Reconstruction (-LDRecon): level migration, drives added or removed, progress, suspend, resume.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "raid/RaidManager.h"

class LdReconstructParsedObject;

class LdReconstructCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdReconstructCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    // Waits until the controller has spun up every spun-down drive of the lists.
    int spinUpDrives(CpController* cp, LdReconstructParsedObject* record, SpanLists* lists);
    // The build's live display of the reconstruction; 0 at once where there is none.
    int displayProgress(CpController* cp, LdReconstructParsedObject* record);

private:
    uint8_t progress[36] = {};
};
