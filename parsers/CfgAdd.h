// Virtual-drive creation commands (-CfgLdAdd, -CfgEachDskRaid0, -CfgSpanAdd):
// parsers and the record their processors read.
#pragma once
#include "cli/CfgParser.h"
#include "util/List.h"
#include "util/NumText.h"
#include "cli/ParsedObject.h"

// Holds pointers, so copying the list alone would share its entries; a record that needs its own
// list must copy the entries as well.
typedef ArrayList<PdIdListObject*> PdIdList;

// Options shared by every creation record; 255 marks an option not typed.
class CfgParsedObject : public ParsedObject {
public:
    unsigned char getRaidLevel() const { return raidLevel_; }
    unsigned char getReadPolicy() const { return readPolicy_; }
    unsigned char getWritePolicy() const { return writePolicy_; }
    unsigned char getIoPolicy() const { return ioPolicy_; }
    // Returns cachedBadBbu_, despite the different word order in the name.
    unsigned char getBadBbuCaching() const { return cachedBadBbu_; }
    unsigned short getStripSize() const { return stripSize_; }
    unsigned char getEncryptionType() const { return encryption_; }
    unsigned char getPowerPolicy() const { return powerPolicy_; }

protected:
    // Protected, so only derived records can be built. The adapter comes second here but last in
    // the derived constructors; as nearly all parameters are unsigned char, a swapped pair would
    // compile without complaint.
    CfgParsedObject(unsigned short commandTokenArg, unsigned char adapterArg, unsigned char raidLevel,
                    unsigned char readPolicy, unsigned char writePolicy, unsigned char ioPolicy,
                    unsigned char cachedBadBbu, unsigned short stripSize, unsigned char encryption,
                    unsigned char powerPolicy)
        : ParsedObject(commandTokenArg, adapterArg), raidLevel_(raidLevel), readPolicy_(readPolicy),
          writePolicy_(writePolicy), ioPolicy_(ioPolicy), cachedBadBbu_(cachedBadBbu), stripSize_(stripSize),
          encryption_(encryption), powerPolicy_(powerPolicy) {}

    // These fields are protected, not private, because the clone() methods of derived records read
    // them directly.
    unsigned char raidLevel_;
    unsigned char readPolicy_;
    unsigned char writePolicy_;
    unsigned char ioPolicy_;
    unsigned char cachedBadBbu_;
    // Wider than its neighbours: a strip size kept in 8 bits would lose any value above 255.
    unsigned short stripSize_;
    unsigned char encryption_;
    unsigned char powerPolicy_;
};

// Adds the drive arrays, sizes and hot spares of one creation command. The record owns all three
// lists until its destructor runs.
class CfgAddParsedObject : public CfgParsedObject {
public:
    // The caller keeps ownership of the size and array lists, and may pass null for any of the
    // three, as the automatic configuration record does.
    CfgAddParsedObject(unsigned short commandToken, unsigned char raidLevel, unsigned char force,
                       unsigned char enablePi, unsigned char readPolicy, unsigned char writePolicy,
                       unsigned char ioPolicy, unsigned char cachedBadBbu, unsigned short stripSize,
                       ArrayList<unsigned long long*>* sizes, ArrayList<PdIdList*>* driveArrays, PdIdList* hotSpares,
                       unsigned char encryption, unsigned char powerPolicy, unsigned char assignToCache,
                       unsigned char afterLd, unsigned char adapter);
    ~CfgAddParsedObject() override;
    ParsedObject* clone() override;

    // Records of the automatic configuration command report 255 here.
    unsigned char getAfterLd() const { return afterLd_; }
    unsigned char getEnablePi() const { return enablePi_; }
    // Null when the command named no drive array.
    ArrayList<PdIdList*>* getDriveArrays() const { return driveArrays_; }
    // Not null even when no size was typed: the constructor creates the list in every case, so
    // test its count. The record still owns it.
    ArrayList<unsigned long long*>* getSizes() const { return sizes_; }
    PdIdList* getHotSpares() const { return hotSpares_; }

    // Public and without a getter, unlike the other options, so code outside the class can also
    // change it after construction.
    unsigned char force;
    unsigned char assignToCache;

private:
    // A member-by-member copy would leave two records pointing to the same lists, and both
    // destructors would release them. Use clone() to duplicate a record.
    CfgAddParsedObject(const CfgAddParsedObject&) = delete;
    CfgAddParsedObject& operator=(const CfgAddParsedObject&) = delete;

    unsigned char enablePi_;
    unsigned char afterLd_;
    // Owns both the outer list and each inner one; the destructor releases them in two stages.
    ArrayList<PdIdList*>* driveArrays_;
    ArrayList<unsigned long long*>* sizes_;
    PdIdList* hotSpares_;
};

// -CfgLdAdd (49) and -CfgEachDskRaid0 (48).
class CfgAddParser : public CfgParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgAddParser(unsigned short commandToken);
    ~CfgAddParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    // Must stay public: CfgSpanAddParser forms a pointer to this member through the base class
    // name, which protected access would not allow.
    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int hotSpareHandler(ArrayList<Token*>* tokens, unsigned char position);
    int enablePiHandler(ArrayList<Token*>* tokens, unsigned char position);
    int forceHandler(ArrayList<Token*>* tokens, unsigned char position);

protected:
    // Shared by both parse() methods, so a new option added to the record needs passing on in one
    // place only.
    ArrayList<ParsedObject*>* makeRecords();
    // Holds 0 or 1, never 255: leaving the word out means the same as off.
    unsigned char force_;
    unsigned char enablePi_;
};

// -CfgSpanAdd (50): arrays are numbered by their order on the command line.
class CfgSpanAddParser : public CfgAddParser {
public:
    // Hides the inherited static function, so that registering this class creates this parser and
    // not its base.
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgSpanAddParser(unsigned short commandToken);
    ~CfgSpanAddParser() override {}
    // Repeats the base steps instead of calling the base parse(), because the level check has to
    // fall between parsing and record making.
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int arrayHandler(ArrayList<Token*>* tokens, unsigned char position);
};
