// Drive state commands: -PDOffline, -PDMakeJBOD, -PDMakeGood (records sharing
// the command's drive list) and -PDOnline, -PdMarkMissing, -PdGetMissing,
// -PdLocate (records owning copies of it).
#pragma once
#include "cli/ListParsers.h"
#include "util/NumText.h"

// Record of -PDOffline (38), -PDMakeJBOD (104) and -PDMakeGood (66). The drive
// list is the command's shared list (released by the last record).
class PdOffLineParsedObject : public SharedPdListParsedObject {
public:
    PdOffLineParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* drives, unsigned char force,
                          unsigned char adapter);
    ~PdOffLineParsedObject() override;
    ParsedObject* clone() override;
    unsigned char getForce() const { return force; }

private:
    unsigned char force;
};

// Base of the parsers whose records share one -PhysDrv list. The list is held
// by the parser until a record takes it; a parse that makes no record frees it
// with the parser.
class PdSharedListParser : public Parser {
public:
    explicit PdSharedListParser(unsigned short commandToken);
    ~PdSharedListParser() override;
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);

protected:
    // One PdOffLineParsedObject per adapter, or null (also without a list).
    ArrayList<ParsedObject*>* offLineRecords(ArrayList<Token*>* tokens, unsigned short recordToken);
    ArrayList<EnclSlotId*>* pdList_;
    unsigned char force_;
};

// -PDOffline -PhysDrv[E:S,...] -aN
class PdOffLnParser : public PdSharedListParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    PdOffLnParser();
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
};

// -PDMakeJBOD -PhysDrv[E:S,...] -aN
class PdMakeSystemParser : public PdSharedListParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdMakeSystemParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};

// -PDMakeGood -PhysDrv[E:S,...] [-Force] -aN
class PdMakeGoodParser : public PdSharedListParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdMakeGoodParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int forceHandler(ArrayList<Token*>* tokens, unsigned char position);
};

// -PDOnline, -PdMarkMissing, -PdGetMissing, -PdLocate [-start|-stop]: every
// record carries command token 39 and the operation code.
class PdOnLnParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    PdOnLnParser();
    ~PdOnLnParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    ArrayList<PdIdListObject*> pdList;
    unsigned char operation;
    unsigned char locateStop_;
};

// Appends a PdIdListObject per drive of the -PhysDrv text to `to`; -1 when the
// token has no text or the text does not parse.
int appendPdIdList(ArrayList<Token*>* tokens, unsigned char position, ArrayList<PdIdListObject*>* to);
