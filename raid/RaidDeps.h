// Interfaces the RAID model uses from the utility and controller layers.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if __has_include("CBFunctor.h") && __has_include("DpParams.h") && __has_include("System.h")
#include "List.h"
#include "CBFunctor.h"
#include "CppStr.h"
#include "Controller.h"
#include "DpParams.h"
#include "System.h"
#define RAID_REAL_DEPS 1
#else
// Minimal local forms until those layers are available here.

// ---- list template ----
template <class T>
class List {
public:
    explicit List(uint8_t cap) : cnt(0), capa(cap) {}
    virtual ~List() {}
    virtual T get(uint8_t i) = 0;
    virtual int add(T v) = 0;
    virtual void sort(int (*cmp)(const void*, const void*)) = 0;
    virtual void remove(uint8_t i) = 0;
    uint8_t count() const { return cnt; }
protected:
    uint8_t cnt;
    uint8_t capa;
};

template <class T>
class ArrayList : public List<T> {
public:
    explicit ArrayList(uint8_t cap) : List<T>(cap), items(cap ? new T[cap]() : nullptr) {}
    ~ArrayList() override { delete[] items; }
    T get(uint8_t i) override { return items[i]; }
    uint8_t size() const { return this->cnt; }
    int add(T v) override {
        if (this->cnt >= this->capa) {
            uint8_t nc = (uint8_t)(this->capa + 4);
            if (nc <= this->capa) return -1;
            T* n = new T[nc]();
            for (uint8_t k = 0; k < this->cnt; ++k) n[k] = items[k];
            delete[] items;
            items = n;
            this->capa = nc;
        }
        items[this->cnt++] = v;
        return 0;
    }
    void sort(int (*cmp)(const void*, const void*)) override {
        if (this->cnt) qsort(items, this->cnt, sizeof(T), cmp);
    }
    void remove(uint8_t i) override {
        if (i >= this->cnt) return;
        for (uint8_t k = i; k + 1 < this->cnt; ++k) items[k] = items[k + 1];
        --this->cnt;
    }
private:
    T* items;
};

// ---- callback functors (plain functions only) ----
template <class P1, class R>
class CBFunctor1wRet {
public:
    typedef R (*Fn)(P1);
    CBFunctor1wRet() : fn(nullptr) {}
    explicit CBFunctor1wRet(Fn f) : fn(f) {}
    static CBFunctor1wRet bindFunction(Fn f) { return CBFunctor1wRet(f); }
    R operator()(P1 a) const { return fn(a); }
    Fn fn;
};
template <class P1, class P2, class R>
class CBFunctor2wRet {
public:
    typedef R (*Fn)(P1, P2);
    CBFunctor2wRet() : fn(nullptr) {}
    explicit CBFunctor2wRet(Fn f) : fn(f) {}
    static CBFunctor2wRet bindFunction(Fn f) { return CBFunctor2wRet(f); }
    R operator()(P1 a, P2 b) const { return fn(a, b); }
    Fn fn;
};

// ---- tool string ----
class string;
typedef string apstring;
class string {
public:
    string() : s(dup("")) {}
    string(const char* c) : s(dup(c)) {}
    string(const string& o) : s(dup(o.s)) {}
    ~string() { free(s); }
    string& operator=(const string& o) { if (this != &o) { free(s); s = dup(o.s); } return *this; }
    const char* c_str() const { return s; }
    int length() const { return (int)strlen(s); }
private:
    static char* dup(const char* c) { size_t n = strlen(c); char* p = (char*)malloc(n + 1); memcpy(p, c, n + 1); return p; }
    char* s;
};

// ---- controller access ----
class ControllerId {
public:
    explicit ControllerId(uint8_t n) : adapter(n) {}
    virtual ~ControllerId() {}
    uint8_t getAdapterNumber() const { return (uint8_t)adapter; }
    void setAdapterNumber(uint8_t n) { adapter = n; }
private:
    uint32_t adapter;
};

class DpParams {
public:
    explicit DpParams(void* b) : buffer(b) {}
    virtual ~DpParams() {}
    virtual uint8_t paramsType() = 0;
    void* getBuffer() const { return buffer; }
private:
    void* buffer;
};

class DcmdOzmDpParams : public DpParams {
public:
    DcmdOzmDpParams(uint32_t op, uint32_t m0, uint32_t m1, uint32_t m2, void* buf, uint32_t len,
                    uint16_t, uint32_t)
        : DpParams(buf), opcode(op), mbox0(m0), mbox1(m1), mbox2(m2), length(len) {}
    uint8_t paramsType() override { return 0; }
    virtual bool isPrv() const { return false; }
    uint32_t getOpcode() const { return opcode; }
    uint32_t getMbox0() const { return mbox0; }
    uint32_t getMbox1() const { return mbox1; }
    uint32_t getMbox2() const { return mbox2; }
    void setMbox1(uint32_t v) { mbox1 = v; }
    void setMbox2(uint32_t v) { mbox2 = v; }
    uint32_t getLength() const { return length; }
private:
    uint32_t opcode, mbox0, mbox1, mbox2, length;
};

class DcmdOzmDpPrvParams : public DcmdOzmDpParams {
public:
    using DcmdOzmDpParams::DcmdOzmDpParams;
    bool isPrv() const override { return true; }
};

class Controller {
public:
    typedef int (*Handler)(Controller*, DpParams*);
    explicit Controller(ControllerId* i) : id(i), handler(nullptr) {}
    virtual ~Controller() {}
    ControllerId* getControllerId() { return id; }
    int processCommand(DpParams* p) { return handler ? handler(this, p) : -1; }
    void setHandler(Handler h) { handler = h; }
private:
    ControllerId* id;
    Handler handler;
};

class ExpLd {
public:
    virtual int onLdChange(Controller*, uint16_t, uint8_t) { return 0; }
    virtual ~ExpLd() {}
};
ExpLd* getExpLd(uint8_t adapterNumber);
enum : uint8_t { LD_CHANGE_CREATE = 0, LD_CHANGE_DELETE = 1, LD_CHANGE_CLEAR = 3 };
#endif

uint32_t lastFirmwareStatus();
void setLastFirmwareStatus(uint32_t value);
