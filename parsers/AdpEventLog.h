// Event log command (-AdpEventLog): parser and record.
#pragma once
#include "util/CppStr.h"
#include "cli/ListParsers.h"
#include "cli/ParsedObject.h"

// Sub-command codes of the event log command.
enum {
    // handleOption stores these values in the record, so code that reads getSubCommand() depends
    // on the numbers.
    EVLOG_CLEAR = 0,
    EVLOG_SINCE_REBOOT = 1,
    EVLOG_SINCE_SHUTDOWN = 2,
    EVLOG_INFO = 3,
    EVLOG_GET_EVENTS = 4,
    EVLOG_INCLUDE_DELETED = 5,
    EVLOG_LATEST = 6,
    EVLOG_CC_INCON = 7,
};

// Class filter bits of -info, -warning, -critical and -fatal (classes 0 to 3).
enum { EVLOG_FILTER_INFO = 0x08, EVLOG_FILTER_WARNING = 0x10, EVLOG_FILTER_CRITICAL = 0x20, EVLOG_FILTER_FATAL = 0x40 };

// Owns its drive list through a raw pointer that the destructor deletes. Copies are made with
// clone(), which gives each record a list of its own; two records sharing one pointer would delete
// it twice.
class AdpEventLogPo : public ParsedObject {
public:
    AdpEventLogPo(unsigned short commandToken, const string& fileName, unsigned char subCommand,
                  unsigned char classFilter, unsigned short latestCount, ArrayList<unsigned char>* lds,
                  unsigned char append, unsigned char adapter);
    ~AdpEventLogPo() override;
    // A copy; the first clone of the process creates the output file, later ones append.
    ParsedObject* clone() override;

    string getFileName() const { return fileName; }
    unsigned char getSubCommand() const { return subCommand; }
    // Zero when no class option was given, otherwise one or more EVLOG_FILTER bits combined.
    unsigned char getClassFilter() const { return classFilter; }
    unsigned char isAppend() const { return append; }
    // Set together with EVLOG_LATEST, from 0 to 65535; it is 0 if that option was not given.
    unsigned short getLatestCount() const { return latestCount; }
    // Gives the record's own list and not a copy, so it must not be deleted by the caller or used
    // after the record is gone. Null means the copy failed in the constructor.
    ArrayList<unsigned char>* getVdList() const { return vdList; }

private:
    static bool firstClone;
    string fileName;
    unsigned char subCommand;
    unsigned char classFilter;
    unsigned char append;
    unsigned short latestCount;
    ArrayList<unsigned char>* vdList;
};

// The drive selection comes from the base class, and parse() passes it to each record, which
// copies it.
class AdpEventLogParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpEventLogParser(unsigned short commandToken);
    ~AdpEventLogParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int handleOption(ArrayList<Token*>* tokens, unsigned char position);
    int handleFileName(ArrayList<Token*>* tokens, unsigned char position);

private:
    string fileName;
    unsigned char subCommand;
    unsigned char classFilter;
    unsigned short latestCount;
};
