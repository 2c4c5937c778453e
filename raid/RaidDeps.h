// Interfaces the RAID model uses from the utility and controller layers.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "List.h"
#include "CBFunctor.h"
#include "CppStr.h"

#if __has_include("DpParams.h") && __has_include("StatusHolder.h")
#ifndef TARNIX_HAVE_UTIL_STRING
#define TARNIX_HAVE_UTIL_STRING 1
#endif
#ifndef TARNIX_HAVE_UTIL_LIST
#define TARNIX_HAVE_UTIL_LIST 1
#endif
#include "Controller.h"
#include "DpParams.h"
#include "System.h"
#include "StatusHolder.h"
#include "DataProvider.h"
#define RAID_REAL_DEPS 1
#else
// Minimal local forms until the controller layer is available here.
// ---- controller access ----
class ControllerId {
public:
    explicit ControllerId(uint32_t n) : adapter(n) {}
    virtual ~ControllerId() {}
    uint32_t getAdapterNumber() const { return adapter; }
    void setAdapterNumber(uint32_t n) { adapter = n; }
private:
    uint32_t adapter;
};

class YbCtrlId : public ControllerId {
public:
    YbCtrlId(uint32_t libraryId, uint32_t adapter) : ControllerId(adapter), libraryId(libraryId) {}
    uint32_t getLibraryId() const { return libraryId; }
private:
    uint32_t libraryId;
};

class DpParams {
public:
    explicit DpParams(void* b) : buffer(b) {}
    virtual ~DpParams() {}
    virtual uint8_t paramsType() const = 0;
    void* getBuffer() const { return buffer; }
private:
    void* buffer;
};

class DcmdOzmDpParams : public DpParams {
public:
    DcmdOzmDpParams(uint32_t op, uint32_t m0, uint32_t m1, uint32_t m2, void* buf, uint32_t len, uint16_t, uint32_t)
        : DpParams(buf), opcode(op), length(len) {
        mbox[0] = m0;
        mbox[1] = m1;
        mbox[2] = m2;
    }
    uint8_t paramsType() const override { return 0; }
    virtual uint32_t dataLength() const { return length; }
    uint32_t getOpcode() const { return opcode; }
    uint32_t getMbox0() const { return mbox[0]; }
    uint32_t getMbox1() const { return mbox[1]; }
    uint32_t getMbox2() const { return mbox[2]; }
    void setMailbox(uint32_t m0, uint32_t m1, uint32_t m2) {
        mbox[0] = m0;
        mbox[1] = m1;
        mbox[2] = m2;
    }
private:
    uint32_t opcode, mbox[3], length;
};

class DcmdOzmDpPrvParams : public DcmdOzmDpParams {
public:
    using DcmdOzmDpParams::DcmdOzmDpParams;
};

class DataProvider {
public:
    virtual int processCommand(DpParams* params) = 0;
    virtual bool supports(uint8_t kind) const = 0;
    virtual ~DataProvider() {}
};

class Controller {
public:
    explicit Controller(ControllerId* i) : id(i), providers(4) {}
    virtual ~Controller() {}
    virtual ControllerId* getControllerId() const { return id; }
    int processCommand(DpParams* p) {
        for (uint8_t i = 0; i < providers.count(); ++i)
            if (providers.get(i)->supports(p->paramsType())) return providers.get(i)->processCommand(p);
        return -1;
    }
    void addDataProvider(DataProvider* d) { providers.add(d); }
private:
    ControllerId* id;
    ArrayList<DataProvider*> providers;
};

class QelSasHwrController : public Controller {
public:
    explicit QelSasHwrController(ControllerId* i) : Controller(i) {}
};

class ExpLd {
public:
    virtual int onLdChange(Controller*, uint16_t, uint8_t) { return 0; }
    virtual ~ExpLd() {}
};
ExpLd* getExpLd(uint8_t adapterNumber);
enum : uint8_t { LD_CHANGE_CREATE = 0, LD_CHANGE_DELETE = 1, LD_CHANGE_CLEAR = 3 };

uint32_t lastFirmwareStatus();
void setLastFirmwareStatus(uint32_t value);
#endif
