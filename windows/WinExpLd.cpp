#include "WinExpLd.h"

#include <cstdio>

int WinExpLd::getOsDeviceName(uint32_t, char* name, Controller*)
{
    snprintf(name, OS_DEVICE_NAME_SIZE, "NULL");
    return 0;
}

int WinExpLd::lookupOsDeviceName(uint32_t, char* name, Controller*)
{
    snprintf(name, OS_DEVICE_NAME_SIZE, "NULL");
    return 0;
}
