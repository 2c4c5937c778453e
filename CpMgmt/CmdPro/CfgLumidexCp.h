// Cache drives: creation (-CfgLumidexAdd) and the associations of virtual drives with
// the cache (-Lumidex -assign/-remove).
#pragma once
#include "CpMgmt/CmdPro/LdAddCp.h"

class CfgSSCDAddParsedObject;
class VdId;

class SSCDAddCp : public LdAddCp {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    SSCDAddCp() : cacheVd_(nullptr), cacheVdOwned_(false) {}
    ~SSCDAddCp() override;
    int process(CpController* cp, ParsedObject* record) override;
    int createSscdVd(CpController* cp, CfgSSCDAddParsedObject* record, RaidManager* rm);
    int associateVds(CpController* cp, CfgSSCDAddParsedObject* record, RaidManager* rm);

private:
    VdId* cacheVd_;
    bool cacheVdOwned_;
};
