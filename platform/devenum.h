// Device enumeration: the present members of a setup class, their instance
// and hardware ids, and the device interfaces of a device. Every call returns
// 0 or a Windows system error code.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Setup class of SCSI adapters and interface class of storage ports.
extern const char* const kScsiAdapterClass;
extern const char* const kStoragePortInterface;

struct DevInfoSet;

// The present members of a setup class, or with `interfaces` the present
// devices exposing the interface class, limited to `instanceId` when not null.
int devGetClassDevs(const char* classGuid, const char* instanceId, bool interfaces, DevInfoSet** out);
// ERR_NO_MORE_ITEMS past the last member.
int devEnumDeviceInfo(DevInfoSet* set, uint32_t index);
int devGetInstanceId(DevInfoSet* set, uint32_t index, std::string* out);
// The first string of the hardware id property; ERR_INVALID_DATA when it has none.
int devGetHardwareId(DevInfoSet* set, uint32_t index, std::string* out);
// Path of the set's interface `index`; ERR_NO_MORE_ITEMS past the last one.
int devGetInterfacePath(DevInfoSet* set, uint32_t index, std::string* out);
void devDestroyInfoSet(DevInfoSet* set);

}  // namespace plat
