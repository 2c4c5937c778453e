// Interfaces the dispatch code uses from the utilities, the front end and the
// controller layer. TEMPORARY stand-ins until those land; replaced by includes.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "MsgTable.h"

// ---- lists ----
template <class T>
class ArrayList {
public:
    explicit ArrayList(unsigned char capacity) : count_(0), capacity_(capacity), items_(capacity ? new T[capacity] : nullptr) {}
    virtual ~ArrayList() { delete[] items_; }
    unsigned char count() const { return count_; }
    T get(unsigned char i) const { return items_[i]; }
    bool add(T v) {
        if (count_ >= capacity_) {
            if (capacity_ > 251) return false;
            T* n = new T[capacity_ + 4];
            for (unsigned char i = 0; i < count_; ++i) n[i] = items_[i];
            delete[] items_;
            items_ = n;
            capacity_ += 4;
        }
        items_[count_++] = v;
        return true;
    }
private:
    unsigned char count_, capacity_;
    T* items_;
};

// ---- functors ----
template <class P1, class R>
class CBFunctor1wRet {
public:
    CBFunctor1wRet(R (*f)(P1) = nullptr) : f_(f) {}
    R operator()(P1 a) const { return f_(a); }
    bool operator==(const CBFunctor1wRet& o) const { return f_ == o.f_; }
private:
    R (*f_)(P1);
};
template <class P1, class P2, class R>
class CBFunctor2wRet {
public:
    CBFunctor2wRet(R (*f)(P1, P2) = nullptr) : f_(f) {}
    R operator()(P1 a, P2 b) const { return f_(a, b); }
    bool operator==(const CBFunctor2wRet& o) const { return f_ == o.f_; }
private:
    R (*f_)(P1, P2);
};
template <class P1, class R>
CBFunctor1wRet<P1, R> bindFunction(R (*f)(P1)) { return CBFunctor1wRet<P1, R>(f); }
template <class P1, class P2, class R>
CBFunctor2wRet<P1, P2, R> bindFunction(R (*f)(P1, P2)) { return CBFunctor2wRet<P1, P2, R>(f); }

// ---- strings ----
class apstring {
public:
    apstring() {}
    apstring(const char* s) : s_(s) {}
    apstring& operator+=(const char* s) { s_ += s; return *this; }
    const char* c_str() const { return s_.c_str(); }
private:
    std::string s_;
};

// ---- output ----
class CtPrint {
public:
    static CtPrint* getInstance() { static CtPrint p; return &p; }
    unsigned char getFlags() { return flags_; }
    void setFlags(unsigned char f) { flags_ = f; }
    void print(const char* t) {
        if (flags_ & 1) fputs(t, stdout);
        if (flags_ & 2) { if (FILE* f = fopen("Corvsas.log", "a")) { fputs(t, f); fclose(f); } }
    }
private:
    unsigned char flags_ = 3;
};
inline void printMessage(unsigned int code, ...) {
    for (unsigned i = 0; i < g_messageTableCount; ++i) {
        if (g_messageTable[i].code != code) continue;
        char buf[2048];
        va_list ap;
        va_start(ap, code);
        vsnprintf(buf, sizeof buf, g_messageTable[i].format, ap);
        va_end(ap);
        CtPrint::getInstance()->print(buf);
        return;
    }
}
inline void printError(unsigned short code, ...) {
    if (code == 1) CtPrint::getInstance()->print("Fatal error - Pravik invoked with wrong parameters");
}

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
