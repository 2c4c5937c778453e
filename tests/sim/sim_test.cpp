// Controller simulator: command blocks, state file, faults, trace, bounds.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <atomic>
#include <set>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <dirent.h>

#include "sim/ConfigState.h"
#include "sim/LibBlock.h"
#include "sim/SimCore.h"
#include "tests/sim/sim_fixture.h"
#include "sim/SimState.h"
#include "sim/dcmd_cfg.h"
#include "sim/DriveSecurity.h"
#include "raid/MfcDefaults.h"

namespace sim_test {

namespace {

using sim::Json;

// Handlers only these tests use (opcodes no firmware record uses).
int echoHandler(sim::Request& rq) {
    // Answers the mailbox in the data and returns a changed mailbox.
    rq.put32(0, rq.mbox[0]);
    rq.put32(4, rq.length());
    rq.mbox[1] = 0xCAFE0000u | rq.mboxU16(0);
    rq.mbox[2] = 0x11223344u;
    return rq.get8(8) == 0x5A ? 0x2E : sim::kStOk;  // data in reached the handler
}
SIM_DCMD(0x7F000001, echoHandler);

int overrunHandler(sim::Request& rq) {
    // Tries to fill 4 KiB whatever it was given.
    for (size_t i = 0; i < 4096; i += 4) rq.put32(i, 0xDEADBEEF);
    rq.putText(4090, 32, "a text past the end");
    return sim::kStOk;
}
SIM_DCMD(0x7F000002, overrunHandler);

int dirtyHandler(sim::Request& rq) {
    rq.controller()["properties"]["rebuildRate"] = rq.mbox[0];
    rq.markDirty();
    return sim::kStOk;
}
SIM_DCMD(0x7F000003, dirtyHandler);

int scsiEcho(sim::Request& rq) {
    rq.put16(0, rq.deviceId());
    rq.put8(2, rq.cdb()[1]);
    rq.setTransferred(3);
    rq.setScsiStatus(rq.cdb()[1] == 0xEE ? sim::kScsiCheckCondition : sim::kScsiGood);
    return sim::kStOk;
}
SIM_PASSTHROUGH(0xC7, scsiEcho);

// A SCSI command that changes the state when its byte 1 is 1.
int scsiChange(sim::Request& rq) {
    if (rq.cdb()[1] == 1) {
        rq.controller()["properties"]["rebuildRate"] = 40;
        rq.markDirty();
    }
    return sim::kStOk;
}
SIM_PASSTHROUGH(0xC8, scsiChange);

class Sim : public SimDir {
protected:
    void SetUp() override {
        SimDir::SetUp();
        trace_ = dir_ + "/trace.txt";
        setenv("QUARNLIB_SIM_TRACE", trace_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QUARNLIB_SIM_TRACE");
        SimDir::TearDown();
    }

    std::vector<uint32_t> controllerIds() {
        uint8_t reply[68] = {};
        EXPECT_EQ(request(0, 3, 0, reply, sizeof reply), 0);
        uint16_t count;
        memcpy(&count, reply, 2);
        std::vector<uint32_t> ids;
        for (unsigned i = 0; i < count && i < 16; ++i) {
            uint32_t id;
            memcpy(&id, reply + 4 + 4 * i, 4);
            ids.push_back(id);
        }
        return ids;
    }

    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // quarnsim's standard output and error together, and its exit status.
    std::string quarnsimOutput(const std::string& args, int& code) {
        std::string cmd = "'" QUARNSIM_PATH "' " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        int status = pclose(p);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }

    std::string trace_;
};

TEST_F(Sim, MissingStateFileIsCreatedFromTheDefaultSystem) {
    uint8_t init[68] = {};
    EXPECT_EQ(request(0, 0, 0, init, sizeof init), 0);
    Json s = sim::readStateFile(state_);
    ASSERT_TRUE(s.is_object());
    ASSERT_EQ(s["controllers"].size(), 1u);
    const Json& c = s["controllers"][0];
    EXPECT_EQ(c["enclosures"].size(), 2u);
    EXPECT_TRUE(c["battery"]["present"].get<bool>());
    std::set<std::string> kinds;
    int outside = 0;
    for (const Json& d : c["drives"]) {
        kinds.insert(d["interface"].get<std::string>() + "-" + d["media"].get<std::string>());
        EXPECT_EQ(d["state"], 0);
        EXPECT_GT(d["rawBlocks"].get<uint64_t>(), d["coercedBlocks"].get<uint64_t>());
        if (d["enclosureId"] == 0xFFFF) ++outside;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"SAS-HDD", "SAS-SSD", "SATA-HDD", "SATA-SSD"}));
    EXPECT_EQ(outside, 1);
    for (const char* key : {"config", "foreignConfigs", "events", "backgroundOps", "security", "properties"})
        EXPECT_TRUE(c.contains(key)) << key;
    EXPECT_TRUE(s["clock"].is_number_unsigned());
}

TEST_F(Sim, ControllerListAndInformationFollowTheStateFile) {
    ASSERT_EQ(quarnsim("init --controllers 3 --drives 4"), 0);
    std::vector<uint32_t> ids = controllerIds();
    ASSERT_EQ(ids.size(), 3u);
    for (uint32_t id : ids) {
        uint8_t info[2048] = {};
        ASSERT_EQ(request(1, 0, id, info, sizeof info), 0);
        uint16_t vendor;
        memcpy(&vendor, info, 2);
        EXPECT_NE(vendor, 0);
        EXPECT_STREQ(reinterpret_cast<char*>(info + 1344), "Corvane RC-9480 8i");
    }
    uint8_t info[2048];
    EXPECT_EQ(request(1, 0, 0x7777, info, sizeof info), 0x800A);
    EXPECT_EQ(dcmd(0x7777, 0x01010000, info, sizeof info), 0x800A);
}

TEST_F(Sim, ControllerListWritesNoMoreThanSixteenIds) {
    ASSERT_EQ(quarnsim("init --controllers 20 --drives 0"), 0);
    uint8_t reply[68 + 16];
    memset(reply, 0xAA, sizeof reply);
    ASSERT_EQ(request(0, 3, 0, reply, 68), 0);
    uint16_t count;
    memcpy(&count, reply, 2);
    EXPECT_EQ(count, 20);
    uint32_t last;
    memcpy(&last, reply + 64, 4);
    EXPECT_EQ(last, 0x100u + 15);
    for (size_t i = 68; i < sizeof reply; ++i) ASSERT_EQ(reply[i], 0xAA) << i;
}

TEST_F(Sim, EveryControllersDrivesHaveSerialNumbersOfTheirOwn) {
    // Controllers 0, 25, 26 and 27 end in the letters A, Z, AA and AB.
    ASSERT_EQ(quarnsim("init --controllers 28 --drives 2 --kinds sas-hdd"), 0);
    const Json s = sim::readStateFile(state_);
    std::set<std::string> serials;
    size_t drives = 0;
    for (const Json& c : s["controllers"])
        for (const Json& d : c["drives"]) {
            serials.insert(d["serial"].get<std::string>());
            ++drives;
        }
    EXPECT_EQ(drives, 56u);
    EXPECT_EQ(serials.size(), drives);
    const auto serialAt = [&](int c) { return s["controllers"][c]["drives"][0]["serial"].get<std::string>(); };
    EXPECT_EQ(serialAt(0), "WBN0A2A700");
    EXPECT_EQ(serialAt(25), "WBN0Z2A700");
    EXPECT_EQ(serialAt(26), "WBN0AA2A700");
    EXPECT_EQ(serialAt(27), "WBN0AB2A700");
}

TEST_F(Sim, ReadOnlyRequestsLeaveTheFileAloneAndChangesAreSavedAtomically) {
    std::vector<uint32_t> ids = controllerIds();
    ASSERT_EQ(ids.size(), 1u);
    struct stat before, after;
    ASSERT_EQ(stat(state_.c_str(), &before), 0);
    uint8_t info[2048];
    ASSERT_EQ(dcmd(ids[0], 0x01010000, info, sizeof info), 0);
    ASSERT_EQ(stat(state_.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A change replaces the file by rename; readers never see a partial file.
    // Holding the old file open keeps its inode number from being reused.
    int keepOld = open(state_.c_str(), O_RDONLY);
    ASSERT_GE(keepOld, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    std::thread reader([&] {
        while (!stop) {
            std::ifstream in(state_, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            if (Json::parse(ss.str(), nullptr, false).is_discarded()) ++bad;
            ++reads;
        }
    });
    sim::DcmdBlock blk;
    for (uint32_t rate = 1; rate <= 40; ++rate) ASSERT_EQ(dcmd(ids[0], 0x7F000003, nullptr, 0, 0, blk, rate), 0);
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(reads, 0);
    ASSERT_EQ(stat(state_.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    close(keepOld);
    EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["properties"]["rebuildRate"], 40);

    // No temporary file is left behind.
    DIR* d = opendir(dir_.c_str());
    ASSERT_NE(d, nullptr);
    std::set<std::string> names;
    while (dirent* e = readdir(d)) names.insert(e->d_name);
    closedir(d);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "state.json", "state.json.lock", "trace.txt"}));
}

TEST_F(Sim, EachRequestSeesAndKeepsAnotherProgramsChanges) {
    ASSERT_EQ(controllerIds().size(), 1u);
    // Another program rewrites the file; the next request reads it again and
    // a change writes back on top of it, losing nothing.
    ASSERT_EQ(quarnsim("init --controllers 2"), 0);
    ASSERT_EQ(controllerIds().size(), 2u);
    sim::DcmdBlock blk;
    ASSERT_EQ(dcmd(0x100, 0x7F000003, nullptr, 0, 0, blk, 7), 0);
    Json s = sim::readStateFile(state_);
    ASSERT_EQ(s["controllers"].size(), 2u);
    EXPECT_EQ(s["controllers"][0]["properties"]["rebuildRate"], 7);
}

// The library keeps the file it read open to notice changes: every way another
// program can change what the name holds is seen by the next request.
TEST_F(Sim, EachWayOfReplacingTheFileIsSeenByTheNextRequest) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        size_t controllers;
    } cases[] = {
        {"saved by another program", [this](const std::string&) { ASSERT_EQ(quarnsim("init --controllers 2"), 0); }, 2},
        {"moved aside, then a new one made",
         [this](const std::string& aside) {
             ASSERT_EQ(rename(state_.c_str(), aside.c_str()), 0);
             ASSERT_EQ(quarnsim("init --controllers 3"), 0);
         },
         3},
        {"moved aside, another moved in",
         [this](const std::string& aside) {
             ASSERT_EQ(link(state_.c_str(), aside.c_str()), 0);  // the old file keeps a name
             Json s = sim::readStateFile(state_);
             s["controllers"].push_back(s["controllers"][0]);
             s["controllers"][1]["libraryId"] = 0x101;
             std::ofstream(aside + ".new") << s.dump();
             ASSERT_EQ(rename((aside + ".new").c_str(), state_.c_str()), 0);
         },
         2},
        {"rewritten in place",
         [this](const std::string&) {
             Json s = sim::readStateFile(state_);
             s["controllers"] = Json::array();
             std::ofstream(state_) << s.dump();
         },
         0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(quarnsim("init"), 0);
        ASSERT_EQ(controllerIds().size(), 1u) << c.name;
        std::string aside = dir_ + "/aside.json";
        unlink(aside.c_str());
        c.change(aside);
        EXPECT_EQ(controllerIds().size(), c.controllers) << c.name;
    }
}

TEST_F(Sim, UnreadableStateFileFailsRequests) {
    std::ofstream(state_) << "{ not json";
    uint8_t reply[68] = {};
    EXPECT_NE(request(0, 3, 0, reply, sizeof reply), 0);
    EXPECT_EQ(readFile(state_), "{ not json");
}

TEST_F(Sim, FaultsAnswerTheirStatusForTheNextCalls) {
    ASSERT_EQ(quarnsim("init --controllers 3 --drives 2"), 0);
    struct Case {
        const char* fault;          // quarnsim fault arguments
        std::vector<int> expected;  // statuses of successive calls
        int which;  // 0 dcmd 0x01010000 on controller 0, 1 ctrlinfo on ctrl 1, 2 ctrlinfo on ctrl 0, 3 ctrllist, 4
                    // INQUIRY-like pass-through
    };
    const Case cases[] = {
        {"0x01010000 0x0C 2", {0x0C, 0x0C, 0}, 0},
        {"0x02020000 0x0C 2", {0, 0}, 0},  // another opcode
        {"ctrlinfo 0x800A --controller 1", {0x800A, 0}, 1},
        {"ctrlinfo 0x800A --controller 1", {0, 0}, 2},  // only that controller
        {"ctrllist 0x8001 always", {0x8001, 0x8001, 0x8001}, 3},
        {"pd:0xC7 0x2D", {0x2D, 0}, 4},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(quarnsim("fault clear"), 0);
        ASSERT_EQ(quarnsim(std::string("fault ") + c.fault), 0) << c.fault;
        // A fresh state path makes this process read the faults just written.
        std::string copy = state_ + "." + std::to_string(&c - cases);
        ASSERT_EQ(system(("cp '" + state_ + "' '" + copy + "'").c_str()), 0);
        setenv("QUARNLIB_SIM_STATE", copy.c_str(), 1);
        std::vector<int> got;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            uint8_t buf[2048] = {};
            uint8_t pt[64 + 16] = {};
            sim::PassThroughBlock* hdr = reinterpret_cast<sim::PassThroughBlock*>(pt);
            switch (c.which) {
            case 0: got.push_back(dcmd(0x100, 0x01010000, buf, 2048)); break;
            case 1: got.push_back(request(1, 0, 0x101, buf, 2048)); break;
            case 2: got.push_back(request(1, 0, 0x100, buf, 2048)); break;
            case 3: got.push_back(request(0, 3, 0, buf, 68)); break;
            case 4:
                hdr->deviceId = 8;
                hdr->direction = 2;
                hdr->cdbLength = 6;
                hdr->cdb[0] = 0xC7;
                hdr->dataLength = 16;
                got.push_back(request(6, 0, 0x100, pt, sizeof pt, 8));
                break;
            }
        }
        EXPECT_EQ(got, c.expected) << c.fault;
        setenv("QUARNLIB_SIM_STATE", state_.c_str(), 1);
    }
    // Spent faults are removed from the file.
    Json s = sim::readStateFile(state_ + ".0");
    EXPECT_EQ(s["faults"], Json::array());
}

TEST_F(Sim, UnknownOpcodeAnswersInvalidOpcode) {
    uint8_t buf[64];
    memset(buf, 0x5C, sizeof buf);
    sim::DcmdBlock blk;
    EXPECT_EQ(dcmd(0x100, 0x7E7E7E7E, buf, sizeof buf, 2, blk, 1, 2, 3), sim::kStInvalidOpcode);
    EXPECT_EQ(sim::kStInvalidOpcode, 2);
    for (uint8_t b : buf) ASSERT_EQ(b, 0x5C);
    EXPECT_EQ(blk.mbox[0], 1u);
    EXPECT_EQ(blk.mbox[2], 3u);
    EXPECT_TRUE(sim::duplicateRegistrations().empty());
}

TEST_F(Sim, MailboxAndDataMoveByDirection) {
    struct Case {
        uint8_t dir;
        bool dataOut;  // handler's data reaches the caller
        int status;    // 0x2E when the caller's data reached the handler
    };
    const Case cases[] = {{0, false, 0}, {1, false, 0x2E}, {2, true, 0}, {3, true, 0x2E}};
    for (const Case& c : cases) {
        uint8_t buf[16] = {};
        buf[8] = 0x5A;
        sim::DcmdBlock blk;
        EXPECT_EQ(dcmd(0x100, 0x7F000001, buf, sizeof buf, c.dir, blk, 0xABCD1234), c.status) << int(c.dir);
        uint32_t first;
        memcpy(&first, buf, 4);
        EXPECT_EQ(first, c.dataOut ? 0xABCD1234u : 0u) << int(c.dir);
        EXPECT_EQ(blk.mbox[1], 0xCAFE1234u);
        EXPECT_EQ(blk.mbox[2], 0x11223344u);
    }
}

TEST_F(Sim, HandlersNeverWritePastTheGivenLength) {
    for (uint32_t len : {0u, 1u, 100u, 2047u}) {
        std::vector<uint8_t> buf(len + 64, 0xAA);
        for (uint32_t op : {0x01010000u, 0x7F000002u}) {
            std::fill(buf.begin(), buf.end(), 0xAA);
            EXPECT_EQ(dcmd(0x100, op, len ? buf.data() : nullptr, len), 0);
            for (size_t i = len; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xAA) << op << " " << len << " " << i;
        }
    }
    // The controller information request with a short area: the PCI ids only.
    uint8_t info[8 + 8];
    memset(info, 0xAA, sizeof info);
    EXPECT_EQ(request(1, 0, 0x100, info, 8), 0);
    for (size_t i = 8; i < sizeof info; ++i) EXPECT_EQ(info[i], 0xAA);

    // A pass-through whose length field claims more than the area holds.
    std::vector<uint8_t> pt(64 + 2 + 8, 0xAA);
    sim::PassThroughBlock* hdr = reinterpret_cast<sim::PassThroughBlock*>(pt.data());
    memset(hdr, 0, sizeof *hdr);
    hdr->deviceId = 8;
    hdr->direction = 2;
    hdr->cdbLength = 6;
    hdr->cdb[0] = 0xC7;
    hdr->dataLength = 4096;
    EXPECT_EQ(request(6, 0, 0x100, pt.data(), 64 + 2, 8), 0);
    EXPECT_EQ(hdr->dataLength, 2u);
    for (size_t i = 66; i < pt.size(); ++i) EXPECT_EQ(pt[i], 0xAA);

    // Blocks too small for their request are refused.
    uint8_t small[40] = {};
    EXPECT_EQ(request(6, 3, 0x100, small, sizeof(sim::DcmdBlock) - 1), sim::kLibBadBlock);
    EXPECT_EQ(request(6, 0, 0x100, small, 63), sim::kLibBadBlock);
    EXPECT_EQ(request(0, 3, 0, small, 3), sim::kLibBadBlock);
    EXPECT_EQ(request(9, 9, 0x100, small, sizeof small), sim::kLibBadRequest);
}

// Members the state check refuses may still reach a handler some other way (a
// handler's own write, a state read before the check knew them): the readers of
// record offsets, bytes and hexadecimal texts pass over what does not fit and
// keep the rest, instead of throwing out of the library.
TEST(SimHandlers, AMisfitThatReachesAReaderIsPassedOver) {
    const struct {
        const char* what;
        uint32_t opcode;
        Json controller;
        uint32_t length, mbox1;
        std::vector<std::pair<size_t, uint8_t>> bytes;  // expected in the answer
    } cases[] = {
        {"information raw bytes",
         0x01010000,
         {{"info", {{"rawBytes", {{"abc", {1}}, {"1950", {7, "x", 300, 9}}, {"0x5F4", {5}}, {"99999", {4}}}}}}},
         2048,
         0,
         {{1950, 7}, {1953, 9}, {0x5F4, 5}}},
        {"BIOS raw bytes",
         0x010C0100,
         {{"bios", {{"rawBytes", {{"zz", 1}, {"5", 0x5A}, {"6", 256}, {"7", Json::array()}}}}}},
         64,
         0,
         {{5, 0x5A}, {6, 0}, {7, 0}}},
        {"longest commands",
         0x0A020000,
         {{"drives", {{{"deviceId", 0}, {"dpm", {{"longest", {{{"start", 1}, {"cdb", "2A0zFF"}}}}}}}}}},
         400,
         2,
         {{12, 1}, {24, 0x2A}, {25, 0}, {26, 0}}},
    };
    for (const auto& c : cases) {
        Json system = Json::object(), ctrl = c.controller;
        std::vector<uint8_t> data(c.length, 0xEE);
        sim::Request rq(sim::Request::kDcmd, system, ctrl, c.opcode, sim::kDirFromCtrl, data);
        rq.mbox[1] = c.mbox1;
        sim::Handler h = sim::findDcmdHandler(c.opcode);
        ASSERT_NE(h, nullptr) << c.what;
        EXPECT_EQ(h(rq), sim::kStOk) << c.what;
        for (const auto& b : c.bytes) EXPECT_EQ(data[b.first], b.second) << c.what << " @" << b.first;
    }
    // A download goes on from a digest it cannot read as from a fresh one.
    Json system = Json::object();
    Json ctrl = {{"flash", {{"open", true}, {"size", 4}, {"received", 0}, {"digest", "not hex"}}}};
    std::vector<uint8_t> chunk = {1, 2, 3, 4};
    sim::Request rq(sim::Request::kDcmd, system, ctrl, 0x010F0200, sim::kDirToCtrl, chunk);
    EXPECT_EQ(sim::findDcmdHandler(0x010F0200)(rq), sim::kStOk);
    EXPECT_EQ(ctrl["flash"]["digest"], "be7a5e775165785d");
}

// A header the kept tail holds whole, ending where the next chunk starts, was
// read with the chunks before: the walk does not list that part again.
TEST_F(Sim, AHeaderWholeInTheKeptTailIsListedOnce) {
    const uint32_t kHeader = 1084;
    std::vector<uint8_t> header(kHeader, 0);
    memcpy(header.data(), "CV94", 4);
    header[0x1A] = 0x01;  // the part's size: 0x10000
    Json system = Json::object();
    Json ctrl = {{"flash",
                  {{"open", true},
                   {"size", kHeader + 16},
                   {"received", kHeader},
                   {"tail", header},
                   {"nextPart", 0},
                   {"components", Json::array({{{"tag", "APP "}, {"version", "listed"}}})}}}};
    std::vector<uint8_t> chunk(16, 0);
    sim::Request rq(sim::Request::kDcmd, system, ctrl, 0x010F0200, sim::kDirToCtrl, chunk);
    rq.mbox[0] = kHeader;
    ASSERT_EQ(sim::findDcmdHandler(0x010F0200)(rq), sim::kStOk);
    EXPECT_EQ(ctrl["flash"]["components"].size(), 1u) << ctrl["flash"]["components"].dump();
}

// The row rule's size: a drive that gives no coerced size has none, so it takes
// no row of even one block per drive; one of that one block does.
TEST_F(Sim, ARowNeedsTheArraysSizeOnTheDrive) {
    const struct {
        const char* what;
        Json drive;
        int status;
    } rows[] = {
        {"no coerced size", {{"deviceId", 9}, {"state", 0}}, sim::kStNoCapacity},
        {"none", {{"deviceId", 9}, {"state", 0}, {"coercedBlocks", 0}}, sim::kStNoCapacity},
        {"the array's one block", {{"deviceId", 9}, {"state", 0}, {"coercedBlocks", 1}}, sim::kStOk},
    };
    for (const auto& row : rows) {
        Json ctrl = {{"drives", Json::array({row.drive})}, {"config", Json::object()}};
        const Json array = {{"ref", 0}, {"sizeBlocks", 1}, {"drives", Json::array()}};
        EXPECT_EQ(simcfg::mayTakeRow(ctrl, array, row.drive), row.status) << row.what;
    }
}

// The row rule's order: a drive that breaks several of its rules is refused with the
// first one's status (state, work, lock, size, security, kind).
TEST_F(Sim, ARowRefusesWithTheFirstRuleADriveBreaks) {
    const Json member = {{"deviceId", 1}, {"state", 24}, {"interface", "SAS"}, {"coercedBlocks", 100}};
    auto drive = [](const char* interface, bool encrypts, uint64_t blocks, bool locked) {
        return Json{{"deviceId", 9},
                    {"state", 0},
                    {"interface", interface},
                    {"coercedBlocks", blocks},
                    {"security", {{"fdeCapable", encrypts}, {"locked", locked}}}};
    };
    const struct {
        const char* what;
        Json drive;
        int status;
    } rows[] = {
        {"locked, small, plain, SATA", drive("SATA", false, 10, true), simsec::kStDriveLocked},
        {"small, plain, SATA", drive("SATA", false, 10, false), sim::kStNoCapacity},
        {"plain, SATA", drive("SATA", false, 100, false), sim::kStPlainDrive},
        {"SATA", drive("SATA", true, 100, false), sim::kStInvalidParameter},
        {"none", drive("SAS", true, 100, false), sim::kStOk},
    };
    for (const auto& row : rows) {
        const Json array = {{"ref", 0}, {"sizeBlocks", 50}, {"drives", {1}}};
        Json ctrl = {{"drives", Json::array({member, row.drive})},
                     {"config",
                      {{"arrays", Json::array({array})},
                       {"virtualDrives", Json::array({{{"targetId", 0}, {"arrays", {0}}, {"encryption", 1}}})}}}};
        EXPECT_EQ(simcfg::mayTakeRow(ctrl, array, row.drive), row.status) << row.what;
    }
}

TEST_F(Sim, RequestAccessorsStayInsideTheArea) {
    Json system = Json::object(), ctrl = Json::object();
    std::vector<uint8_t> data(10, 0);
    sim::Request rq(sim::Request::kDcmd, system, ctrl, 0, sim::kDirFromCtrl, data);
    struct Case {
        size_t off;
        int width;
        bool ok;
    };
    const Case cases[] = {{0, 8, true}, {2, 8, true},  {3, 8, false}, {6, 4, true},   {7, 4, false},
                          {8, 2, true}, {9, 2, false}, {9, 1, true},  {10, 1, false}, {SIZE_MAX, 4, false}};
    for (const Case& c : cases) {
        std::fill(data.begin(), data.end(), 0);
        bool ok = c.width == 1   ? rq.put8(c.off, 0xFF)
                  : c.width == 2 ? rq.put16(c.off, 0xFFFF)
                  : c.width == 4 ? rq.put32(c.off, 0xFFFFFFFF)
                                 : rq.put64(c.off, ~0ull);
        EXPECT_EQ(ok, c.ok) << c.off << "/" << c.width;
        EXPECT_EQ(std::count(data.begin(), data.end(), 0xFF), ok ? c.width : 0);
    }
    rq.putText(6, 8, "ABCDEFGH");
    EXPECT_EQ(std::string(data.begin() + 6, data.end()), "ABCD");
    rq.putPadded(0, 4, "ab");
    EXPECT_EQ(rq.getText(0, 4), "ab  ");
    rq.mbox[0] = 0x44332211;
    rq.mbox[1] = 0x88776655;
    EXPECT_EQ(rq.mboxU16(3), 0x5544);
    rq.setMboxByte(5, 0);
    EXPECT_EQ(rq.mbox[1], 0x88770055u);
}

TEST_F(Sim, PassThroughReachesSixteenBitDeviceIds) {
    ASSERT_EQ(quarnsim("set /controllers/0/drives/1/deviceId 264"), 0);
    struct Case {
        uint16_t device;
        int status;
        uint8_t scsi;
        uint8_t cdb0;
    };
    const Case cases[] = {
        {264, 0, 0, 0xC7},                           // beyond 8 bits, not drive 8
        {8, 0, 0, 0xC7},      {264, 0, 0x02, 0xC7},  // the drive answers check condition
        {999, 0x0C, 0, 0xC7},                        // no such device
        {264, 0, 0x02, 0xC6},                        // a SCSI command the drive does not know
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        uint8_t pt[64 + 8] = {};
        sim::PassThroughBlock* hdr = reinterpret_cast<sim::PassThroughBlock*>(pt);
        hdr->deviceId = c.device;
        hdr->direction = 2;
        hdr->cdbLength = 10;
        hdr->cdb[0] = c.cdb0;
        hdr->cdb[1] = i == 2 ? 0xEE : 0x01;
        hdr->dataLength = 8;
        EXPECT_EQ(request(6, 0, 0x100, pt, sizeof pt, c.device), c.status) << i;
        EXPECT_EQ(hdr->scsiStatus, c.scsi) << i;
        if (c.status == 0 && c.cdb0 == 0xC7) {
            uint16_t echoed;
            memcpy(&echoed, pt + 64, 2);
            EXPECT_EQ(echoed, c.device) << i;
            EXPECT_EQ(hdr->dataLength, 3u) << i;
        }
    }
}

// A pass-through request that changes the state settles as a direct command does: a
// rebuild written on a drive that is no member (a state written so) ends then.
TEST_F(Sim, APassThroughThatChangesTheStateSettles) {
    for (uint8_t change : {0, 1}) {
        ASSERT_EQ(quarnsim("init --enclosures 1 --drives 2 --direct 0 --kinds sas-hdd"), 0);
        Json s = sim::readStateFile(state_);
        s["controllers"][0]["backgroundOps"] = Json::array(
            {{{"kind", "rebuild"}, {"target", 8}, {"startedAt", s["clock"]}, {"durationSec", 3600}}});
        std::ofstream(state_) << s.dump();
        uint8_t pt[64 + 8] = {};
        sim::PassThroughBlock* hdr = reinterpret_cast<sim::PassThroughBlock*>(pt);
        hdr->deviceId = 8;
        hdr->direction = 2;
        hdr->cdbLength = 10;
        hdr->cdb[0] = 0xC8;
        hdr->cdb[1] = change;
        hdr->dataLength = 8;
        ASSERT_EQ(request(6, 0, 0x100, pt, sizeof pt, 8), 0);
        EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["backgroundOps"].size(), change ? 0u : 1u)
            << int(change);
    }
}

TEST_F(Sim, TraceHasOneLinePerRequest) {
    uint8_t init[68] = {};
    request(0, 0, 0, init, sizeof init);
    uint8_t list[68] = {};
    request(0, 3, 0, list, sizeof list);
    uint8_t info[2048] = {};
    request(1, 0, 0x100, info, sizeof info);
    sim::DcmdBlock blk;
    dcmd(0x100, 0x02020000, info, 512, 2, blk, 8, 0, 0);
    dcmd(0x100, 0xF0010200, info, 112, 2, blk);
    dcmd(0x100, 0x7E7E7E7E, nullptr, 0, 0, blk, 1, 2, 3);
    uint8_t pt[64 + 4] = {};
    sim::PassThroughBlock* hdr = reinterpret_cast<sim::PassThroughBlock*>(pt);
    hdr->deviceId = 300;
    hdr->direction = 1;
    hdr->cdbLength = 6;
    hdr->cdb[0] = 0x12;
    hdr->cdb[4] = 0x04;
    hdr->dataLength = 4;
    request(6, 0, 0x100, pt, sizeof pt, 300);
    std::string trace = readFile(trace_);
    // Opcodes without a handler in this build answer 2; the lines show what was sent.
    auto status = [](uint32_t op) { return sim::findDcmdHandler(op) ? std::string("0x0") : std::string("0x2"); };
    EXPECT_EQ(
        trace,
        "init length=68 status=0x0\n"
        "ctrllist ctrl=0x00000000 length=68 status=0x0\n"
        "ctrlinfo ctrl=0x00000100 length=2048 status=0x0\n"
        "dcmd ctrl=0x00000100 opcode=0x02020000 mbox=0x00000008,0x00000000,0x00000000 length=512 dir=from status=" +
            status(0x02020000) +
            "\n"
            "driver ctrl=0x00000100 opcode=0xF0010200 mbox=0x00000000,0x00000000,0x00000000 length=112 dir=from status=" +
            status(0xF0010200) +
            "\n"
            "dcmd ctrl=0x00000100 opcode=0x7E7E7E7E mbox=0x00000001,0x00000002,0x00000003 length=0 dir=none status=0x2\n"
            "pd ctrl=0x00000100 device=300 lun=0 cdb=120000000400 length=4 dir=to status=0xC\n");
}

TEST_F(Sim, ClockAdvancesBackgroundOperations) {
    ASSERT_EQ(quarnsim("set /controllers/0/drives/0/state 20"), 0);
    Json s = sim::readStateFile(state_);
    uint64_t now = s["clock"];
    // The rebuilding drive is a member of a degraded mirror; the paused check's mirror
    // is optimal (the check may run on).
    for (size_t d = 1; d < 4; ++d) s["controllers"][0]["drives"][d]["state"] = 24;
    s["controllers"][0]["config"] = Json::parse(R"({"arrays": [{"ref": 0, "drives": [8, 9]},
        {"ref": 1, "drives": [10, 11]}], "virtualDrives": [{"targetId": 0, "raidLevel": 1, "arrays": [0],
        "state": 2}, {"targetId": 1, "raidLevel": 1, "arrays": [1], "state": 3}], "spares": []})");
    s["controllers"][0]["backgroundOps"] = Json::array(
        {{{"kind", "rebuild"}, {"target", 8}, {"startedAt", now}, {"durationSec", 100}},
         {{"kind", "cc"}, {"target", 1}, {"startedAt", now}, {"durationSec", 100}, {"paused", true}}});
    ASSERT_TRUE(sim::saveState(s, state_));
    ASSERT_EQ(quarnsim("clock +50"), 0);
    s = sim::readStateFile(state_);
    const Json& ops = s["controllers"][0]["backgroundOps"];
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(sim::operationProgress(ops[0], s["clock"]), 0xFFFF / 2);
    EXPECT_EQ(sim::operationProgress(ops[1], s["clock"]), 0);
    ASSERT_EQ(quarnsim("clock +50"), 0);
    s = sim::readStateFile(state_);
    EXPECT_EQ(s["clock"].get<uint64_t>(), now + 100);
    EXPECT_EQ(s["controllers"][0]["backgroundOps"].size(), 1u);
    EXPECT_EQ(s["controllers"][0]["drives"][0]["state"], 24);
}

// A copyback saved before its target was held (the target still Unconfigured Good)
// runs on and completes as one whose target shows Copyback.
TEST_F(Sim, ACopybackOfAnOlderStateCompletes) {
    for (const int targetState : {0, 32}) {
        SCOPED_TRACE(targetState);
        ASSERT_EQ(quarnsim("init --enclosures 1 --drives 4 --direct 0 --kinds sas-hdd"), 0);
        Json s = sim::readStateFile(state_);
        Json& c = s["controllers"][0];
        c["drives"][0]["state"] = 24;
        c["drives"][1]["state"] = 24;
        c["drives"][2]["state"] = targetState;
        c["config"] = Json::parse(R"({"arrays": [{"ref": 0, "drives": [8, 9]}], "spares": [],
            "virtualDrives": [{"targetId": 0, "raidLevel": 1, "arrays": [0], "state": 3}]})");
        c["backgroundOps"] = Json::array(
            {{{"kind", "copyback"}, {"target", 10}, {"source", 9}, {"startedAt", s["clock"]}, {"durationSec", 100}}});
        ASSERT_TRUE(sim::saveState(s, state_));
        ASSERT_EQ(quarnsim("clock +50"), 0);
        // A drill on another drive settles the rules: the copy may go on.
        ASSERT_EQ(quarnsim("drive predict 252:3"), 0);
        EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["backgroundOps"].size(), 1u);
        ASSERT_EQ(quarnsim("clock +50"), 0);
        s = sim::readStateFile(state_);
        EXPECT_EQ(s["controllers"][0]["config"]["arrays"][0]["drives"], Json({8, 10}));
        EXPECT_EQ(s["controllers"][0]["drives"][2]["state"], 24);
        EXPECT_EQ(s["controllers"][0]["drives"][1]["state"], 0);
    }
}

// A rebuild completes only for a drive that still rebuilds an array holding
// redundancy: at its end on a mirror whose other copy failed it fails and its drive
// is offline; a drive that rebuilds no more was aborted.
TEST_F(Sim, ARebuildEndsByWhatItsArrayStillHolds) {
    const struct {
        int driveState, partnerState, vdState, after, code;
    } cases[] = {{20, 24, 2, 24, 0x0081}, {20, 17, 0, 16, 0x0091}, {24, 24, 2, 24, 0x0083}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        ASSERT_EQ(quarnsim("init --enclosures 1 --drives 4 --direct 0 --kinds sas-hdd"), 0);
        Json s = sim::readStateFile(state_);
        Json& c = s["controllers"][0];
        c["drives"][0]["state"] = k.driveState;
        c["drives"][1]["state"] = k.partnerState;
        c["config"] = Json::parse(R"({"arrays": [{"ref": 0, "drives": [8, 9]}], "spares": [],
            "virtualDrives": [{"targetId": 0, "raidLevel": 1, "arrays": [0]}]})");
        c["config"]["virtualDrives"][0]["state"] = k.vdState;
        c["backgroundOps"] = Json::array(
            {{{"kind", "rebuild"}, {"target", 8}, {"startedAt", s["clock"]}, {"durationSec", 100}}});
        const uint32_t next = c["events"].value("nextSeq", 1u);
        ASSERT_TRUE(sim::saveState(s, state_));
        ASSERT_EQ(quarnsim("clock +100"), 0);
        s = sim::readStateFile(state_);
        std::vector<int> ends;
        for (const Json& e : s["controllers"][0]["events"]["log"])
            if (e["seq"].get<uint32_t>() >= next && (e["code"] == 0x0081 || e["code"] == 0x0083 || e["code"] == 0x0091))
                ends.push_back(e["code"]);
        EXPECT_EQ(ends, std::vector<int>{k.code});
        EXPECT_EQ(s["controllers"][0]["drives"][0]["state"], k.after);
        EXPECT_EQ(s["controllers"][0]["backgroundOps"], Json::array());
    }
}

TEST_F(Sim, QuarnsimRefusesBadArguments) {
    const char* bad[] = {"",
                         "frobnicate",
                         "init --drives",
                         "init --drives x",
                         "init --kinds floppy",
                         "fault",
                         "fault 0x01010000",
                         "fault nothing 3",
                         "fault 0x01010000 0x80000000",
                         "fault ctrlinfo 0x800A --controller 5",
                         "clock",
                         "clock +x",
                         "show /nope/0"};
    for (const char* args : bad) EXPECT_NE(quarnsim(args), 0) << args;
    EXPECT_EQ(quarnsim("init --controllers 2 --enclosures 0 --drives 3 --kinds sata-ssd --size 1T"), 0);
    Json s = sim::readStateFile(state_);
    ASSERT_EQ(s["controllers"].size(), 2u);
    for (const Json& d : s["controllers"][1]["drives"]) {
        EXPECT_EQ(d["enclosureId"], 0xFFFF);
        EXPECT_EQ(d["interface"], "SATA");
        EXPECT_EQ(d["media"], "SSD");
        EXPECT_EQ(d["rawBlocks"], 1953125000u);
    }
}

// Values that would leave a state neither program can read, or one that grows
// without bound, are refused and leave the file as it was.
TEST_F(Sim, QuarnsimRefusesValuesThatBreakTheState) {
    ASSERT_EQ(quarnsim("init --drives 2"), 0);
    const std::string before = readFile(state_);
    const char* bad[] = {
        "set '' 5",                        // replaces the whole state
        "set /controllers/99999999 1",     // an array of 10^8 elements
        "set /controllers/0/drives/3 1",   // a gap in an array
        "set /newList/7 1",                // a new array with a gap
        "set /clock/x 1",                  // a member of a number
        "set /controllers/-/x 1",          // '-' is only the end
        "init --size 18446744073709551T",  // wraps
        "clock +4294967296",               // past the 32-bit clock
        "clock +18446744073709551615",
    };
    for (const char* args : bad) {
        EXPECT_NE(quarnsim(args), 0) << args;
        EXPECT_EQ(readFile(state_), before) << args;
    }
    std::string deep(70, '[');
    deep += std::string(70, ']');
    EXPECT_NE(quarnsim("set /x '" + deep + "'"), 0);
    EXPECT_EQ(readFile(state_), before);
    // Values of the wrong kind or out of range for what the simulator reads:
    // refused with the place named, the file as it was.
    const struct {
        const char* args;
        const char* line;
    } misfits[] = {
        {"set /controllers/0/drives '\"x\"'", "/controllers/0/drives: not an array"},
        {"set /controllers/0/enclosures null", "/controllers/0/enclosures: not an array"},
        {"set /controllers/0/config/arrays '\"x\"'", "/controllers/0/config/arrays: not an array"},
        {"set /controllers/0/drives/0/deviceId 1e30",
         "/controllers/0/drives/0/deviceId: not an integer from 0 to 65535"},
        {"set /controllers/0/drives/0/coercedBlocks 18446744073709551621",
         "/controllers/0/drives/0/coercedBlocks: not an integer from 0 to 18446744073709551615"},
        {"set /controllers/0/drives/1/slot -1", "/controllers/0/drives/1/slot: not an integer from 0 to 255"},
        {"set /controllers/0/drives/- '{\"deviceId\":70000}'",
         "/controllers/0/drives/-/deviceId: not an integer from 0 to 65535"},
        {"set /controllers/0/properties/ccRate 65536",
         "/controllers/0/properties/ccRate: not an integer from 0 to 65535"},
        {"set /controllers/0/battery/chargePercent '\"abc\"'",
         "/controllers/0/battery/chargePercent: not an integer from 0 to 100"},
        {"set /controllers/0/battery/chargePercent 100000",
         "/controllers/0/battery/chargePercent: not an integer from 0 to 100"},
        {"set /controllers/0/battery '{\"chargePercent\":101}'",
         "/controllers/0/battery/chargePercent: not an integer from 0 to 100"},
        {"set /controllers/0/events/log/- '{\"code\":\"x\"}'",
         "/controllers/0/events/log/-/code: not an integer from 0 to 4294967295"},
        {"set /controllers/0/info/maxSpans '\"8\"'", "/controllers/0/info/maxSpans: not an integer from 1 to 8"},
        // Limits a controller reports: a span holds the 32 drives of an array record at
        // most, a virtual drive the 8 spans of its record, and no limit is 0 (but the
        // virtual drives per array, where 0 means 16).
        {"set /controllers/0/info/maxSpans 0", "/controllers/0/info/maxSpans: not an integer from 1 to 8"},
        {"set /controllers/0/info/maxSpans 9", "/controllers/0/info/maxSpans: not an integer from 1 to 8"},
        {"set /controllers/0/info/maxArms 33", "/controllers/0/info/maxArms: not an integer from 1 to 32"},
        {"set /controllers/0/info '{\"maxArms\":0}'", "/controllers/0/info/maxArms: not an integer from 1 to 32"},
        {"set /controllers/0/info/maxArrays 0", "/controllers/0/info/maxArrays: not an integer from 1 to 255"},
        {"set /controllers/0/info/maxLds 0", "/controllers/0/info/maxLds: not an integer from 1 to 255"},
        {"set /controllers/0/security/keyAssigned 1", "/controllers/0/security/keyAssigned: not true or false"},
        {"set /controllers/0/config/virtualDrives/- '{\"stripCode\":256}'",
         "/controllers/0/config/virtualDrives/-/stripCode: not an integer from 0 to 255"},
        // An array's number starts at 1: a drive's 0 is one that holds nothing current.
        {"set /controllers/0/config/arrays/- '{\"seq\":0}'",
         "/controllers/0/config/arrays/-/seq: not an integer from 1 to 4294967295"},
        {"set /controllers/0/drives/0/heldSeq -1",
         "/controllers/0/drives/0/heldSeq: not an integer from 0 to 4294967295"},
        {"set /controllers/0/drives/0/onDisk '{\"seq\":\"1\"}'",
         "/controllers/0/drives/0/onDisk/seq: not an integer from 0 to 4294967295"},
        {"set /controllers/0/rebuildSeconds 4294967296",
         "/controllers/0/rebuildSeconds: not an integer from 0 to 2147483647"},
        // Level 64 is the deepest a state may reach: 4 tokens and 61 levels more is refused.
        {"set /controllers/0/info/x '[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]'",
         "/controllers/0/info/x: the state would be nested deeper than 64 levels"},
        {"set /controllers/0/info '{\"productName\":\"a\",\"productName\":\"b\"}'",
         "the key \"productName\" appears twice in one object"},
        // Members read by one handler each: by the width the firmware keeps them in.
        {"set /controllers/0/info/rawBytes '{\"abc\":[1]}'",
         "/controllers/0/info/rawBytes/abc: not named by a number from 0 to 2047"},
        {"set /controllers/0/info/rawBytes '{\"2048\":[1]}'",
         "/controllers/0/info/rawBytes/2048: not named by a number from 0 to 2047"},
        {"set /controllers/0/info/rawBytes '{\"010\":[1]}'",  // octal to one reader, decimal to another
         "/controllers/0/info/rawBytes/010: not named by a number from 0 to 2047"},
        {"set /controllers/0/info/rawBytes/0x5F4 '[256]'",
         "/controllers/0/info/rawBytes/0x5F4/0: not an integer from 0 to 255"},
        {"set /controllers/0/bios '{\"rawBytes\":{\"64\":1}}'",
         "/controllers/0/bios/rawBytes/64: not named by a number from 0 to 63"},
        {"set /controllers/0/bios/rawBytes/x 1", "/controllers/0/bios/rawBytes/x: not named by a number from 0 to 63"},
        {"set /controllers/0/patrolRead/maxConcurrent 300",
         "/controllers/0/patrolRead/maxConcurrent: not an integer from 0 to 255"},
        {"set /controllers/0/events/countOverride '\"x\"'",
         "/controllers/0/events/countOverride: not an integer from 0 to 4294967295"},
        {"set /controllers/0/properties/alarmEnabled 1", "/controllers/0/properties/alarmEnabled: not true or false"},
        {"set /controllers/0/oem/oemId 256", "/controllers/0/oem/oemId: not an integer from 0 to 255"},
        {"set /controllers/0/oem '[]'", "/controllers/0/oem: not an object"},
        {"set /controllers/0/dpm/maxCommands 65536", "/controllers/0/dpm/maxCommands: not an integer from 0 to 65535"},
        {"set /controllers/0/drives/0/dpm/longest '[{\"cdb\":\"2A0z\"}]'",
         "/controllers/0/drives/0/dpm/longest/0/cdb: not a string of 0 to 32 hexadecimal digits"},
        {"set /controllers/0/phys '[{\"linkRate\":64}]'",
         "/controllers/0/phys/0/linkRate: not an integer from 0 to 63"},
        {"set /controllers/0/connectors '[{\"name\":\"A\",\"kind\":2,\"mode\":256}]'",
         "/controllers/0/connectors/0/mode: not an integer from 0 to 255"},
        {"set /controllers/0/snapshotViews '[{\"source\":1,\"time\":[2026,1,1]}]'",
         "/controllers/0/snapshotViews/0/time: not an array of 6"},
        {"set /controllers/0/snapshotViews/0/time/x 1",
         "/controllers/0/snapshotViews/0/time/x: not an index from 0 to 5"},
        {"set /controllers/0/ldOpSeconds/cc -1",
         "/controllers/0/ldOpSeconds/cc: not an integer from 0 to 18446744073709551615"},
        {"set /controllers/0/factoryProperties '{\"ccRate\":65536}'",
         "/controllers/0/factoryProperties/ccRate: not an integer from 0 to 65535"},
        {"set /controllers/0/config/spares/- '{\"deviceId\":1,\"revertible\":1}'",
         "/controllers/0/config/spares/-/revertible: not true or false"},
        {"set /controllers/0/config/spares/- '{\"deviceId\":1,\"affinity\":\"yes\"}'",
         "/controllers/0/config/spares/-/affinity: not true or false"},
        {"set /controllers/0/flash/digest 12345678901234567",
         "/controllers/0/flash/digest: not a string of 1 to 16 hexadecimal digits"},
    };
    for (const auto& m : misfits) {
        int code = 0;
        EXPECT_EQ(quarnsimOutput(m.args, code), std::string("quarnsim: set: ") + m.line + "\n") << m.args;
        EXPECT_EQ(code, 2) << m.args;
        EXPECT_EQ(readFile(state_), before) << m.args;
    }
    // Appending, a next element and a new member are fine.
    EXPECT_EQ(quarnsim("set /controllers/0/drives/- '{\"deviceId\":40}'"), 0);
    EXPECT_EQ(quarnsim("set /controllers/0/drives/3 '{\"deviceId\":41}'"), 0);
    EXPECT_EQ(quarnsim("set /extra/list/0 1"), 0);
    std::string deepest(60, '[');  // level 64
    EXPECT_EQ(quarnsim("set /controllers/0/info/x '" + deepest + std::string(60, ']') + "'"), 0);
    Json s = sim::readStateFile(state_);
    EXPECT_EQ(s["controllers"][0]["drives"].size(), 4u);
    EXPECT_EQ(s["extra"]["list"], Json::array({1}));
}

// Twenty programs change the state at once; every change survives.
TEST_F(Sim, ParallelChangesAreNotLost) {
    ASSERT_EQ(quarnsim("init --drives 2"), 0);
    // A counted fault spent by parallel requests goes down once per request.
    ASSERT_EQ(quarnsim("fault 0x7F000003 0x2D 10"), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 20; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc;
            if (i % 2) {
                rc = quarnsim("set /extra/k" + std::to_string(i) + " " + std::to_string(i));
            } else {
                sim::DcmdBlock blk;
                rc = dcmd(0x100, 0x7F000003, nullptr, 0, 0, blk, 100 + i) == 0x2D ? 0 : 1;
            }
            _exit(rc);
        }
        children.push_back(pid);
    }
    int faulted = 0;
    for (pid_t pid : children) {
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st));
        faulted += WEXITSTATUS(st) == 0 ? 1 : 0;
    }
    EXPECT_EQ(faulted, 20);
    Json s = sim::readStateFile(state_);
    for (int i = 1; i < 20; i += 2) EXPECT_EQ(s["extra"]["k" + std::to_string(i)], i) << i;
    EXPECT_EQ(s["faults"], Json::array());
}

// The trace, the lock and the temporary file never follow a link planted beside the state.
TEST_F(Sim, PlantedLinksAreNotFollowed) {
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep";
    unlink(trace_.c_str());
    ASSERT_EQ(symlink(victim.c_str(), trace_.c_str()), 0);
    EXPECT_EQ(controllerIds().size(), 1u);
    EXPECT_EQ(readFile(victim), "keep");
    unsetenv("QUARNLIB_SIM_TRACE");
    // A save writes a fresh temporary file and leaves nothing behind.
    sim::DcmdBlock blk;
    ASSERT_EQ(dcmd(0x100, 0x7F000003, nullptr, 0, 0, blk, 9), 0);
    EXPECT_EQ(readFile(victim), "keep");
    int others = 0;
    DIR* d = opendir(dir_.c_str());
    while (struct dirent* e = readdir(d)) others += strstr(e->d_name, ".tmp.") != nullptr;
    closedir(d);
    EXPECT_EQ(others, 0);
    // A link at the lock path: the state cannot be used, the target is untouched.
    const std::string other = dir_ + "/other.json";
    setenv("QUARNLIB_SIM_STATE", other.c_str(), 1);
    ASSERT_EQ(symlink(victim.c_str(), (other + ".lock").c_str()), 0);
    uint8_t reply[68] = {};
    EXPECT_NE(request(0, 3, 0, reply, sizeof reply), 0);
    EXPECT_EQ(readFile(victim), "keep");
    setenv("QUARNLIB_SIM_STATE", state_.c_str(), 1);
}

TEST_F(Sim, GeneratedDrivesHaveDistinctSlotsThatFitInAByte) {
    struct Case {
        const char* args;
        bool accepted;
    };
    const Case cases[] = {
        {"init --enclosures 1 --drives 256 --direct 1", true},   // 255 slots
        {"init --enclosures 1 --drives 257 --direct 1", false},  // slot 255 would be 256th
        {"init --enclosures 1 --drives 300", false},
        {"init --enclosures 2 --drives 511 --direct 1", true},
        {"init --enclosures 0 --drives 8", true},  // each drive outside enclosures on a PHY of its own
        {"init --enclosures 0 --drives 9", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(quarnsim("init --drives 1"), 0);
        EXPECT_EQ(quarnsim(c.args) == 0, c.accepted) << c.args;
        if (!c.accepted) continue;
        const Json ctrl = sim::readStateFile(state_)["controllers"][0];
        std::map<int, int> slotCount;
        for (const Json& e : ctrl["enclosures"]) slotCount[e["deviceId"]] = e["slots"];
        std::set<std::pair<int, int>> seen;
        for (const Json& d : ctrl["drives"]) {
            int encl = d["enclosureId"], slot = d["slot"];
            EXPECT_TRUE(seen.insert({encl, slot}).second) << c.args << " [" << encl << ":" << slot << "]";
            if (encl != 0xFFFF) {
                EXPECT_LE(slotCount.at(encl), 255) << c.args;
                EXPECT_LT(slot, slotCount.at(encl)) << c.args;
            }
        }
    }
}

}  // namespace

namespace {

TEST(SimDigest, KnownDigests) {
    EXPECT_EQ(sim::keyDigest(""), "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sim::keyDigest("abc"), "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sim::keyDigest(std::string(56, 'a')).substr(0, 15), "sha256:b35439a4");
}

}  // namespace

namespace {

TEST(SimLookup, FindsByIdWhateverTheNumberKind) {
    // Values set by handlers are signed numbers until the file is read again.
    sim::Json ctrl = {{"drives", sim::Json::array({{{"deviceId", 9}}, {{"deviceId", 264u}}})},
                      {"enclosures", sim::Json::array({{{"deviceId", int16_t(252)}}})},
                      {"config", {{"virtualDrives", sim::Json::array({{{"targetId", 3}}})}}}};
    EXPECT_NE(sim::findDrive(ctrl, 9), nullptr);
    EXPECT_NE(sim::findDrive(ctrl, 264), nullptr);
    EXPECT_EQ(sim::findDrive(ctrl, 264 & 0xFF), nullptr);
    EXPECT_NE(sim::findEnclosure(ctrl, 252), nullptr);
    EXPECT_NE(simcfg::findVirtualDrive(ctrl, 3), nullptr);
    EXPECT_EQ(simcfg::findVirtualDrive(ctrl, 4), nullptr);
}

}  // namespace

namespace {

// Connector modes change only as a whole valid record: the count must match, a connector
// that cannot be set stays at 0, and a settable one keeps a mode of 1 to 3.
TEST_F(Sim, ConnectorModesAreValidatedBeforeTheyChange) {
    ASSERT_EQ(quarnsim("init"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/connectors "
                       "'[{\"name\":\"A\",\"kind\":2,\"mode\":1},{\"name\":\"B\",\"kind\":3,\"mode\":0}]'"),
              0);
    uint8_t modes[5] = {};
    ASSERT_EQ(dcmd(0x100, 0x07020100, modes, sizeof modes), 0);
    EXPECT_EQ(std::vector<uint8_t>(modes, modes + 5), (std::vector<uint8_t>{2, 1, 0, 0, 0}));

    const struct {
        std::vector<uint8_t> record;
        int status;
    } writes[] = {
        {{3, 2, 0, 0, 0}, sim::kStInvalidParameter},  // wrong count
        {{2, 4, 0, 0, 0}, sim::kStInvalidParameter},  // no such mode
        {{2, 2, 1, 0, 0}, sim::kStInvalidParameter},  // connector B cannot be set
        {{2, 0, 0, 0, 0}, sim::kStInvalidParameter},  // A cannot be made unsettable
        {{2, 2, 0, 0, 0}, sim::kStOk},
    };
    for (const auto& w : writes) {
        std::vector<uint8_t> rec = w.record;
        EXPECT_EQ(dcmd(0x100, 0x07020200, rec.data(), 5, 1), w.status);
    }
    ASSERT_EQ(dcmd(0x100, 0x07020100, modes, sizeof modes), 0);
    EXPECT_EQ(modes[1], 2);
    EXPECT_NE(readFile(state_).find("Connector mode changed"), std::string::npos);
}

// The properties record's sequence word: a write built from an older read is refused
// before anything changes; every change of the record advances the word.
TEST_F(Sim, StalePropertiesWritesAreRefused) {
    ASSERT_EQ(quarnsim("init"), 0);
    auto seqOf = [](const uint8_t* rec) { return static_cast<uint16_t>(rec[0] | (rec[1] << 8)); };
    uint8_t first[64] = {}, second[64] = {}, now[64] = {};
    ASSERT_EQ(dcmd(0x100, 0x01020100, first, 64), 0);
    memcpy(second, first, 64);  // two writers read the same record
    const uint16_t start = seqOf(first);

    first[8] = 55;  // rebuild rate
    ASSERT_EQ(dcmd(0x100, 0x01020200, first, 64, 1), sim::kStOk);
    const std::string afterFirst = readFile(state_);
    second[11] = 66;  // consistency check rate, built on the old record
    EXPECT_EQ(dcmd(0x100, 0x01020200, second, 64, 1), sim::kStSequenceMismatch);
    EXPECT_EQ(readFile(state_), afterFirst);  // nothing changed, no event
    ASSERT_EQ(dcmd(0x100, 0x01020100, now, 64), 0);
    EXPECT_EQ(seqOf(now), static_cast<uint16_t>(start + 1));
    EXPECT_EQ(now[8], 55);
    EXPECT_EQ(now[11], first[11]);

    // Re-read, the same change goes through.
    now[11] = 66;
    ASSERT_EQ(dcmd(0x100, 0x01020200, now, 64, 1), sim::kStOk);
    // The alarm commands and the factory defaults change the record too.
    const struct {
        uint32_t opcode;
        uint16_t advance;
    } changes[] = {{0x01030300, 1}, {0x01030300, 0}, {0x01030200, 1}, {0x01030400, 0}, {0x010D0000, 1}};
    uint16_t expected = static_cast<uint16_t>(start + 2);
    for (const auto& c : changes) {
        ASSERT_EQ(dcmd(0x100, c.opcode, nullptr, 0, 0), sim::kStOk) << std::hex << c.opcode;
        expected = static_cast<uint16_t>(expected + c.advance);
        ASSERT_EQ(dcmd(0x100, 0x01020100, now, 64), 0);
        EXPECT_EQ(seqOf(now), expected) << std::hex << c.opcode;
    }
    EXPECT_EQ(dcmd(0x100, 0x01020200, first, 64, 1), sim::kStSequenceMismatch);

    // The word wraps. quarnsim set moves it forward only, less than half the words at a time.
    for (const char* word : {"30000", "60000", "65535"})
        ASSERT_EQ(quarnsim(std::string("set /controllers/0/properties/sequence ") + word), 0) << word;
    ASSERT_EQ(dcmd(0x100, 0x01020100, now, 64), 0);
    ASSERT_EQ(dcmd(0x100, 0x01020200, now, 64, 1), sim::kStOk);
    ASSERT_EQ(dcmd(0x100, 0x01020100, now, 64), 0);
    EXPECT_EQ(seqOf(now), 0);
}

// An edit through quarnsim set inside a record with a sequence word advances the
// word as a firmware change does: a write built from an earlier read is refused
// instead of undoing the edit.
TEST_F(Sim, QuarnsimSetAdvancesTheSequenceOfTheRecordItChanges) {
    ASSERT_EQ(quarnsim("init --drives 2"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/config/virtualDrives '[{\"targetId\":2,\"sequence\":65534}]'"), 0);
    uint8_t earlier[64] = {};
    ASSERT_EQ(dcmd(0x100, 0x01020100, earlier, 64), 0);  // a tool reads the properties
    const struct {
        const char* args;
        const char* word;  // the sequence word afterwards
        int value;
    } cases[] = {
        {"set /controllers/0/properties/ccRate 40", "/controllers/0/properties/sequence", 1},
        {"set /controllers/0/properties/ccRate 40", "/controllers/0/properties/sequence", 1},  // no change
        {"set /controllers/0/properties '{\"ccRate\":41}'", "/controllers/0/properties/sequence", 2},
        {"set /controllers/0/config/virtualDrives/0/name new", "/controllers/0/config/virtualDrives/0/sequence", 1},
        {"set /controllers/0/config/virtualDrives/0/name newer", "/controllers/0/config/virtualDrives/0/sequence", 2},
        {"set /controllers/0/config/virtualDrives/0/sequence 7", "/controllers/0/config/virtualDrives/0/sequence", 7},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(quarnsim(c.args), 0) << c.args;
        EXPECT_EQ(sim::readStateFile(state_)[Json::json_pointer(c.word)], c.value) << c.args;
    }
    // The write built from the earlier read would put back the old rate.
    earlier[11] = 55;
    EXPECT_EQ(dcmd(0x100, 0x01020200, earlier, 64, 1), sim::kStSequenceMismatch);
    EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["properties"]["ccRate"], 41);

    // Through a parent pointer, or as a whole record copied with its old word,
    // the virtual drive's word advances all the same; a new word is kept.
    const char* vdWord = "/controllers/0/config/virtualDrives/0/sequence";
    const struct {
        const char* args;
        int value;
    } parents[] = {
        {"set /controllers/0/config/virtualDrives '[{\"targetId\":2,\"sequence\":7,\"name\":\"list\"}]'", 8},
        {"set /controllers/0/config '{\"virtualDrives\":[{\"targetId\":2,\"sequence\":8,\"name\":\"cfg\"}]}'", 9},
        {"set /controllers/0/config/virtualDrives/0 '{\"targetId\":2,\"sequence\":9,\"name\":\"copy\"}'", 10},
        {"set /controllers/0/config/virtualDrives/0 '{\"targetId\":2,\"sequence\":10,\"name\":\"copy\"}'", 10},
        {"set /controllers/0/config/virtualDrives '[{\"targetId\":2,\"sequence\":30,\"name\":\"new\"}]'", 30},
    };
    for (const auto& c : parents) {
        ASSERT_EQ(quarnsim(c.args), 0) << c.args;
        EXPECT_EQ(sim::readStateFile(state_)[Json::json_pointer(vdWord)], c.value) << c.args;
    }
    // The whole controller, copied from the state with both records edited.
    Json ctrl = sim::readStateFile(state_)["controllers"][0];
    ctrl["properties"]["ccRate"] = 42;
    ctrl["config"]["virtualDrives"][0]["name"] = "whole";
    ASSERT_EQ(quarnsim("set /controllers/0 '" + ctrl.dump() + "'"), 0);
    Json now = sim::readStateFile(state_);
    EXPECT_EQ(now[Json::json_pointer("/controllers/0/properties/sequence")], 3);
    EXPECT_EQ(now[Json::json_pointer(vdWord)], 31);
    // A write of the virtual drive's properties built on the read before the edit is refused.
    uint8_t rec[32] = {2, 0, 30, 0, 'o', 'l', 'd'};
    sim::DcmdBlock blk;
    EXPECT_EQ(dcmd(0x100, 0x03040000, rec, sizeof rec, 1, blk, 2u | 30u << 16), sim::kStSequenceMismatch);
    EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["config"]["virtualDrives"][0]["name"], "whole");
}

// A sequence word never moves back through quarnsim set. A copy of a record taken
// earlier and set back with an edit carries its old word: the word moves past the
// current one all the same, so that a tool write built on a read before either edit
// is refused instead of undoing them. A word the value gives is taken only when it
// is newer; an edit that would change nothing but to an older word is refused.
TEST_F(Sim, QuarnsimSetNeverMovesASequenceBack) {
    ASSERT_EQ(quarnsim("init --drives 2"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/config/virtualDrives '[{\"targetId\":2,\"sequence\":14,\"name\":\"U0\"}]'"),
              0);
    const char* vdPlace = "/controllers/0/config/virtualDrives/0";
    auto record = [this](const std::string& place) { return sim::readStateFile(state_)[Json::json_pointer(place)]; };
    uint8_t earlier[64] = {};
    ASSERT_EQ(dcmd(0x100, 0x01020100, earlier, 64), 0);  // a tool reads the properties
    Json vdCopy = record(vdPlace), propsCopy = record("/controllers/0/properties");
    const uint16_t props = propsCopy.value("sequence", 0);

    // Each record edited, then its earlier copy set back with another edit.
    ASSERT_EQ(quarnsim(std::string("set ") + vdPlace + "/name U1"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/properties/ccRate 40"), 0);
    vdCopy["name"] = "U2";
    propsCopy["ccRate"] = 41;
    ASSERT_EQ(quarnsim(std::string("set ") + vdPlace + " '" + vdCopy.dump() + "'"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/properties '" + propsCopy.dump() + "'"), 0);
    EXPECT_EQ(record(std::string(vdPlace) + "/sequence"), 16);
    EXPECT_EQ(record("/controllers/0/properties/sequence"), props + 2);

    // Writes built on the reads before the edits are refused as stale.
    uint8_t rec[32] = {2, 0, 14, 0, 'o', 'l', 'd'};
    sim::DcmdBlock blk;
    EXPECT_EQ(dcmd(0x100, 0x03040000, rec, sizeof rec, 1, blk, 2u | 14u << 16), sim::kStSequenceMismatch);
    earlier[11] = 55;
    EXPECT_EQ(dcmd(0x100, 0x01020200, earlier, 64, 1), sim::kStSequenceMismatch);
    EXPECT_EQ(record(std::string(vdPlace) + "/name"), "U2");
    EXPECT_EQ(record("/controllers/0/properties/ccRate"), 41);

    // The word alone: a newer one is taken; an equal one changes nothing; an older
    // one, and the words a virtual drive never has, are refused with the file as it was.
    const std::string vdWord = std::string(vdPlace) + "/sequence";
    const struct {
        std::string args;
        int code;
        int word;  // afterwards
        const char* line;
    } words[] = {
        {"set " + vdWord + " 16", 0, 16, ""},
        {"set " + vdWord + " 30000", 0, 30000, ""},
        {"set " + vdWord + " 16", 2, 30000, "16 is not newer than the record's sequence word 30000"},
        {"set " + vdWord + " 60000", 0, 60000, ""},
        {"set " + vdWord + " 7000", 0, 7000, ""},  // past the last word, from the first on
        {"set " + vdWord + " 65535", 2, 7000, "65535 is not newer than the record's sequence word 7000"},
        {"set " + vdWord + " 0", 2, 7000, "0 is not newer than the record's sequence word 7000"},
        {"set " + std::string(vdPlace) + " '" + vdCopy.dump() + "'", 2, 7000,
         "14 is not newer than the record's sequence word 7000"},
    };
    for (const auto& w : words) {
        const std::string before = readFile(state_);
        int code = 0;
        const std::string out = quarnsimOutput(w.args, code);
        EXPECT_EQ(code, w.code) << w.args;
        EXPECT_EQ(out, w.code ? "quarnsim: set: " + vdWord + ": " + w.line + "\n" : "") << w.args;
        if (w.code) {
            EXPECT_EQ(readFile(state_), before) << w.args;
        }
        EXPECT_EQ(record(vdWord), w.word) << w.args;
    }
}

// The event log's counter never moves back, whatever pointer reaches it: new events
// would take the numbers of events logged before. Forward, or as it is, is fine.
TEST_F(Sim, QuarnsimSetNeverMovesTheEventCounterBack) {
    ASSERT_EQ(quarnsim("init --drives 2"), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(quarnsim("event 0x71 0 e"), 0);
    auto next = [this]() { return sim::readStateFile(state_)["controllers"][0]["events"]["nextSeq"]; };
    ASSERT_EQ(next(), 5);
    const char* line = "/controllers/0/events/nextSeq: %s would move the event log's counter back from %s";
    const struct {
        std::string args;
        const char* value;  // refused with this value; null: taken
        const char* from;
        int after;
    } cases[] = {
        {"set /controllers/0/events/nextSeq 1", "1", "5", 5},
        {"set /controllers/0/events/nextSeq 4", "4", "5", 5},
        {"set /controllers/0/events '{\"log\":[]}'", "1", "5", 5},
        {"set /controllers/0 '{\"libraryId\":256}'", "1", "5", 5},
        {"set /controllers/0/events/nextSeq 5", nullptr, "", 5},
        {"set /controllers/0/events/nextSeq 9", nullptr, "", 9},
        {"set /controllers/0/events/nextSeq 8", "8", "9", 9},
    };
    for (const auto& c : cases) {
        const std::string before = readFile(state_);
        int code = 0;
        const std::string out = quarnsimOutput(c.args, code);
        char want[200] = "";
        if (c.value) snprintf(want, sizeof want, line, c.value, c.from);
        EXPECT_EQ(out, c.value ? std::string("quarnsim: set: ") + want + "\n" : "") << c.args;
        EXPECT_EQ(code, c.value ? 2 : 0) << c.args;
        if (c.value) {
            EXPECT_EQ(readFile(state_), before) << c.args;
        }
        EXPECT_EQ(next(), c.after) << c.args;
    }
    // A second controller added beside the first starts a log of its own; one taken
    // out has no counter to keep.
    EXPECT_EQ(quarnsim("set /controllers/1 '{\"libraryId\":257}'"), 0);
    const Json first = sim::readStateFile(state_)["controllers"][0];
    EXPECT_EQ(quarnsim("set /controllers '[" + first.dump() + "]'"), 0);
    EXPECT_EQ(sim::readStateFile(state_)["controllers"].size(), 1u);
    // A controller that is no object (a hand-edited state) has no log: it may be mended.
    Json broken = sim::readStateFile(state_);
    broken["controllers"][0] = 7;
    {
        std::ofstream out(state_, std::ios::binary | std::ios::trunc);
        out << broken.dump();
    }
    EXPECT_EQ(quarnsim("set /controllers/0 '{\"libraryId\":256}'"), 0);
}

// Values the simulator reads at a width, or by a name it knows, are refused when they
// do not fit, with their place; the file stays as it was.
TEST_F(Sim, QuarnsimSetRefusesWhatTheFirmwareCannotHold) {
    ASSERT_EQ(quarnsim("init --drives 2"), 0);
    const struct {
        const char* args;
        const char* line;
    } misfits[] = {
        {"set /controllers/0/drives/0/temperature 300",
         "/controllers/0/drives/0/temperature: not an integer from 0 to 255"},
        {"set /controllers/0/drives/0 '{\"deviceId\":1,\"temperature\":256}'",
         "/controllers/0/drives/0/temperature: not an integer from 0 to 255"},
        {"set /controllers/0/info/supported/bogusName false",
         "/controllers/0/info/supported/bogusName: not a name the simulator knows here"},
        {"set /controllers/0/info/supported '{\"ccRate\":false,\"bogus\":true}'",
         "/controllers/0/info/supported/bogus: not a name the simulator knows here"},
        {"set /controllers/0/info '{\"supported\":{\"rebuildRat\":false}}'",
         "/controllers/0/info/supported/rebuildRat: not a name the simulator knows here"},
        {"set /controllers/0/info/supported/ccRate 0", "/controllers/0/info/supported/ccRate: not true or false"},
        {"set /controllers/0/ccSchedule '{\"checking\":[256]}'",
         "/controllers/0/ccSchedule/checking/0: not an integer from 0 to 255"},
        {"set /controllers/0/ccSchedule/pending '[0,-1]'",
         "/controllers/0/ccSchedule/pending/1: not an integer from 0 to 255"},
    };
    for (const auto& m : misfits) {
        const std::string before = readFile(state_);
        int code = 0;
        EXPECT_EQ(quarnsimOutput(m.args, code), std::string("quarnsim: set: ") + m.line + "\n") << m.args;
        EXPECT_EQ(code, 2) << m.args;
        EXPECT_EQ(readFile(state_), before) << m.args;
    }
    // Every operation's own name is taken, the first and the last.
    EXPECT_EQ(quarnsim("set /controllers/0/info/supported/rebuildRate false"), 0);
    EXPECT_EQ(quarnsim("set /controllers/0/info/supported/forceRebuild false"), 0);
    EXPECT_EQ(quarnsim("set /controllers/0/drives/0/temperature 255"), 0);
    // A state file that names another is refused when it is read.
    std::string text = readFile(state_);
    const size_t at = text.find("\"forceRebuild\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "\"forceRebuilt\"");
    {
        std::ofstream out(state_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    int code = 0;
    EXPECT_EQ(quarnsimOutput("show", code), std::string("quarnsim: cannot read state file ") + state_ +
                                                ": /controllers/0/info/supported/forceRebuilt: not a name the "
                                                "simulator knows here\n");
    EXPECT_EQ(code, 2);
}

// One rule for a repeated key, whoever reads the state: refused by quarnsim and
// by the library (whichever of its readers meets it), the file left as it was.
TEST_F(Sim, AStateWithARepeatedKeyIsRefusedByEveryReader) {
    ASSERT_EQ(quarnsim("init --controllers 2 --drives 2"), 0);
    const std::string text = readFile(state_);
    const struct {
        const char* after;  // the member repeated, as written
        const char* key;
    } repeats[] = {
        {"\"clock\":", "clock"},                  // the top object
        {"\"libraryId\":", "libraryId"},          // a controller's own member
        {"\"chargePercent\":", "chargePercent"},  // inside a controller
        {"\"rawBlocks\":", "rawBlocks"},          // inside a drive
    };
    for (const auto& r : repeats) {
        std::string bad = text;
        const size_t at = bad.find(r.after);
        ASSERT_NE(at, std::string::npos) << r.key;
        const size_t end = bad.find_first_of(",}", at);
        bad.insert(end + 1, bad.substr(at, end - at) + ",");  // the same member again
        {
            std::ofstream out(state_, std::ios::binary | std::ios::trunc);
            out << bad;
        }
        const std::string why = std::string("cannot read state file ") + state_ + ": the key \"" + r.key +
                                "\" appears twice in one object\n";
        int code = 0;
        EXPECT_EQ(quarnsimOutput("show", code), "quarnsim: " + why) << r.key;
        EXPECT_EQ(code, 2) << r.key;
        uint8_t reply[68] = {};
        EXPECT_EQ(request(0, 3, 0, reply, sizeof reply), 0x8004) << r.key;
        EXPECT_EQ(readFile(state_), bad) << r.key;
    }
}

// A virtual drive's properties record carries the drive's sequence number: a write
// from an older read is refused, and every accepted write advances the number.
TEST_F(Sim, StaleVirtualDrivePropertiesWritesAreRefused) {
    ASSERT_EQ(quarnsim("init --drives 2"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/config/virtualDrives "
                       "'[{\"targetId\":2,\"sequence\":65533,\"name\":\"old\"}]'"),
              0);
    auto write = [](uint16_t refSeq, uint16_t recordSeq, const char* name) {
        uint8_t rec[32] = {};
        rec[0] = 2;
        rec[2] = static_cast<uint8_t>(recordSeq);
        rec[3] = static_cast<uint8_t>(recordSeq >> 8);
        memcpy(rec + 4, name, strlen(name));
        sim::DcmdBlock blk;
        return dcmd(0x100, 0x03040000, rec, sizeof rec, 1, blk, 2u | static_cast<uint32_t>(refSeq) << 16);
    };
    auto vd = [this] { return sim::readStateFile(state_)["controllers"][0]["config"]["virtualDrives"][0]; };

    ASSERT_EQ(write(65533, 65533, "first"), sim::kStOk);
    EXPECT_EQ(vd()["sequence"], 65534);
    EXPECT_EQ(vd()["name"], "first");
    const std::string afterFirst = readFile(state_);
    EXPECT_EQ(write(65533, 65533, "second"), sim::kStSequenceMismatch);  // both from the old read
    EXPECT_EQ(write(65534, 65533, "second"), sim::kStSequenceMismatch);  // the record from the old read
    EXPECT_EQ(readFile(state_), afterFirst);
    EXPECT_EQ(write(65534, 65534, "second"), sim::kStOk);
    EXPECT_EQ(vd()["sequence"], 1);  // 0xFFFF (look the number up) and 0 are never given
    EXPECT_EQ(vd()["name"], "second");
}

// A drive reference carries the drive's sequence number: one from an older read is
// refused with the firmware's status before anything changes.
TEST_F(Sim, StaleDriveReferencesAreRefused) {
    ASSERT_EQ(quarnsim("init --drives 2"), 0);
    const struct {
        const char* what;
        int drive;
        uint32_t opcode, mbox1;
    } cases[] = {
        {"state change to JBOD", 1, 0x02030100, 0x40},
        {"prepare for removal", 0, 0x02090100, 0},
    };
    ASSERT_EQ(quarnsim("set /controllers/0/properties/jbodEnabled 1"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json drive = sim::readStateFile(state_)["controllers"][0]["drives"][c.drive];
        const uint32_t id = drive["deviceId"].get<uint32_t>(), seq = drive.value("sequence", 1u);
        const std::string before = readFile(state_);
        sim::DcmdBlock blk;
        EXPECT_EQ(dcmd(0x100, c.opcode, nullptr, 0, 0, blk, id | ((seq - 1) & 0xFFFF) << 16, c.mbox1), 0x04);
        EXPECT_EQ(readFile(state_), before);
        EXPECT_EQ(dcmd(0x100, c.opcode, nullptr, 0, 0, blk, id | seq << 16, c.mbox1), sim::kStOk);
        EXPECT_NE(readFile(state_), before);
    }
}

// A PHY count above the list's room fills only the sixteen entries of the 264-byte list.
TEST_F(Sim, PhyListKeepsToItsSixteenEntries) {
    ASSERT_EQ(quarnsim("init"), 0);
    std::string phys = "[";
    for (int i = 0; i < 20; ++i) phys += std::string(i ? "," : "") + "{\"phyId\":" + std::to_string(i) + "}";
    ASSERT_EQ(quarnsim("set /controllers/0/phys '" + phys + "]'"), 0);
    std::vector<uint8_t> list(264 + 16, 0xEE);
    ASSERT_EQ(dcmd(0x100, 0x07010000, list.data(), 264), 0);
    EXPECT_EQ(list[0], 20);
    EXPECT_EQ(list[8 + 16 * 15 + 8], 15);
    EXPECT_EQ(list[264], 0xEE);
}

// The PHY error page: PHY 9 asked as PHY 1 of the second group answers PHY 9's counters.
TEST_F(Sim, PhyErrorPageAddressesTheSecondGroup) {
    ASSERT_EQ(quarnsim("init"), 0);
    std::string phys = "[";
    for (int i = 0; i < 10; ++i)
        phys += std::string(i ? "," : "") + "{\"errors\":{\"invalidDword\":" + std::to_string(100 + i) + "}}";
    ASSERT_EQ(quarnsim("set /controllers/0/phys '" + phys + "]'"), 0);
    uint8_t req[59] = {};
    req[0] = 1;
    req[4] = 28;
    req[6] = 19;
    req[22] = 1;
    req[23] = 15;
    req[24] = 1;
    req[28] = 1;
    ASSERT_EQ(dcmd(0x100, 0x07040000, req, sizeof req, 3), 0);
    EXPECT_EQ(req[31 + 12], 109);
    req[24] = 2;  // PHY 10 does not exist
    EXPECT_EQ(dcmd(0x100, 0x07040000, req, sizeof req, 3), sim::kStInvalidParameter);
}

// A new configuration beyond a limit the controller reports is refused with invalid
// parameter and changes nothing: strip sizes, drives per span, arrays, virtual drives and
// drive mixes, which the tool does not all check itself (spans and virtual drives per
// array: the foreign import cases of the end-to-end tests, held by the same check).
TEST_F(Sim, NewConfigurationsAreHeldToTheReportedLimits) {
    ASSERT_EQ(quarnsim("init --enclosures 1 --drives 4 --direct 0 --kinds sas-hdd --size 2000000"), 0);
    // One virtual drive of the level on a new array of the drives, in one span: array
    // reference and target id from the first drive.
    auto addConfig = [&](uint8_t strip, std::vector<uint16_t> ids, uint8_t level) {
        const Json c = sim::readStateFile(state_)["controllers"][0];
        std::vector<uint8_t> rec(32 + 288 + 256);
        auto put = [&](size_t at, uint64_t v, size_t width) {
            for (size_t k = 0; k < width; ++k) rec[at + k] = static_cast<uint8_t>(v >> (8 * k));
        };
        put(0, rec.size(), 4);
        put(4, 1, 2), put(6, 288, 2), put(8, 1, 2), put(10, 256, 2);
        put(32, 1 << 20, 8), put(40, ids.size(), 1), put(42, ids[0], 2);
        for (size_t k = 0; k < ids.size(); ++k) {
            put(64 + 8 * k, ids[k], 2);
            put(66 + 8 * k, c["drives"][ids[k] - 8]["sequence"].get<uint16_t>(), 2);
        }
        const size_t ld = 32 + 288;
        put(ld, ids[0] - 8, 1), put(ld + 32, level, 1), put(ld + 35, strip, 1), put(ld + 36, ids.size(), 1),
            put(ld + 37, 1, 1);
        put(ld + 64, 0, 8), put(ld + 72, 1 << 20, 8), put(ld + 80, ids[0], 2);
        return dcmd(0x100, 0x04020000, rec.data(), static_cast<uint32_t>(rec.size()), 1);
    };
    const struct {
        const char* name;
        const char* set;  // pointer and value for quarnsim set, or null
        uint8_t strip;
        std::vector<uint16_t> ids;
        bool second = false;  // after a first virtual drive
    } refused[] = {
        {"strip above the largest", nullptr, 12, {8, 9}},
        {"strip below the smallest", nullptr, 2, {8, 9}},
        {"strip below a raised smallest", "/controllers/0/info/minStripCode 8", 7, {8, 9}},
        {"more drives than a span holds", "/controllers/0/info/maxArms 1", 7, {8, 9}},
        {"HDD and SSD in one virtual drive", "/controllers/0/drives/1/media SSD", 7, {8, 9}},
        {"SAS and SATA disks in one virtual drive", "/controllers/0/drives/1/interface SATA", 7, {8, 9}},
        // The first virtual drive (a RAID 0 of drive 8) takes the one array or virtual drive allowed.
        {"no array left", "/controllers/0/info/maxArrays 1", 7, {9, 10}, true},
        {"no virtual drive left", "/controllers/0/info/maxLds 1", 7, {9, 10}, true},
    };
    const std::string fresh = dir_ + "/fresh.json";
    ASSERT_EQ(system(("cp '" + state_ + "' '" + fresh + "'").c_str()), 0);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(system(("cp '" + fresh + "' '" + state_ + "'").c_str()), 0);
        if (c.set) {
            ASSERT_EQ(quarnsim(std::string("set ") + c.set), 0);
        }
        if (c.second) {
            ASSERT_EQ(addConfig(7, {8}, 0), 0);
        }
        const Json before = sim::readStateFile(state_);
        EXPECT_EQ(addConfig(c.strip, c.ids, 1), sim::kStInvalidParameter);
        EXPECT_EQ(sim::readStateFile(state_), before);
    }
    // Within every limit, and where the mix is allowed, the same requests are taken.
    ASSERT_EQ(system(("cp '" + fresh + "' '" + state_ + "'").c_str()), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/drives/1/interface SATA"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/manufacturing/allowMixInLD 1"), 0);
    EXPECT_EQ(addConfig(11, {8, 9}, 1), 0);
    // A per-array limit of 0 is the controller's 16.
    ASSERT_EQ(quarnsim("set /controllers/0/info/maxLdsPerArray 0"), 0);
    EXPECT_EQ(addConfig(3, {10}, 0), 0);
    EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["config"]["virtualDrives"].size(), 2u);
}

// Writes `v` into `rec` at `at`, `width` bytes, least significant first.
void putLe(std::vector<uint8_t>& rec, size_t at, uint64_t v, size_t width) {
    for (size_t k = 0; k < width; ++k) rec[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A configuration request (0x04020000) for a RAID 1 of drives 8 and 9 on array 8, with
// room for `spares` spare records after it.
std::vector<uint8_t> mirrorRequest(unsigned spares) {
    std::vector<uint8_t> rec(32 + 288 + 256 + 40 * spares);
    auto put = putLe;
    put(rec, 0, rec.size(), 4);
    put(rec, 4, 1, 2), put(rec, 6, 288, 2), put(rec, 8, 1, 2), put(rec, 10, 256, 2);
    if (spares) put(rec, 12, spares, 2), put(rec, 14, 40, 2);
    put(rec, 32, 1 << 20, 8), put(rec, 40, 2, 1), put(rec, 42, 8, 2), put(rec, 64, 8, 2), put(rec, 66, 1, 2);
    put(rec, 72, 9, 2), put(rec, 74, 1, 2);
    const size_t ld = 32 + 288;
    put(rec, ld + 32, 1, 1), put(rec, ld + 35, 7, 1), put(rec, ld + 36, 2, 1), put(rec, ld + 37, 1, 1);
    put(rec, ld + 72, 1 << 20, 8), put(rec, ld + 80, 8, 2);
    return rec;
}

// A new virtual drive's drives must mix whichever arrays it spans, those of the
// configuration or new ones: after the controller stops allowing a mix its array holds,
// one that spans that array is refused, alone or with a new array, and changes nothing.
// A spanned one whose new drive is at work is refused for that, by the row rule.
TEST_F(Sim, ANewVirtualDriveOnAnArrayWhoseDrivesNoLongerMixIsRefused) {
    ASSERT_EQ(quarnsim("init --enclosures 1 --drives 6 --direct 0 --kinds sas-hdd --size 2000000"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/drives/1/interface SATA"), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/manufacturing/allowMixInLD 1"), 0);
    struct Array {
        uint16_t ref;
        std::vector<uint16_t> ids;
        uint64_t blocks = 1 << 20;
    };
    // A RAID 0 (one span) or RAID 00 (more) of half of each array from `start`.
    auto addConfig = [&](uint8_t target, const std::vector<Array>& arrays, uint64_t start) {
        const Json c = sim::readStateFile(state_)["controllers"][0];
        const size_t na = arrays.size(), ld = 32 + 288 * na;
        std::vector<uint8_t> rec(ld + 256);
        putLe(rec, 0, rec.size(), 4);
        putLe(rec, 4, na, 2), putLe(rec, 6, 288, 2), putLe(rec, 8, 1, 2), putLe(rec, 10, 256, 2);
        for (size_t i = 0; i < na; ++i) {
            const size_t at = 32 + 288 * i;
            putLe(rec, at, arrays[i].blocks, 8), putLe(rec, at + 8, arrays[i].ids.size(), 1),
                putLe(rec, at + 10, arrays[i].ref, 2);
            for (size_t k = 0; k < arrays[i].ids.size(); ++k) {
                const uint16_t id = arrays[i].ids[k];
                putLe(rec, at + 32 + 8 * k, id, 2);
                putLe(rec, at + 34 + 8 * k, c["drives"][id - 8]["sequence"].get<uint16_t>(), 2);
            }
        }
        putLe(rec, ld, target, 1), putLe(rec, ld + 32, 0, 1), putLe(rec, ld + 35, 7, 1), putLe(rec, ld + 36, 2, 1),
            putLe(rec, ld + 37, na, 1);
        for (size_t i = 0; i < na; ++i)
            putLe(rec, ld + 64 + 24 * i, start, 8), putLe(rec, ld + 72 + 24 * i, 1 << 19, 8),
                putLe(rec, ld + 80 + 24 * i, arrays[i].ref, 2);
        return dcmd(0x100, 0x04020000, rec.data(), static_cast<uint32_t>(rec.size()), 1);
    };
    const Array mixed{8, {8, 9}};  // a SAS and a SATA disk
    ASSERT_EQ(addConfig(0, {mixed}, 0), 0);
    // Still allowed: the mixed array's free half takes a virtual drive, alone or spanned.
    const std::string allowed = dir_ + "/allowed.json";
    ASSERT_EQ(system(("cp '" + state_ + "' '" + allowed + "'").c_str()), 0);
    EXPECT_EQ(addConfig(1, {mixed}, 1 << 19), 0);
    ASSERT_EQ(system(("cp '" + allowed + "' '" + state_ + "'").c_str()), 0);
    EXPECT_EQ(addConfig(1, {mixed, {10, {10, 11}}}, 1 << 19), 0);
    ASSERT_EQ(system(("cp '" + allowed + "' '" + state_ + "'").c_str()), 0);
    ASSERT_EQ(quarnsim("set /controllers/0/info/hddSasSataMix false"), 0);
    const struct {
        const char* what;
        std::vector<Array> arrays;
        const char* set;  // pointer and value for quarnsim set, or null
        int status;
    } refused[] = {
        {"on the array alone", {mixed}, nullptr, sim::kStInvalidParameter},
        {"spanning it and a new array", {mixed, {10, {10, 11}}}, nullptr, sim::kStInvalidParameter},
        {"spanning it and a new array of a drive at work",
         {mixed, {10, {10, 11}}},
         "/controllers/0/drives/2/preparedForRemoval true",
         sim::kStWrongState},
    };
    const std::string noMix = dir_ + "/nomix.json";
    ASSERT_EQ(system(("cp '" + state_ + "' '" + noMix + "'").c_str()), 0);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("cp '" + noMix + "' '" + state_ + "'").c_str()), 0);
        if (c.set) {
            ASSERT_EQ(quarnsim(std::string("set ") + c.set), 0);
        }
        const std::string before = readFile(state_);
        EXPECT_EQ(addConfig(1, c.arrays, 1 << 19), c.status);
        EXPECT_EQ(readFile(state_), before);
    }
    ASSERT_EQ(system(("cp '" + noMix + "' '" + state_ + "'").c_str()), 0);
    // A new array of its own kind alone is taken.
    EXPECT_EQ(addConfig(1, {{10, {10, 11}}}, 0), 0);
}

// A hot spare is of one kind whichever request makes it, a new configuration or the
// make-spare command: dedicated when its flag says so or it names arrays, and a
// dedicated one names some. Both requests refuse the same shapes and kinds with the
// same status and make the same record.
TEST_F(Sim, BothRequestsMakeAHotSpareByOneRule) {
    ASSERT_EQ(quarnsim("init --enclosures 1 --drives 4 --direct 0 --kinds sas-hdd --size 2000000"), 0);
    auto put = putLe;
    // The 40-byte spare record of drive 10: its flags and the arrays it names (room for 16).
    auto spare = [&](std::vector<uint8_t>& rec, size_t at, uint8_t flags, const std::vector<uint16_t>& refs) {
        put(rec, at, 10, 2), put(rec, at + 2, 1, 2), put(rec, at + 4, flags, 1), put(rec, at + 7, refs.size(), 1);
        for (size_t k = 0; k < refs.size() && k < 16; ++k) put(rec, at + 8 + 2 * k, refs[k], 2);
    };
    // A RAID 1 of drives 8 and 9 on array 8, with the spare when one is given.
    auto addConfig = [&](bool withSpare, uint8_t flags, const std::vector<uint16_t>& refs) {
        std::vector<uint8_t> rec = mirrorRequest(withSpare ? 1 : 0);
        if (withSpare) spare(rec, 32 + 288 + 256, flags, refs);
        return dcmd(0x100, 0x04020000, rec.data(), static_cast<uint32_t>(rec.size()), 1);
    };
    auto makeSpare = [&](uint8_t flags, const std::vector<uint16_t>& refs) {
        std::vector<uint8_t> rec(40);
        spare(rec, 0, flags, refs);
        return dcmd(0x100, 0x04040000, rec.data(), 40, 1);
    };
    const std::vector<uint16_t> none, array8 = {8};
    const struct {
        const char* name;
        const char* set;  // a controller information change, or null
        uint8_t flags;
        std::vector<uint16_t> refs;
        int status;
        const char* record;           // the spare made, on success
        const char* small = nullptr;  // the spare's size, when it is not the members'
    } cases[] = {
        {"dedicated by its flag without arrays", nullptr, 1, none, sim::kStInvalidParameter, nullptr},
        {"more than 16 arrays", nullptr, 0, std::vector<uint16_t>(17, 8), sim::kStInvalidParameter, nullptr},
        {"global, where the controller has none", "globalHotSpare", 0, none, 2, nullptr},
        {"dedicated by its flag, where the controller has none", "dedicatedHotSpare", 1, array8, 2, nullptr},
        {"dedicated by its arrays alone, where the controller has none", "dedicatedHotSpare", 0, array8, 2, nullptr},
        {"global", "dedicatedHotSpare", 0, none, 0,
         R"({"deviceId": 10, "dedicatedTo": [], "revertible": false, "affinity": false})"},
        {"dedicated, revertible, with affinity", "globalHotSpare", 7, array8, 0,
         R"({"deviceId": 10, "dedicatedTo": [8], "revertible": true, "affinity": true})"},
        {"dedicated to an array it is too small for", nullptr, 1, array8, sim::kStNoCapacity, nullptr, "1000"},
        {"global, smaller than the array", nullptr, 0, none, 0,
         R"({"deviceId": 10, "dedicatedTo": [], "revertible": false, "affinity": false})", "1000"},
    };
    const std::string fresh = dir_ + "/fresh.json";
    ASSERT_EQ(system(("cp '" + state_ + "' '" + fresh + "'").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool inConfig : {false, true}) {
            SCOPED_TRACE(inConfig ? "with a new configuration" : "made a spare");
            ASSERT_EQ(system(("cp '" + fresh + "' '" + state_ + "'").c_str()), 0);
            if (c.set) {
                ASSERT_EQ(quarnsim(std::string("set /controllers/0/info/supported/") + c.set + " false"), 0);
            }
            if (c.small) {
                ASSERT_EQ(quarnsim(std::string("set /controllers/0/drives/2/coercedBlocks ") + c.small), 0);
            }
            if (!inConfig) {
                ASSERT_EQ(addConfig(false, 0, none), 0);
            }
            const Json before = sim::readStateFile(state_);
            EXPECT_EQ(inConfig ? addConfig(true, c.flags, c.refs) : makeSpare(c.flags, c.refs), c.status);
            const Json after = sim::readStateFile(state_);
            if (c.record) {
                EXPECT_EQ(after["controllers"][0]["config"]["spares"], Json::array({Json::parse(c.record)}));
                EXPECT_EQ(after["controllers"][0]["drives"][2]["state"], 2);
            } else {
                EXPECT_EQ(after, before);
            }
        }
    }
}

// A new configuration's rows are judged by the row rule, drive after drive, each against
// the array as it stands with the drives before it: the first rule a drive breaks gives
// the status (its work and its lock before its kind), and a refusal changes nothing.
TEST_F(Sim, ANewConfigurationsRowsAnswerTheRowRule) {
    ASSERT_EQ(quarnsim("init --enclosures 1 --drives 4 --direct 0 --kinds sas-hdd --size 2000000"), 0);
    auto addConfig = [&]() {
        std::vector<uint8_t> rec = mirrorRequest(0);
        return dcmd(0x100, 0x04020000, rec.data(), static_cast<uint32_t>(rec.size()), 1);
    };
    const std::string clearing =
        R"('[{"kind": "clear", "target": 9, "startedAt": 0, "durationSec": 100000, "paused": false}]')";
    const std::string locked = R"('{"fdeCapable": true, "secured": true, "locked": true, "foreignKey": true}')";
    const struct {
        const char* name;
        std::vector<std::string> sets;
        int status;
    } cases[] = {
        {"drives alike", {}, sim::kStOk},
        {"the second a SATA disk", {"drives/1/interface SATA"}, sim::kStInvalidParameter},
        {"the second cleared", {"backgroundOps " + clearing}, sim::kStClearRunning},
        {"the second cleared and a SATA disk",
         {"backgroundOps " + clearing, "drives/1/interface SATA"},
         sim::kStClearRunning},
        {"the first a SATA disk, the second cleared",
         {"drives/0/interface SATA", "backgroundOps " + clearing},
         sim::kStClearRunning},
        {"the second locked and a SATA disk", {"drives/1/security " + locked, "drives/1/interface SATA"}, 0x4E},
        {"the second prepared for removal", {"drives/1/preparedForRemoval true"}, sim::kStWrongState},
    };
    const std::string fresh = dir_ + "/fresh.json";
    ASSERT_EQ(system(("cp '" + state_ + "' '" + fresh + "'").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(system(("cp '" + fresh + "' '" + state_ + "'").c_str()), 0);
        for (const std::string& s : c.sets) ASSERT_EQ(quarnsim("set /controllers/0/" + s), 0) << s;
        const Json before = sim::readStateFile(state_);
        EXPECT_EQ(addConfig(), c.status);
        const Json after = sim::readStateFile(state_);
        if (c.status != sim::kStOk) {
            EXPECT_EQ(after, before);
            continue;
        }
        const Json& ctrl = after["controllers"][0];
        EXPECT_EQ(ctrl["config"]["arrays"][0]["drives"], Json::parse("[8, 9]"));
        EXPECT_EQ(ctrl["drives"][0]["state"], 24);
        EXPECT_EQ(ctrl["drives"][1]["state"], 24);
    }
}

// Every byte field of the manufacturing defaults stands where the tool's record has it, a
// new controller's value first; each set by its name to a value of its own is read back there.
TEST_F(Sim, ManufacturingBytesStandWhereTheToolReadsThem) {
    ASSERT_EQ(quarnsim("init --enclosures 1 --drives 2 --direct 0 --kinds sas-hdd"), 0);
#define FIELD(name, member, def) \
    { name, offsetof(MfcDefaultsRecord, member), def }
    const struct {
        const char* name;
        size_t offset;
        unsigned def;  // a new controller's
    } fields[] = {
        FIELD("phyPolarity", phyPolarity, 0),
        FIELD("backGroundRate", backgroundRate, 30),
        FIELD("flushTime", flushTime, 4),
        FIELD("smartMode", smartMode, 0),
        FIELD("alarmDisable", alarmDisable, 0),
        FIELD("coercion", coercion, 1),
        FIELD("zcrConfig", zcrConfig, 0),
        FIELD("dirtyLedShowsDriveActivity", dirtyLedShowsDriveActivity, 0),
        FIELD("biosContinueOnError", biosContinueOnError, 1),
        FIELD("spindownMode", spinDownMode, 0),
        FIELD("allowedDeviceTypes", allowedDeviceTypes, 0),
        FIELD("allowMixInEnclosure", allowMixInEnclosure, 1),
        FIELD("allowMixInLD", allowMixInLd, 0),
        FIELD("allowSataInCluster", allowSataInCluster, 0),
        FIELD("maxChainedEnclosures", maxChainedEnclosures, 8),
        FIELD("disableCtrlR", disableCtrlR, 0),
        FIELD("enableDovbios", enableDovbios, 1),
        FIELD("phyPolaritySplit", phyPolaritySplit, 0),
        FIELD("directPdMapping", directPdMapping, 0),
        FIELD("biosEnumerateLds", biosEnumerateLds, 1),
        FIELD("restoreHotSpareOnInsertion", restoreHotSpareOnInsertion, 0),
        FIELD("exposeEnclosureDevices", exposeEnclosureDevices, 1),
        FIELD("maintainPdFailHistory", maintainPdFailHistory, 1),
        FIELD("disablePuncturing", disablePuncturing, 0),
        FIELD("zeroBasedEnclEnumeration", zeroBasedEnclEnumeration, 0),
        FIELD("disableBootCLI", disableBootCli, 0),
        FIELD("quadPortConnectorMap", quadPortConnectorMap, 0),
        FIELD("driveActivityLed", driveActivityLed, 0),
        FIELD("disableAutoDetectBackplane", disableAutoDetectBackplane, 0),
        FIELD("useFdeOnly", useFdeOnly, 0),
        FIELD("enableLedHeaders", enableLedHeaders, 0),
        FIELD("allowSSDMixInLD", allowSsdMixInLd, 0),
        FIELD("allowMixSSDHDDInLD", allowMixSsdHddInLd, 0),
        FIELD("delayPOST", delayPost, 0),
        FIELD("enableCrashDump", enableCrashDump, 0),
        FIELD("enableLDBBM", enableLdBbm, 1),
        FIELD("failPdOnSMARTer", failPdOnSmartError, 0),
        FIELD("nonRevertibleSpares", nonRevertibleSpares, 0),
        FIELD("disableOnlineCtrlReset", disableOnlineCtrlReset, 0),
        FIELD("snapVDSpace", snapVdSpace, 0),
        FIELD("autoSnapVDSpace", autoSnapVdSpace, 0),
        FIELD("viewSpace", viewSpace, 0),
        FIELD("layoutLevel", layoutLevel, 0),
        FIELD("EnableJBOD", enableJbod, 0),
        FIELD("flags65", flags65, 0),
        FIELD("detectCMETimer", cmeDetectTime, 0),
    };
#undef FIELD
    std::vector<uint8_t> record(MFC_DEFAULTS_BYTES);
    ASSERT_EQ(dcmd(0x100, 0x010E0201, record.data(), static_cast<uint32_t>(record.size())), 0);
    for (const auto& f : fields) EXPECT_EQ(record[f.offset], f.def) << f.name;
    Json m = Json::object();
    for (size_t k = 0; k < std::size(fields); ++k) m[fields[k].name] = 100 + k;
    ASSERT_EQ(quarnsim("set /controllers/0/manufacturing '" + m.dump() + "'"), 0);
    ASSERT_EQ(dcmd(0x100, 0x010E0201, record.data(), static_cast<uint32_t>(record.size())), 0);
    for (size_t k = 0; k < std::size(fields); ++k) EXPECT_EQ(record[fields[k].offset], 100 + k) << fields[k].name;
}

}  // namespace

}  // namespace sim_test
