// Saving the configuration to a file and applying a saved file to the controller.
#include <cstring>
#include <new>
#include <vector>

#include "raid/Adapter.h"
#include "raid/ConfigRecord.h"
#include "raid/ConfigSaveFile.h"
#include "ctrl/Dcmd.h"
#include "ctrl/DpParams.h"
#include "util/FileIO.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/RmDataOzm.h"
#include "ctrl/System.h"

namespace {


// Far above the largest record the firmware can hold: a longer file is not read.
const long kMaxSaveFile = 64L << 20;

PhysicalDevice* driveWithId(PdList* drives, uint16_t deviceId) {
    for (uint8_t i = 0; i < drives->count(); ++i) {
        uint16_t id = 0;
        if (drives->get(i)->getDeviceId(&id) == 0 && id == deviceId) return drives->get(i);
    }
    return nullptr;
}

// The controller's drives as the restore re-maps the record to them.
class PresentDrives : public CfgSaveDriveMap {
public:
    explicit PresentDrives(PdList* drives) : drives_(drives) {}
    int sequenceOf(uint16_t deviceId, uint16_t* sequence) override {
        PhysicalDevice* pd = driveWithId(drives_, deviceId);
        return pd && pd->getSequenceNumber(sequence) == 0 ? 0 : -1;
    }
    int spinUp(uint16_t deviceId) override {
        PhysicalDevice* pd = driveWithId(drives_, deviceId);
        return pd ? pd->spinUp() : -1;
    }

private:
    PdList* drives_;
};

// Reads the whole file; -1 for an unreadable one.
int readSaveFile(const char* path, std::vector<uint8_t>& image) {
    FileIO* io = FileIO::getInstance();
    FileHandle* f = io->open(path, "rb");
    if (!f) return -1;
    long length = -1;
    if (io->seek(f, 0, SEEK_END) == 0) length = io->tell(f);
    if (length < (long)sizeof(ConfigSaveHeader) || length > kMaxSaveFile || io->seek(f, 0, SEEK_SET) != 0) {
        io->close(f);
        return -1;
    }
    image.resize((size_t)length);
    bool ok = io->read(image.data(), image.size(), 1, f) == 1;
    io->close(f);
    return ok ? 0 : -1;
}

}  // namespace

int RmDataOzm::saveConfig(const apstring& path) {
    ConfigRecord* rec = nullptr;
    int st = cache_->getConfig(&rec, 0);
    if (st != 0) return st;
    uint32_t size = rec->size;
    // The file states the record's own size: a record longer than what was read cannot be saved.
    if (size < sizeof(ConfigRecord) || size > cache_->getConfigSize()) return -1;
    uint8_t props[CFG_SAVE_PROPS_SIZE] = {};
    st = sendDcmd(controller_, OPC_PROPERTIES_GET, props, sizeof props);
    if (st != 0) return st;
    ConfigSaveHeader header;
    cfgSaveFillHeader(&header, reinterpret_cast<const uint8_t*>(rec), size);
    FileIO* io = FileIO::getInstance();
    FileHandle* f = io->open(path.c_str(), "wb");
    if (!f) return -1;
    if (io->write(&header, sizeof header, 1, f) != 1 || io->write(rec, size, 1, f) != 1) {
        io->close(f);
        return -1;
    }
    bool ok = io->write(props, sizeof props, 1, f) == 1;
    // The save is complete only once the close has put it on disk under its name.
    if (io->close(f) != 0) ok = false;
    return ok ? 0 : -1;
}

int RmDataOzm::restoreConfig(const apstring& path) {
    std::vector<uint8_t> image;
    if (readSaveFile(path.c_str(), image) != 0) return -1;
    // Every count of the record is checked before any of it is used.
    if (cfgSaveCheckImage(image.data(), image.size()) != 0) return -1;
    ConfigSaveHeader header;
    std::memcpy(&header, image.data(), sizeof header);
    const uint32_t size = header.recordSize;
    uint8_t* record = new (std::nothrow) uint8_t[size];
    if (!record) return -1;
    std::memcpy(record, image.data() + sizeof header, size);
    uint8_t props[CFG_SAVE_PROPS_SIZE];
    std::memcpy(props, image.data() + sizeof header + size, sizeof props);

    RaidManager* rm = RaidManager::getInstance(controller_);
    Adapter* adapter = nullptr;
    PdList* drives = nullptr;
    int st = -1;
    if (rm) {
        rm->refresh();
        if (rm->getAdapter(&adapter) == 0 && adapter && getAllPds(&drives) == 0 && drives) {
            PresentDrives present(drives);
            st = cfgSaveRemap(record, present);
            if (st == 0) {
                st = sendDcmd(controller_, OPC_CFG_ADD, record, size);
            }
            if (st == 0) {
                notifyLdChange(0, LD_CHANGE_CREATE);
                uint16_t seq = 0;
                st = adapter->getPropertiesSequence(&seq);
                if (st == 0) {
                    std::memcpy(props, &seq, sizeof seq);
                    st = sendDcmd(controller_, OPC_PROPERTIES_SET, props, sizeof props);
                }
            }
        } else {
            st = -1;
        }
    }
    deleteAll(drives);
    delete[] record;
    return st;
}
