// Adapter settings command (-AdpSettings Read|Write -f file -aN): parser and record.
#pragma once
#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Modes of the command: Read programs the controller from the file; Write is
// accepted and does nothing.
enum { ADPSETTINGS_READ = 0, ADPSETTINGS_WRITE = 1 };

class AdpSettingsPo : public ParsedObject {
public:
    AdpSettingsPo(unsigned short commandToken, const string& fileName, unsigned char mode, unsigned char adapter);
    ParsedObject* clone() override;

    string getFileName() const { return fileName; }
    unsigned char getMode() const { return mode; }

private:
    string fileName;
    unsigned char mode;
};

class AdpSettingsParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpSettingsParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int handleReadWrite(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned char mode;
};
