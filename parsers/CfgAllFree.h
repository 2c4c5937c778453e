// Automatic configuration of all free drives (-CfgAllFreeDrv): parser and record.
#pragma once
#include "parsers/CfgAdd.h"

// Describes a layout by counts and flags, leaving the choice of drives open. Its own fields have
// no setters and change no more after construction.
class CfgAutoParsedObject : public CfgAddParsedObject {
public:
    // Takes neither force nor afterLd, and places enablePi near the end, unlike the base
    // constructor. Check the order with care, as almost every argument has the same type.
    CfgAutoParsedObject(unsigned short commandToken, unsigned char raidLevel, unsigned char readPolicy,
                        unsigned char writePolicy, unsigned char ioPolicy, unsigned char cachedBadBbu,
                        unsigned short stripSize, unsigned char sataOnly, unsigned char spanCount,
                        unsigned char hspCount, unsigned char dedicated, unsigned char enclAffinity,
                        unsigned char revertible, unsigned char encryption, unsigned char powerPolicy,
                        unsigned char enablePi, unsigned char assignToCache, unsigned char adapter);
    ~CfgAutoParsedObject() override {}
    ParsedObject* clone() override;

    unsigned char getEnclAffinity() const { return enclAffinity_; }
    unsigned char getDedicated() const { return dedicated_; }
    unsigned char getRevertible() const { return revertible_; }
    unsigned char getSataOnly() const { return sataOnly_; }
    unsigned char getSpanCount() const { return spanCount_; }
    unsigned char getHspCount() const { return hspCount_; }

private:
    // The same value as the base field assignToCache at construction; clone() reads this one.
    unsigned char autoAssignToCache_;
    unsigned char enclAffinity_;
    unsigned char dedicated_;
    unsigned char revertible_;
    unsigned char sataOnly_;
    // The parser supplies 1 when no span count was typed.
    unsigned char spanCount_;
    unsigned char hspCount_;
    unsigned char autoEnablePi_;
};

// Derives from CfgParser directly, so the force and hot spare handlers of CfgAddParser do not
// apply here.
class CfgFreeAllDrvParser : public CfgParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgFreeAllDrvParser(unsigned short commandToken);
    ~CfgFreeAllDrvParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int onFlag(ArrayList<Token*>* tokens, unsigned char position);
    int onCount(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned char enclAffinity_;
    unsigned char dedicated_;
    // Starts at 1 and becomes 0 when the non-revertible option is typed.
    unsigned char revertible_;
    unsigned char sataOnly_;
    unsigned char enablePi_;
    // A value above 1 makes parse() multiply a plain RAID level by ten.
    unsigned char spanCount_;
    unsigned char hspCount_;
};
