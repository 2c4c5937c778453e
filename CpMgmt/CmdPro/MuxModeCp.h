// Connector mode processor (-AdpGetConnectorMode, -AdpSetConnectorMode).
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class MuxModeCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    // Static, so a mode byte can be turned into text without a processor object; values above 3
    // give Unknown.
    static const char* modeName(uint8_t mode);
};
