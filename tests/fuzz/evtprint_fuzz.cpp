// Fuzzes the event record printer over arbitrary 256-byte records: every argument type,
// time stamp and text field without a terminating NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CpMgmt/CmdPro/AdEvLgCp.h"
#include "raid/EventLog.h"
#include "util/FileIO.h"

namespace {
FileHandle* sink = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    sink = FileIO::getInstance()->open("/dev/null", "w");
    return sink ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The record is exactly as long as the firmware's; shorter inputs are padded with
    // a non-zero byte so that no text field ends early by accident.
    uint8_t* record = static_cast<uint8_t*>(malloc(sizeof(EventRecord)));
    if (!record) return 0;
    memset(record, 0xA5, sizeof(EventRecord));
    memcpy(record, data, size < sizeof(EventRecord) ? size : sizeof(EventRecord));
    EventRecord event;
    memcpy(&event, record, sizeof event);
    free(record);
    AdpEventLogCp::printEvent(event, sink);
    return 0;
}
