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
    virtual unsigned char getFlags() { return myFlags; }
    virtual void setFlags(unsigned char flags) { myFlags = flags; }
    virtual unsigned char getPageLines() { return myPageLines; }
    virtual void setPageLines(unsigned char lines) { myPageLines = lines; }
    virtual string getLogFileName() { return myLogFileName; }
    virtual void setLogFileName(const apstring& name) { myLogFileName = name; }
    virtual unsigned short getLineCount() { return myLineCount; }
    virtual void setLineCount(unsigned short count) { myLineCount = count; }
    virtual ~CtPrint() {}

protected:
    CtPrint() : myFlags(FlagScreen | FlagLog), myPageLines(0), myLineCount(0), myLogFileName("Corvsas.log") {}

    unsigned char myFlags;
    unsigned char myPageLines;
    unsigned short myLineCount;
    string myLogFileName;
};

class OsCtPrint : public CtPrint {
public:
    void print(const apstring& text) override;
    // The log of the former name is closed; the next print opens the new one.
    void setLogFileName(const apstring& name) override;

private:
    LogFile myLog;
};

// Prints a ready-made text through the process-wide sink.
void printString(const apstring& text);
