// Automatic configuration of all free drives (-CfgAllFreeDrv).
#pragma once
#include "CpMgmt/CmdPro/LdAddCp.h"

class CfgAutoParsedObject;

class LdAutoCp : public LdAddCp {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdAutoCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    // Makes every drive of `drives` a hot spare, dedicated to the new VD's arrays when asked.
    int addHotSpares(CpController* cp, ArrayList<PhysicalDevice*>* drives, VdId* vd, CfgAutoParsedObject* record);

private:
    // Splits the first `dataDrives` candidates into `spans` spans of equal size, largest first.
    int buildSpans(PdList* candidates, int dataDrives, int spans);
};
