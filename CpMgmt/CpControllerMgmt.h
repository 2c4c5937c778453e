// Runs the parsed-command records on their controllers and answers the run status.
#pragma once
#include "ctrl/Controller.h"
#include "util/List.h"
#include "cli/ParsedObject.h"
#include "TokenIds.h"

class CpController;

class CpControllerMgmt {
public:
    static CpControllerMgmt* getInstance();

    // Runs bindings registration once per process.
    CpControllerMgmt();
    virtual ~CpControllerMgmt();

    // Takes over the list and its records. Answers 0, -1, a count, or the
    // status of the first record that failed.
    int execute(ArrayList<ParsedObject*>* records);

    void ensureControllerIds();
    Controller* findController(unsigned char adapter);
    // The binding for a record naming one adapter (or none); owns the record on
    // success, leaves it with the caller otherwise.
    CpController* getCpController(ParsedObject* record);
    // One binding per controller, each with its own copy of the record; the
    // record itself is deleted in every case.
    ArrayList<CpController*>* getAllCpControllers(ParsedObject* record);

private:
    void releaseControllers();

    ArrayList<ControllerId*>* ids_;
    ArrayList<Controller*>* controllers_;
};

// Command token ids the dispatcher treats specially.
constexpr unsigned short kCmdAdpCount = TOKEN_ADPCOUNT;
constexpr unsigned short kCmdLdGetNum = TOKEN_LDNUMBER;
constexpr unsigned short kCmdPdGetNum = TOKEN_PDNUMBER;
constexpr unsigned char kAdapterNone = 255;

// Help and version run without a controller when none can be found.
inline bool runsWithoutController(unsigned short c) { return c >= 1 && c <= 4; }
// Commands whose status is a count rather than success or failure.
inline bool isCountCommand(unsigned short c) { return c == kCmdAdpCount || c == kCmdLdGetNum || c == kCmdPdGetNum; }
