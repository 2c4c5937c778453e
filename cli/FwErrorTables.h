// Firmware error description tables: one worded for disks, one for drives.
#pragma once

struct FwErrorEntry {
    int code;          // firmware status
    const char* text;  // printed unchanged after "FW error description: "
};

constexpr unsigned kFwErrorTableRows = 100;

extern const FwErrorEntry g_fwErrorTableDisk[kFwErrorTableRows];
extern const FwErrorEntry g_fwErrorTableDrive[kFwErrorTableRows];

// 1 when the last controller that ran reports OEM id 2 (drive wording), else 0.
extern unsigned char useDriveWording;

// Text of the first row whose code equals `status`, or "\n  Unknown error \n".
const char* fwErrorText(int status, bool driveWording);
