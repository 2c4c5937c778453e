// Adapter settings processor (-AdpSettings Read): programs the controller's
// manufacturing defaults from a settings file.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "util/CppStr.h"
#include "raid/MfcDefaults.h"

class AdpSettingsPo;

class AdpSettingsHvnCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    AdpSettingsHvnCp();
    int process(CpController* cp, ParsedObject* record) override;
    int applySettingsFile(CpController* cp, AdpSettingsPo* po);

private:
    uint8_t mfcDefaults_[MFC_DEFAULTS_BYTES];
};

// Applies the lines of a settings file to a manufacturing-defaults record, whose
// layout level decides the level keys; unknown keys are reported and skipped.
// 0; -1 when the file cannot be opened; 3 when a value fails its check, with the
// key in *badKey and the reading ended there (the record is then partly changed and
// must not be written).
int applySettingsLines(const char* path, uint8_t* record, uint8_t minStrip, uint8_t maxStrip, string* badKey);
