/*
 * Maps command token ids to processor creators and gives the processors shared helpers for
 * reaching the RAID manager, the adapter and a drive's texts. Creators enter the table through
 * registerCreator, and findProcessor later asks those held under the record's token for a
 * processor. When the manager or adapter cannot be had, the helpers print the message themselves,
 * so a caller only has to stop. The three adapter functions share one body and differ only in how
 * they treat the model refresh.
 */
#include "CpMgmt/CommandProcessor.h"

#include <cstdio>

#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"

#include "CpMgmt/CpController.h"

namespace {
const unsigned short kLookupOemId = 0;
const unsigned short kOnlyEnclosure = 0xCCCC;
}  // namespace

bool CommandProcessor::isComplete() { return true; }

CommandProcessor::~CommandProcessor() {}

int CommandProcessor::resolveEnclosureId(CpController* cp, unsigned short* enclosureId) {
    Controller* ctrl = cp->getController();
    int adapter = ctrl ? ctrl->getControllerId()->getAdapterNumber() : 255;
    RaidManager* rm = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    // Any other id passes through without a check that such an enclosure exists, yet the call has
    // already failed if there is no RAID manager.
    if (*enclosureId != kOnlyEnclosure) return 0;
    unsigned short e = 0;
    int s = rm->getEnclosureId(&e);
    // The id is replaced only on success, so after a failure the caller still holds 0xCCCC;
    // statuses other than 1 and 2 are returned without a message.
    if (s == 0) *enclosureId = e;
    else if (s == 1) printMessage(kMsgEnclosureIdCouldNot);
    else if (s == 2) printMessage(kMsgEnclosureIdCouldNotResolved);
    return s;
}

void printDriveText(int adapter, PhysicalDevice* pd, int* failure) {
    uint16_t encl = 0;
    // A row without a drive has no record to read: its texts are printed as they are.
    int st = pd->isEmptyRow() ? 0 : pd->getEnclosureId(&encl);
    if (st != 0) {
        PdIdOzm* id = dynamic_cast<PdIdOzm*>(pd->getId());
        printMessage(kMsgInfoFailed, adapter, formatEnclosureId(id ? id->getEnclosureId() : 0xFFFF),
                     id ? static_cast<int>(id->getSlotNumber()) : 255);
        // Callers can pass the same variable for a run of drives: with reads ending 0, 5, 7 it
        // keeps 5.
        if (*failure == 0) *failure = st;
        return;
    }
    // One print for the three texts: one write to the output log per drive.
    string text = messageText(kMsgText, pd->toString().c_str());
    text += messageText(kMsgText, pd->toStringStatus().c_str());
    text += messageText(kMsgText, pd->toStringFeatures().c_str());
    printString(text);
}

CpFactoryTable::CpFactoryTable() {
    for (unsigned i = 0; i < kSlots; ++i) entries_[i].count = 0;
}

CpFactoryTable* CpFactoryTable::getInstance() {
    // Built on the first call, so registration objects in other source files can fill the table
    // during static initialization, whatever order they run in.
    static CpFactoryTable table;
    return &table;
}

void CpFactoryTable::registerCreator(unsigned short id, const CpCreator& creator) {
    if (id >= kSlots) return;
    Entry& e = entries_[id];
    if (e.count >= kCreatorsPerSlot) {
        char line[64];
        snprintf(line, sizeof line, "Count %d exceeded for token id %d\n", e.count, id);
        printMessage(kMsgText, line);
        return;
    }
    e.creators[e.count++] = creator;
}

unsigned char CpFactoryTable::creatorCount(unsigned short id) const { return id < kSlots ? entries_[id].count : 0; }

CommandProcessor* CpFactoryTable::findProcessor(CpController*, ParsedObject* record) {
    unsigned short id = record->getCommandToken();
    if (id >= kSlots) return nullptr;
    const Entry& e = entries_[id];
    for (unsigned char i = 0; i < e.count; ++i) {
        // Creators are asked in the order they were registered, and one that answers null passes
        // the turn to the next. The caller owns the processor returned.
        CpCreator creator = e.creators[i];
        if (CommandProcessor* p = creator(kLookupOemId)) return p;
    }
    return nullptr;
}

int adapterNumber(CpController* cp) {
    return static_cast<int>(cp->getController()->getControllerId()->getAdapterNumber());
}

RaidManager* raidManagerOf(CpController* cp) { return raidManagerOf(cp, adapterNumber(cp)); }

RaidManager* raidManagerOf(CpController* cp, int adapter) {
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    if (!rm) printMessage(kMsgNoRaidManager, adapter);
    return rm;
}

namespace {
enum class Refresh { None, Unchecked, Checked };

// Needs a controller in `cp`, because its adapter number is read before anything is tested. On -1
// `*rm` may already be set, so callers must go by the status.
int managerAndAdapter(CpController* cp, RaidManager** rm, Adapter** adapter, Refresh refresh) {
    int number = adapterNumber(cp);
    *rm = raidManagerOf(cp);
    if (!*rm) return -1;
    if (refresh == Refresh::Unchecked) {
        (*rm)->refresh();
    } else if (refresh == Refresh::Checked && (*rm)->refresh() != 0) {
        printMessage(kMsgRmInit, number);
        return -1;
    }
    *adapter = nullptr;
    // A zero status with a null adapter counts as a failure too, so success guarantees a usable
    // pointer.
    if ((*rm)->getAdapter(adapter) != 0 || !*adapter) {
        printMessage(kMsgNoAdapter, number);
        return -1;
    }
    return 0;
}
}  // namespace

int refreshedAdapter(CpController* cp, RaidManager** rm, Adapter** adapter) {
    return managerAndAdapter(cp, rm, adapter, Refresh::Checked);
}

int adapterAfterRefresh(CpController* cp, RaidManager** rm, Adapter** adapter) {
    return managerAndAdapter(cp, rm, adapter, Refresh::Unchecked);
}

int adapterWithoutRefresh(CpController* cp, RaidManager** rm, Adapter** adapter) {
    return managerAndAdapter(cp, rm, adapter, Refresh::None);
}
