// Preserved cache processors (-GetPreservedCacheList, -DiscardPreservedCache).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Declares two command processors of the same shape: static functions supply the instance and
// codes, and process() does the work.
class PreservedCacheListCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};

// Changes the controller's state, unlike the listing: process() discards caches and may delete
// drives.
class DiscardPreservedCacheCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
