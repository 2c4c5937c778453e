// Drive background operation commands: -PDRbld and -PdCpyBk (operation scan,
// records with their own drive lists) and -PDClear (shared drive list).
#pragma once
#include "cli/ListParsers.h"
#include "util/NumText.h"

// Record of -PdCpyBk: the drives in the order typed (the first is the source,
// the second the destination) and the operation's token id.
class PdCopyBackParsedObject : public ParsedObject {
public:
    PdCopyBackParsedObject(unsigned short commandToken, ArrayList<PdIdListObject*>* drives, unsigned short operation,
                           unsigned char adapter);
    ~PdCopyBackParsedObject() override;
    ParsedObject* clone() override;
    unsigned short getOperation() const { return operation_; }
    ArrayList<PdIdListObject*>* getPdList() const { return pdList_; }

private:
    PdCopyBackParsedObject(const PdCopyBackParsedObject&) = delete;
    PdCopyBackParsedObject& operator=(const PdCopyBackParsedObject&) = delete;
    ArrayList<PdIdListObject*>* pdList_;
    unsigned short operation_;
};

// Shared part of -PDRbld and -PdCpyBk: exactly one operation keyword anywhere
// after the command, a drive list the parser owns.
class PdOperationParser : public Parser {
public:
    PdOperationParser(unsigned short command, const char* word);
    ~PdOperationParser() override;
    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);

protected:
    ArrayList<PdIdListObject*> pdList_;
    unsigned short operation_;
    unsigned short command_;
};

class PdRbldParser : public PdOperationParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    PdRbldParser();
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};

class PdCopyBackParser : public PdOperationParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    PdCopyBackParser();
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};

// -PDClear -Start|-Stop|-ShowProg|-ProgDsply: operation 0, 1, 2 or 3.
class PdClearParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdClearParser(unsigned short commandToken);
    ~PdClearParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);
    int operationHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    ArrayList<EnclSlotId*>* pdList;
    unsigned char operation;
};
