// Drive rebuild (-PDRbld, 40) and clear (-PDClear, 41) processors.
#pragma once
#include "CommandProcessor.h"

class PdRbldCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};

class PdClrCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
