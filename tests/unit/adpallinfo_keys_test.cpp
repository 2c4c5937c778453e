// POST delay from the firmware key list: the first text holding "delaySOD" decides,
// and the walk never leaves the 1,024-byte list.
#include "CpMgmt/CmdPro/AdAlInCp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace adpallinfo_keys_test {

namespace {

int delayOf(const std::vector<std::string>& texts) {
    uint8_t list[AdpAllInfoCp::KEY_LIST_BYTES] = {};
    size_t at = 4;
    for (const std::string& t : texts) {
        memcpy(list + at, t.c_str(), t.size() + 1);
        at += t.size() + 1;
    }
    return AdpAllInfoCp::postDelayFromKeys(list, sizeof list);
}

TEST(AdpAllInfoKeys, PostDelay) {
    EXPECT_EQ(90, delayOf({}));
    EXPECT_EQ(90, delayOf({"enableJBOD=1"}));
    EXPECT_EQ(5, delayOf({"delaySOD=5"}));
    EXPECT_EQ(0, delayOf({"delaySOD"}));
    EXPECT_EQ(0, delayOf({"delaySOD=", "delaySOD=4"}));
    EXPECT_EQ(-12, delayOf({"x=1", "pre delaySOD === -12x=9"}));
    EXPECT_EQ(7, delayOf({"a=delaySOD=7"}));
    EXPECT_EQ(90, delayOf({"", "delaySOD=3"}));  // an empty text ends the list
    EXPECT_EQ(2147483647, delayOf({"delaySOD=99999999999"}));

    // A text that runs to the end of the list without its zero byte.
    uint8_t list[AdpAllInfoCp::KEY_LIST_BYTES];
    memset(list, 'x', sizeof list);
    memcpy(list + sizeof list - 10, "delaySOD=8", 10);
    EXPECT_EQ(8, AdpAllInfoCp::postDelayFromKeys(list, sizeof list));
}

}  // namespace

}  // namespace adpallinfo_keys_test
