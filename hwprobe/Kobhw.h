// The server maker's hardware-information library, linked by Hwprobe.
// Each query fills `buf` (at most `size` bytes) and answers non-zero on success.
#pragma once

extern "C" {
int WMISystemInfo(int item, char* buf, int size);
int SMBIOSSystemInfo(int item, char* buf, int size);
}

enum { KOBHW_MODEL = 0, KOBHW_BOARD = 1, KOBHW_CHASSIS = 2 };
