// Controller firmware flash command (-AdpFwFlash): parser and record.
#pragma once
#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// One flash request for one adapter, complete in itself: it holds copies of the file name and
// options and needs nothing from the parser later.
class AdpFwFlashPo : public ParsedObject {
public:
    AdpFwFlashPo(unsigned short commandToken, const string& fileName, unsigned char noSigChk, unsigned char noVerChk,
                 unsigned char adapter, unsigned char fwType);
    ParsedObject* clone() override;
    ~AdpFwFlashPo() override {}

    string getFileName() const { return fileName; }
    unsigned char getFwType() const { return fwType; }
    // Either 0 or 1 when it comes from the parser; 1 means the NoSigChk word was on the command
    // line.
    unsigned char getNoSigChk() const { return noSigChk; }
    unsigned char getNoVerChk() const { return noVerChk; }

private:
    string fileName;
    unsigned char fwType;
    unsigned char noSigChk;
    unsigned char noVerChk;
};

// -f file, -NoSigChk, -NoVerChk, -FwType n and the adapter options.
class AdpFlashParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpFlashParser(unsigned short commandToken);
    ~AdpFlashParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int flagHandler(ArrayList<Token*>* tokens, unsigned char position);
    int fileHandler(ArrayList<Token*>* tokens, unsigned char position);
    int typeHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Empty until fileHandler has read a name.
    string fileName;
    // From 0 to 255; stays 0 unless typeHandler reads a number.
    unsigned char fwType;
    // Set to 1 by flagHandler, which never sets it back, so a parser object serves one command
    // line.
    unsigned char noSigChk;
    unsigned char noVerChk;
};
