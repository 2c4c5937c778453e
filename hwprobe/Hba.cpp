// Fibre Channel HBA inventory through the vendor's HBA library, loaded at
// run time: adapters, their ports, the ports each has discovered and the
// SCSI identity of every discovered port.
#include "hwprobe/HbaApi.h"
#include "hwprobe/Hwprobe.h"
#include "platform/dynlib.h"

#include <cstdlib>
#include <cstring>

// Builds a tree of heap records from what the vendor library reports: each adapter holds a chain
// of ports, each port a chain of discovered ports, and a discovered port may hold an inquiry.
// Get_FC_Ctrl_Peripherals drives it: load the library, refresh, walk the adapters one after
// another, unload. Library calls go through a table of entry points in which a null slot counts as
// a failed call, not as a reason to stop. Failed calls skip the item concerned, while running out
// of memory ends the whole scan. Every record also enters one of the lists below, which nothing
// here empties, so a second scan adds to the first.
fc_ctrl_info** fc_ctrl_info_list = nullptr;
static size_t g_ctrlCount = 0;
static fc_scsi_inquiry** g_inquiryList = nullptr;
static size_t g_inquiryCount = 0;
// Port records hang on (unaligned) links of packed records; this list keeps
// them reachable for the life of the process as well.
static void** g_portRecords = nullptr;
static size_t g_portCount = 0;

namespace {

// The order must match the F_ enumerators: hbaOpen stores the address of name i in fn[i]. F_OPEN
// is 3, for instance, and kFunctionNames[3] is "HBA_OpenAdapter". A name added here needs its
// enumerator at the same place, or later slots would be called with the wrong signature.
const char* const kFunctionNames[] = {"HBA_GetVersion",
                                      "HBA_GetNumberOfAdapters",
                                      "HBA_GetAdapterName",
                                      "HBA_OpenAdapter",
                                      "HBA_OpenAdapterByWWN",
                                      "HBA_CloseAdapter",
                                      "HBA_GetAdapterAttributes",
                                      "HBA_GetAdapterPortAttributes",
                                      "HBA_GetDiscoveredPortAttributes",
                                      "HBA_GetPortStatistics",
                                      "HBA_GetFcpTargetMapping",
                                      "HBA_GetFcpTargetMappingV2",
                                      "HBA_GetRNIDMgmtInfo",
                                      "HBA_GetFcpPersistentBinding",
                                      "HBA_GetPersistentBindingV2",
                                      "HBA_RefreshAdapterConfiguration",
                                      "HBA_RefreshInformation",
                                      "HBA_SendReportLUNs",
                                      "HBA_SendScsiInquiry"};
// F_COUNT must stay last: it sizes the fn table and bounds the loop that resolves the names.
enum {
    F_VERSION,
    F_NUMBER,
    F_NAME,
    F_OPEN,
    F_OPEN_WWN,
    F_CLOSE,
    F_ATTRS,
    F_PORT,
    F_DISCOVERED,
    F_STATS,
    F_MAPPING,
    F_MAPPING2,
    F_RNID,
    F_BINDING,
    F_BINDING2,
    F_REFRESH_CONFIG,
    F_REFRESH_INFO,
    F_LUNS,
    F_INQUIRY,
    F_COUNT
};
// Stands in for the library's answer when an entry point is absent; being nonzero, it takes the
// callers' ordinary failure path.
enum : HBA_STATUS { HBA_STATUS_ERROR = 1 };

// CHbaApi: the loaded library and its resolved entry points.
struct CHbaApi {
    // Null means not loaded. hbaOpen judges both load attempts by this pointer, not by loadError.
    plat::Library* lib;
    // Result of the last attempt only: the try by system path overwrites the error of the try in
    // the folder.
    int loadError;
    uint32_t version;
    void* fn[F_COUNT];
};

// Does no null check, so callers test the slot first. T has to be the function type that belongs
// to slot f; the compiler cannot check the match.
template <typename T>
T entry(const CHbaApi* api, int f) {
    return reinterpret_cast<T>(api->fn[f]);
}

// Tries the given folder first, if there is one, then the bare file name. An entry point that
// cannot be resolved does not fail the open; it shows up later, when its wrapper finds the slot
// null.
bool hbaOpen(CHbaApi* api, const char* folder) {
    dbgFileLevel(4, "\nCHbaApi             : Open");
    if (api->lib) return true;
    if (folder && *folder) {
        char path[1024];
        size_t n = strlen(folder);
        // The folder is not empty here, so folder[n - 1] exists. Both "C:\hba" and "C:\hba\" give
        // "C:\hba\HbaApi.dll".
        snprintf(path, sizeof path, "%s%sHbaApi.dll", folder, folder[n - 1] == '\\' ? "" : "\\");
        api->loadError = plat::dlLoad(path, &api->lib);
    }
    if (!api->lib) {
        dbgFileLevel(5, "\nCHbaApi             : loaded from System Path");
        api->loadError = plat::dlLoad("HbaApi.dll", &api->lib);
    }
    if (!api->lib) {
        dbgFileLevel(3, "\nCHbaApi             : LOAD LIB FAILED %08X", api->loadError);
        return false;
    }
    for (int i = 0; i < F_COUNT; ++i) api->fn[i] = plat::dlSymbol(api->lib, kFunctionNames[i]);
    if (api->fn[F_VERSION]) {
        api->version = entry<HBA_GetVersion_t>(api, F_VERSION)();
        dbgFileLevel(4, "\nCHbaApi             : LIB Version %d", api->version);
    }
    return true;
}

void hbaClose(CHbaApi* api) {
    dbgFileLevel(4, "\nCHbaApi             : Close");
    plat::dlFree(api->lib);
    api->lib = nullptr;
    // The pointers lead into the library just freed. Once cleared, a late call through a wrapper
    // reports "undefined" instead of jumping into unloaded code.
    memset(api->fn, 0, sizeof api->fn);
}

// A library without this entry point looks the same as one with no adapters: the caller's loop
// does not run.
uint32_t numberOfAdapters(const CHbaApi* api) {
    if (!api->fn[F_NUMBER]) {
        dbgFileLevel(4, "\nCHbaApi             : GetNumberOfAdapters undefined");
        return 0;
    }
    return entry<HBA_GetNumberOfAdapters_t>(api, F_NUMBER)();
}

// The library is told no buffer size, so `name` must be large enough for any adapter name;
// adapter() passes 260 zeroed bytes.
HBA_STATUS adapterName(const CHbaApi* api, uint32_t index, char* name) {
    dbgFileLevel(4, "\nCHbaApi GetAdaptName: Idx %d Buf %p", index, static_cast<void*>(name));
    if (!api->fn[F_NAME]) {
        dbgFileLevel(4, "\nCHbaApi             : GetAdapterName undefined");
        return HBA_STATUS_ERROR;
    }
    return entry<HBA_GetAdapterName_t>(api, F_NAME)(index, name);
}

// Returns 0 when the entry point is absent, which adapter() treats like a failed open.
HBA_HANDLE openAdapter(const CHbaApi* api, char* name) {
    dbgFileLevel(4, "\nCHbaApi             : OpenAdapter");
    if (!api->fn[F_OPEN]) {
        dbgFileLevel(4, "\nCHbaApi             : OpenAdapter undefined");
        return 0;
    }
    return entry<HBA_OpenAdapter_t>(api, F_OPEN)(name);
}

void closeAdapter(const CHbaApi* api, HBA_HANDLE h) {
    dbgFileLevel(4, "\nCHbaApi             : Close Adapter");
    if (api->fn[F_CLOSE]) entry<HBA_CloseAdapter_t>(api, F_CLOSE)(h);
    else dbgFileLevel(4, "\nCHbaApi             : CloseAdapter undefined");
}

void refreshConfig(const CHbaApi* api) {
    dbgFileLevel(4, "\nCHbaApi             : Refresh Adapter Config");
    if (api->fn[F_REFRESH_CONFIG]) entry<HBA_RefreshAdapterConfiguration_t>(api, F_REFRESH_CONFIG)();
    else dbgFileLevel(4, "\nCHbaApi             : RefreshAdapterConfiguration undefined");
}

void refreshInfo(const CHbaApi* api, HBA_HANDLE h) {
    dbgFileLevel(4, "\nCHbaApi             : Refresh Info");
    if (api->fn[F_REFRESH_INFO]) entry<HBA_RefreshInformation_t>(api, F_REFRESH_INFO)(h);
    else dbgFileLevel(4, "\nCHbaApi             : RefreshInformation undefined");
}

// Needs a variable called `api` in the calling scope, and `name` must be a string literal because
// it is joined to the text around it. The arguments are not evaluated when the slot is null, so
// output buffers then keep what the caller put in them.
#define HBA_CALL(f, type, name, ...) \
    (api->fn[f] ? entry<type>(api, f)(__VA_ARGS__) \
                : (dbgFileLevel(4, "\nCHbaApi             : " name " undefined"), HBA_STATUS_ERROR))

// A text of the library cleaned into a field of `size` bytes.
void cleanInto(char* field, size_t size, const char* text, size_t textSize) {
    // The source field may fill its whole width without a terminator, so at most textSize bytes
    // (and never more than 259) are copied and terminated before trimming. An 8-byte vendor field
    // that is full gives n = 8 and the terminator at buf[8].
    char buf[260];
    size_t n = strnlen(text, textSize < sizeof buf - 1 ? textSize : sizeof buf - 1);
    memcpy(buf, text, n);
    buf[n] = '\0';
    copyText(field, size, trimField(buf));
}

const char* portStateName(uint32_t state) {
    static const char* const kNames[] = {"Unknown",          "Operational", "User Offline", "Bypassed",
                                         "diagnostics mode", "Link Down",   "Port Error",   "Loopback"};
    // States count from 1, the table from 0: state 2 gives kNames[1], "Operational", while 0 and 9
    // give "UNDEFINED ".
    return state >= 1 && state <= 8 ? kNames[state - 1] : "UNDEFINED ";
}

// Serves adapter ports and discovered ports alike. It leaves the link fields alone, so it may run
// before or after the record is chained.
void fillPort(fc_port_info* p, const HbaPortAttributes& a) {
    memcpy(p->NodeWWN, a.NodeWWN, 8);
    memcpy(p->PortWWN, a.PortWWN, 8);
    p->PortFcId = a.PortFcId;
    p->PortType = a.PortType;
    p->PortState = a.PortState;
    p->PortSupportedClassofService = a.PortSupportedClassofService;
    cleanInto(p->PortSymbolicName, sizeof p->PortSymbolicName, a.PortSymbolicName, sizeof a.PortSymbolicName);
    cleanInto(p->OSDeviceName, sizeof p->OSDeviceName, a.OSDeviceName, sizeof a.OSDeviceName);
    p->PortSupportedSpeed = a.PortSupportedSpeed;
    p->PortSpeed = a.PortSpeed;
    p->PortMaxFrameSize = a.PortMaxFrameSize;
    memcpy(p->FabricName, a.FabricName, 8);
    p->NumberofDiscoveredPorts = a.NumberofDiscoveredPorts;
}

// One buffer serves all the WWNs because each dbg call has formatted its text before the next
// PrintWWN overwrites it.
void tracePort(const fc_port_info* p) {
    char w[32];
    dbg(5, "\n    NodeWWN         : 0x%s", PrintWWN(p->NodeWWN, w));
    dbg(5, "\n    PortWWN         : 0x%s", PrintWWN(p->PortWWN, w));
    dbg(5, "\n    PortFcId        : 0x%08X", p->PortFcId);
    dbg(5, "\n    PortType        : 0x%08X", p->PortType);
    dbg(5, "\n    PortState       : 0x%08X (%s)", p->PortState, portStateName(p->PortState));
    dbg(5, "\n    ClassofService  : 0x%08X", p->PortSupportedClassofService);
    dbg(5, "\n    SymbolicName    : %s", p->PortSymbolicName);
    dbg(5, "\n    OsDevName       : %s", p->OSDeviceName);
    dbg(5, "\n    SupportedSpeed  : 0x%08X", p->PortSupportedSpeed);
    dbg(5, "\n    PortSpeed       : 0x%08X", p->PortSpeed);
    dbg(5, "\n    MaxFrameSize    : 0x%08X", p->PortMaxFrameSize);
    dbg(5, "\n    FabricName      : 0x%s", PrintWWN(p->FabricName, w));
    dbg(5, "\n    DiscoveredPorts : 0x%08X", p->NumberofDiscoveredPorts);
}

// Hands back the code to return, which passes up through discoveredPort and adapter and ends each
// loop on the way.
int noMemory(const char* what) {
    dbg(1, "Could not allocate memory for new %s.\n", what);
    CloseDebugFile(1);
    return RET_NOMEMORY;
}

// Discovered port `index` of adapter port `port`, with its inquiry.
int discoveredPort(const CHbaApi* api, HBA_HANDLE h, fc_ctrl_info* ctrl, fc_port_info* portRec, fc_port_info** lastDisc,
                   uint32_t port, uint32_t index) {
    HbaPortAttributes a;
    // The inquiry below uses a.PortWWN even when this call fails; zeroing keeps stack garbage out
    // of that address.
    memset(&a, 0, sizeof a);
    HBA_STATUS st = HBA_CALL(F_DISCOVERED, HBA_GetDiscoveredPortAttributes_t, "GetDiscoveredPortAttributes", h, port,
                             index, &a);
    fc_port_info* disc = nullptr;
    if (st != 0) {
        dbg(5, "\nGetDiscoveredPort Failed %d", st);
    } else {
        disc = get_new_port_info_entry();
        if (!disc) return noMemory("fc_disco_port_info");
        // Discovered ports are chained through `discovered`, not `next`: the adapter port points
        // to the first, the first to the second, and so on. *lastDisc is the tail and must be null
        // at the start of each adapter port.
        if (*lastDisc) (*lastDisc)->discovered = disc;
        else portRec->discovered = disc;
        *lastDisc = disc;
        fillPort(disc, a);
        dbg(5, "\n  AttribDiscovPort  : %d:%d (%d)", port, index, h);
        tracePort(disc);
        dbg(5, "\n  AttribDiscovPort  : %d:%d (%d)", port, index, h);
    }
    unsigned char answer[256], sense[32];
    // Bytes the library does not write stay 'x' and reach the text fields. After an answer of 20
    // bytes, the product would keep its first 4 characters and end in 12 x's, and the revision
    // would be all x's.
    memset(answer, 'x', sizeof answer);
    memset(sense, 'y', sizeof sense);
    HbaWwn wwn;
    memcpy(wwn.wwn, a.PortWWN, 8);
    st = HBA_CALL(F_INQUIRY, HBA_SendScsiInquiry_t, "SendScsiInquiry", h, wwn, 0, 0, 0, answer, sizeof answer, sense,
                  sizeof sense);
    // No answer is not an error for the scan: the port record stays, with its inquiry link still
    // null.
    if (st != 0) {
        dbg(5, "\n         FiberChl   : SendScsiInquiry Failed %d", st);
        return RET_OK;
    }
    fc_scsi_inquiry* inq = get_new_inquiry_entry();
    if (!inq) return noMemory("fc_scsi_inquiry");
    if (disc) disc->inquiry = inq;  // an inquiry without port attributes stays unattached
    // Leads back to the adapter, also for an inquiry that hangs on no port record.
    inq->owner = ctrl;
    // Standard SCSI inquiry data holds vendor, product and revision at offsets 8, 16 and 32, with
    // widths 8, 16 and 4 and no terminators, so the widths are passed explicitly.
    cleanInto(inq->vendor, sizeof inq->vendor, reinterpret_cast<char*>(answer + 8), 8);
    cleanInto(inq->product, sizeof inq->product, reinterpret_cast<char*>(answer + 16), 16);
    cleanInto(inq->revision, sizeof inq->revision, reinterpret_cast<char*>(answer + 32), 4);
    dbg(5, "\n  SendScsiInquiry   : %d", st);
    dbg(5, "\n    Vendor          : %s", inq->vendor);
    dbg(5, "\n    Product         : %s", inq->product);
    dbg(5, "\n    Revision        : %s", inq->revision);
    return RET_OK;
}

// Returns RET_OK when the adapter cannot be named, opened or queried, so that the caller goes on
// to the next one; only lack of memory gives another result. Once the handle is open, each return
// must be preceded by closeAdapter.
int adapter(const CHbaApi* api, uint32_t index) {
    char name[260];
    memset(name, 0, sizeof name);
    if (adapterName(api, index, name) != 0) {
        name[sizeof name - 1] = '\0';
        dbg(5, "AdapterName %02d (no status): %s\n", index, name);
        return RET_OK;
    }
    name[sizeof name - 1] = '\0';
    dbg(5, "AdapterName %02d    : %s\n", index, name);
    HBA_HANDLE h = openAdapter(api, name);
    if (!h) {
        dbg(5, "Adapter Handle Invalid\n");
        return RET_OK;
    }
    // Comes before the attribute calls so that they report the current state rather than what the
    // library had cached.
    refreshInfo(api, h);
    int result = RET_OK;
    HbaAdapterAttributes a;
    memset(&a, 0, sizeof a);
    HBA_STATUS st = HBA_CALL(F_ATTRS, HBA_GetAdapterAttributes_t, "GetAdapterAttributes", h, &a);
    if (st != 0) {
        dbg(5, "\n         FiberChl   : GetAttributes Failed %d", st);
        closeAdapter(api, h);
        return RET_OK;
    }
    fc_ctrl_info* c = get_new_ctrl_info_entry();
    if (!c) {
        closeAdapter(api, h);
        return noMemory("p_fc_ctrl_info");
    }
// Relies on both structures using the same field name, and on both fields being arrays, since
// sizeof gives the limits for reading and writing.
#define TEXT(f) cleanInto(c->f, sizeof c->f, a.f, sizeof a.f)
    TEXT(Manufacturer);
    TEXT(SerialNumber);
    TEXT(Model);
    TEXT(ModelDescription);
    TEXT(NodeSymbolicName);
    TEXT(HardwareVersion);
    TEXT(DriverVersion);
    TEXT(OptionROMVersion);
    TEXT(FirmwareVersion);
    TEXT(DriverName);
#undef TEXT
    memcpy(c->NodeWWN, a.NodeWWN, 8);
    // This is the library's count, not the length of the `ports` chain: a port whose attributes
    // fail gets no record, so of 2 ports only 1 may be chained.
    c->NumberOfPorts = a.NumberOfPorts;
    char w[32];
    dbg(5, "\n    Manufacturer    : %s", c->Manufacturer);
    dbg(5, "\n    SerialNumber    : %s", c->SerialNumber);
    dbg(5, "\n    Model           : >%s<", c->Model);
    dbg(5, "\n    ModelDesc       : %s", c->ModelDescription);
    dbg(5, "\n    NodeWWN         : %s", PrintWWN(c->NodeWWN, w));
    dbg(5, "\n    NodeSymName     : %s", c->NodeSymbolicName);
    dbg(5, "\n    HardwareVersion : %s", c->HardwareVersion);
    dbg(5, "\n    DriverVersion   : %s", c->DriverVersion);
    dbg(5, "\n    OptionROMVersion: %s", c->OptionROMVersion);
    dbg(5, "\n    FirmwareVersion : %s", c->FirmwareVersion);
    dbg(5, "\n    NumberOfPorts   : %d", c->NumberOfPorts);
    dbg(5, "\n    DriverName      : %s", c->DriverName);
    fc_port_info* lastPort = nullptr;
    for (uint32_t port = 0; port < c->NumberOfPorts && result == RET_OK; ++port) {
        HbaPortAttributes pa;
        memset(&pa, 0, sizeof pa);
        st = HBA_CALL(F_PORT, HBA_GetAdapterPortAttributes_t, "GetAdapterPortAttributes", h, port, &pa);
        if (st != 0) {
            dbg(5, "\n         FiberChl   : GetPortAttributes Failed %d", st);
        } else {
            fc_port_info* p = get_new_port_info_entry();
            if (!p) {
                result = noMemory("fc_port_info");
                break;
            }
            if (lastPort) lastPort->next = p;
            else c->ports = p;
            lastPort = p;
            fillPort(p, pa);
            dbg(5, "\n  AttribPortNumber  : %d (%d)", port, h);
            tracePort(p);
            fc_port_info* lastDisc = nullptr;
            for (uint32_t i = 0; i < p->NumberofDiscoveredPorts && result == RET_OK; ++i)
                result = discoveredPort(api, h, c, p, &lastDisc, port, i);
            // Leaves the loop instead of returning, so that the handle is still closed below.
            if (result != RET_OK) break;
            if (p->NumberofDiscoveredPorts) dbg(5, "\n\n");
            else dbg(5, "\n         FiberChl   : NO SE's DETECTED\n");
        }
        unsigned char rnid[44];
        memset(rnid, 0, sizeof rnid);
        HBA_CALL(F_RNID, HBA_GetRNIDMgmtInfo_t, "GetRNIDMgmtInfo", h, rnid);
    }
    closeAdapter(api, h);
    return result;
}

}  // namespace

// `text` needs room for at least 24 bytes: 16 hex digits, 7 colons and the terminator. Returning
// it lets the call stand directly among the arguments of a trace.
char* PrintWWN(const uint8_t* wwn, char* text) {
    if (!text) return nullptr;
    if (!wwn) {
        strcpy(text, "invalid");
        return text;
    }
    sprintf(text, "%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", wwn[0], wwn[1], wwn[2], wwn[3], wwn[4], wwn[5], wwn[6],
            wwn[7]);
    return text;
}

// The record comes zeroed, so its links start as null, and it belongs to the list from then on:
// callers must not free it. Null means that either the allocation or the list append failed, and
// nothing is left behind.
fc_ctrl_info* get_new_ctrl_info_entry() {
    auto* c = static_cast<fc_ctrl_info*>(calloc(1, sizeof(fc_ctrl_info)));
    if (c && !listAppend(reinterpret_cast<void***>(&fc_ctrl_info_list), &g_ctrlCount, c)) {
        free(c);
        return nullptr;
    }
    return c;
}

// Used for adapter ports and discovered ports, which therefore share one list; their place in the
// tree is set by the caller.
fc_port_info* get_new_port_info_entry() {
    auto* p = static_cast<fc_port_info*>(calloc(1, sizeof(fc_port_info)));
    if (p && !listAppend(&g_portRecords, &g_portCount, p)) {
        free(p);
        return nullptr;
    }
    if (p) p->reserved = -1;
    return p;
}

// The record is listed before the caller fills or attaches it, so an inquiry without a port is
// still reachable.
fc_scsi_inquiry* get_new_inquiry_entry() {
    auto* q = static_cast<fc_scsi_inquiry*>(calloc(1, sizeof(fc_scsi_inquiry)));
    if (q && !listAppend(reinterpret_cast<void***>(&g_inquiryList), &g_inquiryCount, q)) {
        free(q);
        return nullptr;
    }
    return q;
}

int Get_FC_Ctrl_Peripherals() {
    CHbaApi api;
    // hbaOpen returns at once when `lib` is set, so it must start as null.
    memset(&api, 0, sizeof api);
    if (!hbaOpen(&api, nullptr)) {
        dbg(1, "\n         FiberChl   : ERROR! Open HbaApi FAILED (%032X)!", api.loadError);
        return RET_NOHBALIB;
    }
    int result = RET_OK;
    try {
        refreshConfig(&api);
        uint32_t count = numberOfAdapters(&api);
        for (uint32_t i = 0; i < count && result == RET_OK; ++i) result = adapter(&api, i);
    } catch (...) {
        dbg(1, "\n\n####################################################################");
        dbg(1, "\n####                   Exception in CHBAAPI !!                  ####");
        dbg(1, "\n####################################################################\n");
        // An exception ends the walk but not the probe: the records gathered so far stay in the
        // lists and count as a success.
        result = RET_OK;
    }
    // Outside the try block, so the library is unloaded after a normal walk and after a caught
    // exception. The records hold copies, not pointers into the library's structures, and outlive
    // it.
    hbaClose(&api);
    return result;
}
