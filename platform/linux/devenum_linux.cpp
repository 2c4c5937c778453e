// Enumeration of the simulated system's SCSI adapters and their storage-port
// interfaces (scsisim.h).
#include "platform/devenum.h"

#include <strings.h>
#include <vector>

#include "platform/device.h"
#include "platform/winerr.h"
#include "platform/linux/scsisim.h"

namespace plat {

// Answers device queries from the simulated adapter list. devGetClassDevs picks the matching
// adapters once into a set, and the other calls index into that set until devDestroyInfoSet
// deletes it. Callers count the index up from 0 until ERR_NO_MORE_ITEMS.
const char* const kScsiAdapterClass = "{4D36E97B-E325-11CE-BFC1-08002BE10318}";
const char* const kStoragePortInterface = "{2ACCFE60-C130-11D2-B082-00A0C91EFB8B}";

struct DevInfoSet {
    bool interfaces = false;
    // Pointers into the list simAdapters gives, not copies: the adapters must stay in place while
    // a set is open, and deleting the set leaves them alone.
    std::vector<const SimAdapter*> members;
};

// A class GUID that matches neither constant is no error: the caller gets an empty set, whose
// first index already answers ERR_NO_MORE_ITEMS.
int devGetClassDevs(const char* classGuid, const char* instanceId, bool interfaces, DevInfoSet** out) {
    *out = nullptr;
    if (!classGuid) return ERR_INVALID_PARAMETER;
    DevInfoSet* set = new DevInfoSet;
    set->interfaces = interfaces;
    if (!interfaces && strcasecmp(classGuid, kScsiAdapterClass) == 0) {
        // Checked before the set is handed over, so on this error the set is freed and the
        // caller's pointer stays null.
        if (int e = simAdapterClassError()) {
            delete set;
            return e;
        }
        for (const SimAdapter& a : simAdapters()) set->members.push_back(&a);
    } else if (interfaces && strcasecmp(classGuid, kStoragePortInterface) == 0) {
        for (const SimAdapter& a : simAdapters())
            if (a.hasInterface && (!instanceId || strcasecmp(a.instanceId.c_str(), instanceId) == 0))
                set->members.push_back(&a);
    }
    *out = set;
    return ERR_SUCCESS;
}

int devEnumDeviceInfo(DevInfoSet* set, uint32_t index) {
    if (!set) return ERR_INVALID_HANDLE;
    return index < set->members.size() ? int(ERR_SUCCESS) : int(ERR_NO_MORE_ITEMS);
}

int devGetInstanceId(DevInfoSet* set, uint32_t index, std::string* out) {
    // Serves as the null and range check before indexing: with two members, index 2 returns
    // ERR_NO_MORE_ITEMS and the output string is left untouched.
    if (int e = devEnumDeviceInfo(set, index)) return e;
    *out = set->members[index]->instanceId;
    return ERR_SUCCESS;
}

int devGetHardwareId(DevInfoSet* set, uint32_t index, std::string* out) {
    if (int e = devEnumDeviceInfo(set, index)) return e;
    if (!set->members[index]->hasHardwareId) return ERR_INVALID_DATA;
    *out = set->members[index]->hardwareId;
    return ERR_SUCCESS;
}

int devGetInterfacePath(DevInfoSet* set, uint32_t index, std::string* out) {
    if (!set) return ERR_INVALID_HANDLE;
    // A set opened without interfaces answers as if already past its end, even when it has
    // members.
    if (!set->interfaces || index >= set->members.size()) return ERR_NO_MORE_ITEMS;
    *out = set->members[index]->interfacePath;
    return ERR_SUCCESS;
}

void devDestroyInfoSet(DevInfoSet* set) { delete set; }

}  // namespace plat
