// Processor of the virtual-drive and drive count commands.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class ObjNumberCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();

    // The count (also the command's status), or -1.
    int process(CpController* cp, ParsedObject* record) override;
    ~ObjNumberCp() override {}
};
