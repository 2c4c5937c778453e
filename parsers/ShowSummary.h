// Summary command (-ShowSummary [-f file] -aN): parser and record.
#pragma once
#include "util/CppStr.h"
#include "cli/ListParsers.h"
#include "cli/ParsedObject.h"

class ShowSummaryPo : public ParsedObject {
public:
    ShowSummaryPo(unsigned short commandTokenArg, const string& fileNameArg, unsigned char toFileArg,
                  unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), toFile(toFileArg), fileName(fileNameArg) {}
    ~ShowSummaryPo() override {}
    ParsedObject* clone() override;
    string getFileName() const { return fileName; }
    // 1 when the report goes to the file, 0 for the screen.
    unsigned char isToFile() const { return toFile; }

private:
    unsigned char toFile;
    string fileName;
};

class ShowSummaryParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit ShowSummaryParser(unsigned short commandToken);
    ~ShowSummaryParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

private:
    // The file form is chosen only when -f directly follows the command word.
    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);

    unsigned char toFile;
};
