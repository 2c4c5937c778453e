// The hardware-information library for the Windows build run under Wine: it
// knows no item, as on a machine of another maker.
#include "hwprobe/Kobhw.h"

extern "C" __declspec(dllexport) int WMISystemInfo(int, char* buf, int size) {
    if (buf && size > 0) buf[0] = '\0';
    return 0;
}

extern "C" __declspec(dllexport) int SMBIOSSystemInfo(int, char* buf, int size) {
    if (buf && size > 0) buf[0] = '\0';
    return 0;
}
