// State file: default system, loading, atomic saving (the clock step: sim/ClockStep.h).
#include "sim/SimState.h"
#include "sim/JsonText.h"
#include "sim/SimClock.h"
#include "sim/StateCheck.h"
#include "filewriter/FileWriter.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sim {

std::string statePath() {
    const char* env = getenv("QUARNLIB_SIM_STATE");
    return env && *env ? env : "quarnlib-sim.json";
}

// ---- default and generated systems ----

namespace {

constexpr uint64_t kStartClock = 1767603600;  // 2026-01-05 09:00:00 UTC

struct DriveModel {
    const char* interface;
    const char* media;
    const char* vendor;
    const char* product;
    const char* revision;
    const char* serialPrefix;
    uint64_t rawBlocks;
    int deviceSpeed;  // 3 = 6 Gb/s, 4 = 12 Gb/s
    int temperature;
    bool selfEncrypting = false;  // only the kind "sas-fde" takes it
};

const DriveModel kModels[] = {
    {"SAS", "HDD", "HALDEN", "HD1200SS10K", "C204", "WBN0", 2344225968ull, 4, 33},
    {"SATA", "SSD", "ATA", "TRL480SSD-E5", "M3CR", "TRL2", 937703088ull, 3, 28},
    {"SAS", "SSD", "MIRANDA", "MRS800SSX4", "B1C0", "MR8K", 1562824368ull, 4, 30},
    {"SATA", "HDD", "ATA", "OKR2000DM-1CH1", "CC43", "Z1E3", 3907029168ull, 3, 35},
    {"SAS", "HDD", "VEXTOR", "VX4000NM0023", "GS0F", "S1Z0", 7814037168ull, 4, 37},
    {"SATA", "HDD", "ATA", "OKR4000NM-2BK1", "SN05", "ZC1B", 7814037168ull, 3, 36},
    {"SAS", "HDD", "HALDEN", "HD1200SE10K", "C204", "WBE0", 2344225968ull, 4, 34, true},
};

bool modelFits(const DriveModel& m, const std::string& kinds) {
    if (m.selfEncrypting || kinds == "sas-fde") return m.selfEncrypting && kinds == "sas-fde";
    if (kinds == "mix") return true;
    std::string k = std::string(m.interface) + "-" + m.media;
    for (char& c : k) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return k == kinds;
}

// The controller's letters: A to Z, then AA to AZ, BA and on, so that no two
// controllers share a drive's serial number.
std::string serialOf(const DriveModel& m, int ctrl, int n) {
    char letters[3] = {static_cast<char>('A' + ctrl % 26), '\0', '\0'};
    if (ctrl >= 26) {
        letters[1] = letters[0];
        letters[0] = static_cast<char>('A' + ctrl / 26 - 1);
    }
    char buf[32];
    snprintf(buf, sizeof buf, "%s%s%03X%02d", m.serialPrefix, letters, 0x2A7 + n * 37, n);
    return buf;
}

// A drive outside any enclosure is attached to the controller's PHY `phy`.
Json makeDrive(const DriveModel& m, int ctrl, int n, uint16_t deviceId, uint16_t enclId, uint8_t enclIndex,
               uint8_t slot, uint8_t phy, uint64_t sizeBlocks) {
    uint64_t raw = sizeBlocks ? sizeBlocks : m.rawBlocks;
    uint64_t nonCoerced = raw > 2048 ? raw - 2048 : raw;  // 1 MiB reserved
    uint64_t coerced = nonCoerced & ~uint64_t(0x7FFFF);   // 256 MiB granules
    bool sas = strcmp(m.interface, "SAS") == 0;
    uint64_t base = 0x5000C50000000000ull + (uint64_t(ctrl) << 24) + uint64_t(deviceId) * 4;
    // SATA drives take the address the expander gives their slot.
    uint64_t a0 = sas ? base + 1 : 0x500605B000000000ull + (uint64_t(ctrl) << 24) + deviceId;
    uint64_t a1 = sas ? base + 2 : 0;
    std::string serial = serialOf(m, ctrl, n);
    char wwn[24];
    snprintf(wwn, sizeof wwn, "%016llX", static_cast<unsigned long long>(sas ? base : a0 + 0x10));
    return Json{
        {"deviceId", deviceId},
        {"sequence", 1},
        {"enclosureId", enclId},
        {"enclosureIndex", enclIndex},
        {"slot", slot},
        {"interface", m.interface},
        {"media", m.media},
        {"blockSize", 512},
        {"rawBlocks", raw},
        {"nonCoercedBlocks", nonCoerced},
        {"coercedBlocks", coerced},
        {"state", 0},
        {"vendor", m.vendor},
        {"product", m.product},
        {"revision", m.revision},
        {"serial", serial},
        {"wwn", wwn},
        {"sasAddresses", Json::array({a0, a1})},
        {"ports", Json::array({enclId == 0xFFFF ? phy : 0, 255})},
        {"deviceSpeed", m.deviceSpeed},
        {"linkSpeed", m.deviceSpeed},
        {"temperature", m.temperature},
        {"mediaErrors", 0},
        {"otherErrors", 0},
        {"predictiveFailures", 0},
        {"foreign", false},
        {"spunUp", true},
        {"security", {{"fdeCapable", m.selfEncrypting}, {"fdeEnabled", false}, {"secured", false}, {"locked", false}}},
    };
}

// How a controller's drives are spread over its enclosures and direct slots. The
// first two enclosures are attached to the controller's PHYs, each through the wide
// port of its "port" (simphy::kPhysPerPort), the others behind them. Each drive outside
// an enclosure takes a PHY of its own: the PHYs past the enclosures' ports, or the
// last ones, which the second (or only) enclosure's port then gives up, keeping one.
struct Layout {
    int enclosures, direct, inEncl, perEncl, slots;
    int maxDirect, firstDirectPhy;
};

Layout layoutOf(const SystemSpec& plan) {
    Layout l;
    l.enclosures = plan.enclosures < 0 ? 0 : plan.enclosures;
    l.direct = plan.directDrives < 0 ? 0 : plan.directDrives;
    if (l.direct > plan.drives) l.direct = plan.drives;
    if (l.enclosures == 0) l.direct = plan.drives;
    l.inEncl = plan.drives - l.direct;
    l.perEncl = l.enclosures ? (l.inEncl + l.enclosures - 1) / l.enclosures : 0;
    l.slots = l.perEncl <= 8 ? 8 : l.perEncl <= 12 ? 12 : l.perEncl <= 24 ? 24 : l.perEncl;
    const int phys = static_cast<int>(simphy::kDefaultPhys), width = static_cast<int>(simphy::kPhysPerPort);
    const int wired = l.enclosures < phys / width ? l.enclosures : phys / width;
    l.maxDirect = wired == 0 ? phys : phys - (wired - 1) * width - 1;
    l.firstDirectPhy = wired * width < phys - l.direct ? wired * width : phys - l.direct;
    return l;
}

Json makeController(const SystemSpec& plan, int c) {
    char serial[16], sas[24];
    snprintf(serial, sizeof serial, "SK7%07d", 1234560 + c * 111);
    uint64_t sasAddr = 0x500605B0123ABC00ull + (uint64_t(c) << 8);
    snprintf(sas, sizeof sas, "0x%016llX", static_cast<unsigned long long>(sasAddr));
    Json ctrl = {
        {"libraryId", 0x100 + c},
        {"pci",
         {{"vendorId", 0x1D6A},
          {"deviceId", 0x0073},
          {"subVendorId", 0x1D6A},
          {"subDeviceId", 0x4120},
          {"bus", 2 + c},
          {"device", 0},
          {"function", 0}}},
        {"info",
         {{"productName", "Corvane RC-9480 8i"},
          {"serialNumber", serial},
          {"packageVersion", "24.21.0-0037"},
          {"firmwareVersion", "4.760.00-8345"},
          {"firmwareDate", "Oct 14 2025"},
          {"firmwareTime", "18:02:11"},
          {"biosVersion", "6.40.04.0_4.19.08.00_0x06180204"},
          {"bootBlockVersion", "3.07.00.00-0003"},
          {"memoryMB", 2048},
          {"sasAddress", sasAddr},
          {"maxLds", 64},
          {"maxSpans", 8},
          {"raidLevels", Json::array({0, 1, 5, 6})},
          {"spanning", true},
          {"minStripCode", 3},
          {"maxStripCode", 11}}},
        {"properties",
         {{"rebuildRate", 30},
          {"patrolReadRate", 30},
          {"bgiRate", 30},
          {"ccRate", 30},
          {"reconRate", 30},
          {"cacheFlushInterval", 4},
          {"spinupDriveCount", 4},
          {"spinupDelay", 6},
          {"alarmEnabled", true},
          {"autoRebuild", true},
          {"coercionMode", 1},
          {"predictiveFailPollInterval", 300}}},
        {"manufacturing",
         {{"stripCode", 7},
          {"writePolicy", 1},
          {"readPolicy", 1},
          {"cachedBadBbu", 0},
          {"cachedIo", 0},
          {"uncertifiedHddPolicy", 0}}},
        {"oem", {{"oemId", 0}, {"snapshot", 0}, {"lumidex", 1}}},
        {"enclosures", Json::array()},
        {"drives", Json::array()},
        {"battery",
         {{"present", true},
          {"typeCode", 4},
          {"typeDetail", 0},
          {"voltageMv", 4012},
          {"currentMa", 0},
          {"temperatureC", 27},
          {"fwStatus", 0},
          {"chargeTimeHours", 8},
          {"gasGaugeStatus", 0x00A0},
          {"chargePercent", 100},
          {"chargerState", 1},
          {"chargerControl", 0},
          {"chargingCurrentMa", 0},
          {"absoluteChargePercent", 97},
          {"maxErrorPercent", 2},
          {"remainingMah", 1180},
          {"fullCapacityMah", 1180},
          {"runTimeToEmptyMin", 65535},
          {"averageTimeToEmptyMin", 65535},
          {"averageTimeToFullMin", 65535},
          {"cycleCount", 12},
          {"capacityAlarmMah", 120},
          {"timeAlarmMin", 10},
          {"manufactureDate", "2025/05/11"},
          {"designCapacity", 1215},
          {"designVoltageMv", 3700},
          {"specificationInfo", 33},
          {"serial", 6142 + c},
          {"packConfiguration", 0x2801},
          {"manufacturer", "Tessmark"},
          {"deviceName", "TBP-R4"},
          {"chemistry", "LION"},
          {"modeSupported", false},
          {"transparentLearn", false},
          {"moduleVersion", ""},
          {"appData", 0},
          {"learnPeriodSec", 28 * 86400},
          {"nextLearnFwTime", firmwareTime(Json::object(), kStartClock + 7 * 86400)},
          {"learnDelayHours", 0},
          {"autoLearnMode", 0},
          {"bbuMode", 0},
          {"learnDurationSec", 4 * 3600}}},
        {"config", {{"arrays", Json::array()}, {"virtualDrives", Json::array()}, {"spares", Json::array()}}},
        {"foreignConfigs", Json::array()},
        {"events", {{"nextSeq", 1}, {"bootSeq", 1}, {"clearedSeq", 0}, {"shutdownSeq", 0}, {"log", Json::array()}}},
        {"backgroundOps", Json::array()},
        {"security",
         {{"keyId", ""}, {"keyDigest", ""}, {"keyAssigned", false}, {"keyFailed", false}, {"rebootRequired", false}}},
    };

    std::vector<const DriveModel*> models;
    for (const DriveModel& m : kModels)
        if (modelFits(m, plan.kinds)) models.push_back(&m);
    if (models.empty()) models.push_back(&kModels[0]);

    const Layout l = layoutOf(plan);
    const int enclosures = l.enclosures, inEncl = l.inEncl, perEncl = l.perEncl, slots = l.slots;

    for (int e = 0; e < enclosures; ++e) {
        char addr[16];
        snprintf(addr, sizeof addr, "%02X", 0x3F + e);
        ctrl["enclosures"].push_back(Json{
            {"deviceId", 252 - e},
            {"index", e + 1},
            {"slots", slots},
            {"vendor", "KESTREL"},
            {"product", slots <= 8 ? "KX-Backplane 8" : "KX-Expander 24"},
            {"revision", "0D21"},
            {"serial", std::string("KX0") + std::to_string(40712 + e + 10 * c)},
            {"sasAddress", 0x500605B0123AB000ull + (uint64_t(c) << 12) + uint64_t(e) * 0x40 + 0x3F},
            {"port", e},
            {"position", 1},
            {"fans", 2},
            {"powerSupplies", 2},
            {"temperatureSensors", 1},
            {"alarms", 1},
        });
    }

    uint16_t nextId = 8;
    auto takeId = [&]() {
        while (nextId >= 252 - enclosures + 1 && nextId <= 252) ++nextId;
        return nextId++;
    };
    for (int n = 0; n < plan.drives; ++n) {
        const DriveModel& m = *models[n % models.size()];
        uint16_t id = takeId();
        if (n < inEncl) {
            int e = n / perEncl, slot = n % perEncl;
            ctrl["drives"].push_back(makeDrive(m, c, n, id, static_cast<uint16_t>(252 - e), static_cast<uint8_t>(e + 1),
                                               static_cast<uint8_t>(slot), 0, plan.sizeBlocks));
        } else {
            const int k = n - inEncl;
            ctrl["drives"].push_back(makeDrive(m, c, n, id, 0xFFFF, 0, static_cast<uint8_t>(k),
                                               static_cast<uint8_t>(l.firstDirectPhy + k), plan.sizeBlocks));
        }
    }
    return ctrl;
}

}  // namespace

Json buildSystem(const SystemSpec& plan) {
    Json s = {{"schema", 1},
              {"clock", kStartClock},
              {"host",
               {{"osName", "Linux"},
                {"osVersion", "6.1.0-28"},
                {"driverName", "qel_sas"},
                {"driverVersion", "07.727.03.00-rc1"}}},
              {"faults", Json::array()},
              {"controllers", Json::array()}};
    for (int c = 0; c < plan.controllers; ++c) s["controllers"].push_back(makeController(plan, c));
    return s;
}

Json defaultSystem() {
    // One controller: two enclosures and a drive outside any enclosure, SAS and SATA, HDD and SSD.
    return buildSystem(SystemSpec());
}

bool specFits(const SystemSpec& plan) {
    // Slot numbers and an enclosure's slot count are bytes; a drive outside the
    // enclosures needs a PHY of its own.
    const Layout l = layoutOf(plan);
    return l.slots <= 255 && l.direct <= l.maxDirect;
}

int maxDirectDrives(const SystemSpec& plan) { return layoutOf(plan).maxDirect; }

// ---- file access ----

namespace {

constexpr int kMaxDepth = kMaxStateDepth;
// The largest state file read or written (some 16 controllers of 4000 drives).
constexpr size_t kMaxStateBytes = size_t(64) << 20;

// The longest wait for the lock that $QUARNLIB_SIM_LOCK_WAIT may ask for.
constexpr int kMaxLockWait = 3600;

// Seconds to wait for another holder of the lock: $QUARNLIB_SIM_LOCK_WAIT, 30 when
// it is unset or empty; -1 when it is not a whole number from 0 to kMaxLockWait.
int lockWaitSeconds() {
    const char* env = getenv("QUARNLIB_SIM_LOCK_WAIT");
    if (!env || !*env) return 30;
    int seconds = 0;
    for (const char* p = env; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        seconds = seconds * 10 + (*p - '0');
        if (seconds > kMaxLockWait) return -1;
    }
    return seconds;
}

// The process's descriptor of "<state>.lock", reused by nested holders.
struct LockFile {
    std::string path;
    int fd = -1;
    int depth = 0;
    // The state file itself, locked (an open file description's lock, F_OFD_SETLK)
    // while the lock is held, so that programs reaching it through other names (a
    // hard link) take turns too; -1: none there when the lock was taken.
    int fileFd = -1;
    pid_t pid = 0;        // a child's inherited descriptor shares its parent's lock
    bool gaveUp = false;  // the last wait for it timed out
    // The last save in place timed out waiting for another program's lock of the state.
    bool inPlaceGaveUp = false;
};

LockFile& lockFile() {
    static LockFile l;
    return l;
}

// The process id, asked of the kernel again only in a forked child.
pid_t processId() {
    static pid_t pid = 0;
    static bool hooked = false;
    if (!hooked) {
        pthread_atfork(nullptr, nullptr, [] { pid = 0; });
        hooked = true;
    }
    if (pid == 0) pid = getpid();
    return pid;
}

// Signals that end a program at a user's word: held back while the state's new
// text is written and put in place, so that a change is saved whole or not at all
// and leaves no copy behind. Never held across an open that can wait (a FIFO
// without a reader), which they could then not end. The library lives inside
// other programs and sets no handler of its own (the file writer's, which it links,
// stand only while a new copy is pending and pass a signal on to the program's): a
// signal that arrived meanwhile takes effect as the mask is restored.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&held, sig);
        ok_ = pthread_sigmask(SIG_BLOCK, &held, &old_) == 0;
    }
    ~EndingSignalsHeld() {
        if (ok_) pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
private:
    sigset_t old_;
    bool ok_ = false;
};

// Folder and file name of a path.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Whether `name` has the form "<state>.tmp.<pid>.XXXXXX" of the copies that
// saves made before they went through the tool's writer (whose own sweep knows
// only its own form, ".tmp.<pid>.<8 hexadecimal digits>").
bool isOlderCopy(const std::string& name, const std::string& base) {
    const std::string prefix = base + ".tmp.";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const char* rest = name.c_str() + prefix.size();
    if (!isdigit(static_cast<unsigned char>(*rest))) return false;
    char* end = nullptr;
    errno = 0;
    long pid = strtol(rest, &end, 10);
    if (errno || pid <= 0 || *end != '.') return false;
    const char* random = end + 1;
    size_t n = 0;
    while (isalnum(static_cast<unsigned char>(random[n]))) ++n;
    return n == 6 && random[6] == 0;
}

// Removes the copies of that older form beside the state (a save cut short by
// kill -9): files such a save made, the user's own, private, of one name. Called
// under the lock, when no save is between making a copy and renaming it: each is
// a leftover, whatever process id it names (its writer may have run in another
// pid namespace, where the id means another process). Only
// older builds make them, so a process sweeps a state's folder for them once, at
// its first save of that state; the writer sweeps its own copies at every save.
void removeOlderCopies(const std::string& path) {
    static std::vector<std::string> swept;
    for (const std::string& done : swept)
        if (done == path) return;
    swept.push_back(path);
    const std::pair<std::string, std::string> where = splitPath(path);
    DIR* d = opendir(where.first.c_str());
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
        if (!isOlderCopy(e->d_name, where.second)) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid() && st.st_nlink == 1 && (st.st_mode & 077) == 0)
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// Why the state at `path` may not be used: "" for a regular file of the
// process's own user, or none; a symbolic link is refused, as the tool's own
// files are, and so is another user's file, which this one's state (and its key
// digests) must not go into.
std::string unusableState(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : strerror(errno);
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_uid != geteuid()) return "owned by another user";
    return "";
}

// The permissions of a private state: its owner's own bits, never less than read
// and write, and nothing for the group or others (no set-id bit either).
mode_t privateMode(mode_t mode) { return (mode & 0700) | 0600; }

// Opens the state file at `path` for reading (only a regular file, never through
// a link, never waiting) and makes it private. The descriptor, or -1.
int openPrivate(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        return -1;
    }
    if (fd >= 0 && (st.st_mode & 07777) != privateMode(st.st_mode)) fchmod(fd, privateMode(st.st_mode));
    return fd;
}

// Makes the state at `path`, when there is one, private before it is written:
// the writer gives a new file the permissions of the one it replaces, and keeps
// them where it writes in place. "" when it is private or there is none yet; else
// why not: anything but a regular file of this user's (unusableState: put there
// since the lock was taken), or a file others may use that this process cannot
// make private. Called under the lock.
std::string makePrivate(const std::string& path) {
    std::string unusable = unusableState(path);
    if (!unusable.empty()) return unusable;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : strerror(errno);
    if ((st.st_mode & 07777) == privateMode(st.st_mode)) return "";
    // Through the file itself (read or, failing that, write), never a link or a pipe.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int e = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat opened;
        const bool regular = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
        if (regular && fchmod(fd, privateMode(opened.st_mode)) != 0) e = errno;
        close(fd);
        if (!regular) return "not a regular file";  // put there since it was looked at
    }
    // A file only its owner may use is private as it is; the writer decides whether it may write it.
    if (e == 0 || (st.st_mode & 077) == 0) return "";
    return std::string("others may use it and it cannot be made private (") + strerror(e) + ")";
}

// Writes the state through the tool's file writer (toolos::openFile): a private
// copy of a fresh name beside the state, renamed over it only once complete and
// flushed, where the writer can replace the file; else the writer writes the
// file in place. The state is made private first (or refused where it cannot
// be), so that the file written, which keeps or takes its permissions, is too.
// "" on success, else why not (the state file then as it was). With `kept`, a
// descriptor of the file saved is handed over open, or -1 when it could not be
// opened again: the save has succeeded all the same. Called under the lock.
std::string saveLocked(const std::string& text, const std::string& path, int* kept) {
    if (text.size() > kMaxStateBytes) return "larger than " + std::to_string(kMaxStateBytes >> 20) + " MiB";
    removeOlderCopies(path);
    std::string why = makePrivate(path);
    if (!why.empty()) return why;
    // Outside the held signals: a FIFO put at the path since it was looked at would
    // keep the open waiting, and the user must be able to end that.
    errno = 0;
    FILE* out = toolos::openFile(path.c_str(), "w", 0600);
    if (!out) return strerror(errno ? errno : EIO);
    {
        EndingSignalsHeld held;
        if (fwrite(text.data(), 1, text.size(), out) != text.size()) {
            int e = errno ? errno : EIO;
            toolos::discardFile(out);
            return strerror(e);
        }
        // A state written in place (one with more names) waits for another program's
        // lock of it as long as for the state's own lock, then is left as it was; a
        // process that waited so once tries only once at its next saves, until one
        // goes through, as for the state's own lock.
        // A write in place whose older text cannot be kept where a program reaching
        // the state through any name finds it is refused: a kill would tear it for good.
        const int waitSeconds = lockWaitSeconds();
        LockFile& l = lockFile();
        bool notKept = false;
        if (toolos::closeFileKept(out, l.inPlaceGaveUp ? 0 : waitSeconds * 1000, &notKept) != 0) {
            const int e = errno ? errno : EIO;
            if (notKept) return std::string("the older text could not be kept for a write in place: ") + strerror(e);
            if (e != EWOULDBLOCK) return strerror(e);
            l.inPlaceGaveUp = true;
            return "timed out after " + std::to_string(waitSeconds) + " s waiting for another program's lock of it";
        }
        l.inPlaceGaveUp = false;
    }
    // A new file took the umask off its permissions.
    int fd = openPrivate(path);
    if (kept) *kept = fd;
    else if (fd >= 0) close(fd);
    return "";
}

// Deepest nesting of arrays and objects in a JSON text (strings skipped).
int nestingDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Reads a state file whole; on failure answers false and says why. With
// `kept`, the descriptor of the file read is handed over open.
bool readFile(const std::string& path, std::string& text, std::string* why, int* kept = nullptr) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // A save in place cut short (kill -9) left the older text beside the state: it
    // is put back first, so that the state is whole.
    toolos::recoverFile(path.c_str());
    // Not blocking: a FIFO at the path is refused, not waited on; nor through a link.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return fail(errno == ELOOP ? "a symbolic link" : strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail("not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxStateBytes) {
        close(fd);
        return fail("larger than " + std::to_string(kMaxStateBytes >> 20) + " MiB");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Read straight into the text; one byte more than the size shows the end.
    text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == text.size()) text.resize(got + 65536);
        ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            close(fd);
            text.clear();
            return fail(strerror(e));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
        if (got > kMaxStateBytes) {  // grew while read
            close(fd);
            text.clear();
            return fail("larger than " + std::to_string(kMaxStateBytes >> 20) + " MiB");
        }
    }
    if (kept) *kept = fd;
    else close(fd);
    text.resize(got);
    return true;
}

// Checks and parses a whole state text; on failure answers null and says why.
Json parseText(const std::string& text, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return Json();
    };
    if (nestingDepth(text) > kMaxDepth) return fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    Json j;
    std::string wrong;
    if (!readJson(text.data(), text.data() + text.size(), j, &wrong)) return fail(wrong);
    if (!j.is_object()) return fail("not a JSON object");
    return j;
}

Json parseFile(const std::string& path, std::string* why) {
    std::string text;
    if (!readFile(path, text, why)) return Json();
    return parseText(text, why);
}

// The file last loaded or saved, held open to see another process's save
// with one fstat and no lookup of the name: a save renames a new file over
// it (its link count drops to 0), a change in place moves its size or times,
// and a rename or removal of it moves its change time.
struct FileId {
    int fd = -1;
    nlink_t links = 0;
    off_t size = -1;
    struct timespec mtime = {0, 0}, ctime = {0, 0};

    bool read(struct stat& st) const { return fd >= 0 && fstat(fd, &st) == 0; }
    // Takes over `newFd` (the file just read or saved); false when it cannot be checked.
    bool hold(int newFd) {
        release();
        fd = newFd;
        struct stat st;
        if (!read(st)) return false;
        links = st.st_nlink;
        size = st.st_size;
        mtime = st.st_mtim;
        ctime = st.st_ctim;
        return true;
    }
    void release() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // True while the file is still the one at the name, as held.
    bool unchanged() const {
        struct stat st;
        return read(st) && st.st_nlink != 0 && st.st_nlink == links && st.st_size == size &&
               st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec &&
               st.st_ctim.tv_sec == ctime.tv_sec && st.st_ctim.tv_nsec == ctime.tv_nsec;
    }
};

// The library's copy of the state. Controllers are read from the file text
// only when a request addresses one: until then a controller is a null
// placeholder in "controllers" and a slice of `text`. Parsed controllers that
// have not been used in this request are dropped again (their text is still
// current: every change is saved before the request ends) once more than
// kParsedBudget bytes of controller text are parsed, which bounds the memory a
// large system takes. A save writes unparsed controllers' text unchanged.
constexpr size_t kParsedBudget = 128 * 1024;

struct Slot {
    size_t begin = 0, end = 0;  // the controller's text in Loaded::text
    bool parsed = false;
    uint64_t used = 0;  // the request that last used it
    Json id;            // "libraryId" while unparsed (null: absent)
};

struct Loaded {
    std::string path;
    Json state;
    FileId id;
    bool valid = false;
    bool lazy = false;  // `text` and `slots` describe "controllers"
    std::string text;
    std::vector<Slot> slots;
    uint64_t request = 0;
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

// Steps over one controller object (the `index`-th), noting its "libraryId"
// and checking it against the table (the first misfit goes to `why`). False
// when the text is not one the quick reader takes (or the id is not an integer).
bool scanController(JsonCursor& c, Slot& s, size_t index, std::string& why) {
    Json& id = s.id;
    id = nullptr;
    if (!c.take('{')) return false;
    if (c.take('}')) return true;
    std::string key;
    KeyOrder order;
    for (;;) {
        if (!c.string(key) || !order.next(key.data(), key.size()) || !c.take(':')) return false;
        if (key == "libraryId") {
            if (!c.value(id) || !id.is_number_integer()) return false;
            if (why.empty()) why = checkValueAt("/controllers/" + std::to_string(index) + "/libraryId", id);
        } else {
            if (!checkControllerText(c, 3, index, key, why)) return false;
            c.setDepth(3);
        }
        if (c.take('}')) return true;
        if (!c.take(',')) return false;
    }
}

// Reads a state text leaving the controllers unparsed (but checked: the first
// misfit goes to `why`). False when the text is one for the general parser
// (which then reads it whole).
bool readLazily(Loaded& l, std::string& why) {
    const char* b = l.text.data();
    const char* e = b + l.text.size();
    // Nesting is checked on the way: a text deeper than a state may be is
    // declined here and refused by parseText.
    JsonCursor c(b, e, kMaxDepth);
    c.setDepth(1);
    l.state = Json::object();
    l.slots.clear();
    Json::object_t& top = l.state.get_ref<Json::object_t&>();
    bool sawControllers = false;
    std::string key;
    if (!c.take('{')) return false;
    if (!c.take('}')) {
        for (;;) {
            if (!c.string(key) || !c.take(':')) return false;
            if (key == "controllers") {
                if (sawControllers || c.peek() != '[') return false;
                sawControllers = true;
                c.take('[');
                Json* list = objectMember(top, std::move(key));
                if (!list) return false;
                *list = Json::array();
                if (!c.take(']')) {
                    for (;;) {
                        Slot s;
                        c.skipBlanks();
                        s.begin = static_cast<size_t>(c.pos() - b);
                        c.setDepth(3);  // the members of a controller
                        bool ok = scanController(c, s, l.slots.size(), why);
                        c.setDepth(1);
                        if (!ok) return false;
                        s.end = static_cast<size_t>(c.pos() - b);
                        list->push_back(nullptr);
                        l.slots.push_back(std::move(s));
                        if (c.take(']')) break;
                        if (!c.take(',')) return false;
                    }
                }
            } else {
                Json* member = objectMember(top, std::move(key));
                if (!member || !c.value(*member)) return false;
            }
            if (c.take('}')) break;
            if (!c.take(',')) return false;
        }
    }
    c.skipBlanks();
    return c.pos() == e;
}

// Loads the state file into `l` (lazily when the quick reader takes it).
bool loadInto(Loaded& l, const std::string& path, std::string& why) {
    l.lazy = false;
    l.slots.clear();
    l.state = Json();
    int fd = -1;
    if (!readFile(path, l.text, &why, &fd)) return false;
    l.id.hold(fd);
    std::string misfit;
    if (readLazily(l, misfit)) {
        l.lazy = true;
        why = misfit.empty() ? checkState(l.state, false) : misfit;
        return why.empty();
    }
    l.slots.clear();
    l.state = parseText(l.text, &why);
    std::string().swap(l.text);
    if (l.state.is_null()) return false;
    why = checkState(l.state);
    return why.empty();
}

uint32_t slotId(const Loaded& l, const Json& ctrls, size_t i, uint32_t absent) {
    const Slot& s = l.slots[i];
    if (s.parsed) return ctrls[i].value("libraryId", absent);
    return s.id.is_null() ? absent : s.id.get<uint32_t>();
}

// True while "controllers" still matches the slots (nothing replaced the list).
bool lazyIntact(Loaded& l) {
    if (!l.lazy) return false;
    auto it = l.state.find("controllers");
    return it != l.state.end() && it->is_array() && it->size() == l.slots.size();
}

void parseSlot(Loaded& l, size_t i) {
    Slot& s = l.slots[i];
    Json& c = l.state["controllers"][i];
    const char* b = l.text.data() + s.begin;
    const char* e = l.text.data() + s.end;
    std::string why;
    if (!readJson(b, e, c, &why)) throw std::runtime_error(why);
    s.parsed = true;
}

// Frees a document bottom-up: the library's own destruction first moves every
// child of a container onto a stack of its own, a large cost on a controller
// of hundreds of drives.
void release(Json& j) {
    if (j.is_object()) {
        Json::object_t& m = j.get_ref<Json::object_t&>();
        for (auto& member : m)
            if (member.second.is_structured()) release(member.second);
        m.clear();
    } else if (j.is_array()) {
        Json::array_t& a = j.get_ref<Json::array_t&>();
        for (Json& v : a)
            if (v.is_structured()) release(v);
        a.clear();
    }
    j = nullptr;
}

// Drops parsed controllers not used by this request while over the budget.
void trimParsed(Loaded& l, size_t keep) {
    size_t bytes = 0;
    for (const Slot& s : l.slots)
        if (s.parsed) bytes += s.end - s.begin;
    Json& ctrls = l.state["controllers"];
    bool dropped = false;
    while (bytes > kParsedBudget) {
        size_t victim = l.slots.size();
        for (size_t i = 0; i < l.slots.size(); ++i) {
            const Slot& s = l.slots[i];
            if (i == keep || !s.parsed || s.used == l.request) continue;
            if (victim == l.slots.size() || s.used < l.slots[victim].used) victim = i;
        }
        if (victim == l.slots.size()) break;
        Slot& s = l.slots[victim];
        Json& c = ctrls[victim];
        auto id = c.is_object() ? c.find("libraryId") : c.end();
        bytes -= s.end - s.begin;
        s.used = l.request;  // not considered again in this pass
        if (!c.is_object() || (id != c.end() && !id->is_number_integer())) continue;
        s.id = id == c.end() ? Json() : *id;
        release(c);
        s.parsed = false;
        dropped = true;
    }
    if (dropped) forgetIndexes();
}

// Parses every controller and ends the lazy mode.
void parseAll(Loaded& l) {
    if (!l.lazy) return;
    if (lazyIntact(l))
        for (size_t i = 0; i < l.slots.size(); ++i)
            if (!l.slots[i].parsed) parseSlot(l, i);
    l.lazy = false;
    l.slots.clear();
    std::string().swap(l.text);
}

// The file text of the state: unparsed controllers as read, the rest written
// out (what dump() gives for the whole document). Notes the controllers' new
// positions in `spans`.
std::string stateText(Loaded& l, std::vector<std::pair<size_t, size_t>>& spans) {
    spans.clear();
    if (!lazyIntact(l)) {
        parseAll(l);
        return l.state.dump() + "\n";
    }
    std::string out;
    out.reserve(l.text.size() + 4096);
    out += '{';
    bool first = true;
    for (auto it = l.state.begin(); it != l.state.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += Json(it.key()).dump();
        out += ':';
        if (it.key() != "controllers") {
            out += it.value().dump();
            continue;
        }
        out += '[';
        const Json& ctrls = it.value();
        for (size_t i = 0; i < l.slots.size(); ++i) {
            if (i) out += ',';
            size_t at = out.size();
            const Slot& s = l.slots[i];
            if (s.parsed) out += ctrls[i].dump();
            else out.append(l.text, s.begin, s.end - s.begin);
            spans.emplace_back(at, out.size());
        }
        out += ']';
    }
    out += "}\n";
    return out;
}

// After a save of `text`: it is now what the slices refer to.
void adoptText(Loaded& l, std::string&& text, const std::vector<std::pair<size_t, size_t>>& spans) {
    if (!l.lazy) return;
    l.text = std::move(text);
    for (size_t i = 0; i < l.slots.size() && i < spans.size(); ++i) {
        Slot& s = l.slots[i];
        s.begin = spans[i].first;
        s.end = spans[i].second;
    }
}

}  // namespace

namespace {

// Takes the lock of the state file itself at `path` (none there: nothing to take),
// waiting at most `waitMs`: a lock of the file open as l.fileFd, taken again where
// the name came to name another file meanwhile. 0, EWOULDBLOCK when the wait ran
// out, or the error. A file system without such locks leaves the file unlocked.
int lockStateItself(LockFile& l, const std::string& path, int waitMs) {
    int waited = 0, pause = 1;
    for (;;) {
        // Read and write: the lock excludes only through a descriptor that may write.
        int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT || errno == EACCES ? 0 : errno;
        struct flock whole;
        memset(&whole, 0, sizeof whole);
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        while (fcntl(fd, F_OFD_SETLK, &whole) != 0) {
            const int e = errno;
            if (e == EINTR) continue;
            if (e != EAGAIN && e != EACCES) {
                close(fd);
                return e == EINVAL || e == ENOLCK || e == EOPNOTSUPP ? 0 : e;
            }
            if (waited >= waitMs) {
                close(fd);
                return EWOULDBLOCK;
            }
            usleep(static_cast<useconds_t>(pause) * 1000);
            waited += pause;
            if (pause < 20) pause *= 2;
        }
        struct stat held, named;
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            l.fileFd = fd;
            return 0;
        }
        close(fd);
    }
}

// Lets go of the lock of the state file itself.
void unlockStateItself(LockFile& l) {
    if (l.fileFd >= 0) close(l.fileFd);
    l.fileFd = -1;
}

// After a save that put a new file at `path`: its lock is taken in place of the
// older one's, without waiting (no other name of it can be in use yet).
void followSavedState(LockFile& l, const std::string& path) {
    struct stat held, named;
    if (lstat(path.c_str(), &named) != 0) return;
    if (l.fileFd >= 0 && fstat(l.fileFd, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return;
    unlockStateItself(l);
    lockStateItself(l, path, 0);
}

}  // namespace

StateLock::StateLock(const std::string& path) : path_(path) {
    const int waitSeconds = lockWaitSeconds();
    if (waitSeconds < 0) {
        error_ = std::string("QUARNLIB_SIM_LOCK_WAIT=") + getenv("QUARNLIB_SIM_LOCK_WAIT") +
                 ": not a number of seconds from 0 to " + std::to_string(kMaxLockWait);
        return;
    }
    // The state is this user's regular file (or none yet): anything else there is
    // refused before a lock is made or taken beside it.
    const std::string why = unusableState(path);
    if (!why.empty()) {
        error_ = "cannot use state file " + path + ": " + why;
        return;
    }
    LockFile& l = lockFile();
    if (l.fd >= 0 && l.pid != processId()) {
        close(l.fd);
        l.fd = -1;
        // The parent's lock of the file itself stays its own.
        if (l.fileFd >= 0) close(l.fileFd);
        l.fileFd = -1;
        l.depth = 0;
        l.gaveUp = false;
        l.inPlaceGaveUp = false;
    }
    if (l.fd >= 0 && l.path != path) {
        if (l.depth > 0) {
            error_ = "the lock of another state file is held";
            return;
        }
        close(l.fd);
        l.fd = -1;
        l.gaveUp = false;
    }
    if (l.fd < 0) {
        const std::string lockPath = path + ".lock";
        // Not blocking, and only a regular file: a FIFO there is refused, not waited on.
        l.fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        const int openError = errno;
        struct stat st;
        const bool there = l.fd >= 0 ? fstat(l.fd, &st) == 0 : lstat(lockPath.c_str(), &st) == 0;
        std::string refused;
        if (l.fd >= 0 && (!there || !S_ISREG(st.st_mode))) refused = "not a regular file";
        else if (there && S_ISREG(st.st_mode) && st.st_uid != geteuid()) refused = "owned by another user";
        if (!refused.empty()) {
            if (l.fd >= 0) close(l.fd);
            l.fd = -1;
            error_ = "cannot open " + lockPath + ": " + refused;
            return;
        }
        if (l.fd < 0) {
            if (openError == EACCES || openError == EROFS) {
                // A lock this process may not make or open: the state can be read, never saved.
                readOnly_ = there ? "cannot open " + lockPath + ": " + strerror(openError)
                                  : "the folder is not writable";
                held_ = true;
            } else {
                error_ = "cannot open " + lockPath + ": " + strerror(openError);
            }
            return;
        }
        fcntl(l.fd, F_SETFL, fcntl(l.fd, F_GETFL) & ~O_NONBLOCK);
        // Private like the state, whatever the umask.
        if ((st.st_mode & 07777) != 0600) fchmod(l.fd, 0600);
        l.path = path;
        l.pid = processId();
    }
    if (l.depth == 0) {
        // A run that has waited its time once and not had the lock since tries only
        // once more: its requests, one after another, do not each wait anew.
        const int waitMs = l.gaveUp ? 0 : waitSeconds * 1000;
        int waited = 0, pause = 1;
        while (flock(l.fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || waited >= waitMs) {
                l.gaveUp = l.gaveUp || errno == EWOULDBLOCK;
                error_ = errno == EWOULDBLOCK ? "timed out after " + std::to_string(waitSeconds) +
                                                    " s waiting for the lock " + path + ".lock"
                                              : std::string("cannot lock ") + path + ".lock: " + strerror(errno);
                return;
            }
            usleep(static_cast<useconds_t>(pause) * 1000);
            waited += pause;
            if (pause < 20) pause *= 2;
        }
        // Then the file itself, within what is left of the wait: each of its names has a lock file of its own.
        const int err = lockStateItself(l, path, std::max(0, waitMs - waited));
        if (err != 0) {
            flock(l.fd, LOCK_UN);
            l.gaveUp = l.gaveUp || err == EWOULDBLOCK;
            error_ = err == EWOULDBLOCK ? "timed out after " + std::to_string(waitSeconds) +
                                              " s waiting for another program's lock of " + path
                                        : "cannot lock " + path + ": " + strerror(err);
            return;
        }
        l.gaveUp = false;
        // A file no name leads to any more (reached through a bind mount of it, and
        // replaced through its other name): nothing saved there would stay.
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && st.st_nlink == 0) {
            unlockStateItself(l);
            flock(l.fd, LOCK_UN);
            error_ = "cannot use state file " + path + ": the state file was replaced through another name";
            return;
        }
    }
    ++l.depth;
    held_ = true;
}

StateLock::~StateLock() {
    if (!held_ || !readOnly_.empty()) return;
    LockFile& l = lockFile();
    if (--l.depth == 0) {
        unlockStateItself(l);
        flock(l.fd, LOCK_UN);
    }
}

bool StateLock::load(Json& out, bool* created, bool checked) {
    if (!held_) return false;
    struct stat st;
    if (lstat(path_.c_str(), &st) != 0 && errno == ENOENT) {
        out = defaultSystem();
        if (created) *created = true;
        return true;
    }
    if (created) *created = false;
    out = parseFile(path_, &error_);
    if (!out.is_null() && checked) {
        error_ = checkState(out);
        if (!error_.empty()) out = Json();
    }
    if (out.is_null()) {
        error_ = "cannot read state file " + path_ + ": " + error_;
        return false;
    }
    return true;
}

bool StateLock::save(const Json& state, int* kept) { return saveText(state.dump() + "\n", kept); }

bool StateLock::saveText(const std::string& text, int* kept) {
    if (!held_) return false;
    if (!readOnly_.empty()) {
        error_ = "cannot write state file " + path_ + ": " + readOnly_;
        return false;
    }
    const std::string why = saveLocked(text, path_, kept);
    if (why.empty()) {
        followSavedState(lockFile(), path_);
        return true;
    }
    error_ = "cannot write state file " + path_ + ": " + why;
    return false;
}

bool saveState(const Json& state, const std::string& path) {
    StateLock lock(path);
    return lock.ok() && lock.save(state);
}

Json readStateFile(const std::string& path) { return parseFile(path, nullptr); }

bool jsonWithinDepth(const std::string& text) { return nestingDepth(text) <= kMaxDepth; }

// ---- the library's per-request hold ----

StateSession::StateSession() : lock_(statePath()) {}

StateSession::~StateSession() {
    // A request that ended without finish() may have left the copy half changed.
    if (state_ && !finished_) loaded().valid = false;
}

Json* StateSession::state() {
    if (state_) return state_;
    if (!lock_.ok()) {
        error_ = lock_.error();
        return nullptr;
    }
    Loaded& l = loaded();
    ++l.request;
    const std::string& path = lock_.path();
    if (l.valid && l.path == path && l.id.unchanged()) return state_ = &l.state;
    l.valid = false;
    l.id.release();
    l.path = path;
    forgetIndexes();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        l.lazy = false;
        l.slots.clear();
        std::string().swap(l.text);
        l.state = defaultSystem();
        int fd = -1;
        if (!lock_.save(l.state, &fd)) {
            error_ = lock_.error();
            return nullptr;
        }
        l.id.hold(fd);
    } else {
        std::string why;
        if (!loadInto(l, path, why)) {
            error_ = "cannot read state file " + path + ": " + why;
            return nullptr;
        }
    }
    if (!l.state["controllers"].is_array()) l.state["controllers"] = Json::array();
    if (!l.state["faults"].is_array()) l.state["faults"] = Json::array();
    l.valid = true;
    return state_ = &l.state;
}

namespace {

// Writes the loaded state under `lock`; false (and the copy dropped) on failure.
bool saveLoaded(Loaded& l, StateLock& lock) {
    std::vector<std::pair<size_t, size_t>> spans;
    std::string text = stateText(l, spans);
    int fd = -1;
    if (!lock.saveText(text, &fd)) {
        l.valid = false;
        return false;
    }
    adoptText(l, std::move(text), spans);
    // Saved: without a descriptor to check it by, the copy is read again next time.
    if (!l.id.hold(fd)) l.valid = false;
    return true;
}

}  // namespace

bool StateSession::finish(bool changed) {
    finished_ = true;
    if (!changed || !state_) return true;
    Loaded& l = loaded();
    if (saveLoaded(l, lock_)) return true;
    error_ = lock_.error();
    return false;
}

Json* currentCopy() {
    Loaded& l = loaded();
    if (!l.valid || l.path != statePath() || !l.id.unchanged()) return nullptr;
    ++l.request;
    return &l.state;
}

Commit commitCopy(std::string* why) {
    Loaded& l = loaded();
    StateLock lock(l.path);
    if (!lock.ok() || !l.id.unchanged()) {
        l.valid = false;
        return Commit::kStale;
    }
    if (saveLoaded(l, lock)) return Commit::kSaved;
    if (why) *why = lock.error();
    return Commit::kFailed;
}

void dropCopy() { loaded().valid = false; }

size_t controllerCount(Json& state) {
    auto it = state.find("controllers");
    return it != state.end() && it->is_array() ? it->size() : 0;
}

uint32_t controllerIdAt(Json& state, size_t i, uint32_t absent) {
    Loaded& l = loaded();
    if (&state == &l.state && lazyIntact(l)) return slotId(l, state["controllers"], i, absent);
    return state["controllers"][i].value("libraryId", absent);
}

namespace {

bool named(const std::string& key, const char* const* names) {
    for (; *names; ++names)
        if (key == *names) return true;
    return false;
}

// Reads a drive list keeping, of each drive, the members `kept` names.
bool readDrivesAbridged(JsonCursor& c, Json& drives, const char* const* kept) {
    drives = Json::array();
    if (!c.take('[')) return false;
    if (c.take(']')) return true;
    std::string key;
    for (;;) {
        Json drive = Json::object();
        if (!c.take('{')) return false;
        if (!c.take('}')) {
            for (;;) {
                if (!c.string(key) || !c.take(':')) return false;
                if (!named(key, kept)) {
                    if (!c.skipValue()) return false;
                } else {
                    Json* member = objectMember(drive.get_ref<Json::object_t&>(), std::move(key));
                    if (member == nullptr || !c.value(*member)) return false;
                }
                if (c.take('}')) break;
                if (!c.take(',')) return false;
            }
        }
        drives.push_back(std::move(drive));
        if (c.take(']')) return true;
        if (!c.take(',')) return false;
    }
}

}  // namespace

Json* findControllerWithDriveMembers(Json& state, uint32_t libraryId, Json& scratch, const char* const* driveMembers) {
    Loaded& l = loaded();
    if (&state != &l.state || !lazyIntact(l)) return findController(state, libraryId);
    Json& ctrls = state["controllers"];
    for (size_t i = 0; i < l.slots.size(); ++i) {
        if (slotId(l, ctrls, i, 0xFFFFFFFFu) != libraryId) continue;
        const Slot& s = l.slots[i];
        if (s.parsed) return &ctrls[i];
        // Every member, the drives (the bulk of the text) abridged.
        const char* start = l.text.data() + s.begin;
        JsonCursor c(start, l.text.data() + s.end);
        scratch = Json::object();
        Json::object_t& m = scratch.get_ref<Json::object_t&>();
        std::string key;
        bool ok = c.take('{');
        if (ok && !c.take('}')) {
            for (;;) {
                if (!(ok = c.string(key) && c.take(':'))) break;
                const bool drives = key == "drives";
                Json* member = objectMember(m, std::move(key));
                ok = member != nullptr && (drives ? readDrivesAbridged(c, *member, driveMembers) : c.value(*member));
                if (!ok || c.take('}')) break;
                if (!(ok = c.take(','))) break;
            }
        }
        return ok ? &scratch : findController(state, libraryId);
    }
    return nullptr;
}

Json* findController(Json& state, uint32_t libraryId) {
    Loaded& l = loaded();
    if (&state == &l.state && lazyIntact(l)) {
        Json& ctrls = state["controllers"];
        for (size_t i = 0; i < l.slots.size(); ++i) {
            if (slotId(l, ctrls, i, 0xFFFFFFFFu) != libraryId) continue;
            Slot& s = l.slots[i];
            s.used = l.request;
            if (!s.parsed) {
                trimParsed(l, i);
                parseSlot(l, i);
            }
            return &ctrls[i];
        }
        return nullptr;
    }
    auto it = state.find("controllers");
    if (it == state.end() || !it->is_array()) return nullptr;
    for (Json& c : *it)
        if (c.value("libraryId", 0xFFFFFFFFu) == libraryId) return &c;
    return nullptr;
}

void parseAllControllers(Json& state) {
    Loaded& l = loaded();
    if (&state == &l.state && lazyIntact(l)) {
        for (size_t i = 0; i < l.slots.size(); ++i) {
            l.slots[i].used = l.request;
            if (!l.slots[i].parsed) parseSlot(l, i);
        }
    }
}

}  // namespace sim
