// Virtual-drive background operations: -LDCC, -LDInit, -LDBI.
#pragma once
#include "CpMgmt/CommandProcessor.h"
#include "raid/LdRecords.h"

class LdOperationParsedObject;
class VirtualDisk;

class LdOperationCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdOperationCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    // The build's live display of the operation; 0 at once where there is none.
    int displayProgress(CpController* cp, LdOperationParsedObject* record);

private:
    // The operation on one drive; answers the drive's status.
    int operate(LdOperationParsedObject* record, VirtualDisk* vd, int adapter, int number);
    int abort(unsigned short command, VirtualDisk* vd, int number, int target);
    int showProgress(unsigned short command, VirtualDisk* vd, int number, int target);
    int suspendResume(unsigned short command, unsigned short operation, VirtualDisk* vd, int number);

    LdProgress progress_;
};
