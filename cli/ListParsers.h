// Parsers of commands that name virtual drives (-L) or drives (-PhysDrv [E:S,...]),
// and the records that share one drive list among all records of a command.
#pragma once

#include "util/List.h"
#include "util/EnclSlotId.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Number of live records that share a drive list. All records of one command
// (and their per-controller clones) share one list; the record whose destruction
// brings the count to 0 frees the list and its entries.
extern int sharedPdListCount;

// For record classes that hold a shared drive list without deriving from
// SharedPdListParsedObject: call the first in the constructor, the second in the
// destructor with the record's list.
void acquireSharedPdList();
void releaseSharedPdList(ArrayList<EnclSlotId*>* list);

// Record base that keeps a pointer to the command's shared drive list (no copy).
class SharedPdListParsedObject : public ParsedObject {
public:
    ArrayList<EnclSlotId*>* getPdList() const { return pdList_; }

protected:
    SharedPdListParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* drives, unsigned char adapter);
    ~SharedPdListParsedObject() override;

private:
    SharedPdListParsedObject(const SharedPdListParsedObject&) = delete;
    SharedPdListParsedObject& operator=(const SharedPdListParsedObject&) = delete;

    ArrayList<EnclSlotId*>* pdList_;
};

// Record of the drive information command (token 37).
class PdInfoParsedObject : public SharedPdListParsedObject {
public:
    PdInfoParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* drives, unsigned char adapter);
    ~PdInfoParsedObject() override;
    // Shares the drive list.
    ParsedObject* clone() override;
};

// Base of the parsers whose commands name virtual drives with -L or -LALL.
class LdObjectsParser : public Parser {
public:
    // Stands for all virtual drives.
    static const unsigned char kAllLds = 64;

    explicit LdObjectsParser(unsigned short commandToken);
    ~LdObjectsParser() override;

    // -L followed by numbers: each number is appended; one that does not fit the
    // 8-bit list fails the parse.
    int ldHandler(ArrayList<Token*>* tokens, unsigned char position);
    // -LALL: appends 64.
    int allLdsHandler(ArrayList<Token*>* tokens, unsigned char position);

protected:
    // Virtual-drive numbers in the order named; 64 for all.
    ArrayList<unsigned char> lds;
};

// Parser of -PdInfo -PhysDrv [E:S,...] -aN; base of the replace-missing parser.
class PdInfoParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();

    explicit PdInfoParser(unsigned short commandToken);
    ~PdInfoParser() override;

    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);

protected:
    // The -PhysDrv list; null until a valid list was read. Handed to the records
    // by parse; released with the parser when no record took it, so a subclass
    // that gives it to its own records sets it to null.
    ArrayList<EnclSlotId*>* drives;
};
