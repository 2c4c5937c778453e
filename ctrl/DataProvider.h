// Data providers: execute parameter objects on a controller. On Linux the one provider
// binds the controller access library at run time and calls its ProcessLibCommand.
#pragma once
#include <cstdint>
#include "CppStr.h"
#include "List.h"
#include "LibCommand.h"
#include "ReadCache.h"

class DpParams;
class OzmDpParams;

class DataProvider {
public:
    virtual int processCommand(DpParams* params) = 0;
    virtual bool supports(uint8_t kind) const = 0;
    virtual ~DataProvider() {}
};

class OzmDataProvider : public DataProvider {
public:
    OzmDataProvider();
    ~OzmDataProvider() override;
    OzmDataProvider(const OzmDataProvider&) = delete;
    OzmDataProvider& operator=(const OzmDataProvider&) = delete;

    // The handler's status; a result outside 0..0xFFFF is answered as 0xFFFF, never cut
    // to its low 16 bits. -1 when no handler serves the kind.
    int processCommand(DpParams* params) override;
    bool supports(uint8_t kind) const override;

    virtual int execDcmd(OzmDpParams* params) = 0;
    virtual int execDcdb(OzmDpParams* params) = 0;
    virtual int execDriver(OzmDpParams* params) = 0;
    virtual int execStp(OzmDpParams* params) = 0;

private:
    typedef int (OzmDataProvider::*Handler)(OzmDpParams*);
    struct HandlerEntry {
        uint16_t kind;
        Handler handler;
    };
    enum { MAX_HANDLERS = 32 };
    void registerHandler(uint16_t kind, Handler handler);
    const HandlerEntry* find(uint8_t kind) const;

    HandlerEntry* handlers_;
    uint8_t handlerCount_;
};

class QuarnlibDp : public OzmDataProvider {
public:
    // Loads lib<library>.so, looks up `entry` and initialises the library once.
    QuarnlibDp(const apstring& library, const apstring& entry);
    // Uses an entry point that is already resolved (none: every request answers 1).
    explicit QuarnlibDp(ProcessLibCommandFn entry);
    ~QuarnlibDp() override;

    int execDcmd(OzmDpParams* params) override;
    int execDcdb(OzmDpParams* params) override;
    int execDriver(OzmDpParams* params) override;
    int execStp(OzmDpParams* params) override;

    int send(OzmDpParams* params);
    // Empties the cache of firmware reads.
    void forgetReads() { cache_ = ReadCache(); }
    int sendDriverCommand(OzmDpParams* params);
    // 1 when the library has no entry point, otherwise the entry point's result.
    int callLibrary(LibCommand* command);

private:
    void initialise();
    int sendDcmd(OzmDpParams* params, uint32_t opcode, uint32_t controlCode, uint32_t* mbox);
    int sendScsi(OzmDpParams* params);

    void* handle_;
    ProcessLibCommandFn entry_;
    ReadCache cache_;
};

class QuarnlibOzmDp : public QuarnlibDp {
public:
    QuarnlibOzmDp() : QuarnlibDp(apstring("quarnlib"), apstring("ProcessLibCommand")) {}
};

// The process-wide access-library provider, bound on first use.
QuarnlibDp* getQuarnlibDp();
// The platform's provider (kind ignored); without a registered platform access,
// kind 0 or 255 gives the access-library provider.
OzmDataProvider* getOzmDataProvider(uint8_t kind);

// Empties the process provider's cache of firmware reads (a new command run).
void forgetFirmwareReads();

// Prints the line for a non-zero SCSI status byte.
void printScsiStatus(uint8_t status);
