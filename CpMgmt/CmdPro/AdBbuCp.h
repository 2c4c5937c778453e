// Processor of the battery command (-AdpBbuCmd): status, capacity, design and
// properties displays, the properties file, the learn schedule and the battery
// operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "raid/BbuRecords.h"
#include "CpMgmt/CommandProcessor.h"

class AdpBbuPo;
class Controller;
class CpController;
class FileHandle;

// Texts of the battery type codes 0..7.
extern const char* const batteryTypeNames[8];

// What a battery properties file may set on this pack.
struct BbuPropertyLimits {
    uint8_t batteryType;
    uint8_t transparentLearn;
    uint8_t bbuModeSupported;
};

// Applies the KEY=VALUE lines of an open battery properties file to the record (later
// lines win). 0 when the file was read to its end, with *applied telling whether any
// key was taken; -1 when a value is refused: its messages are printed with the adapter
// number and the caller must write nothing.
int readBbuPropertiesFile(FileHandle* file, BbuProperties* properties, const BbuPropertyLimits& limits, int adapter,
                          bool* applied);

// Appends "N Day, N Hour, N Min." for a minute count (empty for 0), cut to the buffer.
void formatMinutes(uint16_t minutes, char* text, size_t size);
// "Mon D YYYY HH:MM:SS " for seconds since 2000-01-01 00:00 (no time-zone adjustment).
void formatFwTime(uint32_t seconds, char* text, size_t size);
// Offset in seconds from `now` (local broken-down time) to the next start on the week
// day and hour; -1 when the start is the current hour at minute 0.
long learnStartOffset(const struct tm& now, uint8_t day, uint8_t hour);

class AdpBbuCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();

    AdpBbuCp() : oemController_(nullptr), oemKnown_(false), oemId_(0) {}
    ~AdpBbuCp() override {}
    int process(CpController* cp, ParsedObject* record) override;

    // A direct command without mailbox, with the opcode's own length and direction.
    int sendToController(uint32_t opcode, void* buffer, CpController* cp);
    int getBatteryType(CpController* cp, uint8_t* type);

    int showStatus(CpController* cp, AdpBbuPo* po);
    void printBbuStatus(AdpBbuPo* po, const BbuStatus& status, const BbuDesignInfo& design);
    int showChargeTime(CpController* cp);
    int showCapacity(CpController* cp, AdpBbuPo* po);
    void printCapacity(CpController* cp, AdpBbuPo* po, const BbuCapacityInfo& capacity);
    int showDesign(CpController* cp, AdpBbuPo* po);
    void printDesign(AdpBbuPo* po, const BbuDesignInfo& design, const BatteryMfgData& mfg, uint8_t type);
    int showProperties(CpController* cp, AdpBbuPo* po);
    void printProperties(AdpBbuPo* po, const BbuProperties& properties, uint8_t type, uint8_t transparentLearn,
                         uint8_t bbuModeSupported);
    int setPropertiesFromFile(CpController* cp, AdpBbuPo* po);
    int scheduleLearn(CpController* cp, AdpBbuPo* po);
    int printLearnSchedule(const BbuProperties& properties, const BbuDesignInfo& design);
    int getFirmwareTime(CpController* cp, uint32_t* seconds);
    int runBatteryOperation(CpController* cp, AdpBbuPo* po);
    int readEepromData(CpController* cp, AdpBbuPo* po);
    int showModes(CpController* cp, AdpBbuPo* po);
    void printModes(AdpBbuPo* po, const uint8_t* modes, uint32_t allocatedEntries);

private:
    // Reads the three records the properties commands check; -1 after the failure lines.
    int readPropertyRecords(CpController* cp, int adapter, BbuProperties* properties, BbuStatus* status,
                            BbuDesignInfo* design);
    // 0 and the controller's OEM id, or -1 after the model's failure line.
    int getOemId(CpController* cp, int adapter, uint32_t* oemId);
    // Forgets the OEM id when the processor serves another controller.
    void bindController(Controller* controller);
    // Logs the failure and prints "Adapter N: text".
    void reportFailure(int adapter, uint32_t opcode, int status, const char* text);

    Controller* oemController_;
    bool oemKnown_;
    uint32_t oemId_;
};
