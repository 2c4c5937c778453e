// Which drive kinds may sit together in one virtual drive; one per process.
#pragma once
#include <cstdint>

class PhysicalDevice;
class RaidManager;

// Kinds: 0 SAS hard disk, 1 other hard disk, 2 SAS solid-state, 3 other solid-state.
class DriveMixMatrix {
public:
    static DriveMixMatrix* getInstance();
    // The first call stores the flags and builds the matrix; later calls change nothing.
    int init(uint8_t hddSsd, uint8_t ssdSasSata, uint8_t hddSasSata);
    uint8_t canMix(uint8_t i, uint8_t j) const { return i > 3 || j > 3 ? 0 : matrix_[4 * i + j]; }
    uint8_t isHddSsdMixAllowed() const { return hddSsd_; }
    uint8_t isSsdSasSataMixAllowed() const { return ssdSasSata_; }
    uint8_t isHddSasSataMixAllowed() const { return hddSasSata_; }
    bool isInitialised() const { return initialised_ != 0; }
    // Kind of a drive; values that cannot be read count as solid-state and not SAS.
    static uint8_t kindOf(PhysicalDevice* pd);

private:
    void build();
    uint8_t hddSsd_ = 0;
    uint8_t ssdSasSata_ = 0;
    uint8_t hddSasSata_ = 0;
    uint8_t matrix_[16] = {};
    uint8_t initialised_ = 0;
};

// The matrix, built from the manager's adapter flags on first use.
DriveMixMatrix* driveMixMatrixFor(RaidManager* rm);
