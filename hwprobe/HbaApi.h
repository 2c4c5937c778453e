// Types and entry points of the Fibre Channel HBA library that the
// inventory loads at run time.
#pragma once
#include <cstdint>

// Describes adapters and ports as plain structures and types the library's functions as pointers,
// so the caller can bind them without linking to it. Calls build on each other: a count gives the
// adapter indexes, an index gives a name, a name opens a handle, and the handle serves the
// attribute and inquiry calls until it is closed. Results come back through caller-owned
// structures, with success told by the returned status.
typedef uint32_t HBA_STATUS;  // 0 success
typedef uint32_t HBA_HANDLE;  // 0 no adapter

struct HbaAdapterAttributes {
    char Manufacturer[64];
    char SerialNumber[64];
    char Model[256];
    char ModelDescription[256];
    uint8_t NodeWWN[8];
    char NodeSymbolicName[256];
    char HardwareVersion[256];
    char DriverVersion[256];
    char OptionROMVersion[256];
    char FirmwareVersion[256];
    uint32_t VendorSpecificID;
    uint32_t NumberOfPorts;
    char DriverName[256];
};

struct HbaPortAttributes {
    uint8_t NodeWWN[8];
    uint8_t PortWWN[8];
    uint32_t PortFcId;
    uint32_t PortType;
    uint32_t PortState;
    uint32_t PortSupportedClassofService;
    uint8_t PortSupportedFc4Types[32];
    uint8_t PortActiveFc4Types[32];
    char PortSymbolicName[256];
    char OSDeviceName[256];
    uint32_t PortSupportedSpeed;
    uint32_t PortSpeed;
    uint32_t PortMaxFrameSize;
    uint8_t FabricName[8];
    uint32_t NumberofDiscoveredPorts;
};

// Wraps the eight bytes in a struct so HBA_SendScsiInquiry_t can take them by value; a bare array
// parameter would decay to a pointer and change the call.
struct HbaWwn {
    uint8_t wwn[8];
};

typedef uint32_t (*HBA_GetVersion_t)();
typedef uint32_t (*HBA_GetNumberOfAdapters_t)();
typedef HBA_STATUS (*HBA_GetAdapterName_t)(uint32_t index, char* name);
typedef HBA_HANDLE (*HBA_OpenAdapter_t)(char* name);
typedef void (*HBA_CloseAdapter_t)(HBA_HANDLE handle);
typedef HBA_STATUS (*HBA_GetAdapterAttributes_t)(HBA_HANDLE handle, HbaAdapterAttributes* attrs);
typedef HBA_STATUS (*HBA_GetAdapterPortAttributes_t)(HBA_HANDLE handle, uint32_t port, HbaPortAttributes* attrs);
// Here port picks the adapter's own port and index picks one of the ports discovered behind it.
typedef HBA_STATUS (*HBA_GetDiscoveredPortAttributes_t)(HBA_HANDLE handle, uint32_t port, uint32_t index,
                                                        HbaPortAttributes* attrs);
typedef HBA_STATUS (*HBA_GetRNIDMgmtInfo_t)(HBA_HANDLE handle, void* info);
typedef void (*HBA_RefreshAdapterConfiguration_t)();
typedef void (*HBA_RefreshInformation_t)(HBA_HANDLE handle);
typedef HBA_STATUS (*HBA_SendScsiInquiry_t)(HBA_HANDLE handle, HbaWwn portWWN, uint64_t lun, uint8_t evpd,
                                            uint32_t page, void* answer, uint32_t answerSize, void* sense,
                                            uint32_t senseSize);
