// Connector mode processor: shows the multiplexer mode of the controller's connectors and
// sets it to internal, external or automatic; a new mode takes effect after a reboot.
#include "CpMgmt/CmdPro/MuxModeCp.h"

#include <new>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "parsers/MuxMode.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

namespace {
CpRegistration<MuxModeCp> muxModeCpRegistration;

// The mode record has room for four connectors.
const unsigned int kModeRoom = 4;

// The inverse of modeName() for the three settable modes: TOKEN_MUXAUTO gives 3, which prints as
// Auto. Other tokens give 0.
uint8_t modeValue(unsigned short token) {
    switch (token) {
    case TOKEN_MUXINTERNAL: return 1;
    case TOKEN_MUXEXTERNAL: return 2;
    case TOKEN_MUXAUTO: return 3;
    default: return 0;
    }
}
}  // namespace

CommandProcessor* MuxModeCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) MuxModeCp : nullptr;
}

ArrayList<unsigned short>* MuxModeCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_MUXGETMODE, TOKEN_MUXSETMODE});
}

const char* MuxModeCp::modeName(uint8_t mode) {
    switch (mode) {
    case 1: return "Internal";
    case 2: return "External";
    case 3: return "Auto";
    case 0: return "Not Settable";
    default: return "Unknown";
    }
}

// Both commands share the lookup of the adapter and its connectors. Showing reads one connector at
// a time; setting loads the mode record, changes it in memory and writes it once.
int MuxModeCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    auto* po = parsedRecord<MuxModeParsedObject>(record, adapter, "MuxModeParsedObject");
    if (!po) return -1;
    unsigned short command = po->getCommandToken();
    unsigned short mode = po->getMode();
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (adapterAfterRefresh(cp, &rm, &ad) != 0) return -1;
    uint8_t count = 0;
    int st = ad->getConnectorCount(&count);
    if (st != 0) {
        printMessage(kMsgAdapterOperationFailed, adapter);
        return st;
    }
    if (count == 0) {
        printMessage(kMsgAdapterNoConnectorFound, adapter);
        return -1;
    }
    printMessage(kMsgAdapterTotalConnectorCount, adapter, static_cast<int>(count));

    // All connectors the record has room for, or the listed ones in order.
    bool all = po->getConnector(0) == MuxModeParsedObject::kAllConnectors;
    // The all case stops at the record's room: 6 connectors give 0 to 3, 2 give 0 and 1. A typed
    // list keeps its own length.
    unsigned int n = all ? (count < kModeRoom ? count : kModeRoom) : po->connectorCount();
    // In the all case the position is itself the connector number.
    auto connectorAt = [&](unsigned int k) -> uint8_t {
        return all ? static_cast<uint8_t>(k) : po->getConnector(static_cast<uint8_t>(k));
    };

    if (command == TOKEN_MUXGETMODE) {
        // The first connector that cannot be read ends the command with its status; lines for
        // earlier ones are already printed.
        for (unsigned int k = 0; k < n; ++k) {
            uint8_t c = connectorAt(k), m = 0;
            st = ad->getConnectorMode(&m, c);
            if (st != 0) {
                printMessage(kMsgAdapterFailedGetConnector, adapter);
                return st;
            }
            printMessage(kMsgAdapterConnectorMode, adapter, static_cast<int>(c), modeName(m));
        }
        return 0;
    }

    // The modes must be loaded before any is set, as the commit writes the cached record back:
    // connectors not listed keep the mode read here.
    st = ad->loadConnectorModes();
    if (st != 0) {
        printMessage(kMsgAdapterOperationFailed, adapter);
        return st;
    }
    uint8_t value = modeValue(mode);
    for (unsigned int k = 0; k < n; ++k) {
        st = ad->setConnectorMode(value, connectorAt(k));
        if (st != 0) {
            // The changes so far stay in the cached record; nothing is written.
            printMessage(kMsgAdapterFailedSetConnector, adapter);
            return st;
        }
    }
    // One commit after the whole loop, so a set that fails halfway leaves the controller without
    // any of the changes.
    st = ad->commitConnectorModes();
    if (st != 0) {
        printMessage(kMsgAdapterOperationFailed, adapter);
        return st;
    }
    // Reached only after a successful commit, so the reboot notice never follows a failed one.
    printMessage(kMsgAdapterSetConnectorMode, adapter);
    printMessage(kMsgReboot);
    return 0;
}
