// Cache drives on the practice controller: the adapter's room for them follows its OEM
// record's feature byte, which the default controller has set.
#include <string>

#include "tests/e2e/drill_fixture.h"

namespace adapter_cache_drives_test {
namespace {

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";

class CacheDrives : public drills::DrillSystem {};

TEST_F(CacheDrives, TheRoomFollowsTheFeature) {
    const struct {
        const char* feature;  // the OEM byte, "" for the default controller's
        const char* room;
        std::string added;
        int code;
    } cases[] = {
        {"", "512", kAccepted + "Adapter 0: Created VD 0\n\nExit Code: 0x00\n", 0},
        {"1", "512", kAccepted + "Adapter 0: Created VD 0\n\nExit Code: 0x00\n", 0},
        {"0", "0", kAccepted + "SSC is not supported \n\nExit Code: 0x01\n", 1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, runQuarnsim(dir_,
                                 {"init", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds", "sas-ssd"})
                         .code);
        // The default controller's OEM record reports the feature as 1.
        if (*c.feature) {
            quarnsim({"set", "/controllers/0/oem/lumidex", c.feature});
        } else {
            EXPECT_EQ(1, show("/controllers/0/oem/lumidex"));
        }
        const std::string info = tarnix({"-AdpAllInfo", "-a0"}).out;
        EXPECT_NE(std::string::npos, info.find("Max Configurable Lumidex Size: " + std::string(c.room) + " GB\n"))
            << c.feature;
        EXPECT_EQ(c.added, tarnix({"-CfgLumidexAdd", "-PhysDrv[252:0,252:1]", "-a0"}, c.code).out) << c.feature;
        EXPECT_EQ(c.code == 0, show("/controllers/0/config/virtualDrives").size() == 1u) << c.feature;
    }
}

}  // namespace
}  // namespace adapter_cache_drives_test
