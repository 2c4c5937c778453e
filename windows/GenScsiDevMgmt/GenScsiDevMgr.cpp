/*
 * Finds the SCSI adapters that expose a management unit and lists them with their PCI ids and
 * device path. enumerateControllers() calls probeScsiAdapter() with rising indexes; that reads the
 * adapter's hardware id and hands its instance id to scanAdapterInterface(), which opens the
 * storage port, walks the inquiry data and adds an entry for a matching unit. The steps share
 * current_ and hardwareId_, so the list must exist before the first probe, and two enumerations
 * must not run on one object at once.
 */
#include "windows/GenScsiDevMgmt/GenScsiDevMgr.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/devenum.h"
#include "platform/device.h"
#include "platform/winerr.h"
#include "raid/RecordView.h"

namespace {

// Four hexadecimal digits after the first "_" of `work`; `work` is cut behind them.
uint16_t takeId(std::string& work) {
    // The digits sit at us + 1 to us + 4, so the rest starts at us + 5: "VEN_1000&DEV_0060" gives
    // 0x1000 and leaves "&DEV_0060". Without a "_" the work text is emptied, which makes later
    // calls answer 0 as well.
    size_t us = work.find('_');
    if (us == std::string::npos) {
        work.clear();
        return 0;
    }
    std::string digits = work.substr(us + 1, 4);
    work = us + 5 <= work.size() ? work.substr(us + 5) : std::string();
    return uint16_t(strtoul(digits.c_str(), nullptr, 16));
}

const uint32_t kInquiryBufferSize = 20480;

#pragma pack(push, 1)

// SCSI_ADAPTER_BUS_INFO: the bus count, then one entry per bus from 4.
struct AdapterBusInfoHeader {
    uint8_t busCount;  // 0
    uint8_t reserved1[3];
};
struct BusData {
    uint8_t unitCount;  // 0
    uint8_t reserved1[3];
    uint32_t firstUnitOffset;  // 4: from the buffer's start, 0 for none
};
// SCSI_INQUIRY_DATA: one logical unit, linked to the next by offset.
struct InquiryData {
    uint8_t pathId;    // 0
    uint8_t targetId;  // 1
    uint8_t reserved2[6];
    uint32_t nextUnitOffset;  // 8: from the buffer's start, 0 for the last
};

#pragma pack(pop)

// These records are laid directly over the bytes the driver returns, so a changed size or offset
// must stop the build instead of misreading the buffer.
static_assert(sizeof(AdapterBusInfoHeader) == 4, "AdapterBusInfoHeader size");
static_assert(sizeof(BusData) == 8 && offsetof(BusData, firstUnitOffset) == 4, "BusData layout");
static_assert(sizeof(InquiryData) == 12 && offsetof(InquiryData, nextUnitOffset) == 8, "InquiryData layout");

// The path and target pairs that make scanAdapterInterface() list an adapter; other units are
// passed over.
bool isManagementUnit(uint8_t pathId, uint8_t targetId) {
    return (pathId == 1 && targetId == 0x40) || (pathId == 3 && targetId == 3);
}

}  // namespace

ScsiControllerIdWin::ScsiControllerIdWin(const std::string& hardwareId, const std::string& devicePath)
    : vendorId_(0), deviceId_(0), subVendorId_(0), subDeviceId_(0), hardwareId_(hardwareId), devicePath_(devicePath) {
    // The ids are taken by position, not by label, so the order of these calls must follow the
    // order in the text.
    std::string work = hardwareId;
    vendorId_ = takeId(work);
    deviceId_ = takeId(work);
    subDeviceId_ = takeId(work);
    // The second half of SUBSYS has no "_" of its own: after "SUBSYS_12345678" the previous call
    // took 0x1234 and left "5678" at the front. An id that ended early leaves an empty text here,
    // which gives 0.
    std::string sub = work.substr(0, 4);
    subVendorId_ = uint16_t(strtoul(sub.c_str(), nullptr, 16));
}

ScsiControllerId* ScsiControllerIdWin::clone() const {
    // The copy parses the stored hardware id again and so arrives at the same four ids.
    return new (std::nothrow) ScsiControllerIdWin(hardwareId_, devicePath_);
}

GenScsiDevMgrWin* GenScsiDevMgrWin::getInstance() {
    static GenScsiDevMgrWin instance;
    return &instance;
}

int GenScsiDevMgrWin::enumerateControllers(ArrayList<ScsiControllerIdWin*>** list) {
    // current_ keeps pointing at this list after a successful call, so getControllerList() and the
    // caller's *list are the same object.
    current_ = new ArrayList<ScsiControllerIdWin*>(4);
    int classError = 0;
    // The probe itself ends the loop with false. Only a class that cannot be opened sets
    // classError; running out of members leaves it 0, and the list found so far, perhaps empty, is
    // the result.
    for (uint32_t index = 0; probeScsiAdapter(index, &classError); ++index) {
    }
    if (classError) {
        // The class cannot be enumerated: the failure goes up to the caller.
        deleteAll(current_);
        current_ = nullptr;
        *list = nullptr;
        return classError;
    }
    *list = current_;
    return 0;
}

bool GenScsiDevMgrWin::probeScsiAdapter(uint32_t index, int* classError) {
    plat::DevInfoSet* set = nullptr;
    // The device set is opened anew for every index and released at the end of the same call, so
    // no handle is carried between probes.
    int e = plat::devGetClassDevs(plat::kScsiAdapterClass, nullptr, false, &set);
    if (e) {
        printf("SetupDiGetClassDevs failed with error: %d\n", e);
        *classError = e;
        return false;
    }
    bool more = false;
    std::string instanceId;
    e = plat::devEnumDeviceInfo(set, index);
    if (e) {
        if (e != plat::ERR_NO_MORE_ITEMS) printf("SetupDiEnumDeviceInfo failed with error: %d\n", e);
    } else if ((e = plat::devGetInstanceId(set, index, &instanceId)) != 0) {
        printf("CM_Get_Device_ID failed with error: %d\n", e);
    } else {
        std::string hw;
        e = plat::devGetHardwareId(set, index, &hw);
        if (e == plat::ERR_INVALID_DATA) {
            printf("No Hardware ID, may be a legacy device!\n");
            more = true;
        } else if (e) {
            printf("SetupDiGetDeviceRegistryProperty failed with error: %d\n", e);
        } else {
            hardwareId_ = hw;
            more = true;
        }
        if (more) scanAdapterInterface(instanceId);
    }
    plat::devDestroyInfoSet(set);
    return more;
}

void GenScsiDevMgrWin::scanAdapterInterface(const std::string& instanceId) {
    plat::DevInfoSet* set = nullptr;
    // The instance id narrows the interface set to this one adapter, and its first interface,
    // index 0, supplies the path.
    int e = plat::devGetClassDevs(plat::kStoragePortInterface, instanceId.c_str(), true, &set);
    if (e) {
        printf("SetupDiGetClassDevs failed with error: %d\n", e);
        return;
    }
    std::string path;
    e = plat::devGetInterfacePath(set, 0, &path);
    // Released before e is tested, so the returns below have no set to clean up; the path is
    // already held in a string of its own.
    plat::devDestroyInfoSet(set);
    if (e) {
        if (e == plat::ERR_NO_MORE_ITEMS) printf("No more interfaces\n");
        else printf("SetupDiEnumDeviceInterfaces failed with error: %d\n", e);
        return;
    }
    plat::DevHandle dev = nullptr;
    e = plat::devOpen(path.c_str(), false, &dev);
    if (e) {
        printf("CreateFile failed with error: %d\n", e);
        return;
    }
    // The vector starts zeroed, so parts the driver does not fill read as counts and offsets of 0,
    // which end the loops below.
    std::vector<uint8_t> buf(kInquiryBufferSize);
    uint32_t got = 0;
    e = plat::devIoControl(dev, plat::IOCTL_SCSI_GET_INQUIRY_DATA, nullptr, 0, buf.data(), kInquiryBufferSize, &got);
    if (e) {
        printf("Error in IOCTL_SCSI_GET_INQUIRY_DATA\n");
    } else {
        // SCSI_ADAPTER_BUS_INFO: bus count, then 8 bytes per bus; each logical
        // unit links to the next. Offsets are checked against the buffer.
        uint8_t buses = recordAt<AdapterBusInfoHeader>(buf.data()).busCount;
        // Even 255 buses need just 4 + 8 * 255 = 2044 of the 20480 bytes.
        for (uint8_t b = 0;
             b < buses && sizeof(AdapterBusInfoHeader) + sizeof(BusData) * (b + 1u) <= kInquiryBufferSize; ++b) {
            const BusData& bus = recordAt<BusData>(buf.data(), sizeof(AdapterBusInfoHeader) + sizeof(BusData) * b);
            uint32_t off = bus.firstUnitOffset;
            // Two limits hold the walk: unitCount ends it even if the links form a circle, and an
            // offset above 20480 - 12 = 20468 is refused because a whole InquiryData would no
            // longer fit.
            for (uint8_t n = 0; n < bus.unitCount && off != 0 && off <= kInquiryBufferSize - sizeof(InquiryData); ++n) {
                const InquiryData& unit = recordAt<InquiryData>(buf.data(), off);
                if (isManagementUnit(unit.pathId, unit.targetId))
                    current_->add(new ScsiControllerIdWin(hardwareId_, path));
                off = unit.nextUnitOffset;
            }
        }
    }
    plat::devClose(dev);
}
