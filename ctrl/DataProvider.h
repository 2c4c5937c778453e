// Data providers: execute parameter objects on a controller. On Linux the one provider
// binds the controller access library at run time and calls its ProcessLibCommand.
// Every provider answers repeated reads from its cache of firmware reads.
#pragma once
#include <cstdint>
#include <string>
#include "util/CppStr.h"
#include "util/List.h"
#include "ctrl/LibCommand.h"
#include "ctrl/ReadCache.h"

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
    // to its low 16 bits. -1 when no handler serves the kind. A read this provider
    // already answered for the controller is answered from its cache; any other
    // request that reaches a controller empties that controller's entries.
    int processCommand(DpParams* params) override;
    bool supports(uint8_t kind) const override;
    // Empties the cache of firmware reads.
    void forgetReads() { cache_ = ReadCache(); }

    virtual int execDcmd(OzmDpParams* params) = 0;
    virtual int execDcdb(OzmDpParams* params) = 0;
    virtual int execDriver(OzmDpParams* params) = 0;
    virtual int execStp(OzmDpParams* params) = 0;

protected:
    // The controller that `params` goes to, as the cache tells controllers apart;
    // false when this provider does not send such a request (it then neither is
    // answered from the cache nor empties it).
    virtual bool cacheTarget(OzmDpParams* params, std::string* controller) const;
    // For the handlers of a pass-through: the bytes the device moved (all of the
    // data length unless told) and the sense bytes they wrote (none unless told).
    void noteTransferred(uint32_t bytes) { answer_.transferred = bytes; }
    void noteSenseWritten(uint32_t bytes) { answer_.senseWritten = bytes; }
    // The answer must not be kept (for example, it printed a status line).
    void noteNotKept() { answer_.keep = false; }

private:
    typedef int (OzmDataProvider::*Handler)(OzmDpParams*);
    struct Answer {
        uint32_t transferred = 0;
        uint32_t senseWritten = 0;
        bool keep = true;
    };
    int sendThroughCache(Handler handler, OzmDpParams* params, const std::string& controller);
    struct HandlerEntry {
        uint16_t kind;
        Handler handler;
    };
    enum { MAX_HANDLERS = 32 };
    void registerHandler(uint16_t kind, Handler handler);
    const HandlerEntry* find(uint8_t kind) const;

    HandlerEntry* handlers_;
    uint8_t handlerCount_;
    ReadCache cache_;
    Answer answer_;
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
    int sendDriverCommand(OzmDpParams* params);
    // 1 when the library has no entry point, otherwise the entry point's result.
    int callLibrary(LibCommand* command);

protected:
    bool cacheTarget(OzmDpParams* params, std::string* controller) const override;

private:
    void initialise();
    int sendDcmd(OzmDpParams* params, uint32_t opcode, uint32_t controlCode, uint32_t* mbox);
    int sendScsi(OzmDpParams* params);

    void* handle_;
    ProcessLibCommandFn entry_;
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

// Empties the cache of firmware reads of the provider in use (a new command run).
void forgetFirmwareReads();

// Prints the line for a non-zero SCSI status byte.
void printScsiStatus(uint8_t status);
