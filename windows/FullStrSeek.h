// -FullStrSeekTest: accepted by the Windows build, carried out by neither
// build; its records reach the dispatch without a processor.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

class FullStrSeekParsedObject : public ParsedObject {
public:
    FullStrSeekParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ParsedObject* clone() override;
};

class FullStrSeekParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit FullStrSeekParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int onCommandWord(ArrayList<Token*>* tokens, unsigned char position);
};
