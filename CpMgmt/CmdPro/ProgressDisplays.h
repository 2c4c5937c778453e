// The live progress displays that -ProgDsply starts in a build that has them
// (platformProgressDisplays()). Each answers the command's status.
#pragma once
#include <cstdint>

#include "util/List.h"

class CommandProcessor;
class CpController;
class EnclSlotId;
class PdRebuildParsedObject;
class PdCopyBackParsedObject;
class SecureErasePo;
class LdOperationParsedObject;
class LdReconstructParsedObject;
struct LdProgress;

class ProgressDisplays {
public:
    // `processor` resolves enclosure ids; the virtual-drive displays read each
    // progress record into the processor's own record (`progress`).
    virtual int pdClear(CommandProcessor* processor, CpController* cp, ArrayList<EnclSlotId*>* drives, int adapter) = 0;
    virtual int pdRebuild(CommandProcessor* processor, CpController* cp, PdRebuildParsedObject* record) = 0;
    virtual int pdCopyback(CommandProcessor* processor, CpController* cp, PdCopyBackParsedObject* record) = 0;
    virtual int secureErase(CommandProcessor* processor, CpController* cp, SecureErasePo* record,
                            LdProgress* progress) = 0;
    virtual int ldOperation(CpController* cp, LdOperationParsedObject* record, LdProgress* progress) = 0;
    virtual int ldReconstruct(CpController* cp, LdReconstructParsedObject* record, uint8_t* progress) = 0;
    virtual ~ProgressDisplays() {}
};
