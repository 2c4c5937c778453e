// The sample argument file shipped in seqrun/examples/, run as the README runs
// it: the engine's call in a copy of it, with WinTarnix on PATH answering from
// the controller simulator.
#include "tests/seqrun/seqrun_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sample_test {

namespace {

std::string readSample() {
    std::ifstream in(TARNIX_SEQRUN_SAMPLE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SeqrunSample, RunsItsUpdateSectionEndToEnd) {
    std::string sample = readSample();
    ASSERT_NE(sample.find("[UpdCommands]\r\n"), std::string::npos) << "no sample at " TARNIX_SEQRUN_SAMPLE;
    SeqrunPackage pkg;
    pkg.argFile(sample, "wq.arg", true);
    const char* path = getenv("PATH");
    RunResult r = pkg.run({"autonomic", "-n", "-d", "-update"},
                          {{"PATH", binDir() + ":" + (path ? path : "/usr/bin:/bin")},
                           {"QUARNLIB_SIM_STATE", pkg.sys().file("quarnlib-sim.json")}});
    EXPECT_EQ(r.code, 0) << r.out << pkg.log();
    EXPECT_NE(r.out.find("Adapter 0:\n    Date: "), std::string::npos) << r.out;
    std::string log = pkg.log();
    EXPECT_NE(log.find("exec command <WinTarnix -AdpGetTime -a0 -NoLog>\n . . . returned 0\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Seqrun returns error 0x0\n"), std::string::npos) << log;
    // Every line of the update section done with status 0; the force section untouched.
    std::string text = pkg.argText();
    size_t update = text.find("[UpdCommands]\n"), force = text.find("[Commands]\n");
    ASSERT_NE(update, std::string::npos) << text;
    ASSERT_NE(force, std::string::npos) << text;
    ASSERT_LT(update, force) << text;
    std::string updateSection = text.substr(update, force - update);
    EXPECT_EQ(updateSection.find("\n0   - "), std::string::npos) << updateSection;
    EXPECT_NE(updateSection.find("\n1 000 WinTarnix -AdpGetTime -a0 -NoLog\n"), std::string::npos) << updateSection;
    EXPECT_NE(text.substr(force).find("\n0   - WinTarnix -AdpGetTime -a0 -NoLog\n"), std::string::npos) << text;
}

}  // namespace

}  // namespace sample_test
