// Processor of the adapter property commands (-AdpSetProp, -AdpGetProp).
#pragma once
#include "CpMgmt/CommandProcessor.h"

#include <cstdint>

class Adapter;
class AdpPropertyPo;
class Controller;

class AdpPropertyCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();

    // 0, -1 for a failure found here, else the status of the failing operation.
    int process(CpController* cp, ParsedObject* record) override;
    ~AdpPropertyCp() override {}

    // 0 when write-back caching is possible now, else -1 (the reason is printed).
    int checkWriteBack(CpController* cp);
    // One direct command with an empty mailbox on the controller; its status.
    int sendDirectCommand(uint32_t opcode, void* buffer, uint32_t length, CpController* cp);

    // What one run works on; the entries of the property table take it.
    struct Run;

private:
    // A lookup in the property table, then its entry and the closing line.
    int getProperty(Run& run);
    int setProperty(Run& run);
};
