// Performance monitor processor (-PerfMon).
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class FileHandle;

class PerfMonCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};

// Appends the text of one result block (size bytes) to the file; 0.
int writePerfMonResults(const uint8_t* block, FileHandle* file, uint32_t size);
