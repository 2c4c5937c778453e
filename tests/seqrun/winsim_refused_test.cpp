// A simulated Windows system state that is not valid JSON, or that holds a
// member of another kind than the back ends read it as, is refused: every call
// that reads it fails with ERROR_FILE_CORRUPT (1392), says why on standard
// error and writes nothing over the file.
#include "platform/conattach.h"
#include "platform/linux/disksim.h"
#include "platform/linux/scsisim.h"
#include "platform/linux/simstate.h"
#include "platform/osinfo.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/registry_write.h"
#include "platform/services.h"
#include "platform/sysinfo.h"
#include "platform/winerr.h"
#include "tests/e2e/harness.h"
#include "tests/seqrun/seqrun_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace winsim_refused_test {

namespace {

// Runs `body` in a child whose state is `dir`/winsim.json (what it says on
// standard error is left out); its exit code.
int inChild(const TempDir& dir, const std::function<int()>& body) {
    // A child keeps the changed environment, the redirected standard error and closed descriptors
    // out of the test process, and each call starts from a process that has not been altered by an
    // earlier body.
    pid_t pid = fork();
    if (pid == 0) {
        if (FILE* null = freopen("/dev/null", "w", stderr)) (void)null;
        setenv("TARNIX_WINSIM", dir.file("winsim.json").c_str(), 1);
        // _exit leaves at once: the child runs no exit handlers, does not flush stdio buffers
        // copied from the parent, and never returns into the test runner. Only the low byte of the
        // result survives, so a body's -2 arrives as 254 and -3 as 253.
        _exit(body());
    }
    int status = 0;
    // -1 stands for a failed fork or wait, or a child ended by a signal. It cannot be mistaken for
    // a body's result, since an exit status lies between 0 and 255.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

// Each row is parsed and handed straight to simMisfit, with no file or child process involved. The
// answer is the place of the misfit followed by what was expected there, or an empty text when the
// state is accepted.
TEST(WinsimRefused, TheReasonNamesTheMemberOfTheWrongKind) {
    // Places are written as JSON pointers, so inside a member name "/" becomes "~1" and "~"
    // becomes "~0": the service "a/b~c" is reported as "a~1b~0c". The states are raw strings,
    // where the doubled backslash is JSON's own escape, while in the reasons it is C++'s; both
    // mean one backslash. Range members accept a whole number written as a fraction, such as 2.0
    // for restarts, but a choice does not: defaultView 32.0 is refused although 32 is taken.
    const struct {
        const char* state;
        const char* why;
    } rows[] = {
        {R"([1, 2])", "not a JSON object"},
        {R"({"system": {"arch": 64}})", "/system/arch: not a text"},
        {R"({"system": {"version": 6.1}})", "/system/version: not a text"},
        {R"({"system": {"wow64": "yes"}})", "/system/wow64: not true or false"},
        {R"({"system": {"wow64Query": 0}})", "/system/wow64Query: not true or false"},
        {R"({"scsi": {"adapters": [{"controller": "0"}]}})", "/scsi/adapters/0/controller: not a number"},
        {R"({"scsi": {"adapters": [{}, {"hardwareId": 5}]}})", "/scsi/adapters/1/hardwareId: not a text"},
        {R"({"scsi": {"adapters": [{"noInterface": null}]}})", "/scsi/adapters/0/noInterface: not true or false"},
        {R"({"scsi": {"adapters": [{"luns": [[1, 2, "3"]]}]}})", "/scsi/adapters/0/luns/0/2: not a number"},
        {R"({"scsi": {"classError": "5"}})", "/scsi/classError: not a number"},
        {R"({"restarts": "one"})", "/restarts: not a number"},
        {R"({"shutdownPrivilege": "no"})", "/shutdownPrivilege: not true or false"},
        {R"({"registry": 5})", "/registry: not an object"},
        {R"({"registry": {"defaultView": "64"}})", "/registry/defaultView: not a number"},
        {R"({"registry": {"denyWrite": "yes"}})", "/registry/denyWrite: not true or false"},
        {R"({"registry": {"view64": 5}})", "/registry/view64: not an object"},
        {R"({"registry": {"view32": [{"HKLM\\SOFTWARE\\Keep": {"A": "precious"}}]}})",
         "/registry/view32: not an object"},
        {R"({"registry": {"view64": {"HKLM\\SOFTWARE\\Keep": "precious"}}})",
         "/registry/view64/HKLM\\SOFTWARE\\Keep: not an object"},
        {R"({"services": {"Agent": "running"}})", "/services/Agent: not an object"},
        {R"({"services": {"a/b~c": {"state": 1}}})", "/services/a~1b~0c/state: not a text"},
        {R"({"services": {"A": {"stopPendingQueries": null}}})", "/services/A/stopPendingQueries: not a number"},
        {R"({"services": {"A": {"pendingLeft": "2"}}})", "/services/A/pendingLeft: not a number"},
        {R"({"services": {"A": {"binaryPath": 1}}})", "/services/A/binaryPath: not a text"},
        {R"({"serviceManager": {"openError": "5"}})", "/serviceManager/openError: not a number"},
        {R"({"host": {"version": 6}})", "/host/version: not an array"},
        {R"({"host": {"version": [6, "1"]}})", "/host/version/1: not a number"},
        {R"({"host": {"servicePack": 1}})", "/host/servicePack: not a text"},
        {R"({"host": {"processorLevel": "6"}})", "/host/processorLevel: not a number"},
        {R"({"host": {"processorRevision": true}})", "/host/processorRevision: not a number"},
        {R"({"host": {"physicalMemory": "2G"}})", "/host/physicalMemory: not a number"},
        {R"({"console": {"noAttach": 1}})", "/console/noAttach: not true or false"},
        {R"({"console": {"attachParent": "0"}})", "/console/attachParent: not a number"},
        {R"({"console": {"attachOwn": [6]}})", "/console/attachOwn: not a number"},
        {R"({"consolesCreated": [{}, 5]})", "/consolesCreated/1: not an object"},
        {R"({"disks": {"openError": {"0": "x"}}})", "/disks/openError/0: not a number"},
        {R"({"disks": {"lockError": "5"}})", "/disks/lockError: not a number"},
        {R"({"disks": {"lockPending": 1}})", "/disks/lockPending: not true or false"},
        {R"({"kmrp": {"statusReply": "0"}})", "/kmrp/statusReply: not a number"},
        {R"({"kmrp": {"status": [[0, "x"]]}})", "/kmrp/status/0/1: not a number"},
        {R"({"kmrp": {"objects": {"k": 1}}})", "/kmrp/objects/k: not a text"},
        {R"({"kmrp": {"cabinetReply": "1"}})", "/kmrp/cabinetReply: not a number"},
        {R"({"kmrp": {"cabinetProperty": "1"}})", "/kmrp/cabinetProperty: not a number"},
        {R"({"kobhw": {"smbios": {"1": {"status": "x"}}}})", "/kobhw/smbios/1/status: not a number"},
        {R"({"kobhw": {"wmi": {"0": {"text": 7}}}})", "/kobhw/wmi/0/text: not a text"},
        {R"({"hba": []})", "/hba: not an object"},
        {R"({"hba": {"version": "2"}})", "/hba/version: not a number"},
        {R"({"hba": {"adapters": [7]}})", "/hba/adapters/0: not an object"},
        {R"({"hba": {"adapters": [{"name": 5}]}})", "/hba/adapters/0/name: not a text"},
        {R"({"hba": {"adapters": [{"nameStatus": "0"}]}})", "/hba/adapters/0/nameStatus: not a number"},
        {R"({"hba": {"adapters": [{"open": 1}]}})", "/hba/adapters/0/open: not true or false"},
        {R"({"hba": {"adapters": [{"throw": 1}]}})", "/hba/adapters/0/throw: not true or false"},
        {R"({"hba": {"adapters": [{"attrStatus": "0"}]}})", "/hba/adapters/0/attrStatus: not a number"},
        {R"({"hba": {"adapters": [{"ports": {}}]}})", "/hba/adapters/0/ports: not an array"},
        {R"({"hba": {"adapters": [{"ports": [{"speed": "8"}]}]}})", "/hba/adapters/0/ports/0/speed: not a number"},
        {R"({"hba": {"adapters": [{"ports": [{"nodeWWN": 1}]}]}})", "/hba/adapters/0/ports/0/nodeWWN: not a text"},
        {R"({"hba": {"adapters": [{"ports": [{"discovered": 3}]}]}})",
         "/hba/adapters/0/ports/0/discovered: not an array"},
        {R"({"hba": {"adapters": [{"ports": [{"discovered": [{"discovered": [{"inquiryStatus": "0"}]}]}]}]}})",
         "/hba/adapters/0/ports/0/discovered/0/discovered/0/inquiryStatus: not a number"},
        // A number beyond its reader's range, or not whole; a text or number of no known choice.
        {R"({"restarts": 2147483648})", "/restarts: not a whole number from 0 to 2147483647"},
        {R"({"restarts": -1})", "/restarts: not a whole number from 0 to 2147483647"},
        {R"({"restarts": 1.5})", "/restarts: not a whole number from 0 to 2147483647"},
        {R"({"serviceManager": {"openError": 4294967298}})",
         "/serviceManager/openError: not a whole number from -2147483648 to 2147483647"},
        {R"({"disks": {"lockError": -2147483649}})",
         "/disks/lockError: not a whole number from -2147483648 to 2147483647"},
        {R"({"disks": {"lockError": 2147483648.0}})",
         "/disks/lockError: not a whole number from -2147483648 to 2147483647"},
        {R"({"host": {"processorLevel": 65536}})", "/host/processorLevel: not a whole number from 0 to 65535"},
        {R"({"host": {"version": [6, -1]}})", "/host/version/1: not a whole number from 0 to 4294967295"},
        {R"({"host": {"physicalMemory": 1e300}})",
         "/host/physicalMemory: not a whole number from 0 to 18446744073709551615"},
        {R"({"scsi": {"adapters": [{"luns": [[0, 256, 0]]}]}})",
         "/scsi/adapters/0/luns/0/1: not a whole number from 0 to 255"},
        {R"({"kmrp": {"cabinetProperty": -32769}})", "/kmrp/cabinetProperty: not a whole number from -32768 to 32767"},
        {R"({"hba": {"version": 4294967296}})", "/hba/version: not a whole number from 0 to 4294967295"},
        {R"({"system": {"arch": "arm64"}})", "/system/arch: not one of x86, amd64, ia64"},
        {R"({"registry": {"defaultView": 99}})", "/registry/defaultView: not one of 32, 64"},
        {R"({"system": {"codePage": 1253}})", "/system/codePage: not one of 932, 1252, 65001"},
        {R"({"system": {"codePage": "1252"}})", "/system/codePage: not a number"},
        {R"({"registry": {"defaultView": 32.0}})", "/registry/defaultView: not one of 32, 64"},
        {R"({"services": {"A": {"state": "paused"}}})", "/services/A/state: not one of running, stopped, stop_pending"},
        // The ends of those ranges, and every choice, are taken.
        {R"({"restarts": 2147483647, "serviceManager": {"openError": -2147483648},
            "disks": {"lockError": 2147483647, "openError": {"0": 5}}, "host": {"processorLevel": 65535,
            "processorRevision": 0, "version": [4294967295, 0], "physicalMemory": 18446744073709551615},
            "scsi": {"adapters": [{"luns": [[255, 0, 0]], "controller": -1}]},
            "kmrp": {"cabinetProperty": -32768, "cabinetReply": 4294967295}, "hba": {"version": 4294967295},
            "system": {"arch": "ia64"}, "registry": {"defaultView": 32},
            "services": {"A": {"state": "stop_pending"}, "B": {"state": "stopped"}, "C": {"state": "running"}}})",
         ""},
        {R"({"system": {"arch": "x86", "codePage": 1252}, "registry": {"defaultView": 64}})", ""},
        {R"({"system": {"codePage": 65001}})", ""},
        // What the readers pass over when it is not an object or an array stays allowed.
        {R"({"console": 5, "system": [], "scsi": "x", "services": [1], "host": 3, "kmrp": 1, "disks": 2,
            "serviceManager": 0, "kobhw": [], "consolesCreated": {}, "custom": {"any": [1, "x"]},
            "registry": {"custom": 5}})",
         ""},
        {R"({"scsi": {"adapters": 5}, "hba": {"adapters": {}}, "kmrp": {"status": 1, "objects": 2},
            "disks": {"openError": 3}, "kobhw": {"wmi": 4, "smbios": {"1": "text", "2": 5}}})",
         ""},
        {R"({"system": {"arch": "amd64", "wow64": false, "wow64Query": true, "version": "6.1"}, "restarts": 2.0,
            "host": {"version": [6, 1, 7601], "physicalMemory": 1e9}, "hba": {"adapters": [{"ports": []}]}})",
         ""},
    };
    // The trace prints the state with a failure, as the reason alone would not tell which row it
    // came from. EXPECT lets the remaining rows run after a mismatch.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(plat::simMisfit(nlohmann::json::parse(row.state)), row.why);
    }
}

// Every back-end call on a refused state fails with ERROR_FILE_CORRUPT and the
// file stays as it was; handles opened before it was damaged fail the same way.
TEST(WinsimRefused, EveryCallOnARefusedStateFailsAndWritesNothing) {
    // Only the "service calls" row starts from this state; it needs a running service to open
    // before the damage is done. The other rows find the damaged text from the start.
    const std::string good = R"({"services": {"Agent": {"state": "running"}}})";
    const struct {
        const char* what;
        std::function<int()> call;
    } calls[] = {
        {"regOpenKey",
         [] {
             // The key stays null and is not closed, because the child ends right after the call
             // and only the status matters.
             plat::RegKey* key = nullptr;
             return plat::regOpenKey(plat::HKLM, "SOFTWARE\\X", plat::KEY_QUERY, plat::VIEW_64, &key);
         }},
        {"regCreateKey",
         [] {
             plat::RegKey* key = nullptr;
             bool created = false;
             return plat::regCreateKey(plat::HKLM, "SOFTWARE\\X", plat::VIEW_64, &key, &created);
         }},
        {"svcOpenManager",
         [] {
             plat::ScHandle* h = nullptr;
             return plat::svcOpenManager(&h);
         }},
        {"restartSystem", [] { return plat::restartSystem(); }},
        {"enableShutdownPrivilege", [] { return plat::enableShutdownPrivilege(true); }},
        {"sysProcessorArch",
         [] {
             // 99 is a marker the call must leave alone: a refused state has to give an error and
             // no architecture. If arch was changed, -2 is returned, which reaches the parent as
             // 254 and fails the comparison there.
             unsigned arch = 99;
             int err = plat::sysProcessorArch(&arch);
             return arch == 99 ? err : -2;
         }},
        {"sysIsWow64",
         [] {
             bool wow = false;
             return plat::sysIsWow64(&wow);
         }},
        {"sysVersion",
         [] {
             unsigned a = 0, b = 0;
             return plat::sysVersion(&a, &b);
         }},
        {"msiRelatedProduct",
         [] {
             // A product code in braces is 38 characters long (32 digits, 4 hyphens, 2 braces),
             // plus one for the terminator.
             char product[39];
             return plat::msiRelatedProduct("{U}", 0, product);
         }},
        {"msiProductInfo",
         [] {
             char buf[16];
             size_t size = sizeof buf;
             return plat::msiProductInfo("{P}", "VersionString", buf, &size);
         }},
        {"conAttach", [] { return plat::conAttach(plat::ATTACH_PARENT); }},
        {"conCreate", [] { return plat::conCreate(); }},
        {"diskFlush", [] { return plat::diskFlush(0); }},
        {"simAdapterClassError", [] { return plat::simAdapterClassError(); }},
        {"osGetVersion",
         [] {
             // The result of this call is seen in the structure, not in a status. Setting major to
             // 9 first proves that the call itself cleared it. Zeros and an empty service pack are
             // then turned into ERR_FILE_CORRUPT, so that this row can be compared like those that
             // return an error.
             plat::OsVersion v;
             v.major = 9;
             plat::osGetVersion(&v);
             return v.major == 0 && v.minor == 0 && v.build == 0 && v.servicePack.empty() ? plat::ERR_FILE_CORRUPT : -2;
         }},
        {"osGetProcessor",
         [] {
             plat::ProcessorInfo p;
             // Same method as for the version: level must go from 9 to 0, and the outcome is
             // translated into the error code the loop expects.
             p.level = 9;
             plat::osGetProcessor(&p);
             return p.level == 0 && p.revision == 0 ? plat::ERR_FILE_CORRUPT : -2;
         }},
        {"osTotalPhysicalMemory", [] { return plat::osTotalPhysicalMemory() == 0 ? plat::ERR_FILE_CORRUPT : -2; }},
        // Handles taken while the state was sound.
        {"service calls",
         [&] {
             // All three handles must be taken before the file is damaged, since opening them
             // afterwards would already fail and the calls below would have nothing to work on. A
             // failed setup returns -3, seen as 253, which keeps it apart from a wrong result of
             // the calls under test.
             plat::ScHandle *manager = nullptr, *h = nullptr;
             if (plat::svcOpenManager(&manager) != 0 || plat::svcOpenService(manager, "Agent", &h) != 0) return -3;
             plat::RegKey* key = nullptr;
             bool created = false;
             if (plat::regCreateKey(plat::HKLM, "SOFTWARE\\X", plat::VIEW_64, &key, &created) != 0) return -3;
             // The table's functions take no arguments, so the damaged text comes through the
             // environment, which the child inherits from the loop below.
             const std::string damaged = getenv("DAMAGED");
             // Mode "wb" cuts the file to nothing first, so it holds exactly the damaged bytes and
             // no tail of the longer sound state. The later comparison with the file depends on
             // that.
             FILE* f = fopen(getenv("TARNIX_WINSIM"), "wb");
             fwrite(damaged.data(), 1, damaged.size(), f);
             fclose(f);
             plat::SvcState state;
             char path[64];
             plat::ScHandle* again = nullptr;
             // Elements of a braced list are evaluated from left to right, so the six calls run in
             // this order and all of them run before the first result is looked at. A write by any
             // of them would therefore show in the file. The last argument, 2, counts the letter
             // and its terminator.
             const int results[] = {plat::svcStop(h),
                                    plat::svcStart(h),
                                    plat::svcQueryState(h, &state),
                                    plat::svcQueryBinaryPath(h, path, sizeof path),
                                    plat::svcOpenService(manager, "Agent", &again),
                                    plat::regSetValue(key, "V", plat::REG_T_SZ, "x", 2)};
             // The first result that differs becomes the exit code. A call that wrongly succeeded,
             // for example, gives 0 where the parent expects 112.
             for (int rc : results)
                 if (rc != plat::ERR_FILE_CORRUPT) return rc;
             return int(plat::ERR_FILE_CORRUPT);
         }},
    };
    // Three kinds of damage: an object whose last brace is missing, valid JSON with a member of
    // the wrong kind, and a complete object followed by stray text. In the third the empty
    // services array is not the cause, since an array in that place is passed over; the trailing x
    // is.
    const char* damaged[] = {R"({"system": {"arch": "amd64"})", R"({"restarts": "one"})", R"({"services": []} x)"};
    for (const char* state : damaged) {
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(state) + ": " + c.what);
            // A new folder for each pair of state and call, so nothing one call writes can reach
            // the next.
            TempDir dir;
            // The row is picked out by its text, so renaming it in the table without changing this
            // line would start it from the damaged state, and its setup would fail with -3.
            const bool fromGood = std::string(c.what) == "service calls";
            dir.write("winsim.json", fromGood ? good : state);
            // Set before the fork, because the child only gets a copy of the environment as it is
            // at that moment. It is removed again after the call so that later children do not
            // inherit it.
            setenv("DAMAGED", state, 1);
            // 1392 is 5 * 256 + 112, so the child's exit code is 112.
            EXPECT_EQ(inChild(dir, c.call), plat::ERR_FILE_CORRUPT % 256);  // the exit code's byte
            unsetenv("DAMAGED");
            // Compared byte for byte, so even a rewrite with the same meaning would be noticed.
            // For the "service calls" row this also shows that the damage replaced the sound state
            // and that nothing put the old content back.
            EXPECT_EQ(dir.read("winsim.json"), state);
        }
    }
}

// A file that cannot be read is no bare system: refused, with the reason, and
// nothing is written over it.
TEST(WinsimRefused, AnUnreadableFileIsRefused) {
    // make prepares the file in an empty folder, code is the result expected from the calls, and
    // why is the system's own wording for the failed open. code is compared without reduction to a
    // byte, so it has to be below 256.
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
        int code;
        const char* why;
    };
    // Opening a link that points to itself fails for every user, the superuser included, so this
    // case can run anywhere.
    std::vector<Case> cases = {
        {"a link that leads to itself",
         [](const TempDir& d) { ASSERT_EQ(symlink(d.file("winsim.json").c_str(), d.file("winsim.json").c_str()), 0); },
         plat::ERR_ACCESS_DENIED, "Too many levels of symbolic links"},
    };
    // Permission bits do not stop the superuser from reading, so under that user the file would
    // open normally and the expected refusal would not happen.
    if (geteuid() != 0)  // the superuser reads any file
        cases.push_back({"a file its user may not read",
                         [](const TempDir& d) {
                             d.write("winsim.json", R"({"restarts": 1})");
                             // 0200 leaves the owner the right to write but not to read. A call
                             // that took the failed read for an empty system could thus still
                             // overwrite the file, and the content check at the end would catch
                             // it.
                             chmod(d.file("winsim.json").c_str(), 0200);
                         },
                         plat::ERR_ACCESS_DENIED, "Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir);
        // Both calls chosen here change the state when they succeed: one counts a restart, the
        // other creates a key. That makes them the ones that could destroy a file they failed to
        // read.
        EXPECT_EQ(inChild(dir, [] { return plat::restartSystem(); }), c.code);
        EXPECT_EQ(inChild(dir,
                          [] {
                              plat::RegKey* key = nullptr;
                              bool created = false;
                              return plat::regCreateKey(plat::HKLM, "SOFTWARE\\X", plat::VIEW_64, &key, &created);
                          }),
                  c.code);
        // Seqrun says why on standard error, the file still as it was made.
        SeqrunPackage pkg;
        pkg.argFile(argWith("[Commands]\n0   - rc.cmd 0\n[Manager]\n"));
        // The path given here takes the place of the fixture's default state file. It lies outside
        // both package folders, so the message below is compared with the real path and not with
        // $SYS.
        RunResult r = pkg.run({"autonomic"}, {{"TARNIX_WINSIM", dir.file("winsim.json")}});
        // The only command is a helper script that returns 0, and the run still ends with 0
        // although the state could not be read. The whole of standard error is compared next, so
        // the reason must appear exactly once.
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "winsim: cannot read state file " + dir.file("winsim.json") + ": " + c.why + "\n");
        struct stat st;
        // lstat looks at the link itself; stat would follow it round the loop and fail.
        EXPECT_EQ(lstat(dir.file("winsim.json").c_str(), &st), 0);
        // The link must still be a link, and the ordinary file still an ordinary file. Replacing
        // either with a newly written state would show here or in the content check.
        EXPECT_EQ(S_ISLNK(st.st_mode), std::string(c.what).find("link") != std::string::npos);
        if (!S_ISLNK(st.st_mode)) {
            // The test itself needs read permission to compare the content. The link case is left
            // out, as there is no content behind it.
            chmod(dir.file("winsim.json").c_str(), 0600);
            EXPECT_EQ(dir.read("winsim.json"), R"({"restarts": 1})");
        }
    }
}

// A process whose standard input is closed reads the state through descriptor
// 0 as through any other.
TEST(WinsimRefused, StateReadThroughDescriptorZero) {
    TempDir dir;
    // The key is present in the state, so opening it succeeds only if the file was really read.
    // Taking descriptor 0 for a failed open would make the call return an error.
    dir.write("winsim.json", R"({"registry": {"view64": {"HKLM\\SOFTWARE\\X": {"V": "x"}}}})");
    EXPECT_EQ(inChild(dir,
                      [] {
                          // An open takes the lowest free number, so with 0 closed the state file
                          // is opened as descriptor 0.
                          close(0);
                          plat::RegKey* key = nullptr;
                          int err = plat::regOpenKey(plat::HKLM, "SOFTWARE\\X", plat::KEY_QUERY, plat::VIEW_64, &key);
                          if (err == 0) plat::regCloseKey(key);
                          // 1 means the key was not found or the state was refused, and 2 that
                          // descriptor 0 is still open after the call. fcntl returns -1 for a
                          // closed descriptor, which gives the wanted 0.
                          return err != 0 ? 1 : fcntl(0, F_GETFD) == -1 ? 0 : 2;  // found, and no descriptor left
                      }),
              0);
}

// An empty file (or one of blanks only) is an empty system, as a missing one is.
TEST(WinsimRefused, AnEmptyFileIsAnEmptySystem) {
    // The second text holds a blank, a line end and a tab, none of which is a JSON value, so a
    // plain parse would reject it just as it rejects an empty text.
    for (const char* text : {"", " \r\n\t"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        TempDir dir;
        dir.write("winsim.json", text);
        // The missing key is reported as not found, which differs from the 112 that a refused
        // state would give.
        EXPECT_EQ(inChild(dir,
                          [] {
                              plat::RegKey* key = nullptr;
                              return plat::regOpenKey(plat::HKLM, "SOFTWARE\\X", plat::KEY_QUERY, plat::VIEW_64, &key);
                          }),
                  plat::ERR_FILE_NOT_FOUND);
        // Unlike a refused state, this one may be written: the restart succeeds and creates the
        // first count.
        EXPECT_EQ(inChild(dir, [] { return plat::restartSystem(); }), 0);
        // Both sides are compared as parsed values, so spacing does not matter, but the member set
        // does: the lookup before the restart must not have added anything.
        EXPECT_EQ(nlohmann::json::parse(dir.read("winsim.json")), nlohmann::json({{"restarts", 1}}));
    }
}

// Seqrun on a refused state: it says why once, every line that runs gets its
// return code (the failed calls' 1392 where the line needs the state) and the
// file stays as it was.
TEST(WinsimRefused, SeqrunGivesEveryLineItsReturnCode) {
    // The first state has one sound member beside the bad one, which shows that a single misfit
    // refuses the whole file. The second lacks its last closing brace.
    const struct {
        const char* state;
        const char* why;
    } rows[] = {
        {R"({"restarts": "one", "shutdownPrivilege": true})", "/restarts: not a number"},
        {R"({"services": {"Kelvorsync": {"state": "running"}})", "not valid JSON"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        SeqrunPackage pkg;
        pkg.state(row.state);
        // The lines cover each outcome in turn: a flag that needs the state, the reboot rule that
        // needs none to be set, a script returning 0, one returning 2, and a line that must not be
        // reached. 2 is greater than the rule's 1, so the rule applies after the fourth line.
        pkg.argFile(
            argWith("[Commands]\n0   - flag StopAgent\n0   - flag reboot_gt 1\n0   - rc.cmd 0\n"
                    "0   - rc.cmd 2\n0   - rc.cmd 0 after\n[Manager]\n"));
        RunResult r = pkg.run({pkg.dir().path(), pkg.dir().path() + "/wq.arg"});
        EXPECT_EQ(r.code, 5);  // the reboot rule's result: the restart itself failed
        // The full text is compared, so a second report from a later failed call would break the
        // test. normalise replaces the changing folder name with $SYS.
        EXPECT_EQ(pkg.normalise(r.err),
                  std::string("winsim: cannot read state file $SYS/winsim.json: ") + row.why + "\n");
        // The code column is three characters wide, so 1392 is recorded as 139, while 0 and 2 are
        // filled up to 000 and 002. The first line's failure does not end the run, as the reboot
        // rule is only set by the line after it. The last line keeps its 0 and dash because the
        // run ended before it.
        EXPECT_EQ(pkg.argText(), argWith("[Commands]\n1 139 flag StopAgent\n1 000 flag reboot_gt 1\n1 000 rc.cmd 0\n"
                                         "1 002 rc.cmd 2\n0   - rc.cmd 0 after\n[Manager]\n"));
        // The attempted service stop and restart both had reason to update the state, so unchanged
        // text shows that neither wrote to it.
        EXPECT_EQ(pkg.stateText(), row.state);
    }
}

}  // namespace winsim_refused_test
