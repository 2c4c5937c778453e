// Controller classes, status holder and operating-system services.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ctrl/Controller.h"
#include "ctrl/ControllerMgmt.h"
#include "ctrl/DataProvider.h"
#include "ctrl/DpParams.h"
#include "ctrl/StatusHolder.h"
#include "ctrl/System.h"
#include "tests/e2e/harness.h"

namespace ctrl_controller_test {

namespace {

TEST(CtrlController, QelSasHwrControllerIdentity) {
    // The controller keeps the address of this id, as the pointer check below shows, so the id
    // must outlive it.
    YbCtrlId id(3, 255);
    Controller* c = new QelSasHwrController(&id);
    EXPECT_EQ(c->getType(), 7);
    EXPECT_STREQ(c->productName().c_str(), "Qel Sas Controller");
    EXPECT_STREQ(c->vendorName().c_str(), "Qel");
    EXPECT_EQ(c->firstAdapterNumber(), 0);
    EXPECT_EQ(c->getControllerId(), &id);
    // The order matters, since matchType prefers later entries; the last one, 7, is the type the
    // controller itself reports.
    const uint16_t expected[] = {0, 1, 4, 2, 5, 10, 11, 7};
    const ControllerTypeList& types = c->getTypeList();
    ASSERT_EQ(types.count(), 8);
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(types.get(i), expected[i]) << i;
    // One past the end answers 255 instead of reading beyond the list.
    EXPECT_EQ(types.get(8), 255);
    // Every base answers the most derived type.
    EXPECT_EQ(static_cast<OemController*>(dynamic_cast<QelSasHwrController*>(c))->getType(), 7);
    // A controller made with new is given up through release, not delete.
    c->release();
}

// In the controller's own list 5 stands at index 4 and 1 at index 1, so 5 wins as the later one.
// Type 3 is not in that list, and 255 stands for no match.
TEST(CtrlController, MatchTypeAnswersTheLatestOwnTypeInTheOtherList) {
    YbCtrlId id(0, 255);
    QelSasHwrController c(&id);
    ControllerTypeList both(4);
    both.push(5);
    both.push(1);
    EXPECT_EQ(c.matchType(both), 5);
    ControllerTypeList none(4);
    none.push(3);
    EXPECT_EQ(c.matchType(none), 255);
}

// The capacity is fixed when the list is made. The third push is dropped silently: 7 is lost, the
// count stays 2 and the earlier entries are untouched.
TEST(CtrlController, TypeListDropsBeyondCapacity) {
    ControllerTypeList l(2);
    l.push(9);
    l.push(8);
    l.push(7);
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(l.get(1), 8);
    EXPECT_EQ(l.get(2), 255);
}

// Accepts a single kind of command and returns a fixed answer, so the result tells which provider
// ran. It also counts its calls and keeps the controller id it found in the command.
class RecordingProvider : public DataProvider {
public:
    explicit RecordingProvider(uint8_t kind, int answer) : kind_(kind), answer_(answer) {}
    int processCommand(DpParams* p) override {
        ++calls;
        // The id is read during the call, which proves that the controller put its own id into the
        // command before passing it on. Commands given to this class must derive from OzmDpParams.
        seenId = dynamic_cast<OzmDpParams*>(p)->getControllerId();
        return answer_;
    }
    bool supports(uint8_t kind) const override { return kind == kind_; }
    int calls = 0;
    ControllerId* seenId = nullptr;
private:
    uint8_t kind_;
    int answer_;
};

TEST(CtrlController, ProcessCommandUsesTheFirstProviderOfTheKind) {
    YbCtrlId id(0, 255);
    QelSasHwrController c(&id);
    DcmdOzmDpParams p(0x01010000, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(c.processCommand(&p), -1);  // no provider at all

    // The providers are locals, so the controller only borrows them and must not free them. scsi
    // is added first but has the wrong kind; first and second both fit, and the earlier one
    // answers 22.
    RecordingProvider scsi(1, 11), first(0, 22), second(0, 33);
    c.addDataProvider(&scsi);
    c.addDataProvider(&first);
    c.addDataProvider(&second);
    EXPECT_EQ(c.processCommand(&p), 22);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.seenId, &id);
    EXPECT_EQ(scsi.calls + second.calls, 0);
    // This command's kind is neither 0 nor 1, so having providers does not help and the answer is
    // -1 again.
    DriverOzmDPParams d(0xF0010200, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(c.processCommand(&d), -1);
}

TEST(CtrlController, PciInfoIsNotAvailableOnLinux) {
    YbCtrlId id(0, 255);
    QelSasHwrController c(&id);
    uint8_t buf[112];
    // A known fill shows whether the refused call wrote anything into the buffer.
    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(c.getPciInfo(buf), 255);
    for (uint8_t b : buf) ASSERT_EQ(b, 0x5A);
}

// A later status replaces the earlier one, and reading it resets it to 0, so a second read cannot
// report the same failure twice. Setting 0 is not ignored: it wipes the stored 0x02010005.
TEST(CtrlStatus, LastFirmwareStatusIsReadAndCleared) {
    setLastFirmwareStatus(0x02010000 | 3);
    setLastFirmwareStatus(0x0201001A);
    EXPECT_EQ(lastFirmwareStatus(), 0x0201001Au);
    EXPECT_EQ(lastFirmwareStatus(), 0u);
    setLastFirmwareStatus(0x02010005);
    setLastFirmwareStatus(0);
    EXPECT_EQ(lastFirmwareStatus(), 0u);
}

TEST(CtrlSystem, ExpLdHooksAnswerZeroAndWriteNothing) {
    ExpLd* hooks = getExpLd(0);
    // Both numbers give the same hooks object, so it is not made anew for each argument.
    EXPECT_EQ(hooks, getExpLd(7));
    EXPECT_EQ(hooks->onLdChange(nullptr, 4, LD_CHANGE_DELETE), 0);
    char name[OS_DEVICE_NAME_SIZE];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(hooks->getOsDeviceName(1, name, nullptr), 0);
    EXPECT_EQ(hooks->lookupOsDeviceName(1, name, nullptr), 0);
    for (char ch : name) ASSERT_EQ(ch, 'x');
}

// A library that lies only in the current folder is never loaded from there.
TEST(CtrlSystem, LibraryInTheCurrentFolderIsNotLoaded) {
    char tmpl[] = "/tmp/ctrl_load_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // The object that holds dlopen is copied under the new name, so the file is a genuine library.
    // If the current folder were searched, the load would succeed; a null handle cannot be blamed
    // on a bad file.
    Dl_info info;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&dlopen), &info), 0);
    {
        // The inner block closes both streams, so the copy is completely on disk before the load
        // is tried.
        std::ifstream in(info.dli_fname, std::ios::binary);
        std::ofstream out(dir + "/libctrlcwdonly.so", std::ios::binary);
        out << in.rdbuf();
    }
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStdout();
    // The name is given without prefix or ending; the message below shows that it becomes
    // libctrlcwdonly.so, with no folder in front.
    void* h = getSystem()->loadLibrary(apstring("ctrlcwdonly"));
    std::string out = testing::internal::GetCapturedStdout();
    // The current folder belongs to the whole process, so it is restored, and the copy removed,
    // before the results are checked; a failed check then leaves nothing behind for later tests.
    ASSERT_EQ(chdir(old), 0);
    std::remove((dir + "/libctrlcwdonly.so").c_str());
    rmdir(dir.c_str());
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(out, "libctrlcwdonly.so: cannot open shared object file: No such file or directory\n");
}

// The tests' stand-in for the system (the test library os_root: osRootEnv): the
// kernel's and the driver's files the tool reads come from the test folder, one
// missing there is missing, and every other path stays the system's own.
TEST(CtrlSystem, TheTestRootStandsInForTheToolsSystemFilesOnly) {
    TempDir dir;
    // The folders are made first, so that the files written below have a place to go.
    ASSERT_EQ(system(("mkdir -p '" + dir.file("root/proc/self") + "' '" + dir.file("root/dev") + "' '" +
                      dir.file("root/sys/bus/pci/drivers/corvane_sas") + "'")
                         .c_str()),
              0);
    struct Case {
        std::string path;
        bool written;     // a file at the path in the folder
        std::string out;  // what reading the path gives
    } cases[] = {
        {"/proc/version", true, "test /proc/version\n"},
        {"/proc/meminfo", true, "test /proc/meminfo\n"},
        {"/sys/bus/pci/drivers/corvane_sas/version", true, "test /sys/bus/pci/drivers/corvane_sas/version\n"},
        {"/dev/corvane_sas_ioctl", true, "test /dev/corvane_sas_ioctl\n"},
        {"/proc/cpuinfo", false, ""},        // missing from the folder: not read from the system either
        {"/proc/self/comm", true, "cat\n"},  // not a file the tool reads: the system's own
    };
    for (const Case& c : cases)
        if (c.written) dir.write("root" + c.path, "test " + c.path + "\n");
    for (const Case& c : cases) {
        RunResult r = runProgram("/bin/cat", {c.path}, dir.path(), osRootEnv(dir.file("root")));
        EXPECT_EQ(r.out, c.out) << c.path;
        // The exit code separates a missing file from an empty one: for /proc/cpuinfo cat must
        // fail, not merely print nothing.
        EXPECT_EQ(r.code == 0, !c.out.empty()) << c.path << " " << r.code;
    }
}

}  // namespace

}  // namespace ctrl_controller_test
