// Copyback (-PdCpyBk, 81) and direct drive mapping (-DirectPdMapping, 79) processors.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class PdCopyBackParsedObject;

class PdCopyBackCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    // The build's live display of the copyback; 0 at once where there is none.
    int displayProgress(CpController* cp, PdCopyBackParsedObject* record);
};

class PdMappingCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
