// Virtual-drive properties: -LDGetProp shows one, -LDSetProp changes one.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class Controller;
class LdPropParsedObject;
class VirtualDisk;

class LdPropertyCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdPropertyCp() override {}
    int process(CpController* cp, ParsedObject* record) override;

    // 0 when write back takes effect at once on the adapter, else -1 after the reason.
    static int checkBbuForWriteBack(CpController* cp);
    // A direct command without mailbox, with the opcode table's data length.
    static int sendToController(uint32_t opcode, void* buffer, CpController* cp);

private:
    // 0 to go on with the next drive, 1 to end the command with *status.
    int display(CpController* cp, LdPropParsedObject* record, VirtualDisk* vd, int adapter, int number, int* status);
    int change(CpController* cp, LdPropParsedObject* record, VirtualDisk* vd, int adapter, int number, int* status);
    bool removeBlockedQualified_;
};
