// The application log and the debug log: one time-stamped record a line, rotated
// at 512 KiB to the name + ".1".
#pragma once

#include <cstddef>
#include <cstdint>

#include "LogCodes.h"
#include "util/CppStr.h"

// A log file kept open from its first write to the end of the run. Each text
// goes out in one unbuffered write at the end of the file, so nothing written
// is lost with the process and texts of other writers interleave whole. A
// forked child opens the file again by its name.
class LogFile {
public:
    LogFile() {}
    ~LogFile() { close(); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    bool isOpen();
    // Opens `path` for appending, emptied first with `startAnew`; anything but a
    // regular file there (a symbolic link, a FIFO) is refused. False when it
    // cannot be opened.
    bool open(const char* path, bool startAnew);
    void close();
    bool append(const char* text, std::size_t size);
    // Size of the open file; -1 when not open or unknown.
    long size();

private:
    intptr_t handle_ = -1;  // toolos::LogHandle, toolos::kNoLogHandle when closed
    unsigned forks_ = 0;    // forks counted when it was opened
};

// Names written into records.
class ZequonLog {
public:
    static ZequonLog* getInstance();
    // "Unknown Module" for an index of 8 or more.
    const char* moduleName(unsigned int index) const;
    // "Fatal" for an index of 5 or more.
    const char* levelName(unsigned int index) const;
    virtual ~ZequonLog() {}
};

class Logger {
public:
    explicit Logger(unsigned char level) : level_(level), names_(ZequonLog::getInstance()) {}
    virtual void write(const char* file, int line, unsigned int module, unsigned int level, const apstring& text) = 0;
    virtual ~Logger() {}
    void setLevel(unsigned char level) { level_ = level; }
    unsigned char getLevel() const { return level_; }

protected:
    unsigned char level_;  // records of a lower level are dropped
    ZequonLog* names_;
};

class FileLogger : public Logger {
public:
    // File mode 1: the file starts anew with the first record written in that
    // mode; every later record of the run is appended.
    enum { ModeAppend = 0, ModeNewFile = 1 };
    // A file of this size or more is moved to path + ".1" before the next record.
    static const long kRotateSize = 0x80000;

    FileLogger(const apstring& path, unsigned char level);
    void write(const char* file, int line, unsigned int module, unsigned int level, const apstring& text) override;
    void setMode(int mode);
    int getMode() const { return mode_; }
    void setFileName(const apstring& path) {
        path_ = path;
        truncated_ = false;
        file_.close();
    }
    const string& getFileName() const { return path_; }
    // Size in bytes, or -1 when the file cannot be opened or read.
    long fileSize();

private:
    // Moves the file to the name + ".1" (replacing an older copy), or removes it
    // when it cannot be moved. A log the caller may not write stays as it is, and
    // so does the older copy; the record is then lost, as the log cannot be opened.
    // Both stay as well when the caller may not write or replace the older copy
    // (another user's, in a sticky folder too; a link, no regular file) or may not
    // replace the log; the record then goes to the log. Runs rotating at once move
    // the log once: each holds it and moves it only while it is the one at the limit.
    void rotate();

    string path_;
    int mode_;
    bool truncated_;  // the new-file mode has already started the file this run
    LogFile file_;
};

// Log levels and modules.
enum { LogDebug = 0, LogInfo = 1, LogWarning = 2, LogError = 3, LogFatal = 4 };
enum {
    ModZequonMonitor = 0,
    ModControllerMgmt = 1,
    ModDrovlibWrapper = 2,
    ModPravik = 3,
    ModZequonLog = 4,
    ModPopupLog = 5,
    ModEmailLog = 6,
    ModUnknown = 7
};
// Log modes.
enum { LogModeAppend = 0, LogModeNewFile = 1, LogModeOff = 2 };

// Codes are 16-bit; they are taken as unsigned int so the argument lists are well formed.
void appLog(const char* file, int line, unsigned int module, unsigned int level, unsigned int code, ...);
void appLogAndPrint(const char* file, int line, unsigned int module, unsigned int level, const apstring& text);
void debugLog(const char* file, int line, unsigned int module, unsigned int level, unsigned int code, ...);
// The application log's error line for a direct command the firmware failed: text
// kLogAdpAllInfoCompleted, which takes neither the opcode nor the status.
void logFirmwareFailure(const char* file, int line, uint32_t opcode, int status);

void setAppLogMode(unsigned char mode);
void setDebugLogMode(unsigned char mode);
void setAppLogFileName(const apstring& name);
void setDebugLogLevel(unsigned char level);

// Process-wide log state.
FileLogger* getAppLogger();
FileLogger* getDebugLogger();
unsigned char getAppLogMode();
unsigned char getDebugLogMode();
