// Mirror break, view and join (-LDBreakMirror, -LDViewMirror, -LDJoinMirror -DataSrc N
// [-Force]): parser and record.
#pragma once
#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

// One mirror request for one adapter. The drive list is handled by the base class, and this class
// adds just two plain bytes, so its destructor has nothing to free.
class LdMirrorParsedObject : public LdParsedObject {
public:
    LdMirrorParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg, unsigned char dataSrcArg,
                         unsigned char forceArg, unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg), force(forceArg), dataSrc(dataSrcArg) {}
    ~LdMirrorParsedObject() override {}
    ParsedObject* clone() override;
    // 0xFF when -DataSrc was not given.
    unsigned char getDataSrc() const { return dataSrc; }

    // 1 when -Force was given, otherwise 0.
    unsigned char force;

private:
    unsigned char dataSrc;
};

// Keeps dataSrc and force between the handlers and parse. Neither is reset, so a parser is meant
// for one command.
class LdMirrorParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdMirrorParser(unsigned short commandToken);
    ~LdMirrorParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int onForce(ArrayList<Token*>* tokens, unsigned char position);
    int onDataSrc(ArrayList<Token*>* tokens, unsigned char position);

private:
    // 0xFF until -DataSrc is handled; onDataSrc relies on that to detect a repeat.
    unsigned char dataSrc;
    unsigned char force;
};
