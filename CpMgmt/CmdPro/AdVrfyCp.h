// Settings verification processor (-AdpSetVerify): compares a settings file with the
// controller's OEM customisation, manufacturing defaults and PCI identity.
#pragma once
#include <cstdint>

#include "raid/AdapterDataOzm.h"
#include "CpMgmt/CommandProcessor.h"
#include "raid/MfcDefaults.h"

class AdpSetVerifyPo;

enum { PCI_DATA_BYTES = 8 };

class AdpSetVerifyCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    AdpSetVerifyCp();
    int process(CpController* cp, ParsedObject* record) override;
    int verifySettingsFile(AdpSetVerifyPo* po, int level);

private:
    uint8_t mfcDefaults_[MFC_DEFAULTS_BYTES];
    uint8_t pciData_[PCI_DATA_BYTES];
    uint8_t oemInfo_[OEM_INFO_SIZE];
};

// Compares every line of a settings file with the three records and prints the
// heading, the name of each differing field, and "None" when nothing differs.
// 0 when nothing differs; -1 when something does or the file cannot be opened.
int verifySettingsLines(const char* path, const uint8_t* mfc, const uint8_t* pci, const uint8_t* oem, unsigned level);
