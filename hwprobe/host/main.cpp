// HwprobeHost: stands in for the setup engine. It loads Hwprobe by name,
// sets its exported settings, calls the exports named on the command line
// (commands separated by "+") and prints what each returns.
//
//   HwprobeHost [-screen] [-verbose N] [-registry] [-external] COMMAND [+ COMMAND ...]
//   COMMAND: version | aliases | cond N [ARG] | exec N [FIRST [SECOND]] | env NAME
//          | EXPORT [ARGS]   (see kCalls)
#include "hwprobe/Hwprobe.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "stdstreams/stdstreams.h"
#ifndef _WIN32
#include "platform/linux/simstate.h"
#endif

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Set once by main before the first command and used by each lookup through sym.
plat::Library* g_lib = nullptr;

// Never answers null: a missing export ends the host with code 2, so callers use the result
// unchecked.
void* sym(const char* name) {
    void* p = plat::dlSymbol(g_lib, name);
    if (!p) {
        printf("export %s not found\n", name);
        fflush(stdout);
        exit(2);
    }
    return p;
}

// T must match the export exactly, because the compiler cannot check the cast. For a function it
// is the function pointer type, for an exported variable a pointer to that variable's type.
template <typename T>
T fn(const char* name) {
    return reinterpret_cast<T>(sym(name));
}

using Args = std::vector<std::string>;
bool flag(const Args& a, size_t i) { return i < a.size() && a[i] == "set"; }
// "-" stands for a null text, "''" for an empty one.
const char* text(const Args& a, size_t i) {
    // A missing argument also reads as null. The pointer belongs to the strings in `a` and is good
    // only as long as they are.
    if (i >= a.size() || a[i] == "-") return nullptr;
    return a[i] == "''" ? "" : a[i].c_str();
}

void printRows() {
    // The export is the address of the list pointer, hence the one dereference. The list is null
    // when no row was read and otherwise ends with a null.
    auto list = *fn<system_id_file_entry***>("system_id_entry_list");
    for (size_t i = 0; list && list[i]; ++i)
        printf("  row %zu: [%s] [%s] [%s] [%s] [%s]\n", i, list[i]->d_number, list[i]->native_chassis_id,
               list[i]->abstract_id, list[i]->native_model_id, list[i]->is_blade);
}

void printFcConfig() {
    auto list = *fn<fc_config_file_entry***>("fc_config_entry_list");
    for (size_t i = 0; list && list[i]; ++i) {
        const fc_config_file_entry* e = list[i];
        printf("  entry %zu: [%s] [%s] ids %04X %04X %04X %04X [%s|%s|%s|%s] [%s] [%s] [%s] [%s] [%s] [%s]\n", i,
               e->col1, e->col2, e->vendor_id, e->device_id, e->sub_vendor_id, e->sub_system_id, e->vendor_text,
               e->device_text, e->sub_vendor_text, e->sub_system_text, e->col7, e->col8, e->col9, e->col10, e->col11,
               e->col12);
        // The records follow in the order of their fields in the line.
        for (const fc_periphery_info* p = e->periphery; p; p = p->next)
            printf("    periphery: [%s] [%s] [%s]\n", p->text1, p->text2, p->text3);
    }
}

void printPort(const char* indent, const fc_port_info* p) {
    // Both names are printed by one printf, so each needs a buffer of its own.
    char w1[32], w2[32];
    auto wwn = fn<char* (*)(const uint8_t*, char*)>("PrintWWN");
    printf("%sport %s node %s id %06X type %u state %u speed %u/%u frame %u [%s] [%s] discovered %u reserved %d\n",
           indent, wwn(p->PortWWN, w1), wwn(p->NodeWWN, w2), p->PortFcId, p->PortType, p->PortState,
           p->PortSupportedSpeed, p->PortSpeed, p->PortMaxFrameSize, p->PortSymbolicName, p->OSDeviceName,
           p->NumberofDiscoveredPorts, p->reserved);
}

void printInventory() {
    auto list = *fn<fc_ctrl_info***>("fc_ctrl_info_list");
    char w[32];
    auto wwn = fn<char* (*)(const uint8_t*, char*)>("PrintWWN");
    for (size_t i = 0; list && list[i]; ++i) {
        const fc_ctrl_info* c = list[i];
        printf("  adapter %zu: [%s] [%s] [%s] [%s] node %s [%s] hw [%s] drv [%s] rom [%s] fw [%s] ports %u [%s]\n", i,
               c->Manufacturer, c->SerialNumber, c->Model, c->ModelDescription, wwn(c->NodeWWN, w), c->NodeSymbolicName,
               c->HardwareVersion, c->DriverVersion, c->OptionROMVersion, c->FirmwareVersion, c->NumberOfPorts,
               c->DriverName);
        for (const fc_port_info* p = c->ports; p; p = p->next) {
            printPort("    ", p);
            // Discovered ports are chained through `discovered`, not `next`: the adapter's port
            // holds the first, and each one found holds the one after it.
            for (const fc_port_info* d = p->discovered; d; d = d->discovered) {
                printPort("      ", d);
                // Inquiry data is optional. Its owner is compared with the adapter being printed,
                // so a wrong back pointer shows up as "other".
                if (d->inquiry)
                    printf("        inquiry [%s] [%s] [%s] owner %s\n", d->inquiry->vendor, d->inquiry->product,
                           d->inquiry->revision, d->inquiry->owner == c ? "adapter" : "other");
            }
        }
    }
}

// Needs at least the command name in a[0]. The branches are tried in order and the later ones
// match by prefix, so an export with its own signature must come before the prefix that would
// catch it. Returns 2 for an unknown command and 0 otherwise, whatever the export answered.
int run(const Args& a) {
    const std::string& cmd = a[0];
    char out[VALUE_SIZE];
    // Cleared so that an export that leaves the buffer alone prints as an empty text.
    memset(out, 0, sizeof out);
    if (cmd == "version") {
        printf("GetDllVersion = %d\n", fn<int (*)()>("GetDllVersion")());
        // Keeps the lines in order even if the library prints through an output buffer of its own.
        fflush(stdout);
        fn<void (*)()>("PrintDLLVersion")();
        printf("fnHwprobe = %d\n", fn<int (*)()>("fnHwprobe")());
    } else if (cmd == "aliases") {
        auto cond = fn<char* (*)(unsigned, char*)>("GetConditionAlias");
        auto exec = fn<char* (*)(unsigned, char*)>("GetExecutionAlias");
        for (unsigned i = 0; i <= 8; ++i) {
            // The preset text shows whether the export wrote a name at all. The pointer it answers
            // is reported as null, as this same buffer, or as something else.
            char name[ALIAS_SIZE] = "untouched";
            char* r = cond(i, name);
            printf("condition %u: %s [%s]\n", i, r ? (r == name ? "name" : "other") : "null", name);
        }
        for (unsigned i = 0; i <= 6; ++i) {
            char name[ALIAS_SIZE] = "untouched";
            char* r = exec(i, name);
            printf("execution %u: %s [%s]\n", i, r ? (r == name ? "name" : "other") : "null", name);
        }
    } else if (cmd == "cond" && a.size() >= 2) {
        // The number becomes part of the export's name: "cond 3" calls GetCondition_3. The first
        // two arguments are passed as null.
        std::string name = "GetCondition_" + a[1];
        printf("%s = %d\n", name.c_str(),
               fn<int (*)(void*, void*, const char*)>(name.c_str())(nullptr, nullptr, text(a, 2)));
    } else if (cmd == "exec" && a.size() >= 2) {
        std::string name = "SetExecution_" + a[1];
        int r = fn<int (*)(void*, void*, const char*, const char*)>(name.c_str())(nullptr, nullptr, text(a, 2),
                                                                                  text(a, 3));
        printf("%s = %d\n", name.c_str(), r);
    } else if (cmd == "env" && a.size() >= 2) {
        // Reads the environment from the host's side, so "putEnvVar X 1 + env X" shows whether a
        // variable set by the library is visible here.
        const char* v = plat::envGet(a[1].c_str());
        printf("%s %s\n", a[1].c_str(), v ? (std::string("= \"") + v + "\"").c_str() : "unset");
    } else if (cmd == "Read_System_ID_File") {
        printf("%s = %d\n", cmd.c_str(), fn<int (*)()>(cmd.c_str())());
        printRows();
    } else if (cmd == "Read_FC_Config_File") {
        printf("%s = %d\n", cmd.c_str(), fn<int (*)(const char*)>(cmd.c_str())(text(a, 1)));
        printFcConfig();
    } else if (cmd == "Get_FC_Ctrl_Peripherals") {
        printf("%s = %d\n", cmd.c_str(), fn<int (*)()>(cmd.c_str())());
        printInventory();
    } else if (cmd == "Get_CabinetNumber_KMRP") {
        // A preset that is easy to spot: if the export does not write the number, 3735928559 is
        // printed.
        uint32_t n = 0xDEADBEEF;
        // The same argument is either "null", which passes no buffer, or "set", which turns the
        // flag on.
        int r = fn<int (*)(uint32_t*, bool)>(cmd.c_str())(a.size() > 1 && a[1] == "null" ? nullptr : &n, flag(a, 1));
        printf("%s = %d cabinet %u\n", cmd.c_str(), r, n);
    } else if (cmd == "Get_System_Info_REGISTRY") {
        bool found = false;
        bool r = fn<bool (*)(const char*, char*, bool, bool*)>(cmd.c_str())(text(a, 1), out, flag(a, 2), &found);
        printf("%s = %d \"%s\" found %d\n", cmd.c_str(), r, out, found);
    } else if (cmd == "GetNTWardensVersion") {
        int r = fn<int (*)(const char*, char*, bool)>(cmd.c_str())(text(a, 1), out, flag(a, 2));
        printf("%s = %d \"%s\"\n", cmd.c_str(), r, out);
    } else if (cmd == "setRegistryValue" && a.size() >= 4) {
        // The size counts the terminator, so the text abc is passed as 4 bytes.
        int r = fn<int (*)(const char*, const char*, unsigned, const void*, unsigned)>(
            cmd.c_str())(text(a, 1), text(a, 2), 1, a[3].c_str(), unsigned(a[3].size() + 1));
        printf("%s = %d\n", cmd.c_str(), r);
    } else if ((cmd == "getSubKeyValue" || cmd == "getSubKeyValue_X64") && a.size() >= 3) {
        // The optional size is handed to the export to show how it cuts a value: with 4, three
        // characters and the terminator come back.
        unsigned size = a.size() > 3 ? unsigned(atoi(a[3].c_str())) : unsigned(sizeof out);
        int r = fn<int (*)(const char*, const char*, int, char*, unsigned)>(cmd.c_str())(text(a, 1), text(a, 2), 0, out,
                                                                                         size);
        printf("%s = %d \"%s\"\n", cmd.c_str(), r, out);
    } else if (cmd == "putEnvVar" && a.size() >= 3) {
        printf("%s = %d\n", cmd.c_str(), fn<int (*)(const char*, const char*)>(cmd.c_str())(text(a, 1), text(a, 2)));
    } else if (cmd == "CloseDebugFile" && a.size() >= 2) {
        printf("%s = %d\n", cmd.c_str(), fn<int (*)(int)>(cmd.c_str())(atoi(a[1].c_str())));
    } else if (cmd == "PrintDebug" && a.size() >= 3) {
        bool r = fn<bool (*)(int, const char*, FILE*)>(cmd.c_str())(atoi(a[1].c_str()), a[2].c_str(), nullptr);
        printf("%s = %d\n", cmd.c_str(), r);
    } else if (cmd == "string2int" && a.size() >= 3) {
        // string2int shortens its text in place, so it works on a copy and the argument stays
        // whole.
        std::string t = a[1];
        printf("%s = %d\n", cmd.c_str(), fn<int (*)(char*, int)>(cmd.c_str())(&t[0], atoi(a[2].c_str())));
    } else if (cmd == "getOsBitness" || cmd == "Is_KMRP_available_0") {
        printf("%s = %d\n", cmd.c_str(), fn<int (*)()>(cmd.c_str())());
    } else if (cmd == "Is_KMRP_available") {
        printf("%s = %d\n", cmd.c_str(), fn<int (*)(bool)>(cmd.c_str())(flag(a, 1)));
    } else if (cmd == "Is_Valid_System" || cmd == "Is_ChassisBoardID_Available" || cmd == "Is_Valid_Systemboard" ||
               cmd == "Is_Valid_Chassis") {
        printf("%s = %d\n", cmd.c_str(), fn<bool (*)(const char*, bool)>(cmd.c_str())(text(a, 1), flag(a, 2)));
    } else if (cmd.rfind("Get_", 0) == 0 &&
               (cmd.find("Systemboard_Info") != std::string::npos || cmd == "Get_Native_Systemboard_DNumber")) {
        // These take a third parameter, so they must be caught before the general Get_ branch,
        // which would call them with only two.
        bool r = fn<bool (*)(char*, bool, bool*)>(cmd.c_str())(out, flag(a, 1), nullptr);
        printf("%s = %d \"%s\"\n", cmd.c_str(), r, out);
    } else if (cmd == "Get_Systemboard_D_Nummer") {
        bool r = fn<bool (*)(char*, bool)>(cmd.c_str())(out, flag(a, 1));
        printf("%s = %d \"%s\"\n", cmd.c_str(), r, out);
    } else if (cmd.rfind("Get_", 0) == 0) {
        // Every other name that starts with Get_ is called with this signature. A mistyped name
        // ends in sym, which stops the host.
        int r = fn<int (*)(char*, bool)>(cmd.c_str())(a.size() > 1 && a[1] == "null" ? nullptr : out, flag(a, 1));
        printf("%s = %d \"%s\"\n", cmd.c_str(), r, out);
    } else if (cmd == "Is_Blade_System" || cmd.rfind("Is_Win", 0) == 0 || cmd.rfind("isOSType", 0) == 0 ||
               cmd.rfind("isWindows", 0) == 0 || cmd.rfind("check", 0) == 0 || cmd.rfind("create", 0) == 0) {
        // Takes the Is_ names without a parameter before the branch below claims the rest. For the
        // create exports a printed 1 means failure.
        printf("%s = %d\n", cmd.c_str(), fn<bool (*)()>(cmd.c_str())());
    } else if (cmd.rfind("Is_", 0) == 0) {
        // The remaining Is_ exports are taken to have a single flag.
        printf("%s = %d\n", cmd.c_str(), fn<bool (*)(bool)>(cmd.c_str())(flag(a, 1)));
    } else {
        printf("unknown command %s\n", cmd.c_str());
        return 2;
    }
    fflush(stdout);
    return 0;
}

}  // namespace

#ifndef _WIN32
// The one record, for this process, of the simulated system state's refusal said
// last (platform/linux/simstate.cpp): the plug-in's copy of that code finds this
// one, exported, so that a refusal both read is said once.
extern "C" __attribute__((visibility("default"))) char* tarnixWinsimRefusalRecord() {
    // Static storage starts zeroed, so the record is empty at first, and the pointer stays good
    // for the whole run.
    static char said[plat::kRefusalRoom];
    return said;
}
#endif

int main(int argc, char** argv) {
    // A closed standard descriptor gets /dev/null, so no file it opens takes its number.
    stdstreams::openClosedOntoNull();
    // An argument the code page cannot hold is refused (its own name is not used).
    int unheld = -1;
    argv = plat::procArguments(&argc, argv, &unheld);
    // Index 0 is the program's own name, which is let through; -1 means that nothing was refused.
    if (unheld > 0) {
        fprintf(stderr, "HwprobeHost: argument %d holds a character outside the code page\n", unheld);
        return 2;
    }
    int i = 1;
    // Stays -1 when the option is absent, so that the library keeps its own level, while "-verbose
    // 0" does set it to 0.
    int verbose = -1;
    bool screen = false, registry = false, external = false;
    // Options must come before the first command. An unknown one, or -verbose without a number,
    // ends the loop and is then read as a command name.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (strcmp(argv[i], "-screen") == 0) screen = true;
        else if (strcmp(argv[i], "-registry") == 0) registry = true;
        else if (strcmp(argv[i], "-external") == 0) external = true;
        else if (strcmp(argv[i], "-verbose") == 0 && i + 1 < argc) verbose = atoi(argv[++i]);
        else break;
    }
    if (i >= argc) {
        fprintf(stderr, "usage: HwprobeHost [-screen] [-verbose N] [-registry] [-external] COMMAND [+ COMMAND ...]\n");
        return 2;
    }
    int err = plat::dlLoad("Hwprobe.dll", &g_lib);
    if (err != 0) {
        printf("Hwprobe.dll not loaded (%d)\n", err);
        return 2;
    }
    *fn<bool*>("PrintDebugOnScreen") = screen;
    *fn<bool*>("IDsFromRegistry") = registry;
    *fn<bool*>("ExternalDebugControl") = external;
    // The settings are written before the first command runs, so they apply to all of the
    // commands.
    if (verbose >= 0) *fn<int*>("VerboseLevel") = verbose;
    Args cmd;
    int rc = 0;
    // Runs one step past the last argument, so that the final command, which has no "+" behind it,
    // is run too. The test for argc comes first and keeps strcmp away from the end. "version +
    // aliases" thus gives two calls of run.
    for (; i <= argc; ++i) {
        if (i == argc || strcmp(argv[i], "+") == 0) {
            // Empty commands, as in "+ +", are passed over. An unknown one sets the exit code to
            // 2, but the commands after it still run.
            if (!cmd.empty() && run(cmd) != 0) rc = 2;
            cmd.clear();
        } else {
            cmd.push_back(argv[i]);
        }
    }
    // Released only after the last command, since the lists and functions the commands use live in
    // the library.
    plat::dlFree(g_lib);
    return rc;
}
