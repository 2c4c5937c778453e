// Hwprobe: the setup engine's hardware-probe plug-in. Every function here is
// exported under its plain name with the caller-cleans convention.
#pragma once
#include <cstdint>
#include <cstdio>

// Declares the plug-in's exported C interface, the records it shares with callers and the helpers
// its own sources use. Exports get C linkage for lookup by plain name; the helpers from dbg onward
// have no export mark and keep C++ linkage. Records are packed and their sizes asserted, so a
// changed field stops the build instead of silently shifting data. The inventory is a linked
// structure: an adapter leads to its ports, a port to its discovered ports and to an inquiry
// record, and that record points back to an adapter.
#define HWP_EXPORT extern "C" __attribute__((visibility("default")))

// RET_OK is zero, so a function returning these codes reads as false on success; compare with the
// constant instead of testing the result like a bool.
enum {
    RET_OK = 0,
    RET_NOTINSTALLED = 1,
    RET_NOVERSION = 2,
    RET_BADCALL = 3,
    RET_NOTAVAILABLE = 4,
    RET_UNDEFINED = 10,
    RET_DONE = 11,
    RET_FATAL_ERROR = 55,
    // file readers and inventory
    RET_NOLIBFILE = 49,
    RET_TABLE_NOT_OPENED = 50,
    RET_FCFILE_NOT_OPENED = 51,
    RET_BAD_LINE = 52,
    RET_NOHBALIB = 53,
    RET_NOMEMORY = 54,
};

// ALIAS_SIZE counts the terminator. The alias functions receive no length, so the caller's buffer
// must have this many bytes.
enum { VALUE_SIZE = 512, ALIAS_SIZE = 32 };

// Host interface
HWP_EXPORT int GetDllVersion();
// Returns the caller's own buffer, or null for an index of 8 or more or a null buffer.
HWP_EXPORT char* GetConditionAlias(unsigned index, char* name);
HWP_EXPORT char* GetExecutionAlias(unsigned index, char* name);
// Pastes the number into the name, so HWP_CONDITION(3) declares GetCondition_3. The shared
// signature lets a host call the conditions through one function pointer type.
#define HWP_CONDITION(n) HWP_EXPORT int GetCondition_##n(void* a, void* b, const char* argument)
// The meaning of the two texts depends on the number: source and target for 0, package folder and
// base folder for 1, package folder and target for 2 and 3, the text to show and nothing for 4,
// program name and version for 5.
#define HWP_EXECUTION(n) HWP_EXPORT int SetExecution_##n(void* a, void* b, const char* first, const char* second)
HWP_CONDITION(0);
HWP_CONDITION(1);
HWP_CONDITION(2);
HWP_CONDITION(3);
HWP_CONDITION(4);
HWP_CONDITION(5);
HWP_CONDITION(6);
HWP_CONDITION(7);
HWP_EXECUTION(0);
HWP_EXECUTION(1);
HWP_EXECUTION(2);
HWP_EXECUTION(3);
HWP_EXECUTION(4);
HWP_EXECUTION(5);
HWP_EXPORT void PrintDLLVersion();
HWP_EXPORT int fnHwprobe();
// Without braces, extern "C" makes this a declaration only; the variable is defined once, in
// Host.cpp.
HWP_EXPORT int nHwprobe;
// When it returns false, name has not been written.
HWP_EXPORT bool DLL_FindFirstFile(const char* pattern, char* name);

// Members of a class cannot have C linkage, so these are exported under mangled C++ names, unlike
// the functions around them.
class __attribute__((visibility("default"))) CHwprobe {
public:
    CHwprobe();
    CHwprobe& operator=(const CHwprobe&);
};

// Debug output and console
HWP_EXPORT int VerboseLevel;
HWP_EXPORT bool PrintDebugOnScreen;
HWP_EXPORT bool ExternalDebugControl;
HWP_EXPORT bool PrintDebug(int level, const char* text, FILE* file);
HWP_EXPORT FILE* OpenDebugFile();
HWP_EXPORT int CloseDebugFile(int mode);

// Framework key, system tests, environment, agents
HWP_EXPORT bool checkQWNkey();
HWP_EXPORT bool checkQVRkey();
HWP_EXPORT bool createQWNkey();
HWP_EXPORT bool createQVRkey();
HWP_EXPORT int setRegistryValue(const char* subKey, const char* name, unsigned type, const void* data, unsigned size);
HWP_EXPORT int getSubKeyValue(const char* subKey, const char* name, int unused, char* buf, unsigned size);
HWP_EXPORT int getSubKeyValue_X64(const char* subKey, const char* name, int unused, char* buf, unsigned size);
HWP_EXPORT bool Is_Win2000_OS();
HWP_EXPORT bool Is_WinXP_OS();
HWP_EXPORT bool Is_Win2008R2_OS();
HWP_EXPORT bool isWindows2008R2();
HWP_EXPORT bool Is_Win2012_OS();
HWP_EXPORT bool isWindows2012();
HWP_EXPORT bool Is_WinPE_OS();
HWP_EXPORT int getOsBitness();
HWP_EXPORT bool isOSTypeX86();
HWP_EXPORT bool isOSTypeX64();
HWP_EXPORT int putEnvVar(const char* name, const char* value);
HWP_EXPORT int GetNTWardensVersion(const char* upgradeCode, char* out, bool set);
// Returns int where the other Is_ functions return bool; GetCondition_2 turns it into 1 or 0.
HWP_EXPORT int Is_KMRP_available(bool set);

// Tables
#pragma pack(push, 1)
struct system_id_file_entry {
    // The five texts take 20 + 20 + 20 + 40 + 10 = 110 bytes. They are all char arrays, so this
    // record has no padding even without packing.
    char d_number[20];
    char native_chassis_id[20];
    char abstract_id[20];
    char native_model_id[40];
    char is_blade[10];
};
// The texts end at 20 + 440 + 8 = 468, which is no multiple of 8, so on a 64-bit build the packed
// link is misaligned. Access it through the struct, not through a separate pointer to it.
struct fc_periphery_info {
    char text1[20];
    char text2[440];
    char text3[8];
    fc_periphery_info* next;
};
// Field order is the binary layout and not the column order: col12 stands between col8 and col9.
// Reordering the equal-sized fields would pass the size assertion yet still move data.
struct fc_config_file_entry {
    char col1[20];
    char col2[20];
    char vendor_text[6];
    char device_text[6];
    char sub_vendor_text[6];
    char sub_system_text[6];
    int vendor_id;
    int device_id;
    int sub_vendor_id;
    int sub_system_id;
    // Holds offset 80, after 64 bytes of text and four 4-byte numbers. Dropping it would move each
    // later field by one byte.
    char unused;
    char col7[20];
    char col8[20];
    char col12[20];
    char col9[80];
    char col10[80];
    char col11[7];
    // Head of a chain linked through fc_periphery_info::next.
    fc_periphery_info* periphery;
};
#pragma pack(pop)
// An array of pointers to rows, not an array of rows, so one index step moves by a pointer.
HWP_EXPORT system_id_file_entry** system_id_entry_list;
HWP_EXPORT fc_config_file_entry** fc_config_entry_list;
HWP_EXPORT int Read_System_ID_File();
HWP_EXPORT int Read_FC_Config_File(const char* path);
// Works on writable text, so do not pass a string literal. Continue with the returned pointer, as
// takeText does, rather than assuming the text still starts at the old address.
HWP_EXPORT char* trimField(char* text);
HWP_EXPORT char* unquoteField(char* text);
HWP_EXPORT int string2int(char* text, int base);

// Configuration service
HWP_EXPORT int Get_BIOS_Version(char* out, bool set);
HWP_EXPORT int Get_NWB_Firmware_KMRP(char* out, bool set);
HWP_EXPORT int Get_NWB_Model_KMRP(char* out, bool set);
HWP_EXPORT int Get_CabinetModel_KMRP(char* out, bool set);
HWP_EXPORT int Get_Chassis_ID_KMRP(char* out, bool set);
HWP_EXPORT int Get_Systemboard_Sachnummer_KMRP(char* out, bool set);
HWP_EXPORT int Get_Systemboard_Model_KMRP(char* out, bool set);
// Delivers a number, so out must point to a uint32_t and not to a text buffer as for its
// neighbours.
HWP_EXPORT int Get_CabinetNumber_KMRP(uint32_t* out, bool set);

// Identification
HWP_EXPORT bool IDsFromRegistry;
HWP_EXPORT int Get_Model_Name(char* out, bool set);
HWP_EXPORT int Get_WMI_Chassis_ID(char* out, bool set);
HWP_EXPORT int Get_SMBIOS_Chassis_ID(char* out, bool set);
HWP_EXPORT int Get_Native_Chassis_ID(char* out, bool set);
HWP_EXPORT int Get_Abstract_Chassis_ID(char* out, bool set);
HWP_EXPORT int Get_Chassis_ID(char* out, bool set);
HWP_EXPORT bool Is_ChassisID_Available(bool set);
HWP_EXPORT bool Is_ZJ_Chassis(bool set);
// This and the next three getters answer with a bool and have a separate flag output, so their
// results must not be compared with the RET_ codes.
HWP_EXPORT bool Get_Systemboard_Info(char* out, bool set, bool* fromRegistry);
HWP_EXPORT bool Get_Native_Systemboard_DNumber(char* out, bool set, bool* fromRegistry);
HWP_EXPORT bool Get_WMI_Systemboard_Info(char* out, bool set, bool* fromRegistry);
HWP_EXPORT bool Get_SMBIOS_Systemboard_Info(char* out, bool set, bool* fromRegistry);
HWP_EXPORT bool Get_Systemboard_D_Nummer(char* out, bool set);
HWP_EXPORT bool Is_BoardID_Available(bool set);
HWP_EXPORT bool Is_Valid_Systemboard(const char* reference, bool set);
HWP_EXPORT bool Is_Valid_Chassis(const char* reference, bool set);
// GetCondition_0 hands the host's argument to this function unchanged.
HWP_EXPORT bool Is_Valid_System(const char* argument, bool set);
HWP_EXPORT bool Is_ChassisBoardID_Available(const char* argument, bool set);
HWP_EXPORT bool Is_Virtual_Machine(bool set);
HWP_EXPORT bool Is_Blade_System();
HWP_EXPORT bool Get_System_Info_REGISTRY(const char* valueName, char* out, bool set, bool* found);

// Fibre Channel inventory
typedef uint8_t HBA_wwn[8];
#pragma pack(push, 1)
// Declared ahead because the adapter record holds a pointer to ports before their layout is known.
struct fc_port_info;
// Repeats HbaAdapterAttributes field by field for the first 2192 bytes, then adds two members of
// its own. Keep the shared part in step with that structure.
struct fc_ctrl_info {
    char Manufacturer[64];
    char SerialNumber[64];
    char Model[256];
    char ModelDescription[256];
    HBA_wwn NodeWWN;
    char NodeSymbolicName[256];
    char HardwareVersion[256];
    char DriverVersion[256];
    char OptionROMVersion[256];
    char FirmwareVersion[256];
    uint32_t VendorSpecificID;
    uint32_t NumberOfPorts;
    char DriverName[256];
    // Takes offset 2192, which puts the following pointer at the odd offset 2193; only packing
    // allows that.
    char zero;
    fc_port_info* ports;
};
struct fc_scsi_inquiry;
// Follows HbaPortAttributes for its first 632 bytes. One type serves both adapter ports and
// discovered ports, so the meaning of its links depends on which kind a record is.
struct fc_port_info {
    HBA_wwn NodeWWN;
    HBA_wwn PortWWN;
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
    HBA_wwn FabricName;
    uint32_t NumberofDiscoveredPorts;
    // Fills offsets 632 to 635, so the three links start at 636.
    int32_t reserved;
    fc_port_info* next;
    // To visit what a port has discovered, keep following this link from record to record; next is
    // not the link for that walk.
    fc_port_info* discovered;  // adapter port: first discovered; discovered port: next one
    fc_scsi_inquiry* inquiry;
};
// Standard INQUIRY data has 8, 16 and 4 characters for these texts without terminators, so each
// array has room to add one.
struct fc_scsi_inquiry {
    fc_ctrl_info* owner;
    char vendor[10];
    char product[20];
    char revision[6];
};
#pragma pack(pop)
// Record layouts; links are pointer-sized.
static_assert(sizeof(system_id_file_entry) == 110, "identification row layout");
static_assert(sizeof(fc_periphery_info) == 468 + sizeof(void*), "periphery layout");
static_assert(sizeof(fc_config_file_entry) == 308 + sizeof(void*), "controller line layout");
// Using sizeof(void*) lets the same check hold for both pointer widths: 2197 bytes with 4-byte
// pointers, 2201 with 8-byte ones.
static_assert(sizeof(fc_ctrl_info) == 2193 + sizeof(void*), "adapter record layout");
static_assert(sizeof(fc_port_info) == 636 + 3 * sizeof(void*), "port record layout");
static_assert(sizeof(fc_scsi_inquiry) == 36 + sizeof(void*), "inquiry record layout");
HWP_EXPORT fc_ctrl_info** fc_ctrl_info_list;
HWP_EXPORT int Get_FC_Ctrl_Peripherals();
// The array type decays to a pointer here, so the compiler does not check that wwn really has
// eight bytes.
HWP_EXPORT char* PrintWWN(const uint8_t* wwn, char* text);
HWP_EXPORT fc_ctrl_info* get_new_ctrl_info_entry();
HWP_EXPORT fc_port_info* get_new_port_info_entry();
HWP_EXPORT fc_scsi_inquiry* get_new_inquiry_entry();

// Internal helpers shared by the library's files.
void dbg(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void dbgFileLevel(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int hwpFileDebugLevel();
bool usableValue(const char* text);
// Bounded copy: at most size-1 characters and a terminator.
void copyText(char* dst, size_t size, const char* src);
const char* frameworkKeyPath();
bool ensureFrameworkKey();
int writeFrameworkValue(const char* name, const char* value);
// Appends to a null-terminated growable pointer array; false without memory.
bool listAppend(void*** list, size_t* count, void* item);
// Parses one line of the identification table into `row`; false for a line
// that makes no row (skipped or over-long).
bool idTableParseLine(char* line, system_id_file_entry* row, bool lastLine);

// Carries the state of one console session. The caller owns it, usually on the stack, and passes
// the same object from consoleOpen through the writes to consoleDetach.
struct ConsoleWriter {
    bool valid;
};
void consoleOpen(ConsoleWriter* cw, bool allowCreate, const char* title);
size_t consoleWrite(ConsoleWriter* cw, const char* text);
// The attribute makes the compiler check the arguments against fmt, which is parameter 2 because
// cw comes first. Pass outside text as an argument for "%s" or use consoleWrite.
int consolePrint(ConsoleWriter* cw, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void consoleDetach(ConsoleWriter* cw);
