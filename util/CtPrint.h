// The single sink of all user-visible output: the screen (optionally paged) and
// the output log.
#pragma once

#include "util/CppStr.h"
#include "util/Logger.h"

class CtPrint {
public:
    enum { FlagScreen = 0x01, FlagLog = 0x02 };

    static CtPrint* getInstance();

    virtual void print(const apstring& text) = 0;
    virtual unsigned char getFlags() { return flags_; }
    virtual void setFlags(unsigned char flags) { flags_ = flags; }
    virtual unsigned char getPageLines() { return pageLines_; }
    virtual void setPageLines(unsigned char lines) { pageLines_ = lines; }
    virtual string getLogFileName() { return logFileName_; }
    virtual void setLogFileName(const apstring& name) { logFileName_ = name; }
    virtual unsigned short getLineCount() { return lineCount_; }
    virtual void setLineCount(unsigned short count) { lineCount_ = count; }
    virtual ~CtPrint() {}

protected:
    CtPrint() : flags_(FlagScreen | FlagLog), pageLines_(0), lineCount_(0), logFileName_("Corvsas.log") {}

    unsigned char flags_;
    unsigned char pageLines_;
    unsigned short lineCount_;
    string logFileName_;
};

class OsCtPrint : public CtPrint {
public:
    void print(const apstring& text) override;
    // The log of the former name is closed; the next print opens the new one.
    void setLogFileName(const apstring& name) override;

private:
    LogFile log_;
};

// Prints a ready-made text through the process-wide sink.
void printString(const apstring& text);
