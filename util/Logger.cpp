// Application and debug log files.
#include "util/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "util/CtPrint.h"
#include "util/ErrorStrings.h"
#include "util/FileIO.h"
#include "platform/tool/ToolOs.h"

namespace {

const char* const kModuleNames[] = {"Zequon Monitor", "Controller Mgmt", "Drovlib Wrapper", "Pravik",
                                    "Zequon Log",     "Popup Log",       "Email Log",       "Unknown Module"};
const char* const kLevelNames[] = {"Debug", "Info", "Warning", "Error", "Fatal"};

struct LogState {
    string appFileName{"./Pravik.log"};
    FileLogger appLogger{appFileName, 0};
    unsigned char appMode = LogModeAppend;
    string debugFileName{"./CtDbg.log"};
    FileLogger debugLogger{debugFileName, 0};
    unsigned char debugMode = LogModeAppend;
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

ZequonLog* ZequonLog::getInstance() {
    static ZequonLog instance;
    return &instance;
}

const char* ZequonLog::moduleName(unsigned int index) const { return kModuleNames[index < 8 ? index : 7]; }

const char* ZequonLog::levelName(unsigned int index) const { return kLevelNames[index < 5 ? index : 4]; }

namespace {

// Forks seen in this process; a log opened before the last one belongs to the parent.
unsigned g_forks = 0;

void countFork() { ++g_forks; }

}  // namespace

bool LogFile::isOpen() {
    if (handle_ != toolos::kNoLogHandle && forks_ != g_forks) {
        close();
    }
    return handle_ != toolos::kNoLogHandle;
}

bool LogFile::open(const char* path, bool startAnew) {
    static bool hooked = false;
    if (!hooked) {
        toolos::atForkInChild(countFork);
        hooked = true;
    }
    close();
    handle_ = toolos::openLogHandle(path, startAnew);
    forks_ = g_forks;
    return handle_ != toolos::kNoLogHandle;
}

void LogFile::close() {
    if (handle_ != toolos::kNoLogHandle) {
        toolos::closeLog(handle_);
        handle_ = toolos::kNoLogHandle;
    }
}

bool LogFile::append(const char* text, std::size_t size) {
    return isOpen() && (size == 0 || toolos::appendLog(handle_, text, size));
}

long LogFile::size() { return isOpen() ? toolos::logSize(handle_) : -1; }

FileLogger::FileLogger(const apstring& path, unsigned char level)
    : Logger(level), path_(path), mode_(ModeAppend), truncated_(false) {}

void FileLogger::setMode(int mode) { mode_ = mode; }

long FileLogger::fileSize() { return toolos::fileSize(path_.c_str()); }

namespace {

// Whether the caller may write the log at `path` (made when missing): opening it to
// write is the test the system itself makes of the caller's rights.
bool mayWriteLog(const string& path) {
    toolos::LogHandle log = toolos::openLogHandle(path.c_str(), false);
    if (log == toolos::kNoLogHandle) {
        return false;
    }
    toolos::closeLog(log);
    return true;
}

}  // namespace

// Moves the file to the name + ".1", over an older copy (removed first only where
// the system moves no file over another). One of the two always stays: when the log
// cannot be moved, it stays and the records go on into it. A log the
// caller may not write stays as it is, and so does its copy; so do both when the
// caller may not write or replace the copy, or may not replace the log. Under the
// rotation's hold of the log, and only while the log is still the one found at the
// limit: another run may have moved it meanwhile.
void FileLogger::rotate() {
    string old = path_ + ".1";
    toolos::LogHandle held = toolos::holdLogForRotation(path_.c_str());
    if (held == toolos::kNoLogHandle) {
        return;
    }
    if (toolos::isHeldLogAt(held, path_.c_str(), kRotateSize) && toolos::mayReplace(path_.c_str()) &&
        toolos::mayReplace(old.c_str()) && mayWriteLog(old)) {
        FileIO* fs = FileIO::getInstance();
        if (fs->rename(path_.c_str(), old.c_str()) != 0 && fs->remove(old.c_str()) == 0) {
            fs->rename(path_.c_str(), old.c_str());
        }
    }
    toolos::closeLog(held);
}

void FileLogger::write(const char* file, int line, unsigned int module, unsigned int level, const apstring& text) {
    if (level < level_ || text.length() == 0) {
        return;
    }
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %2.2d:%2.2d:%2.2d ", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
             t.tm_hour, t.tm_min, t.tm_sec);
    const char* format = "%s (%s)(%s) %s %d : %s\n";
    const char* moduleName = names_->moduleName(module);
    const char* levelName = names_->levelName(level);
    const char* source = file ? file : "";
    char small[2048];
    int length = snprintf(small, sizeof small, format, stamp, moduleName, levelName, source, line, text.c_str());
    if (length < 0) {
        return;
    }
    std::vector<char> large;
    const char* record = small;
    if (static_cast<size_t>(length) >= sizeof small) {
        large.resize(static_cast<size_t>(length) + 1);
        snprintf(large.data(), large.size(), format, stamp, moduleName, levelName, source, line, text.c_str());
        record = large.data();
    }

    // New-file mode starts the file once; the rest of the run appends to it.
    // The size is the open file's; the one at the name decides the move, as
    // another program may have moved the file already.
    bool startAnew = mode_ == ModeNewFile && !truncated_;
    if (file_.isOpen() && (startAnew || file_.size() >= kRotateSize)) {
        file_.close();
    }
    if (!file_.isOpen()) {
        if (fileSize() >= kRotateSize) {
            rotate();
        }
        if (!file_.open(path_.c_str(), startAnew)) {
            return;
        }
    }
    if (mode_ == ModeNewFile) {
        truncated_ = true;
    }
    file_.append(record, static_cast<size_t>(length));
}

namespace {

void writeByCode(FileLogger& logger, const string& format, const char* file, int line, unsigned int module,
                 unsigned int level, va_list args) {
    if (format.length() == 0) {
        return;
    }
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format.c_str(), args);
    logger.write(file, line, module, level, string(buffer));
}

}  // namespace

void appLog(const char* file, int line, unsigned int module, unsigned int level, unsigned int code, ...) {
    LogState& s = state();
    if (s.appMode == LogModeOff || level < s.appLogger.getLevel()) {
        return;
    }
    va_list args;
    va_start(args, code);
    writeByCode(s.appLogger, CtAppLogDebugStrings::lookup(static_cast<unsigned short>(code)), file, line, module, level,
                args);
    va_end(args);
}

void appLogAndPrint(const char* file, int line, unsigned int module, unsigned int level, const apstring& text) {
    LogState& s = state();
    if (s.appMode != LogModeOff && level >= s.appLogger.getLevel()) {
        s.appLogger.write(file, line, module, level, text);
    }
    printString(text);
}

void debugLog(const char* file, int line, unsigned int module, unsigned int level, unsigned int code, ...) {
    LogState& s = state();
    if (s.debugMode == LogModeOff || level < s.debugLogger.getLevel()) {
        return;
    }
    va_list args;
    va_start(args, code);
    writeByCode(s.debugLogger, PravikDebugStrings::lookup(static_cast<unsigned short>(code)), file, line, module, level,
                args);
    va_end(args);
}

void logFirmwareFailure(const char* file, int line, uint32_t opcode, int status) {
    appLog(file, line, ModPravik, LogError, kLogAdpAllInfoCompleted, opcode, status);
}

void setAppLogMode(unsigned char mode) {
    LogState& s = state();
    s.appMode = mode > LogModeOff ? static_cast<unsigned char>(LogModeOff) : mode;
    if (s.appMode == LogModeNewFile) {
        s.appLogger.setMode(FileLogger::ModeNewFile);
    }
}

void setDebugLogMode(unsigned char mode) {
    LogState& s = state();
    s.debugMode = mode > LogModeOff ? static_cast<unsigned char>(LogModeOff) : mode;
    if (s.debugMode == LogModeNewFile) {
        s.debugLogger.setMode(FileLogger::ModeNewFile);
    }
}

void setAppLogFileName(const apstring& name) {
    LogState& s = state();
    s.appFileName = name;
    s.appLogger.setFileName(name);
}

void setDebugLogLevel(unsigned char level) {
    state().debugLogger.setLevel(level > LogFatal ? static_cast<unsigned char>(LogFatal) : level);
}

FileLogger* getAppLogger() { return &state().appLogger; }
FileLogger* getDebugLogger() { return &state().debugLogger; }
unsigned char getAppLogMode() { return state().appMode; }
unsigned char getDebugLogMode() { return state().debugMode; }
