// Settings verification command (-AdpSetVerify -f file -aN|-a0,1,2|-aALL): parser
// and record.
#pragma once
#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// One verification request: the file name here, the token and adapter number in the base class.
// There is no setter, so a request for another adapter needs its own record.
class AdpSetVerifyPo : public ParsedObject {
public:
    AdpSetVerifyPo(unsigned short commandToken, const string& fileName, unsigned char adapter);
    ParsedObject* clone() override;

    string getFileName() const { return fileName; }

private:
    string fileName;
};

// Adds no fields to Parser; the file name passes through a local of parse straight into the
// records.
class AdpVerifyParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpVerifyParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};
