// Weak fallbacks for model operations whose definitions live in other files of the model.
// A strong definition anywhere in the tool replaces each of them at link time.
#include "RmDataOzm.h"
#include "RaidManager.h"

#define WEAK __attribute__((weak))

WEAK int RmDataOzm::saveConfig(const apstring&) { return -1; }
WEAK int RmDataOzm::restoreConfig(const apstring&) { return -1; }
WEAK int RmDataOzm::addVd(UnConfiguredVd*) { return -1; }
WEAK int RmDataOzm::addVdOnFreeSpace(UnCfgdVdOnFreeSpOnPd*) { return -1; }

WEAK int SnapShotRaidManager::getCandidatePds(PdList**, uint8_t) { return -1; }
WEAK int SnapShotRaidManager::canReplace(PhysicalDevice*, PhysicalDevice*, uint8_t*) { return -1; }
WEAK int SnapShotRaidManager::canCreateArray(uint8_t*, uint8_t*) { return -1; }
WEAK int SnapShotRaidManager::canCreateVdOnFreeSpace(DiskGroup*, uint8_t*) { return -1; }
WEAK int SnapShotRaidManager::canPdCoverArray(PhysicalDevice*, Array*, uint8_t*) { return -1; }
WEAK int SnapShotRaidManager::canSpareCoverArray(Spare*, Array*, uint8_t*) { return -1; }
WEAK int SnapShotRaidManager::canMix(PhysicalDevice*, PhysicalDevice*) { return 0; }
WEAK int SnapShotRaidManager::canMixWithAll(PhysicalDevice*, PdList*) { return 0; }
WEAK int SnapShotRaidManager::findArrayForSpans(SpanLists*, DiskGroup**) { return -1; }
