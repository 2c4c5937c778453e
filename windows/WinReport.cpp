/*
 * Turns driver, operating system, processor and memory data into text lines for the message
 * output. The driver lines need a controller, because they come from a reply block filled by a
 * driver command; the other lines query the platform layer directly. Both operating-system outputs
 * go through one helper, so the printed line and the summary field differ only in their label.
 */
#include "windows/WinReport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ctrl/Controller.h"
#include "util/CtMessage.h"
#include "ctrl/DpParams.h"
#include "platform/osinfo.h"
#include "raid/DriverRecords.h"

namespace {
void osLine(const char* label, char* out, size_t size) {
    plat::OsVersion v;
    plat::osGetVersion(&v);
    // The label is padded to 20 columns, so "Operating system:" with its 17 characters gets three
    // spaces. snprintf cuts an overlong line at `size` and still terminates it.
    snprintf(out, size, "%-20s%s %d.0 Rev %d Bld %d %s\n", label, "Microsoft Windows Ver:", int(v.major), int(v.minor),
             int(v.build), v.servicePack.c_str());
}

// A zero-terminated text of at most `width` bytes.
std::string field(const uint8_t* p, size_t width) {
    // The width test comes before the byte is read, so a field filled to its last byte is not read
    // past its end.
    size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

int printDriverVersion(Controller* ctrl) {
    // Zeroed first, so a field that the driver leaves unfilled prints as empty text.
    DriverVersionInfo reply = {};
    DriverOzmDPParams p(OPC_DRIVER_VERSION, 0, 0, 0, &reply, 0, 0, 0);
    // A null controller takes the same path as an unsupported command.
    int st = ctrl ? ctrl->processCommand(&p) : -1;
    if (st == -1) {
        printMessage(kMsgText, "Command not supported.\n");
        return -1;
    }
    char line[128];
    printMessage(kMsgNewline);
    printMessage(kMsgText, "\t\tDRIVER VERSION:");
    printMessage(kMsgNewline);
    printMessage(kMsgText, "\t\t");
    printMessage(kMsgUnderline);
    printMessage(kMsgNewline);
    snprintf(line, sizeof line, "Driver Name : %s", field(reply.driverName, sizeof reply.driverName).c_str());
    printMessage(kMsgText, line);
    printMessage(kMsgNewline);
    snprintf(line, sizeof line, "Driver Version : %s", field(reply.driverVersion, sizeof reply.driverVersion).c_str());
    printMessage(kMsgText, line);
    printMessage(kMsgNewline);
    return st;
}

void printOperatingSystem() {
    char line[SUMMARY_LINE_SIZE];
    osLine("Operating system:", line, sizeof line);
    printMessage(kMsgText, line);
}

void printProcessor() {
    plat::ProcessorInfo p;
    plat::osGetProcessor(&p);
    char line[SUMMARY_LINE_SIZE];
    // The high byte of the revision is the model: 0x9E0A >> 8 gives 0x9E, printed as 158.
    snprintf(line, sizeof line, "%-20sx86 Family %d Model %d\n", "Processor:", int(p.level), int(p.revision >> 8));
    printMessage(kMsgText, line);
}

void printPhysicalMemory() {
    char line[SUMMARY_LINE_SIZE];
    // Shifting by 20 turns bytes into units of 1048576: 17179869184 bytes print as 16384 MB.
    snprintf(line, sizeof line, "%-20s%d MB\n", "Physical Memory:", int(plat::osTotalPhysicalMemory() >> 20));
    printMessage(kMsgText, line);
}

void formatOperatingSystem(char* field) {
    // The caller's field must hold 200 bytes; clearing it whole leaves no old text behind the new
    // line.
    memset(field, 0, SUMMARY_LINE_SIZE);
    osLine("\tOperating system:", field, SUMMARY_LINE_SIZE);
}
