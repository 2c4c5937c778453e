// Processor of the version and help commands: the banner, then the full usage
// or one help topic.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class AppVersionCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemKey);
    static ArrayList<unsigned short>* commandCodes();

    // 0, or -1 without a record.
    int process(CpController* cp, ParsedObject* record) override;
    ~AppVersionCp() override {}

    // Copies the version text and its terminating NUL (20 bytes) into buffer.
    static void copyCliVersion(char* buffer);

private:
    // The bound controller's OEM id; 1 without a controller or when it does not answer.
    void readOemId(CpController* cp);

    unsigned char oemId = 1;
};
