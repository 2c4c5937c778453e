// Virtual-drive creation commands (-CfgLdAdd, -CfgEachDskRaid0, -CfgSpanAdd):
// parsers and the record their processors read.
#pragma once
#include "cli/CfgParser.h"
#include "util/List.h"
#include "util/NumText.h"
#include "cli/ParsedObject.h"

typedef ArrayList<PdIdListObject*> PdIdList;

// Options shared by every creation record; 255 marks an option not typed.
class CfgParsedObject : public ParsedObject {
public:
    unsigned char getRaidLevel() const { return raidLevel; }
    unsigned char getReadPolicy() const { return readPolicy; }
    unsigned char getWritePolicy() const { return writePolicy; }
    unsigned char getIoPolicy() const { return ioPolicy; }
    unsigned char getBadBbuCaching() const { return cachedBadBbu; }
    unsigned short getStripSize() const { return stripSize; }
    unsigned char getEncryptionType() const { return encryption; }
    unsigned char getPowerPolicy() const { return powerPolicy; }

protected:
    CfgParsedObject(unsigned short commandToken, unsigned char adapter, unsigned char raidLevel,
                    unsigned char readPolicy, unsigned char writePolicy, unsigned char ioPolicy,
                    unsigned char cachedBadBbu, unsigned short stripSize, unsigned char encryption,
                    unsigned char powerPolicy)
        : ParsedObject(commandToken, adapter), raidLevel(raidLevel), readPolicy(readPolicy), writePolicy(writePolicy),
          ioPolicy(ioPolicy), cachedBadBbu(cachedBadBbu), stripSize(stripSize), encryption(encryption),
          powerPolicy(powerPolicy) {}

    unsigned char raidLevel;
    unsigned char readPolicy;
    unsigned char writePolicy;
    unsigned char ioPolicy;
    unsigned char cachedBadBbu;
    unsigned short stripSize;
    unsigned char encryption;
    unsigned char powerPolicy;
};

class CfgAddParsedObject : public CfgParsedObject {
public:
    CfgAddParsedObject(unsigned short commandToken, unsigned char raidLevel, unsigned char force,
                       unsigned char enablePi, unsigned char readPolicy, unsigned char writePolicy,
                       unsigned char ioPolicy, unsigned char cachedBadBbu, unsigned short stripSize,
                       ArrayList<unsigned long long*>* sizes, ArrayList<PdIdList*>* driveArrays, PdIdList* hotSpares,
                       unsigned char encryption, unsigned char powerPolicy, unsigned char assignToCache,
                       unsigned char afterLd, unsigned char adapter);
    ~CfgAddParsedObject() override;
    ParsedObject* clone() override;

    unsigned char getAfterLd() const { return afterLd; }
    unsigned char getEnablePi() const { return enablePi; }
    // Null when the command named no drive array.
    ArrayList<PdIdList*>* getDriveArrays() const { return driveArrays; }
    ArrayList<unsigned long long*>* getSizes() const { return sizes; }
    PdIdList* getHotSpares() const { return hotSpares; }

    unsigned char force;
    unsigned char assignToCache;

private:
    CfgAddParsedObject(const CfgAddParsedObject&) = delete;
    CfgAddParsedObject& operator=(const CfgAddParsedObject&) = delete;

    unsigned char enablePi;
    unsigned char afterLd;
    ArrayList<PdIdList*>* driveArrays;
    ArrayList<unsigned long long*>* sizes;
    PdIdList* hotSpares;
};

// -CfgLdAdd (49) and -CfgEachDskRaid0 (48).
class CfgAddParser : public CfgParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgAddParser(unsigned short commandToken);
    ~CfgAddParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int hotSpareHandler(ArrayList<Token*>* tokens, unsigned char position);
    int enablePiHandler(ArrayList<Token*>* tokens, unsigned char position);
    int forceHandler(ArrayList<Token*>* tokens, unsigned char position);

protected:
    ArrayList<ParsedObject*>* makeRecords();
    unsigned char force;
    unsigned char enablePi;
};

// -CfgSpanAdd (50): arrays are numbered by their order on the command line.
class CfgSpanAddParser : public CfgAddParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgSpanAddParser(unsigned short commandToken);
    ~CfgSpanAddParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int arrayHandler(ArrayList<Token*>* tokens, unsigned char position);
};
