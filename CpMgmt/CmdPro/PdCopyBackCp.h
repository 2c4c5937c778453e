// Copyback (-PdCpyBk, 81) and direct drive mapping (-DirectPdMapping, 79) processors.
#pragma once
#include "CommandProcessor.h"

class PdCopyBackCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};

class PdMappingCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
