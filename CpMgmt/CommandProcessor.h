// Base of every command processor, and the table that maps command token ids
// to processor creators.
#pragma once
#include "util/CBFunctor.h"
#include "util/CtMessage.h"  // every processor prints through the catalogue
#include "util/List.h"
#include "cli/ParsedObject.h"

class CpController;
class RaidManager;
class Adapter;
class PhysicalDevice;

class CommandProcessor {
public:
    virtual int process(CpController* cp, ParsedObject* record) = 0;
    virtual bool isComplete();
    // True when the run's status answers only that what it looked for is not there (a
    // search that found nothing), not that it failed.
    virtual bool foundNothing() const { return false; }
    virtual ~CommandProcessor();

    // Resolves 0xCCCC (the only enclosure) to the controller's enclosure id.
    int resolveEnclosureId(CpController* cp, unsigned short* enclosureId);
};

// The number of the controller's adapter, as the catalogue's lines print it.
int adapterNumber(CpController* cp);

// The controller's RAID manager; when there is none, prints the catalogue's line for
// it with the adapter number (or the number given) and answers null.
RaidManager* raidManagerOf(CpController* cp);
RaidManager* raidManagerOf(CpController* cp, int adapter);

// The controller's RAID manager, refreshed, and its adapter. When one cannot be had,
// prints the catalogue's line for it with the adapter number and answers -1.
int refreshedAdapter(CpController* cp, RaidManager** rm, Adapter** adapter);
// As refreshedAdapter, but what the refresh answers is not looked at.
int adapterAfterRefresh(CpController* cp, RaidManager** rm, Adapter** adapter);
// As refreshedAdapter, without a refresh: the model as it was last read.
int adapterWithoutRefresh(CpController* cp, RaidManager** rm, Adapter** adapter);

// Prints a drive's text block: its identification, status and feature texts, each
// through the "%s" line. When the drive's information cannot be read, prints instead
// the line 0x33006 with `adapter` and the drive's enclosure and slot as the drive list
// gives them, and keeps the read's status in `*failure` unless one is there already.
// The element of an array row without a drive prints its texts as they are (empty,
// each with its line end).
void printDriveText(int adapter, PhysicalDevice* pd, int* failure);

// `record` as a T; when it is not one, prints the cast-failure line with `adapter`
// and `typeText` and answers null.
template <class T>
T* parsedRecord(ParsedObject* record, int adapter, const char* typeText) {
    T* typed = dynamic_cast<T*>(record);
    if (!typed) printMessage(kMsgDynamicCast, adapter, typeText);
    return typed;
}

// Creator of one processor class: OEM id in, new processor or none out.
typedef CBFunctor1wRet<unsigned short, CommandProcessor*> CpCreator;

class CpFactoryTable {
public:
    static constexpr unsigned kSlots = 255;
    static constexpr unsigned kCreatorsPerSlot = 4;

    static CpFactoryTable* getInstance();

    // Ids of 255 and above are ignored; a fifth creator for one id is refused
    // with the count-exceeded line.
    void registerCreator(unsigned short id, const CpCreator& creator);

    // First processor that a creator of the record's id answers for OEM id 0.
    CommandProcessor* findProcessor(CpController* cp, ParsedObject* record);

    // Number of creators held for `id` (0 for ids of 255 and above).
    unsigned char creatorCount(unsigned short id) const;

private:
    CpFactoryTable();
    struct Entry {
        unsigned char count;
        CpCreator creators[kCreatorsPerSlot];
    };
    Entry entries_[kSlots];
};

// One static object per processor class X registers X::create under every id
// of X::commandCodes().
template <class X>
class CpRegistration {
public:
    CpRegistration() {
        CpCreator creator = bindFunction<unsigned short, CommandProcessor*>(&X::create);
        CpFactoryTable* table = CpFactoryTable::getInstance();
        if (!table) return;
        ArrayList<unsigned short>* codes = X::commandCodes();
        if (!codes) return;
        for (unsigned char i = 0; i < codes->count(); ++i) table->registerCreator(codes->get(i), creator);
        delete codes;
    }
    virtual ~CpRegistration() {}
};
