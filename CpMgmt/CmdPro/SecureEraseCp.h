// Secure erase of drives and virtual drives (-SecureErase): start, stop, progress.
#pragma once
#include "CpMgmt/CommandProcessor.h"
#include "raid/LdRecords.h"

class PhysicalDevice;
class RaidManager;
class SecureErasePo;

class SecureEraseCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    SecureEraseCp();
    ~SecureEraseCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    bool isComplete() override { return true; }
    // The build's live display of the erases; 0 at once where there is none.
    int displayProgress(CpController* cp, SecureErasePo* record);

private:
    int eraseDrives(CpController* cp, RaidManager* rm, SecureErasePo* record, int adapter);
    int eraseVds(RaidManager* rm, SecureErasePo* record, int adapter);
    LdProgress ldProgress;
};

// The erase mode of an erase type token: Simple (or none) 0, Normal 1, Thorough 2.
unsigned char eraseModeOf(unsigned short eraseType);
