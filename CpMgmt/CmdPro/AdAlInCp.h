// Adapter information processor (-AdpAllInfo): the full adapter report built from
// seven firmware records.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "raid/ControllerTime.h"
#include "ctrl/CtrlInfoRecord.h"

class Controller;

class AdpAllInfoCp : public CommandProcessor {
public:
    enum {
        MFC_DEFAULTS_BYTES = 72,
        MFG_DATA_BYTES = 32,
        BATTERY_MFG_BYTES = 32,
        KEY_LIST_BYTES = 1024,
        DEFAULT_POST_DELAY = 90,
    };

    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    AdpAllInfoCp();
    int process(CpController* cp, ParsedObject* record) override;
    ~AdpAllInfoCp() override {}

    // The report of the records held.
    void printAdapterInfo(int adapter, int layoutLevel);

    // Seconds of the first "delaySOD" text of a firmware key list, else 90.
    static int postDelayFromKeys(const uint8_t* list, uint32_t length);

private:
    void printIdentity();
    void printPciAndHardware();
    void printSettings();
    void printCapabilities();
    void printOperations();
    void printDefaults(int layoutLevel);

    ControllerInfo info_;
    uint8_t mfcDefaults_[MFC_DEFAULTS_BYTES];
    ControllerTime clock_;
    uint8_t mfgData_[MFG_DATA_BYTES];
    uint8_t batteryMfgData_[BATTERY_MFG_BYTES];
    uint8_t keyList_[KEY_LIST_BYTES];
    uint8_t clusterDisable_;
    uint8_t sasDisable_;
    int batteryMfgStatus;
    int postDelay;
};
