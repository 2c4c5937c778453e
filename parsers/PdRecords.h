// Records of the drive commands: replace-missing, clear, prepare-for-removal,
// hot spare, online/missing/locate and rebuild. The first three share the
// command's drive list (released once, by the last record); the others keep
// copies of their own.
#pragma once
#include "cli/ListParsers.h"
#include "util/NumText.h"

class PdReplaceMissingParsedObject : public PdInfoParsedObject {
public:
    PdReplaceMissingParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* drives, unsigned char array,
                                 unsigned char row, unsigned char adapter)
        : PdInfoParsedObject(commandToken, drives, adapter), array(array), row(row) {}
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
    PdClrParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* drives, unsigned char operation,
                      unsigned char adapter)
        : SharedPdListParsedObject(commandToken, drives, adapter), operation(operation) {}
    ~PdClrParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char operation;
};

// undo: 1 with -UnDo. Its list is shared like the counted records' and released once.
class PdPrpRmvParsedObject : public SharedPdListParsedObject {
public:
    PdPrpRmvParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* drives, unsigned char undo,
                         unsigned char adapter)
        : SharedPdListParsedObject(commandToken, drives, adapter), undo(undo) {}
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
    PdHspParsedObject(unsigned short commandToken, L* drives, ArrayList<unsigned char*>* arrayNumbers,
                      unsigned char enclAffinity, unsigned char dedicated, unsigned char revertible, int set,
                      unsigned char adapter)
        : ParsedObject(commandToken, adapter), pdList(copyPdIdList(drives)), arrays(copyArrays(arrayNumbers)),
          enclAffinity(enclAffinity), dedicated(dedicated), revertible(revertible), set(set) {}
    ~PdHspParsedObject() override;
    ParsedObject* clone() override;

    ArrayList<PdIdListObject*>* pdList;
    ArrayList<unsigned char*>* arrays;
    unsigned char enclAffinity;
    unsigned char dedicated;
    unsigned char revertible;
    int set;

private:
    static ArrayList<unsigned char*>* copyArrays(ArrayList<unsigned char*>* numbers);
};

// operation: 0 mark missing, 1 get missing, 2 online, 3 locate; locateMode 0 start, 1 stop.
class PdOnLineParsedObject : public ParsedObject {
public:
    template <class L>
    PdOnLineParsedObject(unsigned short commandToken, L* drives, unsigned char operation, unsigned char locateMode,
                         unsigned char adapter)
        : ParsedObject(commandToken, adapter), pdList(copyPdIdList(drives)), operation(operation),
          locateMode(locateMode) {}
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
    PdRebuildParsedObject(unsigned short commandToken, L* drives, unsigned short operation, unsigned char adapter)
        : ParsedObject(commandToken, adapter), pdList(copyPdIdList(drives)), operation(operation) {}
    ~PdRebuildParsedObject() override { deleteAll(pdList); }
    ParsedObject* clone() override;
    unsigned short getOperation() const { return operation; }

    ArrayList<PdIdListObject*>* pdList;
    unsigned short operation;
};
