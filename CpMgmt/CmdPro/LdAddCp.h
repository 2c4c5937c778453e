// Virtual-drive creation processors: the shared configuration base and -CfgLdAdd / -CfgSpanAdd.
#pragma once
#include "CpMgmt/CommandProcessor.h"
#include "raid/RaidManager.h"

class CfgParsedObject;
class CfgAddParsedObject;
class PdIdListObject;
class Array;
class UnConfiguredVd;

class ConfigurationCp : public CommandProcessor {
public:
    ConfigurationCp() : raidManager_(nullptr), allDrivesSsd_(0), anyDriveSsd_(0) {}
    ~ConfigurationCp() override {}

    int getWritePolicy(CfgParsedObject* r, uint8_t* out);
    int getReadPolicy(CfgParsedObject* r, uint8_t* out);
    int getIoPolicy(CfgParsedObject* r, uint8_t* out);
    int getBadBbuCaching(CfgParsedObject* r, uint8_t* out);
    int getEncryptionType(CfgParsedObject* r, uint8_t* out);
    int getPowerPolicy(CfgParsedObject* r, uint8_t* out);
    // Strip size in KB as the model's code, log2(KB) + 1; 255 when not given, 3 when not a power of two.
    int getStripSizeCode(CfgParsedObject* r, uint8_t* out);

    // Power-saving rules of a new virtual drive: 0 with the policy to set, or -1 after the refusal message.
    int applyPowerRules(Adapter* adapter, uint8_t* policy);
    // The write, read, I/O and bad-BBU caching policies the record gives, on the new virtual drive.
    void setCachePolicies(CfgParsedObject* r, UnConfiguredVd* vd);
    // Disk cache off for a drive set with an SSD when the adapter blocks the SSD write-cache change
    // (not for OEM 7): 0, or the status of the failed read after its line.
    int applySsdWriteCacheBlock(Adapter* adapter, UnConfiguredVd* vd);
    // False, after the invalid-input line, when the record's encryption type does not suit the
    // adapter's OEM (type 3 only with OEM 2, types 1 and 2 never with it).
    bool encryptionTypeFits(Adapter* adapter, CfgAddParsedObject* record);
    // 0 when the record asks no PI or the adapter supports it; otherwise the failed read's status,
    // or -1 after the refusal line.
    int checkPiSupport(Adapter* adapter, CfgAddParsedObject* record);
    // Associates a new virtual drive with the first cache drive.
    int associateWithLumidex(CpController* cp, uint8_t vdNumber, CfgAddParsedObject* record, RaidManager* rm);

protected:
    RaidManager* raidManager_;
    uint8_t allDrivesSsd_;
    uint8_t anyDriveSsd_;
};

class LdAddCp : public ConfigurationCp {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    LdAddCp() : spanDrives_(nullptr) {}
    ~LdAddCp() override;
    int process(CpController* cp, ParsedObject* record) override;

    int buildSpanDriveLists(CpController* cp, CfgAddParsedObject* record);
    int waitForSpinUp(CpController* cp, CfgAddParsedObject* record, SpanLists* spans);
    int createVdOnNewDrives(CpController* cp, CfgAddParsedObject* record, VdId** out);
    int createVdOnFreeSpace(CpController* cp, CfgAddParsedObject* record, DiskGroup* group, VdId** out,
                            uint8_t sizeIndex, uint8_t afterVd);
    int addDedicatedHotSpares(CpController* cp, ArrayList<PdIdListObject*>* spares, VdId* vdId);

    // Spin-up polls before the wait gives up.
    enum { MAX_SPIN_UP_POLLS = 12 };

protected:
    void freeSpanDrives();
    // The arrays of the virtual drive's spans, for spares dedicated to it: 0 with a new list,
    // 3 when the drive, its span list or an array is missing, or the status of the step that failed.
    int spanArrays(VdId* vdId, ArrayList<Array*>** out);
    SpanLists* spanDrives_;
};
