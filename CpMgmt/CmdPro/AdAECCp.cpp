// Advanced event capture processor: starts, stops and configures the controller's event
// capture, shows its settings and copies the captured segments into a dump file.
#include "CpMgmt/CmdPro/AdAECCp.h"

#include <cstring>
#include <new>

#include "parsers/AdpAec.h"
#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/EventLog.h"
#include "util/FileIO.h"
#include "util/Logger.h"
#include "raid/OzmData.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

namespace {
CpRegistration<AdAECCp> adAecCpRegistration;

const char kSource[] = "CpMgmt/CmdPro/AdAECCp";
const int kStCaptureRunning = 97;
const uint32_t kSegment = 32768;
const unsigned kSettingsSize = 40;
// The fields of the capture settings record.
enum {
    AEC_ENABLED = 0,
    AEC_STARTED = 1,
    AEC_FULL_MODE = 2,
    AEC_EVENTS_TO_CAPTURE = 4,
    AEC_EVENTS_CAPTURED = 8,
    AEC_SEGMENTS = 12,
    AEC_HOST_FILTER = 16,
    AEC_FIRMWARE_FILTER = 20,
};

int reportStatus(int st, const char* done) {
    if (st != 0) return -1;
    printMessage(kMsgText, done);
    return 0;
}
}  // namespace

CommandProcessor* AdAECCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) AdAECCp : nullptr; }

ArrayList<unsigned short>* AdAECCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPAEC}); }

int AdAECCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    AdAECPo* po = static_cast<AdAECPo*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdAECPo *");
        return -1;
    }
    Adapter* ad = nullptr;
    if (adapterAfterRefresh(cp, &rm_, &ad) != 0) return -1;
    switch (po->getAction()) {
    case AdAECPo::kStart:
        return reportStatus(ad->startEventCapture(po->getNumEvents()), "Advanced Event Capture is started.\n");
    case AdAECPo::kStop: return reportStatus(ad->stopEventCapture(), "Advanced Event Capture is stopped.\n");
    case AdAECPo::kDisable: return reportStatus(ad->disableEventCapture(), "Advanced Event Capture is disabled.\n");
    case AdAECPo::kMode:
        return reportStatus(ad->setEventCaptureMode(po->getCaptureMode()), "Advanced Event Capture mode is set.\n");
    case AdAECPo::kGet: return dump(ad, adapter, po->getFileName());
    case AdAECPo::kShow: {
        uint8_t s[kSettingsSize];
        if (ad->getEventCaptureSettings(s) != 0) return -1;
        printMessage(kMsgText, "Advanced Event Capture Settings: \n\n");
        printMessage(kMsgAecEnabled, s[AEC_ENABLED] ? "Yes" : "No");
        printMessage(kMsgAdvancedEventCapture, s[AEC_STARTED] ? "Started" : "Stopped");
        printMessage(kMsgCaptureMode, s[AEC_FULL_MODE] ? "Full" : "Continuous");
        printMessage(kMsgNumberEventsCapture, static_cast<int>(rdU32(s + AEC_EVENTS_TO_CAPTURE)));
        printMessage(kMsgNumberEventsCapturedBuffer, static_cast<int>(rdU32(s + AEC_EVENTS_CAPTURED)));
        printMessage(kMsgNumberSegmentsBuffer, static_cast<int>(rdU32(s + AEC_SEGMENTS)));
        printMessage(kMsgHostFilterMask, static_cast<int>(rdU32(s + AEC_HOST_FILTER)));
        printMessage(kMsgFirmwareFilterMask, static_cast<int>(rdU32(s + AEC_FIRMWARE_FILTER)));
        return 0;
    }
    case AdAECPo::kFilter:
        return reportStatus(ad->setEventCaptureFilter(po->getFilterMask(), po->getFilterGroup()),
                            "Advanced Event Capture filter mask is set. \n");
    case AdAECPo::kClear:
        return reportStatus(ad->clearEventCaptureFilter(po->getFilterMask(), po->getFilterGroup()),
                            "Advanced Event Capture mode filter mask is cleared. \n");
    default: return 0;
    }
}

// The settings are read before the file is touched. A failed segment read or write drops
// the new file and leaves an older dump as it was (none: nothing is left); a file that
// cannot be opened or written is reported as such. A dump on disk is either complete or
// stops at a running capture. A capture found running at the first segment leaves an
// older dump as it was; where there was none, the dump is made empty.
int AdAECCp::dump(Adapter* ad, int adapter, const string& fileName) {
    uint8_t settings[kSettingsSize];
    int st = ad->getEventCaptureSettings(settings);
    if (st != 0) {
        printMessage(kMsgFailedGetDataAdapter, adapter);
        return st;
    }
    FileIO* io = FileIO::getInstance();
    // A FIFO at the dump's name is refused, not waited on (FileIO::open).
    FileHandle* f = io ? io->open(fileName.c_str(), "wb") : nullptr;
    if (!f) {
        appLog(kSource, __LINE__, ModPravik, LogError, kLogAdpAllInfoStarted, fileName.c_str());
        printMessage(kMsgWriteFailed);
        return -1;
    }
    uint8_t* block = new (std::nothrow) uint8_t[kSegment];
    if (!block) {
        io->discard(f);
        return -1;
    }
    uint32_t segments = rdU32(settings + AEC_SEGMENTS);
    uint8_t k = 0;
    int result = 0;
    for (; segments > 0; --segments, ++k) {
        memset(block, 0, kSegment);
        uint32_t length = 0;
        st = ad->readEventCaptureBuffer(block, k, &length);
        if (st == kStCaptureRunning) {
            printMessage(kMsgText, "Advanced Event Capture is not stopped.");
            printMessage(kMsgNewline);
            result = -1;
            break;
        }
        if (st != 0) {
            printMessage(kMsgFailedGetDataAdapter, adapter);
            result = st;
            break;
        }
        if (io->write(block, kSegment, 1, f) != 1) {
            appLog(kSource, __LINE__, ModPravik, LogError, kLogAdpAllInfoStarted, fileName.c_str());
            printMessage(kMsgWriteFailed);
            result = -1;
            break;
        }
    }
    delete[] block;
    if (result != 0 && (st != kStCaptureRunning || k == 0)) {
        io->discard(f);
        // Made exclusively: whatever is at the name now stays.
        if (st == kStCaptureRunning) {
            if (FileHandle* empty = io->open(fileName.c_str(), "wbx")) io->close(empty);
        }
        return result;
    }
    if (io->close(f) != 0) {
        appLog(kSource, __LINE__, ModPravik, LogError, kLogAdpAllInfoStarted, fileName.c_str());
        printMessage(kMsgWriteFailed);
        return -1;
    }
    if (result != 0) return result;
    printMessage(kMsgText, "Events are captured in the file ");
    printMessage(kMsgText, fileName.c_str());
    printMessage(kMsgNewline);
    return 0;
}
