// Drive rebuild (-PDRbld, 40) and clear (-PDClear, 41) processors.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class EnclSlotId;
class PdRebuildParsedObject;

class PdRbldCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    // The build's live display of the drives' rebuilds; 0 at once where there is none.
    int displayProgress(CpController* cp, PdRebuildParsedObject* record);
};

class PdClrCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    // The build's live display of the drives' clearing; 0 at once where there is none.
    int displayProgress(CpController* cp, ArrayList<EnclSlotId*>* drives, int adapter);
};
