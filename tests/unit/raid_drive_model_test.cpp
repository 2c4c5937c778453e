// Drive and virtual-drive data, configuration conversion and foreign models over a fake firmware.
#include "tests/unit/raid_core_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raid/Array.h"
#include "raid/ConfigRecord.h"
#include "raid/PdDataOzm.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/RmCfg.h"
#include "raid/RmDataOzm.h"
#include "raid/Spare.h"
#include "raid/VdDataOzm.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"

namespace raid_drive_model_test {

namespace {

// Exercises drives, arrays, virtual drives and spares built from binary firmware records. record()
// turns the Spec structs into a configuration record, which a test hands to convertCfg or serves
// through a handler, while Firmware answers the drive information requests. The fixture keeps one
// Firmware per test and deletes the managers before it goes. A configuration obtained from a
// manager belongs to the test, which deletes it while the manager's cached drives are still alive.
struct ArraySpec {
    uint16_t ref;
    uint64_t size;
    std::vector<uint16_t> drives;
};
struct SpanSpec {
    uint16_t ref;
    uint64_t start;
    uint64_t blocks;
};
struct LdSpec {
    uint8_t target;
    uint8_t level;
    uint8_t perSpan;
    std::vector<SpanSpec> spans;
};
struct SpareSpec {
    uint16_t id;
    uint8_t flags;
    std::vector<uint16_t> refs;
};

// A configuration record image; array drive entries carry state 24 and sequence id % 4.
std::vector<uint8_t> record(const std::vector<ArraySpec>& arrays, const std::vector<LdSpec>& lds,
                            const std::vector<SpareSpec>& spares) {
    std::vector<uint8_t> img(cfgRecordSize(arrays.size(), lds.size(), spares.size()), 0);
    ConfigRecord* c = reinterpret_cast<ConfigRecord*>(img.data());
    // The header is filled before any record is written, because cfgArray, cfgLd and cfgSpare get
    // nothing but the header and an index to find a record with.
    c->size = img.size();
    c->arrayCount = arrays.size();
    c->arrayRecordSize = 288;
    c->ldCount = lds.size();
    c->ldRecordSize = 256;
    c->spareCount = spares.size();
    c->spareRecordSize = 40;
    for (size_t i = 0; i < arrays.size(); ++i) {
        ArrayRecord* a = cfgArray(c, i);
        a->size = arrays[i].size;
        a->arrayRef = arrays[i].ref;
        a->driveCount = arrays[i].drives.size();
        // The sequence matches what Firmware reports for the same drive: 13 gets 1. Drives 12 and
        // 16 get 0, a value the foreign test depends on.
        for (size_t k = 0; k < arrays[i].drives.size(); ++k)
            a->drives[k] = {arrays[i].drives[k], static_cast<uint16_t>(arrays[i].drives[k] % 4), 24, {0, 0}};
    }
    for (size_t i = 0; i < lds.size(); ++i) {
        LdRecord* l = cfgLd(c, i);
        l->properties.targetId = lds[i].target;
        l->properties.sequence = 7;
        l->parameters.primaryRaidLevel = lds[i].level;
        l->parameters.drivesPerSpan = lds[i].perSpan;
        // The span count is what separates a plain level from a spanned one: level 1 with two
        // spans has depth 2.
        l->parameters.spanDepth = lds[i].spans.size();
        for (size_t j = 0; j < lds[i].spans.size(); ++j)
            l->spans[j] = {lds[i].spans[j].start, lds[i].spans[j].blocks, lds[i].spans[j].ref, {}};
    }
    for (size_t i = 0; i < spares.size(); ++i) {
        SpareRecord* s = cfgSpare(c, i);
        s->deviceId = spares[i].id;
        s->sequence = 1;
        s->flags = spares[i].flags;
        // A global spare has no references, so its count stays 0.
        s->arrayCount = spares[i].refs.size();
        for (size_t k = 0; k < spares[i].refs.size(); ++k) s->arrayRefs[k] = spares[i].refs[k];
    }
    return img;
}

// Firmware with drives 10 to 17 (those in `foreign` carry a foreign configuration).
struct Firmware : FakeFirmware {
    std::vector<uint16_t> foreign;
    int setStateStatus = 0;
    int spinUpStatus = 0;
    // The handlers capture this and read foreign and the two status fields at call time, so a test
    // can change them at any moment. For the same reason the object must not be copied or moved
    // once built.
    explicit Firmware(std::vector<uint16_t> foreignIds = {}) : foreign(foreignIds) {
        std::vector<uint8_t> ci(2048, 0);
        ci[1517] = 0x02;  // spin-up before configuration
        image(0x01010000, ci);
        on(0x02020000, [this](uint32_t m0, uint8_t* d, uint32_t n) {
            uint16_t id = m0 & 0xFFFF;
            // Status 12 answers both an id outside 10 to 17 and a buffer too small for the whole
            // record.
            if (id < 10 || id > 17 || n < sizeof(PdInfo)) return 12;
            PdInfo p;
            memset(&p, 0, sizeof(p));
            p.deviceId = id;
            p.sequenceNumber = id % 4;
            p.enclosureId = 252;
            p.slotNumber = id - 10;
            p.fwState = 0;
            p.powerState = 1;
            // Adding the id gives each drive its own size, such as 100013 for drive 13.
            p.coercedSize = 100000 + id;
            for (uint16_t f : foreign)
                if (f == id) p.ddfFlags = 0x10;
            memcpy(d, &p, sizeof(p));
            return 0;
        });
        on(0x02030100, [this](uint32_t, uint8_t*, uint32_t) { return setStateStatus; });
        on(0x020D0200, [this](uint32_t, uint8_t*, uint32_t) { return spinUpStatus; });
    }
};

PhysicalDevice* member(Array* a, uint8_t i) {
    // A failed query gives null, which callers check before using the drive.
    ArrayList<PhysicalDevice*>* pds = nullptr;
    return a->getPds(&pds) == 0 ? pds->get(i) : nullptr;
}

// The firmware outlives the managers, which the teardown deletes.
class RaidDriveModel : public ::testing::Test {
protected:
    Firmware fw_;
    // Busy drives are retried with a pause in between. Setting the static pause to 0 keeps the
    // retry test from waiting.
    void SetUp() override { PdDataOzm::spinUpPauseSeconds = 0; }
    // TearDown runs before fw_ is destroyed, so no manager outlives the controller it uses.
    void TearDown() override { RaidManager::destroyAll(); }
};

}  // namespace

TEST_F(RaidDriveModel, ConversionGroupsArraysAndLinksDrivesAndSpares) {
    RaidManager* rm = RaidManager::getInstance(fw_.ctrl());
    ASSERT_NE(rm, nullptr);
    // Virtual drive 0 spans arrays 0 and 1, which ties both into one disk group. Virtual drive 1
    // takes blocks 400 to 999 of array 0 and so joins that group, while virtual drive 2 has array
    // 2 to itself. That makes two groups, with 2 arrays and 1 array.
    std::vector<uint8_t> img =
        record({{0, 1000, {10, 11}}, {1, 1000, {12, 13}}, {2, 1000, {14, 15}}, {3, 1000, {16}}},
               {{0, 1, 2, {{0, 0, 400}, {1, 0, 400}}}, {1, 1, 2, {{0, 400, 600}}}, {2, 0, 2, {{2, 0, 1000}}}},
               // Dedicated to arrays 0 and 9 (absent), dedicated only to 9, and global.
               {{16, 0x05, {0, 9}}, {17, 0x01, {9}}, {13, 0x02, {}}});
    RmCfg* cfg = nullptr;
    ASSERT_EQ(0, rm->convertCfg(reinterpret_cast<ConfigRecord*>(img.data()), &cfg));
    ASSERT_NE(cfg, nullptr);
    // Array 3 is named by no span and stays out of the model.
    ASSERT_EQ(3, cfg->getArrays()->count());
    ASSERT_EQ(2, cfg->getDiskGroups()->count());
    ArrayList<Array*>* dg0 = nullptr;
    ArrayList<Array*>* dg1 = nullptr;
    ASSERT_EQ(0, cfg->getDiskGroups()->get(0)->getArrays(&dg0));
    ASSERT_EQ(0, cfg->getDiskGroups()->get(1)->getArrays(&dg1));
    EXPECT_EQ(2, dg0->count());
    EXPECT_EQ(1, dg1->count());
    ArrayList<VirtualDisk*>* sliced = nullptr;
    // Array 0 is sliced: it carries the first span of virtual drive 0 and all of virtual drive 1.
    ASSERT_EQ(0, cfg->getArrays()->get(0)->getVds(&sliced));
    EXPECT_EQ(2, sliced->count());

    Array* a0 = cfg->getArrays()->get(0);
    PhysicalDevice* d11 = member(a0, 1);
    ASSERT_NE(d11, nullptr);
    Array* linked = nullptr;
    // The link also runs from the drive back to its array, and it must point to the model's own
    // array object.
    EXPECT_EQ(0, d11->getArray(&linked));
    EXPECT_EQ(a0, linked);
    EXPECT_EQ(d11, rm->getPdByDeviceId(11));  // the cached element, no copy

    // Only the global spare is listed; the dedicated one keeps its one resolvable array.
    ASSERT_EQ(1, cfg->getSpares()->count());
    EXPECT_STREQ("Hotspare Information: \nType: Global, is revertible\n\n\n",
                 cfg->getSpares()->get(0)->toString().c_str());
    ArrayList<Spare*>* dedicated = nullptr;
    ASSERT_EQ(0, a0->getSpares(&dedicated));
    ASSERT_NE(dedicated, nullptr);
    // Flags 0x05 combine 0x01 for dedicated and 0x04 for enclosure affinity. The global spare
    // above has only 0x02, which shows as revertible. The absent array 9 is dropped from the text.
    EXPECT_STREQ("Hotspare Information: \nType: Dedicated, with enclosure affinity\nArray #: 0\n\n",
                 dedicated->get(0)->toString().c_str());
    // Drive 17 was dedicated to array 9 alone, and with no array left to serve it gets no spare
    // element.
    EXPECT_EQ(nullptr, rm->getPdByDeviceId(17)->getSpare());

    // RAID 1 over two spans of 400 blocks on 2 drives each.
    uint64_t size = 0, redundancy = 0;
    // Each span gives 400 user blocks and 400 mirrored ones, so two spans give 800 of each.
    ASSERT_EQ(0, cfg->getVds()->get(0)->getSizes(&size, &redundancy));
    EXPECT_EQ(800u, size);
    EXPECT_EQ(800u, redundancy);
    ArrayList<Spare*>* vdSpares = nullptr;
    // The virtual drive has no spare list in its record. The one counted here comes from array 0,
    // since array 1 has no dedicated spare.
    ASSERT_EQ(0, cfg->getVds()->get(0)->getDedicatedSpares(&vdSpares));
    ASSERT_NE(vdSpares, nullptr);
    EXPECT_EQ(1, vdSpares->count());
    // The model is deleted while the manager still holds the drives, because the checks below look
    // at what the drives keep afterwards.
    delete cfg;

    // The cached drives outlive the model and lose their links to it.
    PhysicalDevice* spareDrive = rm->getPdByDeviceId(13);
    EXPECT_EQ(nullptr, spareDrive->getSpare());
    EXPECT_EQ(nullptr, rm->getPdByDeviceId(16)->getSpare());
    // A drive without an array is no error: the status stays 0 and the pointer becomes null.
    EXPECT_EQ(0, d11->getArray(&linked));
    EXPECT_EQ(nullptr, linked);
    std::string text = spareDrive->toString().c_str();
    EXPECT_EQ(std::string::npos, text.find("Hotspare"));
    EXPECT_EQ('\n', text.back());
}

TEST_F(RaidDriveModel, ForeignModelKeepsItsStatesOffTheLocalDrives) {
    // The drive handler reads this list on each request, so it must be set before the first drive
    // is fetched.
    fw_.foreign = {10, 11, 12};
    std::vector<uint8_t> img = record({{5, 1000, {12, 11}}}, {{0, 1, 2, {{5, 0, 1000}}}}, {{10, 0x01, {5, 9}}});
    // The first reply holds only the 32 header bytes of the record and zeros after them. That is
    // enough to learn the record's size, and the second read then delivers all of it.
    std::vector<uint8_t> first(616, 0);
    memcpy(first.data(), img.data(), 32);
    int reads = 0;
    fw_.on(0x04060200, [&](uint32_t, uint8_t* d, uint32_t n) {
        // The post-increment serves the short image to the first request and the full record to
        // each later one.
        const std::vector<uint8_t>& src = reads++ == 0 ? first : img;
        memcpy(d, src.data(), n < src.size() ? n : src.size());
        return 0;
    });
    RaidManager* rm = RaidManager::getInstance(fw_.ctrl());
    ASSERT_NE(rm, nullptr);
    // The local drive is fetched first, so the cached element already exists when the foreign
    // model is built.
    PhysicalDevice* local = rm->getPdByDeviceId(12);
    RmCfg* cfg = nullptr;
    ASSERT_EQ(0, rm->getForeignConfig(&cfg, 0, 0));
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(2, reads);
    EXPECT_EQ(1, cfg->isForeign());
    // Positions follow the record, where array 5 lists drive 12 before drive 11.
    PhysicalDevice* f12 = member(cfg->getArrays()->get(0), 0);
    PhysicalDevice* f11 = member(cfg->getArrays()->get(0), 1);
    ASSERT_NE(f12, nullptr);
    // A foreign model gets its own element for the drive. Sharing the cached one would let the
    // foreign state show up on the local drive.
    EXPECT_NE(f12, local);
    uint16_t state = 0;
    EXPECT_EQ(0, f12->getStateOverride(&state));
    // The override is the state 24 stored in the array's drive entry, not the state 0 that the
    // firmware reports for the drive itself.
    EXPECT_EQ(24, state);
    EXPECT_EQ(1, f12->isDataOutdated());  // sequence number 0 in the foreign record
    EXPECT_EQ(0, f11->isDataOutdated());
    EXPECT_EQ(0, local->getStateOverride(&state));
    // 0xFFFF means that no override is set, and the query still succeeds.
    EXPECT_EQ(0xFFFF, state);
    EXPECT_EQ(0, local->isDataOutdated());
    // The text follows the override: 24 reads as Online on the foreign element, while the local
    // element shows the firmware's 0 as Unconfigured.
    EXPECT_NE(std::string(f12->toStringStatus().c_str()).find("Firmware state: Online"), std::string::npos);
    EXPECT_NE(std::string(local->toStringStatus().c_str()).find("Firmware state: Unconfigured"), std::string::npos);
    delete cfg;
}

TEST_F(RaidDriveModel, SetStateSpinUpAndCacheDriveQueries) {
    // Firmware reports state 0 for drive 10, which makes 0 the current state for the first call.
    PdDataOzm pd(fw_.ctrl(), new PdIdOzm(1, 0, 10, 252));
    // Setting the current state sends nothing.
    EXPECT_EQ(-1, pd.setState(0));
    EXPECT_EQ(0, fw_.count(0x02030100));
    // A refusal comes back as the firmware's status.
    fw_.setStateStatus = 0x32;
    EXPECT_EQ(0x32, pd.setState(24));
    fw_.setStateStatus = 0;
    EXPECT_EQ(0, pd.setState(24));
    uint16_t st = 0;
    // The fake goes on reporting state 0, so the 24 read here is the value kept after the accepted
    // command.
    EXPECT_EQ(0, pd.getState(&st));
    EXPECT_EQ(24, st);

    // Spin-up tries a bounded number of times while the drive is busy.
    fw_.spinUpStatus = 85;
    EXPECT_EQ(85, pd.spinUp());
    // Status 85 never clears in this test, so the call gives up after 12 commands and returns that
    // last status.
    EXPECT_EQ(12, fw_.count(0x020D0200));

    // A virtual drive whose parameters cannot be read is no cache drive.
    VdDataOzm vd(fw_.ctrl(), new VdIdOzm(0, 3, 1));
    EXPECT_EQ(0, vd.isSscd());
}

TEST_F(RaidDriveModel, ArraySpaceSegmentsAroundTwoVirtualDrives) {
    RaidManager* rm = RaidManager::getInstance(fw_.ctrl());
    ASSERT_NE(rm, nullptr);
    // RAID 5 on 4 drives: 100,000 blocks per drive give 300,000 user blocks. Given out of order.
    std::vector<uint8_t> img = record({{0, 1000000, {10, 11, 12, 13}}},
                                      {{1, 5, 4, {{0, 600000, 100000}}}, {0, 5, 4, {{0, 0, 100000}}}}, {});
    RmCfg* cfg = nullptr;
    ASSERT_EQ(0, rm->convertCfg(reinterpret_cast<ConfigRecord*>(img.data()), &cfg));
    // Segments are counted in blocks per drive, against the array size of 1,000,000, not in user
    // blocks.
    Array* a = cfg->getArrays()->get(0);
    ArrayList<ArraySpaceInfo*>* segs = nullptr;
    ASSERT_EQ(0, a->getSpaceSegments(&segs));
    struct Seg {
        uint64_t start, size;
        bool owned;
    };
    // The segments come back sorted by start and cover the array without gaps. The free parts are
    // 600000 - 100000 = 500000 blocks between the two drives and 1000000 - 700000 = 300000 after
    // the second.
    const Seg expect[] = {{0, 100000, true}, {100000, 500000, false}, {600000, 100000, true}, {700000, 300000, false}};
    ASSERT_EQ(4, segs->count());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expect[i].start, segs->get(i)->getStart());
        EXPECT_EQ(expect[i].size, segs->get(i)->getSize());
        EXPECT_EQ(expect[i].owned, segs->get(i)->getOwner() != nullptr);
        // The caller owns the segments as well as the list. Deleting the list does not free its
        // entries, so each one goes first.
        delete segs->get(i);
    }
    delete segs;
    ArrayList<ArraySpaceInfo*>* free = nullptr;
    ASSERT_EQ(0, a->getFreeSegments(&free));
    ASSERT_EQ(2, free->count());
    uint64_t capacity = 0;
    // The free segment of 500,000 blocks per drive is multiplied by the three data drives of a
    // RAID 5 on four, which gives 1,500,000.
    EXPECT_EQ(0, a->getVdSizeForSegment(free->get(0), &capacity));
    EXPECT_EQ(1500000u, capacity);
    for (uint8_t i = 0; i < free->count(); ++i) delete free->get(i);
    delete free;
    delete cfg;
}

TEST_F(RaidDriveModel, DriveQueriesWithoutRecordOrQuerySupport) {
    RaidManager* rm = RaidManager::getInstance(fw_.ctrl());
    ASSERT_NE(rm, nullptr);
    // The controller information sets nothing but byte 1517, so it does not announce the
    // allowed-operations query.
    PdDataOzm pd(fw_.ctrl(), new PdIdOzm(1, 0, 11, 252));
    // Without the allowed-operations query every bit answers 1 and nothing is asked.
    uint8_t bit = 0;
    EXPECT_EQ(0, pd.isAllowedOpBit3(&bit));
    EXPECT_EQ(1, bit);
    // The count of 0 shows that the 1 above is a default and not an answer from the firmware.
    EXPECT_EQ(0, fw_.count(0x020A0000));
    EXPECT_EQ(1, pd.isSecureEraseStartAllowed());

    // A drive the firmware does not know: lock queries answer 1, the texts are the tails only.
    PdDataOzm gone(fw_.ctrl(), new PdIdOzm(1, 0, 40, 252));
    uint8_t locked = 0;
    // The two queries treat the unknown drive differently: isLocked returns 1 itself, while
    // isInfoUnavailable returns 0 and reports through its output.
    EXPECT_EQ(1, gone.isLocked(&locked));
    uint8_t unavailable = 0;
    EXPECT_EQ(0, gone.isInfoUnavailable(&unavailable));
    EXPECT_EQ(1, unavailable);
    EXPECT_STREQ("", gone.toString().c_str());

    // Statistics pages: 400 bytes for page 2, 40 for the others.
    uint8_t page[400];
    // The handler leaves the buffer untouched, because only the requested lengths are checked.
    fw_.on(0x0A020000, [](uint32_t, uint8_t*, uint32_t) { return 0; });
    EXPECT_EQ(0, pd.getDpmStatData(2, page));
    EXPECT_EQ(0, pd.getDpmStatData(5, page));
    // Stops the test before the index size() - 2 could wrap around. Page 2 is the call before last
    // and page 5 the last one.
    ASSERT_GE(fw_.calls.size(), 2u);
    EXPECT_EQ(400u, fw_.calls[fw_.calls.size() - 2].length);
    EXPECT_EQ(40u, fw_.calls.back().length);
}

TEST_F(RaidDriveModel, VirtualDrivePropertiesAndCommands) {
    // Handing over a prepared record with setInfo lets the getters answer without a firmware read.
    LdInfo info;
    memset(&info, 0, sizeof(info));
    info.properties.targetId = 3;
    // The stored level 17 is reported as RAID level 1 below.
    info.parameters.primaryRaidLevel = 17;
    VdDataOzm vd(fw_.ctrl(), new VdIdOzm(0, 3, 0x0102));
    vd.setInfo(info);
    uint8_t level = 0;
    EXPECT_EQ(0, vd.getRaidLevel(&level));
    EXPECT_EQ(1, level);
    // A setter needs the properties at hand; names are limited to 15 characters.
    EXPECT_EQ(-1, vd.setName("data"));
    // beginUpdate makes the properties available, which is why the same setter fails before it and
    // works after it.
    EXPECT_EQ(0, vd.beginUpdate());
    // Sixteen characters leave no room for the terminator in a 16-byte name, while the fifteen
    // used below just fit.
    EXPECT_EQ(-1, vd.setName("sixteen-chars-xx"));
    // The rejected name left no change behind, so there is nothing to write and no command is
    // sent.
    EXPECT_EQ(0, vd.endUpdate());
    EXPECT_EQ(0, fw_.count(0x03040000));
    EXPECT_EQ(0, vd.setName("fifteen-chars-x"));
    char* name = nullptr;
    // The new name is visible at once, before endUpdate has sent it.
    EXPECT_EQ(0, vd.getName(&name));
    EXPECT_STREQ("fifteen-chars-x", name);
    fw_.on(0x03040000, [](uint32_t, uint8_t*, uint32_t) { return 0; });
    EXPECT_EQ(0, vd.endUpdate());
    // The first endUpdate used up the change, so this one succeeds without a command and the count
    // stays at 1.
    EXPECT_EQ(0, vd.endUpdate());
    EXPECT_EQ(1, fw_.count(0x03040000));
    // Every virtual drive: byte 0 of the reference becomes 255, the sequence number stays.
    fw_.on(0x03040010, [](uint32_t, uint8_t*, uint32_t) { return 0; });
    EXPECT_EQ(0, vd.removeBlockedAccess(1));
    // The reference for target 3 with sequence 0x0102 would be 0x01020003, and only its low byte
    // is replaced.
    EXPECT_EQ(0x010200FFu, fw_.calls.back().mbox0);
    // Span depth 0: nothing to walk, whatever the level.
    uint64_t size = 5;
    // The start value 5 shows that the 0 is really written.
    EXPECT_EQ(0, vd.getSize(&size));
    EXPECT_EQ(0u, size);
}

TEST_F(RaidDriveModel, ArrayUsersAndForeignPreviewAskTheCachedDrives) {
    // The firmware's drive list holds drives 10 to 17; 12 and 13 carry a foreign configuration.
    fw_.foreign = {12, 13};
    // Eight header bytes and eight entries of 24 bytes make 200. In each entry the device id is at
    // byte 0, the enclosure at byte 2 and the slot at byte 5.
    std::vector<uint8_t> list(8 + 24 * 8, 0);
    put32(list, 0, list.size());
    put32(list, 4, 8);
    for (uint16_t i = 0; i < 8; ++i) {
        put16(list, 8 + 24 * i, 10 + i);
        put16(list, 8 + 24 * i + 2, 252);
        list[8 + 24 * i + 5] = static_cast<uint8_t>(i);
    }
    fw_.image(0x02010000, list);
    // Virtual drive 2 on an array with an empty position and a drive the firmware does not list.
    std::vector<uint8_t> local = record({{0, 1000, {10, 0xFFFF, 30, 11}}}, {{2, 1, 2, {{0, 0, 1000}}}}, {});
    fw_.image(0x04010000, local);
    // Drive 13 is marked foreign above but named by no array here, which is what makes it the one
    // left over.
    std::vector<uint8_t> foreign = record({{4, 1000, {12}}}, {{0, 0, 1, {{4, 0, 1000}}}}, {});
    fw_.image(0x04060300, foreign);

    RaidManager* rm = RaidManager::getInstance(fw_.ctrl());
    ASSERT_NE(rm, nullptr);
    PdList users(4);
    ASSERT_EQ(0, rm->getArrayUsers(&users, 2));
    // Of the four positions 10, 0xFFFF, 30 and 11, the empty one and the unlisted drive are
    // skipped without failing the call, and the order is kept.
    ASSERT_EQ(2, users.count());
    // Comparing pointers proves that the list holds the manager's cached drives and not copies.
    EXPECT_EQ(rm->getPdByDeviceId(10), users.get(0));
    EXPECT_EQ(rm->getPdByDeviceId(11), users.get(1));

    // Drive 12 belongs to a foreign array; drive 13 is the one left over, as the cached element.
    for (int round = 0; round < 2; ++round) {
        // The list is destroyed at the end of each round, so the second round also shows that this
        // does not delete the cached drive.
        PdList left(4);
        ASSERT_EQ(0, rm->previewForeignConfig(&left));
        ASSERT_EQ(1, left.count());
        EXPECT_EQ(rm->getPdByDeviceId(13), left.get(0));
    }
    int reads13 = 0;
    // Two previews and the lookups all want drive 13, but its record may be read only once.
    for (const FwCall& c : fw_.calls) reads13 += c.opcode == 0x02020000 && (c.mbox0 & 0xFFFF) == 13;
    EXPECT_EQ(1, reads13);
}

TEST_F(RaidDriveModel, VirtualDriveTextPreconditionsAndCacheAssociation) {
    LdInfo info;
    memset(&info, 0, sizeof(info));
    info.properties.targetId = 3;
    strcpy(info.properties.name, "db");
    info.parameters.primaryRaidLevel = 0;
    info.parameters.state = 3;
    // The text says Yes only if the association query succeeds and lists target 3. Bit 0x02 of
    // byte 1529 then chooses between Read and Write and Read Only. In the last row byte 11 of the
    // 0x010E8481 reply is 1 and the association query fails, which empties the whole text.
    struct Row {
        uint8_t lumidexFeature;
        int assocStatus;
        uint8_t associated;
        uint8_t byte1529;
        const char* cached;
    };
    const Row rows[] = {
        {0, 0, 3, 0x02, "Is VD Cached: Yes\nLumidex Type : Read and Write\n"},
        {0, 0, 3, 0x00, "Is VD Cached: Yes\nLumidex Type : Read Only\n"},
        {0, 0, 5, 0x02, "Is VD Cached: No\n"},
        {0, 4, 3, 0x02, "Is VD Cached: No\n"},
        {1, 4, 3, 0x02, nullptr},  // the text is empty
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> oem(24, 0);
        oem[11] = row.lumidexFeature;
        fw_.image(0x010E8481, oem);
        // The smallest map with an entry: count 1 at offset 4 and the single target id at offset
        // 11.
        std::vector<uint8_t> assoc(12, 0);
        put32(assoc, 4, 1);
        assoc[11] = row.associated;
        // The handler captures row and assoc by reference, so it is valid for this round only, and
        // the next round replaces it before anything asks.
        fw_.on(0x03100200, [&](uint32_t, uint8_t* d, uint32_t n) {
            if (row.assocStatus) return row.assocStatus;
            memcpy(d, assoc.data(), n < 12 ? n : 12);
            return 0;
        });
        std::vector<uint8_t> ci(2048, 0);
        ci[1529] = row.byte1529;
        fw_.image(0x01010000, ci);
        // A new object per row keeps answers remembered from the previous row out of this one.
        VdDataOzm vd(fw_.ctrl(), new VdIdOzm(0, 3, 1));
        vd.setInfo(info);
        std::string text = vd.toString().c_str();
        if (!row.cached) {
            EXPECT_EQ("", text);
            continue;
        }
        EXPECT_EQ(0u, text.find("Name                :db\nRAID Level          : Primary-0, ")) << text;
        // Without this check a text shorter than the expected ending would make the subtraction
        // below wrap around.
        ASSERT_GE(text.size(), strlen(row.cached));
        // Only the beginning and the end of the text are compared, so the lines in between can
        // change without breaking this test.
        EXPECT_EQ(row.cached, text.substr(text.size() - strlen(row.cached))) << text;
    }
}

}  // namespace raid_drive_model_test
