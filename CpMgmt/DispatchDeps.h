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

// ---- front end ----
class Token {
public:
    unsigned short getId() const { return id_; }
private:
    unsigned short id_ = 0;
};
class Tokenizer {
public:
    ArrayList<Token*>* tokenize(const apstring&) { return nullptr; }
};
inline int applyGlobalOptions(ArrayList<Token*>*) { return 0; }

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

// ---- controllers ----
class ControllerId {
public:
    virtual ~ControllerId() {}
    unsigned char getAdapterNumber() const { return n_; }
    void setAdapterNumber(unsigned char n) { n_ = n; }
private:
    unsigned char n_ = 255;
};
class Controller {
public:
    virtual ~Controller() {}
    virtual unsigned short getType() = 0;
    virtual ControllerId* getControllerId() = 0;
    virtual unsigned char firstAdapterNumber() = 0;
};
class ControllerMgmt {
public:
    virtual ArrayList<ControllerId*>* explore() = 0;
    virtual ArrayList<Controller*>* createAll(ArrayList<ControllerId*>*) = 0;
    virtual Controller* create(ControllerId*) = 0;
    virtual ~ControllerMgmt() {}
};
inline ControllerMgmt* getControllerMgmt(unsigned char) { return nullptr; }
inline void freeVendorDeviceIdList() {}
inline unsigned int& lastFirmwareStatusWord() { static unsigned int w = 0; return w; }
inline void setLastFirmwareStatus(unsigned int v) { lastFirmwareStatusWord() = v; }
inline unsigned int lastFirmwareStatus() { unsigned int w = lastFirmwareStatusWord(); lastFirmwareStatusWord() = 0; return w; }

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
