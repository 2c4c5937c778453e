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
    EXPECT_NE(text.find("[UpdCommands]\n"), std::string::npos);
    std::string update = text.substr(text.find("[UpdCommands]\n"),
                                     text.find("[Commands]\n") - text.find("[UpdCommands]\n"));
    EXPECT_EQ(update.find("\n0   - "), std::string::npos) << update;
    EXPECT_NE(update.find("\n1 000 WinTarnix -AdpGetTime -a0 -NoLog\n"), std::string::npos) << update;
    EXPECT_NE(text.find("[Commands]\n"), std::string::npos);
    EXPECT_NE(text.substr(text.find("[Commands]\n")).find("\n0   - WinTarnix -AdpGetTime -a0 -NoLog\n"),
              std::string::npos)
        << text;
}

}  // namespace

}  // namespace sample_test
