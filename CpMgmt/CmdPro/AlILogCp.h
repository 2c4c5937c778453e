// All-in-one log processor (-AdpAlILog): host lines, controller, devices, virtual drives,
// event history and the firmware terminal log of one controller.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "raid/LdRecords.h"
#include "ctrl/CtrlInfoRecord.h"

class Controller;

class AdpAlIInLogCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    AdpAlIInLogCp();
    ~AdpAlIInLogCp() override {}
    int process(CpController* cp, ParsedObject* record) override;

    int printLog(CpController* cp, int adapter);

    void printDateTime();
    void printOperatingSystem(const char* label);
    void printPhysicalMemory();
    void printDriverInfo();
    void printProcessor();

    void printControllerSection();
    int printDeviceInformation(CpController* cp, int adapter);
    int printDefectCounts(Controller* controller, int adapter, uint16_t target);
    int printLogicalDrives(CpController* cp, int adapter);
    void printRedundantSpace(const LdInfo& ldInfo);
    int printVdPhysicalDevices(CpController* cp, uint16_t targetId);
    int printEventHistory(CpController* cp);
    void printTermLog(Controller* controller, int adapter);

private:
    ControllerInfo controllerInfo;
    uint8_t driverPciInfo[112];
    uint8_t driverVersionInfo[112];
    uint8_t bbuStatus[64];
    uint8_t bbuDesignInfo[64];
    uint8_t noDriverInfo;
};

// Event time text of the event history: "%d:%d:%d " (days, hours, minutes since the start)
// for a boot-relative stamp, else "YY-MM-DD,hh:mm:ss " counted from 2000-01-01.
void formatEventTime(uint32_t stamp, char* text, unsigned size);
bool isLeapYear(unsigned year);
