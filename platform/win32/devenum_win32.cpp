// Device enumeration over the setup API.
#include "platform/devenum.h"
#include "platform/device.h"
#include "platform/winerr.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include <windows.h>
#include <setupapi.h>

namespace plat {

// Enumerates the present devices of one class or interface and reads their texts; results are 0 or
// an error code. devGetClassDevs turns a GUID text into a DevInfoSet, the other calls pick a
// member out of it by index, and devDestroyInfoSet ends it. The set keeps no position, so a caller
// counts the index up from 0 until a call fails.
const char* const kScsiAdapterClass = "{4D36E97B-E325-11CE-BFC1-08002BE10318}";
const char* const kStoragePortInterface = "{2ACCFE60-C130-11D2-B082-00A0C91EFB8B}";

// The GUID stays with the set because devGetInterfacePath must name the interface class again for
// each index.
struct DevInfoSet {
    HDEVINFO h;
    GUID guid;
    bool interfaces;
};

// A failed call that left no error code becomes ERR_GEN_FAILURE, so a failure never comes back as
// 0.
static int lastError() {
    DWORD e = GetLastError();
    return e ? static_cast<int>(e) : ERR_GEN_FAILURE;
}

// A GUID from its "{...}" text.
static bool parseGuid(const char* text, GUID* g) {
    unsigned long d1;
    unsigned d2, d3, b[8];
    // 1 + 2 + 8 fields make the 11. The widths bound each field (four hex digits, two hex digits),
    // so the casts below lose nothing.
    if (sscanf(text, "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3], &b[4],
               &b[5], &b[6], &b[7]) != 11)
        return false;
    g->Data1 = d1;
    g->Data2 = static_cast<unsigned short>(d2);
    g->Data3 = static_cast<unsigned short>(d3);
    for (int i = 0; i < 8; ++i) g->Data4[i] = static_cast<unsigned char>(b[i]);
    return true;
}

int devGetClassDevs(const char* classGuid, const char* instanceId, bool interfaces, DevInfoSet** out) {
    *out = nullptr;
    GUID g;
    if (!classGuid || !parseGuid(classGuid, &g)) return ERR_INVALID_PARAMETER;
    // With DIGCF_DEVICEINTERFACE the GUID is taken as an interface class, otherwise as a setup
    // class.
    DWORD flags = DIGCF_PRESENT | (interfaces ? DIGCF_DEVICEINTERFACE : 0);
    HDEVINFO h = SetupDiGetClassDevsA(&g, instanceId, nullptr, flags);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    *out = new DevInfoSet{h, g, interfaces};
    return 0;
}

static int member(DevInfoSet* set, uint32_t index, SP_DEVINFO_DATA* data) {
    memset(data, 0, sizeof *data);
    // The setup API refuses the structure unless cbSize is set before the call.
    data->cbSize = sizeof *data;
    return SetupDiEnumDeviceInfo(set->h, index, data) ? 0 : lastError();
}

int devEnumDeviceInfo(DevInfoSet* set, uint32_t index) {
    SP_DEVINFO_DATA data;
    return member(set, index, &data);
}

int devGetInstanceId(DevInfoSet* set, uint32_t index, std::string* out) {
    SP_DEVINFO_DATA data;
    if (int rc = member(set, index, &data)) return rc;
    DWORD needed = 0;
    // Called for the size alone: it fails for want of a buffer, and `needed` counts the
    // terminating null.
    SetupDiGetDeviceInstanceIdA(set->h, &data, nullptr, 0, &needed);
    std::vector<char> buf(needed ? needed : 1);
    if (!SetupDiGetDeviceInstanceIdA(set->h, &data, buf.data(), static_cast<DWORD>(buf.size()), nullptr))
        return lastError();
    *out = buf.data();
    return 0;
}

int devGetHardwareId(DevInfoSet* set, uint32_t index, std::string* out) {
    SP_DEVINFO_DATA data;
    if (int rc = member(set, index, &data)) return rc;
    DWORD type = 0, needed = 0;
    SetupDiGetDeviceRegistryPropertyA(set->h, &data, SPDRP_HARDWAREID, &type, nullptr, 0, &needed);
    if (needed == 0) return ERR_INVALID_DATA;
    std::vector<BYTE> buf(needed + 2, 0);  // a multi-string, terminated here whatever it holds
    if (!SetupDiGetDeviceRegistryPropertyA(set->h, &data, SPDRP_HARDWAREID, &type, buf.data(), needed, nullptr))
        return lastError();
    // The text is taken up to the first null, so of several hardware IDs only the first is
    // returned.
    if (buf[0] == 0) return ERR_INVALID_DATA;
    *out = reinterpret_cast<const char*>(buf.data());
    return 0;
}

int devGetInterfacePath(DevInfoSet* set, uint32_t index, std::string* out) {
    SP_DEVICE_INTERFACE_DATA iface;
    memset(&iface, 0, sizeof iface);
    iface.cbSize = sizeof iface;
    // Here the index counts interfaces, not the devices that member() counts.
    if (!SetupDiEnumDeviceInterfaces(set->h, nullptr, &set->guid, index, &iface)) return lastError();
    DWORD needed = 0;
    SetupDiGetDeviceInterfaceDetailA(set->h, &iface, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return lastError();
    std::vector<char> buf(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    // cbSize is the size of the fixed structure, not of the buffer; the path runs on past it into
    // the rest of `buf`.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set->h, &iface, detail, needed, nullptr, nullptr)) return lastError();
    *out = detail->DevicePath;
    return 0;
}

void devDestroyInfoSet(DevInfoSet* set) {
    if (!set) return;
    SetupDiDestroyDeviceInfoList(set->h);
    delete set;
}

}  // namespace plat
