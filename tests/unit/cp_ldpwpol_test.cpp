// Virtual-drive power policy against scripted firmware: the controller information
// read decides, so a failed read ends the command before anything else is read or written.
#include "tests/unit/raid_core_fixture.h"
#include "raid/RaidManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CpMgmt/CpController.h"
#include "parsers/LdPowerPolicy.h"
#include "CpMgmt/CmdPro/LdPwPolCp.h"
#include "TokenIds.h"
#include "tests/unit/parser_tokens.h"

namespace cp_ldpwpol_test {

namespace {

std::pair<std::string, int> run(FakeFirmware& fw, LdPowerPolicyParsedObject* record) {
    CpController cp(fw.ctrl(), record);
    LdPowerPolicyCp processor;
    ScreenOnly screen;
    testing::internal::CaptureStdout();
    int st = processor.process(&cp, record);
    fflush(stdout);
    return {testing::internal::GetCapturedStdout(), st};
}

TEST(LdPowerPolicyCp, FailedControllerInformationReadIsAFailureNotAZeroRecord) {
    for (int status : {4, -1}) {
        SCOPED_TRACE(status);
        FakeFirmware fw;
        fw.on(0x01010000, [status](uint32_t, uint8_t* d, uint32_t n) {
            // A reply that would allow everything, were it taken despite the status.
            if (d && n > 1509) d[1509] = 0x30;
            return status;
        });
        ArrayList<unsigned char> lds(4);
        lds.add(0);
        auto out = run(fw, new LdPowerPolicyParsedObject(TOKEN_LDSETPOWERPOLICY, &lds, TOKEN_NONE, 0));
        EXPECT_EQ("\nFailed to read controller information from adapter\n", out.first);
        EXPECT_EQ(-1, out.second);
        EXPECT_EQ(0, fw.count(0x010E0201));
        EXPECT_EQ(0, fw.count(0x03040000));
        RaidManager::destroyAll();
    }
}

TEST(LdPowerPolicyCp, UnsupportedControllerReadsNoDrive) {
    FakeFirmware fw;
    fw.image(0x01010000, std::vector<uint8_t>(2048));
    ArrayList<unsigned char> lds(4);
    lds.add(64);
    auto out = run(fw, new LdPowerPolicyParsedObject(TOKEN_LDSETPOWERPOLICY, &lds, TOKEN_MAX, 0));
    EXPECT_EQ("Adapter does not support Power savings on logical drives.\n", out.first);
    EXPECT_EQ(-1, out.second);
    ASSERT_EQ(1u, fw.calls.size());
    RaidManager::destroyAll();
}

}  // namespace

}  // namespace cp_ldpwpol_test
