// Spare, span and array data over their configuration records.
#include "raid/CfgElementData.h"

#include <cstdio>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "ctrl/Dcmd.h"
#include "ctrl/DpParams.h"
#include "raid/RaidManager.h"

// Answers questions about spares, spans and arrays straight from their configuration records.
// Until a record is set, the getters return -1 and leave the output untouched. Two array methods
// reach further: the virtual disk limit comes from the adapter, and a new size is sent to the
// controller.
int SpareDataOzm::hasEnclosureAffinity(uint8_t* out) {
    if (!record_) return -1;
    *out = (record_->flags >> 2) & 1;
    return 0;
}

// Tests bit 1: flags 0x02 gives 1, while 0x04, affinity alone, gives 0.
int SpareDataOzm::isRevertible(uint8_t* out) {
    if (!record_) return -1;
    *out = (record_->flags >> 1) & 1;
    return 0;
}

int SpanDataOzm::getStartBlock(uint64_t* out) {
    if (!record_) return -1;
    *out = record_->startBlock;
    return 0;
}

int SpanDataOzm::getBlockCount(uint64_t* out) {
    if (!record_) return -1;
    *out = record_->blockCount;
    return 0;
}

string ArrayDataOzm::toString() {
    uint16_t ref = 0;
    if (getArrayRef(&ref) != 0) return string();
    char buf[64];
    // At least two hex digits: 5 prints as 0x05, 0x123 in full.
    snprintf(buf, sizeof(buf), "Span Reference: 0x%.2x\n", ref);
    return string(buf);
}

int ArrayDataOzm::getSize(uint64_t* out) {
    if (!record_) return -1;
    *out = record_->size;
    return 0;
}

int ArrayDataOzm::getArrayRef(uint16_t* out) {
    if (!record_) return -1;
    *out = record_->arrayRef;
    return 0;
}

// The limit is the adapter's; the record only has to exist.
int ArrayDataOzm::getMaxVdsPerArray(uint8_t* out) {
    if (!record_) return -1;
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) return -1;
    Adapter* adapter = nullptr;
    int st = rm->getAdapter(&adapter);
    if (st != 0) return st;
    if (!adapter) return -1;
    return adapter->getMaxLdsPerArray(out);
}

int ArrayDataOzm::isRecordMissing(uint8_t* out) {
    *out = record_ ? 0 : 1;
    return 0;
}

// The record is shared with the cached configuration, which sees the new size too.
int ArrayDataOzm::setSize(uint64_t size) {
    if (!record_) return -1;
    record_->size = size;
    return sendDcmd(controller_, OPC_CFG_ARRAY_SIZE, record_);
}
