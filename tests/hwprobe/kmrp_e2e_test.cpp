// The configuration-service client through the host program: the readiness
// wait on the virtual clock, the request methods, replies that are not
// usable, the cabinet number and failures. The stand-in service records each
// call with the seconds elapsed on the caller's clock.
#include "tests/e2e/file_size_limit.h"
#include "tests/hwprobe/hwprobe_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace kmrp_e2e_test {

// Both ends count, in steps of ten seconds: from 0 to 50 gives six entries, "+0s" to "+50s". The
// text has to match the service log letter for letter, since the tests compare whole logs.
static std::vector<std::string> statusCalls(const char* method, int from, int to) {
    std::vector<std::string> calls;
    for (int t = from; t <= to; t += 10) calls.push_back("+" + std::to_string(t) + "s " + method + " status");
    return calls;
}

TEST(HwprobeKmrp, ReadinessWaitThenObject) {
    HwprobeRig rig;
    // Each status pair is a start second and the status from then on: 1 at first, 2 from second
    // 50. The polls at 0 to 40 therefore see 1 and the sixth, at 50, sees 2.
    rig.system(R"({"kmrp": {"status": [[0, 1], [50, 2]], "objects": {"0x0108": "CAB-X"}}})");
    // The "+" separates calls of one program run, so env looks at the environment of the same
    // process in which "set" published the value.
    RunResult r = rig.run({"Get_Chassis_ID_KMRP", "set", "+", "env", "CHASSISID"});
    EXPECT_EQ(r.out, "Get_Chassis_ID_KMRP = 0 \"CAB-X\"\nCHASSISID = \"CAB-X\"\n");
    std::vector<std::string> expected = {"+0s CmdRequest cabinet"};
    for (const std::string& c : statusCalls("CmdRequest", 0, 50)) expected.push_back(c);
    // The read carries the same second as the last poll: once the status is ready there is no
    // further wait. The cabinet request comes before the first poll.
    expected.push_back("+50s CmdRequest read 0x0108");
    EXPECT_EQ(rig.state()["kmrpLog"], nlohmann::json(expected));
    EXPECT_EQ(rig.state()["kmrpClient"], "HwprobeHost");
}

TEST(HwprobeKmrp, NeverReady) {
    HwprobeRig rig;
    rig.system(R"({"kmrp": {"status": [[0, 1]], "objects": {"0x0108": "CAB-X"}}})");
    // The object exists, but a service that stays at status 1 gives result 4 with empty text.
    // Nothing is published in that case, even though "set" asks for it.
    EXPECT_EQ(rig.run({"Get_Chassis_ID_KMRP", "set", "+", "env", "CHASSISID"}).out,
              "Get_Chassis_ID_KMRP = 4 \"\"\nCHASSISID unset\n");
    std::vector<std::string> expected = {"+0s CmdRequest cabinet"};
    // The wait includes second 300, which makes 31 status requests. The log ends there, so the
    // object is not read after the wait has run out.
    for (const std::string& c : statusCalls("CmdRequest", 0, 300)) expected.push_back(c);
    EXPECT_EQ(rig.state()["kmrpLog"], nlohmann::json(expected));
}

// Each query: its object, its variable, and how the method set and the reply
// decide the result.
TEST(HwprobeKmrp, Queries) {
    // The rows separate two stages of failure. Trouble before the service counts as ready gives 4,
    // while a read that fails or brings no data gives 55. Without a "methods" entry the requests
    // go through CmdRequest; where VCRequestEx and VCRequest are both offered, VCRequestEx is
    // taken. The 600-character object comes back as 511 characters with result 0, so a cut reply
    // still counts as success.
    struct Case {
        const char* name;
        std::string kmrp;
        std::vector<std::string> call;
        std::string out;
        // Shows how far the client got: an entry ending in "status" means that no object read
        // followed. It is empty where no call reached the log.
        std::string lastCall;
    } cases[] = {
        {"system board number",
         R"({"objects": {"0x0201": "K71405-D2939"}})",
         {"Get_Systemboard_Sachnummer_KMRP", "set", "+", "env", "SACHNUMMER"},
         "Get_Systemboard_Sachnummer_KMRP = 0 \"K71405-D2939\"\nSACHNUMMER = \"K71405-D2939\"\n",
         "+0s CmdRequest read 0x0201"},
        {"board model",
         R"({"objects": {"0x0208": "D2939"}})",
         {"Get_Systemboard_Model_KMRP", "set", "+", "env", "SYSTEMMODEL"},
         "Get_Systemboard_Model_KMRP = 0 \"D2939\"\nSYSTEMMODEL = \"D2939\"\n",
         "+0s CmdRequest read 0x0208"},
        {"cabinet model without publishing",
         R"({"objects": {"0x0608": "RACK"}})",
         {"Get_CabinetModel_KMRP", "+", "env", "CHASSISID"},
         "Get_CabinetModel_KMRP = 0 \"RACK\"\nCHASSISID unset\n",
         "+0s CmdRequest read 0x0608"},
        {"BIOS, status 3 is ready too",
         R"({"status": [[0, 3]], "objects": {"0xA006": "1.2"}})",
         {"Get_BIOS_Version"},
         "Get_BIOS_Version = 0 \"1.2\"\n",
         "+0s CmdRequest read 0xA006"},
        {"eight-argument method",
         R"({"methods": ["VCRequestEx", "VCRequest"], "objects": {"0x1B06": "fw"}})",
         {"Get_NWB_Firmware_KMRP"},
         "Get_NWB_Firmware_KMRP = 0 \"fw\"\n",
         "+0s VCRequestEx read 0x1B06"},
        {"seven-argument method",
         R"({"methods": ["VCRequest"], "objects": {"0x1B08": "nwb"}})",
         {"Get_NWB_Model_KMRP"},
         "Get_NWB_Model_KMRP = 0 \"nwb\"\n",
         "+0s VCRequest read 0x1B08"},
        {"status 255 answers through the header",
         R"({"statusReply": 255, "objects": {"0x1B08": "nwb"}})",
         {"Get_NWB_Model_KMRP"},
         "Get_NWB_Model_KMRP = 0 \"nwb\"\n",
         "+0s CmdRequest read 0x1B08"},
        {"status byte 255 is not usable",
         R"({"methods": ["VCRequestEx"], "statusReply": 255, "objects": {"0x1B08": "nwb"}})",
         {"Get_NWB_Model_KMRP"},
         "Get_NWB_Model_KMRP = 4 \"\"\n",
         "+0s VCRequestEx status"},
        {"reply without data",
         R"({})",
         {"Get_BIOS_Version"},
         "Get_BIOS_Version = 55 \"\"\n",
         "+0s CmdRequest read 0xA006"},
        {"status other than ready",
         R"({"status": [[0, 4]], "objects": {"0xA006": "1.2"}})",
         {"Get_BIOS_Version"},
         "Get_BIOS_Version = 4 \"\"\n",
         "+0s CmdRequest status"},
        {"no request method", R"({"methods": []})", {"Get_BIOS_Version"}, "Get_BIOS_Version = 4 \"\"\n", ""},
        {"status call fails",
         R"({"fail": ["status"]})",
         {"Get_BIOS_Version"},
         "Get_BIOS_Version = 4 \"\"\n",
         "+0s CmdRequest status"},
        {"object call fails",
         R"({"fail": ["read"], "objects": {"0xA006": "1.2"}})",
         {"Get_BIOS_Version"},
         "Get_BIOS_Version = 55 \"\"\n",
         "+0s CmdRequest read 0xA006"},
        {"reply longer than the buffer is cut",
         R"({"objects": {"0xA006": ")" + std::string(600, 'v') + R"("}})",
         {"Get_BIOS_Version"},
         "Get_BIOS_Version = 0 \"" + std::string(511, 'v') + "\"\n",
         "+0s CmdRequest read 0xA006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row keeps the log and the service settings of one row out of the
        // next.
        HwprobeRig rig;
        rig.system(R"({"kmrp": )" + c.kmrp + "}");
        EXPECT_EQ(rig.run(c.call).out, c.out);
        // The state has no kmrpLog entry until a call is recorded, so the row without request
        // methods needs the empty array as a default.
        nlohmann::json log = rig.state().value("kmrpLog", nlohmann::json::array());
        // The emptiness test has to come first, because back() on an empty array is undefined.
        EXPECT_EQ(log.empty() ? "" : log.back().get<std::string>(), c.lastCall);
    }
}

// A number offered as a property is taken through ServerCabinetNumber; otherwise a cabinet request
// is sent. The reply 517 does not fit in one byte, so it shows that more than the low byte is
// used. A reply without data reads as cabinet 0 with result 0. In the last row the status request
// fails, so the result is 4 and the replied 2 is not reported.
TEST(HwprobeKmrp, CabinetNumber) {
    struct Case {
        const char* kmrp;
        const char* out;
        const char* firstCall;
    } cases[] = {
        {R"({"cabinetProperty": 3})", "Get_CabinetNumber_KMRP = 0 cabinet 3\n", "+0s ServerCabinetNumber"},
        {R"({"cabinetReply": 517})", "Get_CabinetNumber_KMRP = 0 cabinet 517\n", "+0s CmdRequest cabinet"},
        {R"({})", "Get_CabinetNumber_KMRP = 0 cabinet 0\n", "+0s CmdRequest cabinet"},
        {R"({"cabinetReply": 2, "status": [[0, 1]], "fail": ["status"]})",
         "Get_CabinetNumber_KMRP = 4 cabinet 3735928559\n", "+0s CmdRequest cabinet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kmrp);
        HwprobeRig rig;
        // The first literal is made a std::string because kmrp is a plain pointer here, and two
        // pointers cannot be joined with +.
        rig.system(std::string(R"({"kmrp": )") + c.kmrp + "}");
        EXPECT_EQ(rig.run({"Get_CabinetNumber_KMRP"}).out, c.out);
        // Just the first entry is compared, as status requests can follow it in the log.
        EXPECT_EQ(rig.state()["kmrpLog"][0], c.firstCall);
    }
}

TEST(HwprobeKmrp, NoServiceOrNoBuffer) {
    HwprobeRig rig;
    rig.system(R"({"kmrp": {"objects": {"0x0108": "CAB"}}})");
    // A null buffer is answered with 3 before the service is called, which the missing log below
    // confirms.
    EXPECT_EQ(rig.run({"Get_Chassis_ID_KMRP", "null", "+", "Get_CabinetNumber_KMRP", "null"}).out,
              "Get_Chassis_ID_KMRP = 3 \"\"\nGet_CabinetNumber_KMRP = 3 cabinet 3735928559\n");
    EXPECT_FALSE(rig.state().contains("kmrpLog"));
    // With null for the classes there is no service to reach. The result is 55, unlike the 4 of a
    // service that is reached but does not become ready.
    rig.system(R"({"com": {"classes": null}})");
    EXPECT_EQ(rig.run({"Get_Chassis_ID_KMRP"}).out, "Get_Chassis_ID_KMRP = 55 \"\"\n");
    EXPECT_FALSE(rig.state().contains("kmrpLog"));
}

}  // namespace kmrp_e2e_test

namespace kmrp_e2e_test {

// A call whose record the stand-in cannot save (a full disk) fails, as a
// service that cannot log its requests refuses them; the state stays as it was.
TEST(HwprobeKmrp, ACallThatCannotBeRecordedFails) {
    HwprobeRig rig;
    // Larger than the room left, so that no save of it fits.
    rig.system(R"({"kmrp": {"objects": {"0xA006": "1.2"}}, "padding": ")" + std::string(64 * 1024, 'x') + "\"}");
    // Taken before the limit applies, so that the comparison at the end covers the whole state,
    // padding included.
    const nlohmann::json before = rig.state();
    RunResult r;
    {
        // The limit of 32 KiB lies below the 64 KiB of padding alone. The block confines it to
        // this one run, and r is declared outside so that the output outlives it.
        FileSizeLimit room(32 * 1024);
        r = rig.run({"Get_BIOS_Version", "+", "Get_CabinetNumber_KMRP"});
    }
    // A cabinet request answered without data would read as cabinet 0.
    EXPECT_EQ(r.out, "Get_BIOS_Version = 4 \"\"\nGet_CabinetNumber_KMRP = 4 cabinet 3735928559\n");
    // Equality rules out a shortened file as well as a half-written log entry.
    EXPECT_EQ(rig.state(), before);
}

}  // namespace kmrp_e2e_test

namespace kmrp_e2e_test {

// The service stand-in records its calls under the state's lock, as every writer
// of the state does: registry writes of one program beside service calls of
// another keep each other's changes.
TEST(HwprobeKmrp, ServiceCallsBesideRegistryWritesKeepEveryChange) {
    HwprobeRig rig;
    // Large enough that a load and a save take their time.
    rig.system(R"({"kmrp": {"objects": {"0x0108": "CAB"}}, "padding": ")" + std::string(256 * 1024, 'x') + "\"}");
    // The key has to exist before the two programs start, so that the writer finds it at once.
    // ASSERT ends the test here, as the later checks mean nothing without it.
    ASSERT_EQ(rig.run({"createQWNkey"}).out, "createQWNkey = 0\n");
    constexpr int kCalls = 15;
    const std::string key = "SOFTWARE\\Morvath\\Velnor Suite\\Varnel";
    std::vector<std::string> writes, queries;
    for (int i = 0; i < kCalls; i++) {
        // Each write uses its own value name, V0 to V14. A change lost to the other program then
        // shows as a missing name instead of being hidden by a later write.
        for (const std::string& a : {std::string("setRegistryValue"), key, "V" + std::to_string(i), std::string("x")})
            writes.push_back(a);
        queries.push_back("Get_Chassis_ID_KMRP");
        // The separator stands between calls, not after the last one.
        if (i + 1 < kCalls) {
            writes.push_back("+");
            queries.push_back("+");
        }
    }
    RunResult wrote, asked;
    // One program runs on this thread and the other on the main thread, each storing into its own
    // result, so the two results need no lock.
    std::thread writer([&] { wrote = rig.run(writes); });
    asked = rig.run(queries);
    // The join must come before wrote is read. It must also be reached on every path, since
    // destroying a thread that is still joinable ends the process; no ASSERT stands between start
    // and join.
    writer.join();
    std::string wantWrites, wantQueries;
    for (int i = 0; i < kCalls; i++) {
        wantWrites += "setRegistryValue = 0\n";
        wantQueries += "Get_Chassis_ID_KMRP = 0 \"CAB\"\n";
    }
    EXPECT_EQ(wrote.out, wantWrites);
    EXPECT_EQ(asked.out, wantQueries);
    const nlohmann::json values = rig.frameworkKey();
    for (int i = 0; i < kCalls; i++) EXPECT_TRUE(values.contains("V" + std::to_string(i))) << i;
    // Each query: the cabinet request, one status request and the object's read.
    EXPECT_EQ(rig.state()["kmrpLog"].size(), size_t(3 * kCalls));
}

}  // namespace kmrp_e2e_test
