// Configuration save and restore (-CfgSave / -CfgRestore -f file -aN): parser and record.
#pragma once
#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Record of one save or restore for one adapter. The file name is held by value, so records and
// their clones share nothing and no destructor work is needed.
class CfgSaveRestorePo : public ParsedObject {
public:
    CfgSaveRestorePo(unsigned short commandTokenArg, const string& fileName, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), fileName_(fileName) {}
    ~CfgSaveRestorePo() override {}
    ParsedObject* clone() override;
    string getFileName() const { return fileName_; }

private:
    string fileName_;
};

// Adds no fields: the command token sits in the base class and the file name is fetched from
// ParserUtil during parse().
class CfgSaveRestoreParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgSaveRestoreParser(unsigned short commandToken);
    ~CfgSaveRestoreParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int onCommand(ArrayList<Token*>* tokens, unsigned char position);
};
