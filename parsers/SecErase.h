// Secure virtual drives and drive erase: -LDMakeSecure, -PDInstantSecureErase,
// -PDReprovision and -SecureErase; their parsers and records.
#pragma once
#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

// The record of -LDMakeSecure adds no field of its own: command token, drive list and adapter all
// go to the base constructor.
class LdMakeSecureParsedObject : public LdParsedObject {
public:
    // The token arrives as a short and is cast back to unsigned short, so an id above 32767 keeps
    // its value: 40000 comes in as -25536 and is stored as 40000.
    LdMakeSecureParsedObject(short commandTokenArg, ArrayList<unsigned char>* ldsArg, unsigned char adapterArg)
        : LdParsedObject(static_cast<unsigned short>(commandTokenArg), ldsArg, adapterArg) {}
    ~LdMakeSecureParsedObject() override {}
    ParsedObject* clone() override;
};

// No handler and no field is declared here, unlike in SecureEraseParser, so what is gathered from
// the tokens is held by LdObjectsParser or by locals of parse.
class LdMakeSecureParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdMakeSecureParser(unsigned short commandToken);
    ~LdMakeSecureParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
};

// Token 110 (-PDInstantSecureErase) or 86 (-PDReprovision); the drive list is shared.
class PdReprovisionParsedObject : public SharedPdListParsedObject {
public:
    PdReprovisionParsedObject(short commandTokenArg, ArrayList<EnclSlotId*>* drives, unsigned char force,
                              unsigned char adapterArg)
        : SharedPdListParsedObject(static_cast<unsigned short>(commandTokenArg), drives, adapterArg), force_(force) {}
    ~PdReprovisionParsedObject() override {}
    ParsedObject* clone() override;
    // Tells the two commands apart, as both use this one record type.
    unsigned short getCommand() const { return getCommandToken(); }
    unsigned char getForce() const { return force_; }

private:
    unsigned char force_;
};

// Derives from Parser, not from LdObjectsParser as the other two parsers here do, so it brings its
// own drive list and handlers.
class PdReprovisionParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdReprovisionParser(unsigned short commandToken);
    ~PdReprovisionParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);
    int forceHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned char force_;
    // A plain pointer: handing it to a record passes the same list, not a copy of the drives.
    ArrayList<EnclSlotId*>* drives;
};

// action: 353 Start, 354 Stop, 357 ShowProg, 358 ProgDsply; erase type 619 Simple,
// 617 Normal, 618 Thorough, 0 none. Patterns count from A: patternsGiven tells how
// many were typed, so a typed pattern of 0 is told apart from none.
class SecureErasePo : public LdParsedObject {
public:
    // Four unsigned chars stand in a row, patternA to adapter, so swapped arguments still compile.
    // A call that leaves out patternsGiven says that no pattern was typed, even if patternA or
    // patternB is set.
    SecureErasePo(short commandToken, ArrayList<unsigned char>* lds, unsigned short action,
                  ArrayList<EnclSlotId*>* drives, unsigned short eraseType, unsigned char patternA,
                  unsigned char patternB, unsigned char deleteVd, unsigned char adapter,
                  unsigned char patternsGiven = 0);
    ~SecureErasePo() override;
    ParsedObject* clone() override;
    unsigned short getAction() const { return action_; }
    unsigned short getEraseType() const { return eraseType_; }
    unsigned char getPatternA() const { return patternA_; }
    unsigned char getPatternB() const { return patternB_; }
    unsigned char getDeleteVd() const { return deleteVd_; }
    // Check this before the patterns: 1 means that only A was typed, 2 means both. A lone typed 0
    // gives A = 0 with a count of 1.
    unsigned char getPatternsGiven() const { return patternsGiven_; }
    // Returns the stored pointer, so a change made through it shows in this record.
    ArrayList<EnclSlotId*>* getPdList() const { return drives_; }

private:
    unsigned short eraseType_;
    unsigned char patternA_;
    unsigned char patternB_;
    ArrayList<EnclSlotId*>* drives_;
    unsigned char deleteVd_;
    unsigned short action_;
    unsigned char patternsGiven_;
};

// The fields match one for one what SecureErasePo holds beyond its base, so a new option needs a
// field in both classes and a constructor argument to carry it over.
class SecureEraseParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit SecureEraseParser(unsigned short commandToken);
    ~SecureEraseParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int actionHandler(ArrayList<Token*>* tokens, unsigned char position);
    int deleteVdHandler(ArrayList<Token*>* tokens, unsigned char position);
    int patternHandler(ArrayList<Token*>* tokens, unsigned char position);
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned char deleteVd_;
    ArrayList<EnclSlotId*>* drives;
    unsigned short action_;
    // A pattern is a single byte, 0 to 255.
    unsigned char patternA_;
    unsigned char patternB_;
    unsigned short eraseType_;
    unsigned char patternsGiven_;
};
