// Interfaces the dispatch code uses from the front end, the controller layer and
// the RAID model. TEMPORARY stand-ins for those not yet in the tree.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "CBFunctor.h"
#include "CppStr.h"
#include "CtMessage.h"
#include "CtPrint.h"
#include "ErrorStrings.h"
#include "List.h"
// The controller headers use the utility layer's string and list here.
#define TARNIX_HAVE_UTIL_STRING 1
#define TARNIX_HAVE_UTIL_LIST 1
#include "Controller.h"
#include "ControllerMgmt.h"
#include "GlobalOptions.h"
#include "StatusHolder.h"
#include "TokenIds.h"
#include "Tokenizer.h"

// ---- parsers ----
class ParsedObject {
public:
    ParsedObject(unsigned short token, unsigned char adapter) : token_(token), adapter_(adapter) {}
    virtual ParsedObject* clone() = 0;
    virtual ~ParsedObject() {}
    unsigned char getAdapter() const { return adapter_; }
    void setAdapter(unsigned char a) { adapter_ = a; }
    unsigned short getCommandToken() const { return token_; }
private:
    unsigned short token_;
    unsigned char adapter_;
};
class Parser {
public:
    virtual ArrayList<ParsedObject*>* parse(ArrayList<Token*>*) = 0;
    virtual ~Parser() {}
};
class ParserFactory {
public:
    static ParserFactory* getInstance() { static ParserFactory f; return &f; }
    Parser* createParser(unsigned short) { return nullptr; }
};

// ---- RAID model ----
class Adapter {
public:
    virtual ~Adapter() {}
    virtual int getOemId(unsigned int*) = 0;
    virtual int checkForwardCompatibility(unsigned char*, unsigned short*, unsigned short*) = 0;
    virtual int checkBackwardCompatibility(unsigned char*, unsigned short*, unsigned short*) = 0;
};
class RaidManager {
public:
    static RaidManager* getInstance(Controller*) { return nullptr; }
    static void destroyAll() {}
    virtual ~RaidManager() {}
    virtual int refresh() = 0;
    virtual int getAdapter(Adapter**) = 0;
    virtual int getEnclosureId(unsigned short*) = 0;
};
