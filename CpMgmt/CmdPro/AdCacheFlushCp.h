// Controller cache flush processor (-AdpCacheFlush).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Flushes the controller's cache through the adapter object, prints the outcome and keeps no state
// between calls.
class AdpCacheFlushCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
