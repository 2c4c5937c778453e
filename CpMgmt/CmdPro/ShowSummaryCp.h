// Processor of the summary command: one page on the system, controller, battery,
// enclosures, drives and virtual drives, to the screen or to a file.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "ctrl/CtrlInfoRecord.h"

class Adapter;
class Controller;
class FileHandle;
class RaidManager;
class ShowSummaryPo;
struct EnclosureListRecord;
struct LdListRecord;
struct PdListRecord;

class ShowSummaryCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();

    ShowSummaryCp();
    // 0, -1, or the status of the read that failed.
    int process(CpController* cp, ParsedObject* record) override;
    ~ShowSummaryCp() override;

    int printSummary(CpController* cp, ShowSummaryPo* record);
    // The operating-system and driver-version lines; empty when their file cannot be read.
    void formatOperatingSystem();
    void formatDriverVersion();
    const char* getOsLine() const { return osLine; }
    const char* getDriverLine() const { return driverLine; }

private:
    // A report text: to the file in file mode, else through the catalogue to the screen.
    void put(const char* text);
    // A formatted text, in file mode only.
    void putf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool toFile() const { return outFile != nullptr; }

    void printSystem();
    void printController();
    void printBattery();
    int printEnclosures();
    int printDrives();
    int printVirtualDrives();
    void printDriveConnector(class PhysicalDevice* pd, const struct PdInfo& info, const uint8_t* connectors);

    Controller* controller_;
    RaidManager* rm_;
    Adapter* adapter_;
    int adapterNumber_;
    bool batteryPresent_;
    bool needsAttention_;
    PdListRecord* pdList_;
    EnclosureListRecord* enclosures_;
    LdListRecord* ldList_;

    ControllerInfo controllerInfo;
    uint8_t driverPciInfo[112];
    uint8_t bbuStatus[64];
    uint8_t driverVersionInfo[112];
    uint8_t mfcDefaults[72];
    uint8_t bbuDesignInfo[64];
    FileHandle* outFile;
    char osLine[200];
    char driverLine[100];
};
