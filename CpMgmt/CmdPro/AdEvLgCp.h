// Event log processor (-AdpEventLog) and the event record printer.
#pragma once
#include "CpMgmt/CommandProcessor.h"
#include "raid/EventArgs.h"

class Adapter;
class AdpEventLogPo;
class FileHandle;

class AdpEventLogCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    AdpEventLogCp() : noMatch(1), filtered(false) {}
    ~AdpEventLogCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    // A class filter's run that found no event of its classes.
    bool foundNothing() const override { return filtered && noMatch; }

    // Writes the text block of one event: 0, or -1 at the first failed write.
    static int printEvent(const EventRecord& event, FileHandle* file);
    static int printPdRef(const EventPdRef& ref, FileHandle* file);
    static int printLdRef(const EventLdRef& ref, FileHandle* file);

private:
    int clearLog(Adapter* adapter);
    int showLogInfo(Adapter* adapter, int number);
    int getEventsFrom(Adapter* adapter, AdpEventLogPo* po, int number);
    int getLatestEvents(Adapter* adapter, AdpEventLogPo* po, int number);
    int getCcInconsistencies(CpController* cp, Adapter* adapter, AdpEventLogPo* po, int number);
    bool passesFilter(const EventRecord& event, uint8_t classFilter) const;

    int noMatch;
    bool filtered;  // the run succeeded and its status is the class filter's answer
};

// Local broken-down time of a firmware time stamp counted from 2000-01-01 00:00:00 local
// time; a moment in daylight saving time is shown one DST offset earlier. False when the
// C library cannot convert it.
struct tm;
bool eventLocalTime(uint32_t stamp, struct tm* out);
