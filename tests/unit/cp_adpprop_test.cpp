// Adapter property processor against scripted firmware: a failed controller
// information read ends the command, and the write-back check's battery rules.
#include "tests/unit/raid_core_fixture.h"
#include "raid/OzmData.h"
#include "raid/RaidManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CpMgmt/CmdPro/AdPropCp.h"
#include "parsers/AdpProp.h"
#include "CpMgmt/CpController.h"
#include "tests/unit/parser_tokens.h"

namespace cp_adpprop_test {

namespace {

// A controller without drives or configuration, its RAID manager refreshed.
void emptySystem(FakeFirmware& fw) {
    // The vectors are zero-filled, so each of these replies succeeds and reads as empty. A test
    // that wants another answer for one of the opcodes sets it after this call.
    fw.image(OPC_PD_LIST, std::vector<uint8_t>(8));
    fw.image(OPC_PD_LIST_FILTERED, std::vector<uint8_t>(8));
    fw.image(OPC_CFG_READ, std::vector<uint8_t>(616));
    fw.image(OPC_ENCL_LIST, std::vector<uint8_t>(4616));
    fw.image(0x01010000, std::vector<uint8_t>(2048));
}

// Runs one record through the processor; its printed output and status.
std::pair<std::string, int> run(FakeFirmware& fw, AdpPropertyPo* record) {
    // The same record goes to the controller object and to process, so both work from one set of
    // options.
    CpController cp(fw.ctrl(), record);
    AdpPropertyCp processor;
    ScreenOnly screen;
    testing::internal::CaptureStdout();
    int st = processor.process(&cp, record);
    fflush(stdout);
    return {testing::internal::GetCapturedStdout(), st};
}

TEST(AdpPropCp, FailedControllerInformationReadEndsTheCommand) {
    // The expected messages tell the two commands apart: 11 sets a property and 12 gets one.
    for (unsigned short command : {11, 12}) {
        FakeFirmware fw;
        emptySystem(fw);
        // Set after emptySystem, which gave this opcode a good reply, so that this failure is the
        // one answered.
        fw.on(0x01010000, [](uint32_t, uint8_t*, uint32_t) { return 6; });
        RaidManager* rm = RaidManager::getInstance(fw.ctrl());
        // The manager must still be created although the controller information cannot be read.
        ASSERT_NE(nullptr, rm);
        auto out = run(fw, new AdpPropertyPo(command, 0, 272, 40));
        EXPECT_EQ(command == 11 ? "Adapter 0: Failed to Set Adapter Properties.\n"
                                : "Adapter 0: Failed to Get Adapter Properties.\n",
                  out.first);
        // The firmware's status 6 comes back unchanged, not as a general error code.
        EXPECT_EQ(6, out.second);
        // Neither opcode may be sent for either command, which shows that the failed read stops
        // the work early.
        EXPECT_EQ(0, fw.count(0x01020100));
        EXPECT_EQ(0, fw.count(0x01020200));
        RaidManager::destroyAll();
    }
}

TEST(AdpPropCp, WriteBackCheckFollowsTheBatteryState) {
    const std::string notPossible = "\nAdapter 0: Write Back is not possible now\n";
    const std::string possible = "\nAdapter 0: Write Back is possible now\n";
    // state8 and state9 are named for their places in the battery reply, bytes 8 and 9; the type
    // is byte 0, where 0 means no battery.
    struct Case {
        const char* name;
        uint8_t type, state8, state9;
        std::string out;
    } cases[] = {
        {"no battery", 0, 0, 0, "No battery present\n" + notPossible},
        {"healthy", 1, 0, 0, possible},
        {"needs replacement", 1, 0, 0x04, "Battery needs replacement\n" + notPossible},
        {"capacity low", 2, 0, 0x08, "Battery capacity is below the threshold value\n" + notPossible},
        {"learn cycle running", 1, 0x02, 0, "Learn cycle is active currently\n" + notPossible},
        {"learn cycle requested", 1, 0x10, 0, "Learn cycle is active currently\n" + notPossible},
        {"learn cycle pending", 1, 0x20, 0, "Learn cycle is active currently\n" + notPossible},
        {"learn cycle pending, already done", 1, 0x20, 0x10, possible},
        {"learn cycle timed out", 1, 0x40, 0, "Learn cycle is active currently\n" + notPossible},
        {"battery type 2 ignores learn cycles", 2, 0x42, 0, possible},
        {"battery type 2 still needs capacity", 2, 0x42, 0x04, "Battery needs replacement\n" + notPossible},
    };
    // For type 1, bits 0x02, 0x10, 0x20 and 0x40 of byte 8 each block write back, but 0x20 no
    // longer does once byte 9 has 0x10. Type 2 passes with 0x42, which is 0x40 and 0x02 together,
    // while 0x04 or 0x08 in byte 9 still blocks it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFirmware fw;
        emptySystem(fw);
        std::vector<uint8_t> bbu(64);
        bbu[0] = c.type;
        bbu[8] = c.state8;
        bbu[9] = c.state9;
        fw.image(0x05010000, bbu);
        RaidManager* rm = RaidManager::getInstance(fw.ctrl());
        ASSERT_NE(nullptr, rm);
        // The battery reply is scripted before the manager is created and refreshed, so this
        // case's bytes are the ones read.
        ASSERT_EQ(0, rm->refresh());
        auto out = run(fw, new AdpPropertyPo(12, 0, 345, 0));
        EXPECT_EQ(c.out, out.first);
        // The status is 0 even when write back is not possible: that is an answer, not a failed
        // command.
        EXPECT_EQ(0, out.second);
        RaidManager::destroyAll();
    }
}

}  // namespace

}  // namespace cp_adpprop_test
