#include "platform/linux/simstate.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filewriter/FileWriter.h"
#include "platform/linux/hostpath.h"
#include "platform/winerr.h"

namespace plat {

static const std::string& statePath() {
    static std::string path;
    if (path.empty()) {
        const char* env = getenv("TARNIX_WINSIM");
        path = env && *env ? env : "winsim.json";
        if (path[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
        }
    }
    return path;
}

namespace {

// What each member the back ends read must be. An object or array node checks
// its members only when the value is one (the readers pass over anything
// else), unless it is `strict`: then the readers need it to be one.
enum class Kind { kAny, kNumber, kText, kFlag, kObject, kArray };

struct Member;

struct Node {
    Kind kind;
    bool strict;
    const Member* members;  // ends with a null key
    const Node* each;       // every member (or element) that `members` does not name
    // A number: a whole one from `min` to `max`, the range its reader takes.
    long long min = 0;
    unsigned long long max = 0;
    // A text (or number) that must be one of these (null-ended); any when null.
    const char* const* choices = nullptr;
};

struct Member {
    const char* key;
    const Node* node;
};

constexpr Node objectOf(const Member* members, const Node* each = nullptr, bool strict = false) {
    return Node{Kind::kObject, strict, members, each};
}
constexpr Node arrayOf(const Node* each, bool strict = false) { return Node{Kind::kArray, strict, nullptr, each}; }

constexpr Node numberIn(long long min, unsigned long long max) {
    return Node{Kind::kNumber, true, nullptr, nullptr, min, max};
}
constexpr Node oneOf(Kind kind, const char* const* choices) {
    return Node{kind, true, nullptr, nullptr, 0, 0, choices};
}

// The numbers by the type their readers take them as.
const Node kNumber = numberIn(INT_MIN, INT_MAX);
const Node kUnsigned = numberIn(0, UINT32_MAX);
const Node kU16 = numberIn(0, UINT16_MAX);
const Node kU8 = numberIn(0, UINT8_MAX);
const Node kI16 = numberIn(INT16_MIN, INT16_MAX);
const Node kI64 = numberIn(INT64_MIN, INT64_MAX);
const Node kU64 = numberIn(0, UINT64_MAX);
// A count the back end adds one to, up to its bound.
const Node kCount = numberIn(0, INT_MAX);
const Node kText{Kind::kText, true, nullptr, nullptr};
const char* const kArchs[] = {"x86", "amd64", "ia64", nullptr};
const Node kArch = oneOf(Kind::kText, kArchs);
const char* const kServiceStates[] = {"running", "stopped", "stop_pending", nullptr};
const Node kServiceState = oneOf(Kind::kText, kServiceStates);
const char* const kViews[] = {"32", "64", nullptr};
const Node kView = oneOf(Kind::kNumber, kViews);
const Node kFlag{Kind::kFlag, true, nullptr, nullptr};

const Member kServiceMembers[] = {
    {"state", &kServiceState}, {"stopPendingQueries", &kNumber}, {"pendingLeft", &kNumber}, {"binaryPath", &kText}, {}};
const Node kService = objectOf(kServiceMembers, nullptr, true);
const Member kServiceManagerMembers[] = {{"openError", &kNumber}, {}};
const Node kNumberEach = objectOf(nullptr, &kNumber);
const Member kDisksMembers[] = {{"openError", &kNumberEach}, {"lockError", &kNumber}, {"lockPending", &kFlag}, {}};
const Node kVersion = arrayOf(&kUnsigned, true);
const Member kHostMembers[] = {{"version", &kVersion},       {"servicePack", &kText},   {"processorLevel", &kU16},
                               {"processorRevision", &kU16}, {"physicalMemory", &kU64}, {}};
const Member kConsoleMembers[] = {{"noAttach", &kFlag}, {"attachParent", &kNumber}, {"attachOwn", &kNumber}, {}};
const Node kCreatedConsole = objectOf(nullptr, nullptr, true);
const char* const kCodePages[] = {"932", "1252", "65001", nullptr};
const Node kCodePage = oneOf(Kind::kNumber, kCodePages);
const Member kSystemMembers[] = {{"arch", &kArch},    {"wow64Query", &kFlag},   {"wow64", &kFlag},
                                 {"version", &kText}, {"codePage", &kCodePage}, {}};
const Node kLun = arrayOf(&kU8);
const Node kLuns = arrayOf(&kLun);
const Member kAdapterMembers[] = {{"hardwareId", &kText},
                                  {"noHardwareId", &kFlag},
                                  {"noInterface", &kFlag},
                                  {"openError", &kNumber},
                                  {"miniportError", &kNumber},
                                  {"ignoresRequests", &kFlag},
                                  {"controller", &kI64},
                                  {"luns", &kLuns},
                                  {}};
const Node kAdapter = objectOf(kAdapterMembers);
const Node kAdapters = arrayOf(&kAdapter);
const Member kScsiMembers[] = {{"adapters", &kAdapters}, {"classError", &kNumber}, {}};
const Node kStep = arrayOf(&kNumber);
const Node kSteps = arrayOf(&kStep);
const Node kTexts = objectOf(nullptr, &kText);
const Member kKmrpMembers[] = {{"statusReply", &kUnsigned},  {"status", &kSteps},        {"objects", &kTexts},
                               {"cabinetReply", &kUnsigned}, {"cabinetProperty", &kI16}, {}};
const Member kKobhwItemMembers[] = {{"status", &kNumber}, {"text", &kText}, {}};
const Node kKobhwItem = objectOf(kKobhwItemMembers);
const Node kKobhwSource = objectOf(nullptr, &kKobhwItem);
const Node kKobhw = objectOf(nullptr, &kKobhwSource);
// Host bus adapters: the numbers and flags named, every other member a text. A
// port found through another is a port too.
extern const Node kPort;
const Node kPortList = arrayOf(&kPort, true);
const Member kPortMembers[] = {{"status", &kUnsigned},
                               {"fcId", &kUnsigned},
                               {"type", &kUnsigned},
                               {"state", &kUnsigned},
                               {"cos", &kUnsigned},
                               {"supportedSpeed", &kUnsigned},
                               {"speed", &kUnsigned},
                               {"maxFrame", &kUnsigned},
                               {"inquiryStatus", &kUnsigned},
                               {"discovered", &kPortList},
                               {}};
const Node kPort = objectOf(kPortMembers, &kText, true);
const Member kHbaAdapterMembers[] = {{"nameStatus", &kUnsigned}, {"open", &kFlag},      {"throw", &kFlag},
                                     {"attrStatus", &kUnsigned}, {"ports", &kPortList}, {}};
const Node kHbaAdapter = objectOf(kHbaAdapterMembers, &kText, true);
const Node kHbaAdapters = arrayOf(&kHbaAdapter);
const Member kHbaMembers[] = {{"version", &kUnsigned}, {"adapters", &kHbaAdapters}, {}};

const Node kServices = objectOf(nullptr, &kService);
const Node kServiceManager = objectOf(kServiceManagerMembers);
const Node kDisks = objectOf(kDisksMembers);
const Node kConsole = objectOf(kConsoleMembers);
const Node kCreatedConsoles = arrayOf(&kCreatedConsole);
const Node kSystem = objectOf(kSystemMembers);
const Node kScsi = objectOf(kScsiMembers);
const Node kHost = objectOf(kHostMembers);
const Node kKmrp = objectOf(kKmrpMembers);
const Node kHba = objectOf(kHbaMembers, nullptr, true);
// A view holds keys, each an object of values.
const Node kRegKey = objectOf(nullptr, nullptr, true);
const Node kRegView = objectOf(nullptr, &kRegKey, true);
const Member kRegistryMembers[] = {
    {"defaultView", &kView}, {"denyWrite", &kFlag}, {"view32", &kRegView}, {"view64", &kRegView}, {}};
const Node kRegistry = objectOf(kRegistryMembers, nullptr, true);

const Member kTopMembers[] = {{"registry", &kRegistry},
                              {"restarts", &kCount},
                              {"shutdownPrivilege", &kFlag},
                              {"services", &kServices},
                              {"serviceManager", &kServiceManager},
                              {"disks", &kDisks},
                              {"host", &kHost},
                              {"console", &kConsole},
                              {"consolesCreated", &kCreatedConsoles},
                              {"system", &kSystem},
                              {"scsi", &kScsi},
                              {"kmrp", &kKmrp},
                              {"kobhw", &kKobhw},
                              {"hba", &kHba},
                              {}};

const char* kindName(Kind k) {
    switch (k) {
    case Kind::kNumber: return "not a number";
    case Kind::kText: return "not a text";
    case Kind::kFlag: return "not true or false";
    case Kind::kObject: return "not an object";
    case Kind::kArray: return "not an array";
    case Kind::kAny: break;
    }
    return "";
}

bool fits(const nlohmann::json& v, Kind k) {
    switch (k) {
    case Kind::kNumber: return v.is_number();
    case Kind::kText: return v.is_string();
    case Kind::kFlag: return v.is_boolean();
    case Kind::kObject: return v.is_object();
    case Kind::kArray: return v.is_array();
    case Kind::kAny: break;
    }
    return true;
}

// A member's name in a JSON pointer.
std::string pointerName(const std::string& key) { return (nlohmann::json::json_pointer() / key).to_string().substr(1); }

// Whether a number is a whole one the node's range holds (2.0 and 1e9 are).
bool inRange(const nlohmann::json& v, const Node& node) {
    if (v.is_number_unsigned()) return v.get<unsigned long long>() <= node.max;
    if (v.is_number_float()) {
        const double d = v.get<double>();
        return d == std::floor(d) && d >= static_cast<double>(node.min) && d < static_cast<double>(node.max) + 1.0;
    }
    const long long n = v.get<long long>();
    return n >= node.min && (n < 0 || static_cast<unsigned long long>(n) <= node.max);
}

// The choices as a list: "x86, amd64, ia64".
std::string listOf(const char* const* choices) {
    std::string list;
    for (const char* const* c = choices; *c; c++) list += (list.empty() ? "" : ", ") + std::string(*c);
    return list;
}

std::string misfit(const nlohmann::json& v, const Node& node, const std::string& at) {
    if (!fits(v, node.kind)) {
        // An object or array the readers pass over when it is none.
        if ((node.kind == Kind::kObject || node.kind == Kind::kArray) && !node.strict) return "";
        return at + ": " + kindName(node.kind);
    }
    if (node.choices) {
        const std::string value = v.is_string() ? v.get<std::string>() : v.dump();
        for (const char* const* c = node.choices; *c; c++)
            if (value == *c) return "";
        return at + ": not one of " + listOf(node.choices);
    }
    if (node.kind == Kind::kNumber && !inRange(v, node))
        return at + ": not a whole number from " + std::to_string(node.min) + " to " + std::to_string(node.max);
    if (node.kind == Kind::kArray && node.each) {
        for (size_t i = 0; i < v.size(); i++)
            if (std::string why = misfit(v[i], *node.each, at + "/" + std::to_string(i)); !why.empty()) return why;
    }
    if (node.kind == Kind::kObject) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            const Node* child = node.each;
            for (const Member* m = node.members; m && m->key; m++)
                if (it.key() == m->key) child = m->node;
            if (!child) continue;
            if (std::string why = misfit(it.value(), *child, at + "/" + pointerName(it.key())); !why.empty())
                return why;
        }
    }
    return "";
}

}  // namespace

std::string simMisfit(const nlohmann::json& state) {
    if (!state.is_object()) return "not a JSON object";
    static const Node top = objectOf(kTopMembers);
    return misfit(state, top, "");
}

}  // namespace plat

// The record of the refusal said last, where a program keeps one for the whole
// process: a program and the libraries it loads each carry this code, and
// HwprobeHost defines (and exports) this for the plug-in it loads, so that the
// process says a refusal once. Elsewhere each program keeps its own.
extern "C" char* tarnixWinsimRefusalRecord() __attribute__((weak));

namespace plat {

// Says why the file is refused, once, not at every call that reads it.
static void sayRefused(const std::string& why) {
    static char own[kRefusalRoom];
    char* const said = tarnixWinsimRefusalRecord ? tarnixWinsimRefusalRecord() : own;
    const size_t room = kRefusalRoom - 1;
    if (why.compare(0, room, said) != 0)
        fprintf(stderr, "winsim: cannot read state file %s: %s\n", statePath().c_str(), why.c_str());
    snprintf(said, room + 1, "%s", why.c_str());
}

int simLoad(nlohmann::json& state) {
    // Only a regular file is read. A file that cannot be read, and anything
    // else there (a FIFO is not waited on, nor a device or a folder read), is
    // refused: it is not a bare system to be written over.
    state = nlohmann::json::object();
    int fd = open(statePath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return 0;
        const int err = errno;
        sayRefused(strerror(err));
        return winErrorFromErrno(err);
    }
    struct stat st;
    std::string text;
    int readError = 0;
    if (fstat(fd, &st) != 0) {
        readError = errno;
    } else if (!S_ISREG(st.st_mode)) {
        close(fd);
        sayRefused("not a regular file");
        return ERR_ACCESS_DENIED;
    } else {
        char buf[65536];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) text.append(buf, static_cast<size_t>(n));
        if (n < 0) readError = errno;
    }
    close(fd);
    if (readError != 0) {
        sayRefused(strerror(readError));
        return winErrorFromErrno(readError);
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return 0;  // an empty file
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    std::string why = j.is_discarded() ? "not valid JSON" : simMisfit(j);
    if (!why.empty()) {
        sayRefused(why);
        return ERR_FILE_CORRUPT;
    }
    state = std::move(j);
    return 0;
}

// The Windows error code for the failure errno names (EIO when it names none).
static int saveFailure() { return winErrorFromErrno(errno != 0 ? errno : EIO); }

int simSave(const nlohmann::json& state) {
    // The tool's writer: a private copy of a fresh name, put in the file's place
    // only once complete and on disk; the file stays as it was otherwise.
    errno = 0;
    FILE* out = toolos::openFile(statePath().c_str(), "w");
    if (out == nullptr) return saveFailure();
    const std::string text = state.dump(2) + "\n";
    if (fwrite(text.data(), 1, text.size(), out) != text.size()) {
        const int err = saveFailure();
        toolos::discardFile(out);
        return err;
    }
    errno = 0;
    return toolos::closeFile(out) == 0 ? 0 : saveFailure();
}

namespace {

// The process's hold of the lock: one descriptor, taken by the first holder
// (of any thread) and let go by the last.
struct LockHold {
    std::recursive_mutex mutex;
    int fd = -1;
    int depth = 0;
};

LockHold& lockHold() {
    static LockHold hold;
    return hold;
}

// Opens the lock and waits for it: 0, or the Windows code of the failure. A
// lock that cannot be made leaves fd -1 (unlocked).
int takeLock(int* fd) {
    const std::string path = statePath() + ".lock";
    // Not blocking and not through a link: a FIFO there is refused, not waited on.
    *fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (*fd < 0) return errno == EACCES || errno == EROFS || errno == ENOENT ? 0 : winErrorFromErrno(errno);
    struct stat st;
    if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(*fd);
        *fd = -1;
        return ERR_ACCESS_DENIED;
    }
    constexpr int kWaitMs = 30000;
    for (int waited = 0, pause = 1; flock(*fd, LOCK_EX | LOCK_NB) != 0;) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || waited >= kWaitMs) {
            const int err = errno == EWOULDBLOCK ? ERR_SHARING_VIOLATION : winErrorFromErrno(errno);
            close(*fd);
            *fd = -1;
            return err;
        }
        usleep(static_cast<useconds_t>(pause) * 1000);
        waited += pause;
        if (pause < 20) pause *= 2;
    }
    return 0;
}

}  // namespace

SimLock::SimLock() {
    LockHold& h = lockHold();
    h.mutex.lock();
    if (h.depth == 0) error_ = takeLock(&h.fd);
    if (error_ != 0) {
        h.mutex.unlock();
        return;
    }
    ++h.depth;
    held_ = true;
}

SimLock::~SimLock() {
    if (!held_) return;
    LockHold& h = lockHold();
    if (--h.depth == 0 && h.fd >= 0) {
        close(h.fd);
        h.fd = -1;
    }
    h.mutex.unlock();
}

}  // namespace plat
