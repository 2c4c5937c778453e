// Drive state processors: -PDOffline (38), -PDOnline/-PdMarkMissing/
// -PdGetMissing/-PdLocate (39), -PDMakeGood (66) and -PDMakeJBOD (104).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Any refusal by a drive ends as -1, whatever status the drive gave.
class PdOfLnCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};

// The operation in the record picks between marking missing, listing missing rows, bringing online
// and locating. The listing alone does without the drive walk.
class PdOnLnCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    // The configuration's rows without a drive; 0 or -1.
    int showMissingDrives(CpController* cp);
};

// A drive in the JBOD state is changed only with force; the conversion limit comes back as 95.
class PdMakeGoodCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};

// Reads the same record type as the offline and make-good processors, but has no use for the force
// flag.
class PdMakeSystemCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
