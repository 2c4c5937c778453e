// The version and help commands (-v, -help, -h, -?): parser and record.
#pragma once
#include "util/CppStr.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

class AppVersionParser : public Parser {
public:
    explicit AppVersionParser(unsigned short commandToken);

    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();

    // Version: one record per named adapter, else one for adapter 0. Help: one
    // record for adapter 0 with the topic word ("default" when none was read).
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    // The command word and the word after it: an adapter option is left to its
    // handler, a string becomes the topic; 0, else -1.
    int onCommandWord(ArrayList<Token*>* tokens, unsigned char position);

private:
    string topic;
};

class AppVersionParsedObject : public ParsedObject {
public:
    AppVersionParsedObject(unsigned short commandToken, const string& topic, unsigned char adapter);
    ParsedObject* clone() override;
    string getTopic() const { return topic; }

private:
    string topic;
};
