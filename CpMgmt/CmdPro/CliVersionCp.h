// Processor of the version command: tool banner, controller, driver and drive versions.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "ctrl/CtrlInfoRecord.h"

class CliVersionCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();

    CliVersionCp();
    // The printer's result, -1, or the status of the controller information read.
    int process(CpController* cp, ParsedObject* record) override;
    ~CliVersionCp() override {}

private:
    int printControllerVersions();
    int printCliVersion();
    int printDriveVersions(CpController* cp, int adapter);

    ControllerInfo controllerInfo_;
};

// The kernel driver's version from its ioctl node; prints nothing when the node is
// missing or refuses the request. Always 0.
int printDriverVersion();
