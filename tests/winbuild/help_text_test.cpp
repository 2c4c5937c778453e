// The help texts of the Windows build, compiled here with its build switch: the
// usage with the snapshot rows, the SNAPSHOT topic and the OEM id 8 banner,
// against the golden bytes of tests/e2e/golden/help/win/oemN/.
#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <sstream>
#include <string>

#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "cli/HelpText.h"

namespace {
std::string g_out;
}

// The output sink of this test: everything printed is collected in g_out.
int printMessage(MessageCode code, ...) {
    EXPECT_EQ(code, 1u);
    va_list args;
    va_start(args, code);
    g_out += va_arg(args, const char*);
    va_end(args);
    return 0;
}

void printString(const apstring& text) { g_out += text.c_str(); }

namespace {

std::string golden(int oem, const char* name) {
    std::ifstream in(std::string(TARNIX_GOLDEN_DIR) + "/win/oem" + std::to_string(oem) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

TEST(WindowsHelp, UsageAndSnapshotTopicMatchTheirGoldenBytes) {
    for (int oem : {1, 2, 8}) {
        for (const char* word : {"DEFAULT", "SNAPSHOT"}) {
            const HelpTopic* topic = helptext::findTopic(word, static_cast<unsigned char>(oem));
            ASSERT_NE(topic, nullptr) << word;
            g_out.clear();
            helptext::printTopic(topic, static_cast<unsigned char>(oem));
            EXPECT_EQ(g_out, golden(oem, word)) << "OEM " << oem << " " << word;
        }
    }
}

// SNAPSHOT is compared after PREVENTPIIMPORT and before SHOWSUMMARY.
TEST(WindowsHelp, SnapshotStandsBetweenPreventPIImportAndShowSummary) {
    size_t count = 0;
    const HelpTopic* topics = helptext::topics(&count);
    size_t k = 0;
    while (k < count && std::string(topics[k].word) != "SNAPSHOT") ++k;
    ASSERT_LT(k, count);
    ASSERT_TRUE(k > 0 && k + 1 < count);
    EXPECT_STREQ(topics[k - 1].word, "PREVENTPIIMPORT");
    EXPECT_STREQ(topics[k + 1].word, "SHOWSUMMARY");
}

TEST(WindowsHelp, BannerOfOemId8) {
    g_out.clear();
    helptext::printBanner(8);
    EXPECT_EQ(g_out, "\n\tHalvern(R) RAID Command Line Utilities Version 2\n\t\tVer 8.03.07 Mar 2, 2012\n\n");
    g_out.clear();
    helptext::printBanner(2);
    EXPECT_EQ(g_out, "\n      Tarnix SAS RAID Management Tool  Ver 8.03.07 Mar 2, 2012\n\n");
}

}  // namespace
