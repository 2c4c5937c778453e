// Parsed drive commands: replace-missing, clear, prepare-for-removal,
// hot spare, online/missing/locate and rebuild. The first three share the
// command's drive list (released once, by the last record); the others keep
// copies of their own.
#pragma once
#include "cli/ListParsers.h"
#include "util/NumText.h"

class PdReplaceMissingParsedObject : public PdInfoParsedObject {
public:
    PdReplaceMissingParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* drives, unsigned char arrayArg,
                                 unsigned char rowArg, unsigned char adapterArg)
        : PdInfoParsedObject(commandTokenArg, drives, adapterArg), array(arrayArg), row(rowArg) {}
    ~PdReplaceMissingParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char getArray() const { return array; }
    unsigned char getRow() const { return row; }
private:
    unsigned char array;
    unsigned char row;
};

// operation: 0 start, 1 stop, 2 show progress, 3 progress display.
class PdClrParsedObject : public SharedPdListParsedObject {
public:
    PdClrParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* drives, unsigned char operationArg,
                      unsigned char adapterArg)
        : SharedPdListParsedObject(commandTokenArg, drives, adapterArg), operation(operationArg) {}
    ~PdClrParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char operation;
};

// undo: 1 with -UnDo. Its list is shared like the counted records' and released once.
class PdPrpRmvParsedObject : public SharedPdListParsedObject {
public:
    PdPrpRmvParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* drives, unsigned char undoArg,
                         unsigned char adapterArg)
        : SharedPdListParsedObject(commandTokenArg, drives, adapterArg), undo(undoArg) {}
    ~PdPrpRmvParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char undo;
};

// Copies of a drive list, owned by the record that holds them.
ArrayList<PdIdListObject*>* copyPdIdList(ArrayList<EnclSlotId*>* drives);
ArrayList<PdIdListObject*>* copyPdIdList(ArrayList<PdIdListObject*>* drives);

class PdHspParsedObject : public ParsedObject {
public:
    template <class L>
    PdHspParsedObject(unsigned short commandTokenArg, L* drives, ArrayList<unsigned int*>* arrayNumbers,
                      unsigned char enclAffinityArg, unsigned char dedicatedArg, unsigned char revertibleArg,
                      int setArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), pdList(copyPdIdList(drives)), arrays(copyArrays(arrayNumbers)),
          enclAffinity(enclAffinityArg), dedicated(dedicatedArg), revertible(revertibleArg), set(setArg) {}
    ~PdHspParsedObject() override;
    ParsedObject* clone() override;

    ArrayList<PdIdListObject*>* pdList;
    ArrayList<unsigned int*>* arrays;
    unsigned char enclAffinity;
    unsigned char dedicated;
    unsigned char revertible;
    int set;

private:
    static ArrayList<unsigned int*>* copyArrays(ArrayList<unsigned int*>* numbers);
};

// operation: 0 mark missing, 1 get missing, 2 online, 3 locate; locateMode 0 start, 1 stop.
class PdOnLineParsedObject : public ParsedObject {
public:
    template <class L>
    PdOnLineParsedObject(unsigned short commandTokenArg, L* drives, unsigned char operationArg,
                         unsigned char locateModeArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), pdList(copyPdIdList(drives)), operation(operationArg),
          locateMode(locateModeArg) {}
    ~PdOnLineParsedObject() override { deleteAll(pdList); }
    ParsedObject* clone() override;
    unsigned char getOperation() const { return operation; }
    unsigned char getLocateMode() const { return locateMode; }

    ArrayList<PdIdListObject*>* pdList;
    unsigned char operation;
    unsigned char locateMode;
};

// operation: the option's token id (353 start, 354 stop, 357 show progress,
// 358 progress display, 627 suspend, 628 resume).
class PdRebuildParsedObject : public ParsedObject {
public:
    template <class L>
    PdRebuildParsedObject(unsigned short commandTokenArg, L* drives, unsigned short operationArg,
                          unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), pdList(copyPdIdList(drives)), operation(operationArg) {}
    ~PdRebuildParsedObject() override { deleteAll(pdList); }
    ParsedObject* clone() override;
    unsigned short getOperation() const { return operation; }

    ArrayList<PdIdListObject*>* pdList;
    unsigned short operation;
};
