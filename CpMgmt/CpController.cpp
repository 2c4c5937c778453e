#include "CpMgmt/CpController.h"

#include "raid/Adapter.h"
#include "CpMgmt/CommandProcessor.h"
#include "util/CtMessage.h"
#include "cli/FwErrorTables.h"
#include "raid/OzmData.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

CpController::CpController(Controller* controller, ParsedObject* record)
    : controller_(controller), record_(record), processor_(nullptr) {}

CpController::~CpController() {
    delete processor_;
    delete record_;
}

unsigned short CpController::getType() { return 0; }

Controller* CpController::getController() { return controller_; }

bool CpController::isComplete() { return processor_ ? processor_->isComplete() : true; }

bool CpController::foundNothing() const { return processor_ && processor_->foundNothing(); }

// Refresh the controller's model and make sure firmware and tool fit together.
// False when the command must end with `status`.
bool CpController::checkController(int& status) {
    int a = record_->getAdapter();
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) {
        printMessage(kMsgNoRaidManager, a);
        status = -1;
        return false;
    }
    const uint64_t abandoned = twoCallReadsAbandoned();
    status = rm->refresh();
    if (status != 0) {
        // A record another agent kept changing while it was read: say so, as the
        // processors do for a model they cannot read.
        if (twoCallReadsAbandoned() != abandoned) printMessage(kMsgRmInit, a);
        return false;
    }
    Adapter* adapter = nullptr;
    status = rm->getAdapter(&adapter);
    if (status != 0 || !adapter) {
        printMessage(kMsgNoAdapter, a);
        if (status == 0) status = -1;
        return false;
    }
    unsigned int oemId = 0;
    status = adapter->getOemId(&oemId);
    useDriveWording = (status == 0 && oemId == 2) ? 1 : 0;

    unsigned char updateNeeded = 0;
    unsigned short fwLevel = 0, appLevel = 0;
    status = adapter->checkForwardCompatibility(&updateNeeded, &fwLevel, &appLevel);
    if (status != 0) return false;
    if (updateNeeded == 1) {
        printMessage(kMsgAdapterPleaseUpdateApplication, a, fwLevel, appLevel);
        status = -1;
        return false;
    }
    updateNeeded = 0;
    status = adapter->checkBackwardCompatibility(&updateNeeded, &fwLevel, &appLevel);
    if (updateNeeded == 1) {
        printMessage(kMsgAdapterPleaseUpdateAdapter, a, fwLevel, appLevel);
        status = -1;
        return false;
    }
    return true;  // the backward check's own status does not stop the command
}

int CpController::execute() {
    if (!record_) return -1;
    int status = -1;
    if (controller_) {
        unsigned short c = record_->getCommandToken();
        if (c != kCmdAdpFwFlash && c != kCmdAdpNvram) {
            if (!checkController(status)) {
                // A count's exit code is the count: its failure must not read as one.
                if (c == TOKEN_PDNUMBER || c == TOKEN_LDNUMBER) {
                    printMessage(c == TOKEN_PDNUMBER ? kMsgAdapterFailedGetPd : kMsgVdCount, record_->getAdapter());
                    return -1;
                }
                return status;
            }
        }
    }
    if (!processor_) {
        CpFactoryTable* table = CpFactoryTable::getInstance();
        if (!table) return status;
        processor_ = table->findProcessor(this, record_);
        if (!processor_) {
            printMessage(kMsgText, "Un-supported command\n");
            return -1;  // a command nobody carries out has failed
        }
    }
    return processor_->process(this, record_);
}
