// RAID manager snapshot: refresh, drive lookups and the default enclosure.
#include "tests/unit/raid_core_fixture.h"
#include "raid/Adapter.h"
#include "raid/RaidManager.h"
#include "raid/RaidModelElements.h"
#include "raid/RmDataOzm.h"

#include <gtest/gtest.h>

namespace raid_core_manager_test {

namespace {

// Checks how a manager turns firmware records into its drive snapshot and how lookups use it.
// system() converts Drive rows and enclosure ids into list images and a per-device handler, which
// refresh() and the lookups then read through the fake's controller. Managers are kept in a
// registry per controller, so each test calls destroyAll() while its fake is still alive.
struct Drive {
    uint16_t deviceId, enclId;
    uint8_t slot, scsiType;
    uint16_t state;
};

// Firmware of a controller with the given drives, enclosures and no configuration.
void system(FakeFirmware& fw, const std::vector<Drive>& drives, const std::vector<uint16_t>& enclosures) {
    // The list is an 8-byte header, with the count at offset 4, followed by 24 bytes per drive.
    // Slot and type sit at bytes 5 and 6 of an entry, hence 13 and 14 for the first one.
    std::vector<uint8_t> list(8 + 24 * drives.size());
    put32(list, 4, (uint32_t)drives.size());
    for (size_t i = 0; i < drives.size(); ++i) {
        put16(list, 8 + 24 * i, drives[i].deviceId);
        put16(list, 10 + 24 * i, drives[i].enclId);
        list[13 + 24 * i] = drives[i].slot;
        list[14 + 24 * i] = drives[i].scsiType;
    }
    fw.image(OPC_PD_LIST, list);
    // Eight zero bytes are a header with a count of 0, so the filtered list names no drive.
    fw.image(OPC_PD_LIST_FILTERED, std::vector<uint8_t>(8));
    fw.image(OPC_CFG_READ, std::vector<uint8_t>(616));
    // 4616 bytes are an 8-byte header and 32 entries of 144 bytes, so at most 32 enclosures fit.
    std::vector<uint8_t> encl(4616);
    put32(encl, 0, (uint32_t)enclosures.size());
    for (size_t i = 0; i < enclosures.size(); ++i) put16(encl, 8 + 144 * i, enclosures[i]);
    fw.image(OPC_ENCL_LIST, encl);
    fw.on(0x02020000, [drives](uint32_t m0, uint8_t* d, uint32_t n) {
        for (const Drive& dr : drives) {
            // Only the low 16 bits of the mailbox select the device. A buffer under 512 bytes
            // matches no drive and ends in status 0x0C, like an unknown id.
            if (dr.deviceId != (m0 & 0xFFFF) || n < 512) continue;
            std::vector<uint8_t> b(512);
            put16(b, 0, dr.deviceId);
            b[165] = dr.scsiType;
            put16(b, 184, dr.state);
            put16(b, 256, dr.enclId);
            b[259] = dr.slot;
            memcpy(d, b.data(), 512);
            return 0;
        }
        return 0x0C;
    });
}

uint16_t deviceOf(PhysicalDevice* pd) {
    // 0xEEEE is returned for a null device and also when getDeviceId leaves its output alone, so
    // neither can pass for a real id.
    uint16_t id = 0xEEEE;
    if (pd) pd->getDeviceId(&id);
    return id;
}

}  // namespace

TEST(RaidCoreManager, RefreshBuildsTheSnapshotAndLookupsUseIt) {
    FakeFirmware fw;
    // Drives 11 and 12 are the exceptions: 11 has SCSI type 13 instead of 0, and 12 is in state 64
    // instead of 0.
    system(fw, {{10, 252, 0, 0, 0}, {11, 252, 1, 13, 0}, {12, 252, 2, 0, 64}, {13, 252, 3, 0, 0}}, {252});
    RaidManager* rm = RaidManager::getInstance(fw.ctrl());
    ASSERT_NE(nullptr, rm);
    ArrayList<VirtualDisk*>* vds = nullptr;
    EXPECT_EQ(-1, rm->getVds(&vds));  // no snapshot before the first refresh
    ASSERT_EQ(0, rm->refresh());

    PdList* unconfigured = nullptr;
    ASSERT_EQ(0, rm->getUnconfiguredPds(&unconfigured));
    ASSERT_EQ(2, unconfigured->count());  // not device 11 (no disk), not the JBOD drive 12
    EXPECT_EQ(10, deviceOf(unconfigured->get(0)));
    EXPECT_EQ(13, deviceOf(unconfigured->get(1)));

    EnclSlotId key(252, 3), other(252, 1);
    EXPECT_EQ(13, deviceOf(rm->getPd(&key)));
    // A device that is no disk is found only through the firmware's drive list, which
    // also answers disks only: none.
    EXPECT_EQ(nullptr, rm->getPd(&other));
    EXPECT_EQ(10, deviceOf(rm->getPdByDeviceId(10)));

    uint16_t encl = 0;
    EXPECT_EQ(0, rm->getEnclosureId(&encl));
    EXPECT_EQ(252, encl);

    // Every firmware record was read once for the refresh and the lookups.
    EXPECT_EQ(2, fw.count(OPC_PD_LIST));
    // The enclosure list is read once although getEnclosureId needs it too, while the drive list
    // above is expected twice.
    EXPECT_EQ(1, fw.count(OPC_ENCL_LIST));
    for (uint16_t dev : {10, 11, 12, 13}) {
        int reads = 0;
        // The whole mailbox word is compared, so a request with anything in its upper half would
        // not be counted.
        for (const FwCall& c : fw.calls) reads += c.opcode == 0x02020000 && c.mbox0 == dev;
        EXPECT_EQ(1, reads) << dev;
    }
    RaidManager::destroyAll();
}

TEST(RaidCoreManager, DefaultEnclosure) {
    // The output is written only on status 0: no enclosure gives 0xFFFF, and a lone enclosure 252
    // without drives gives 252. A drive outside the single enclosure gives status 2 and a second
    // enclosure gives status 1, both leaving 0x1234 in place.
    struct Case {
        std::vector<uint16_t> enclosures;
        std::vector<Drive> drives;
        int status;
        uint16_t encl;
    } cases[] = {
        {{}, {{10, 0xFFFF, 0, 0, 0}}, 0, 0xFFFF},
        {{252}, {{10, 252, 0, 0, 0}, {11, 0xFFFF, 1, 0, 0}}, 2, 0x1234},
        {{252}, {}, 0, 252},
        {{252, 251}, {{10, 252, 0, 0, 0}}, 1, 0x1234},
    };
    for (const Case& c : cases) {
        FakeFirmware fw;
        system(fw, c.drives, c.enclosures);
        RaidManager* rm = RaidManager::getInstance(fw.ctrl());
        ASSERT_NE(nullptr, rm);
        uint16_t encl = 0x1234;
        // No refresh() comes first: this lookup works without a snapshot.
        EXPECT_EQ(c.status, rm->getEnclosureId(&encl));
        EXPECT_EQ(c.encl, encl);
        // The registry must be emptied before this round's fake is destroyed, because the next
        // round's controller may get the same address.
        RaidManager::destroyAll();
    }
}

}  // namespace raid_core_manager_test
