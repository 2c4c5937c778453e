// Foreign configurations (-CfgForeign -Scan|-Dsply|-Preview|-Import|-Clear [x]
// [-SecurityKey text | -Passphrase text]): parser and record.
#pragma once
#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Overwrites the characters of a text that held a key.
void wipeKeyText(apstring& text);

class ForeignCfgParsedObject : public ParsedObject {
public:
    ForeignCfgParsedObject(unsigned short commandToken, unsigned short subCommand, unsigned char configIndex,
                           const apstring& keyText, unsigned char keyKind, unsigned char adapter);
    ~ForeignCfgParsedObject() override;
    ParsedObject* clone() override;
    unsigned short getSubCommand() const { return subCommand_; }
    unsigned char getConfigIndex() const { return configIndex_; }
    string getKeyText() const { return keyText_; }

    unsigned char keyKind;  // 0 none, 1 pass phrase, 2 security key

private:
    unsigned short subCommand_;
    unsigned char configIndex_;  // 255: every foreign configuration
    string keyText_;
};

class ForeignCfgParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit ForeignCfgParser(unsigned short commandToken);
    ~ForeignCfgParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int onSubCommand(ArrayList<Token*>* tokens, unsigned char position);
    int onKey(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned short subCommand_;
    unsigned char configIndex_;
    string keyText_;
    unsigned char keyKind_;
};
