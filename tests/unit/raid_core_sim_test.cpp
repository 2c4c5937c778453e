// Adapter records against the simulated firmware: controller properties are stored on
// write, mirrored into the controller information and restored to factory values.
#include "raid/AdapterDataOzm.h"
#include "raid/OzmData.h"
#include "sim/LibBlock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace raid_core_sim_test {

namespace {

// Sends direct commands straight to the simulator library.
class SimFirmware : public DataProvider {
public:
    // The entry point arrives as the plain pointer dlsym returns and needs the cast before it can
    // be called.
    explicit SimFirmware(void* entry) : entry_(reinterpret_cast<int (*)(void*)>(entry)) {}
    bool supports(uint8_t kind) const override { return kind == 0; }
    int processCommand(DpParams* params) override {
        DcmdOzmDpParams* p = dynamic_cast<DcmdOzmDpParams*>(params);
        if (!p) return -1;
        // Zeroing the block first keeps every field not set below at 0.
        sim::DcmdBlock d = {};
        d.dataLength = p->dataLength();
        d.opcode = p->getOpcode();
        // Bits 3 and 4 of the frame flags become the direction, a value from 0 to 3: flags of 0x10
        // give 2.
        d.direction = (uint8_t)((p->frameFlags() >> 3) & 3);
        d.mbox[0] = p->getMbox0();
        d.mbox[1] = p->getMbox1();
        d.mbox[2] = p->getMbox2();
        d.buffer = p->getBuffer();
        // This outer block points to d, and both live on the stack, so the library has to be
        // finished with them when the call returns.
        sim::LibBlock b = {};
        b.cmdType = sim::kGroupFirmware;
        b.cmd = sim::kReqDcmd;
        // Has to match the id that the controller is created with in propertiesRoundTrip.
        b.ctrlId = 0x100;
        b.dataSize = sizeof d;
        b.dataAddr = &d;
        return entry_(&b);
    }
private:
    int (*entry_)(void*);
};

// Runs in a child process: the library keeps its state per process.
void propertiesRoundTrip(const std::string& dir) {
    // The state path is set before the library is loaded, so the library finds it whenever it
    // looks.
    setenv("QUARNLIB_SIM_STATE", (dir + "/state.json").c_str(), 1);
    void* lib = dlopen((std::string(TARNIX_BIN_DIR) + "/libquarnlib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // Each failing step exits with its own code from 10 upwards, which tells the parent where the
    // round trip stopped.
    if (!lib) exit(10);
    SimFirmware fw(dlsym(lib, "ProcessLibCommand"));
    YbCtrlId id(0x100, 0);
    QelSasHwrController ctrl(&id);
    ctrl.addDataProvider(&fw);

    {
        // The scope ends this adapter's life before the values are read back, so nothing it
        // remembers can satisfy the later checks.
        AdapterDataOzm a(&ctrl);
        uint8_t rate = 77;
        int32_t on = 1;
        // The calls return 0 on success, so the chain stops at the first failure. The commit has
        // to come after the setters whose values it writes.
        if (a.setRebuildRate(&rate) || a.setJbodEnabled(&on) || a.setSpinDownTime(0x0102) ||
            a.setPerfTunedMode(1, 5, 6) || a.commitProperties())
            exit(11);
    }
    {
        // A new adapter has to fetch the properties from the firmware again.
        AdapterDataOzm a(&ctrl);
        uint8_t rate = 0, first = 0, second = 0;
        int32_t jbod = 0;
        uint16_t spinDown = 0;
        if (a.getRebuildRate(&rate) || rate != 77) exit(12);
        if (a.getJbodEnabled(&jbod) || jbod != 1) exit(13);
        if (a.getSpinDownTime(&spinDown) || spinDown != 0x0102) exit(14);
        // The controller information carries the same record at 1536.
        if (a.loadControllerInfo() || a.infoRecord().properties.rebuildRate != 77 ||
            a.infoRecord().properties.flags33 != ControllerProperties::JBOD)
            exit(15);
        if (a.getPerfTunedMode(1, &first, &second) || first != 5 || second != 6) exit(16);
        uint8_t alarm = 0;
        // No commit follows setAlarm, and the status read straight afterwards must already be 0.
        if (a.setAlarm(0) || a.getAlarmStatus(&alarm) || alarm != 0) exit(17);
        uint16_t fwInner = 9, tool = 9;
        uint8_t update = 9;
        if (a.checkForwardCompatibility(&update, &fwInner, &tool) || update != 0 || fwInner != 0) exit(18);
    }
    {
        // The restore command is an opcode with no data and goes through the controller, not
        // through an adapter. The adapter created after it therefore starts without older values.
        DcmdOzmDpParams restore(0x010D0000, 0, 0, 0, nullptr, 0, 0, 0);
        if (ctrl.processCommand(&restore)) exit(19);
        AdapterDataOzm a(&ctrl);
        // These start at values other than the expected 30, 1 and 0, so each result must really
        // have been read.
        uint8_t rate = 0, alarm = 0;
        int32_t jbod = 1;
        if (a.getRebuildRate(&rate) || rate != 30 || a.getJbodEnabled(&jbod) || jbod != 0) exit(20);
        if (a.getAlarmStatus(&alarm) || alarm != 1) exit(21);
    }
    // The exit test counts a normal return as a failure, so success has to end the process too.
    exit(0);
}

}  // namespace

TEST(RaidCoreSim, PropertiesAreStoredMirroredAndRestored) {
    // Checking in the parent gives a readable message instead of the child's exit code 10.
    ASSERT_EQ(access((std::string(TARNIX_BIN_DIR) + "/libquarnlib.so").c_str(), R_OK), 0)
        << "libquarnlib.so is missing from " << TARNIX_BIN_DIR;
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/raid_core_sim_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    std::string dir = tmpl;
    // The child gets the environment change and the loaded library, and the parent keeps neither.
    // The directory is made before and removed after, once the child has ended.
    EXPECT_EXIT(propertiesRoundTrip(dir), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}

}  // namespace raid_core_sim_test
