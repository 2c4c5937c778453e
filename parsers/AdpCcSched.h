// Consistency-check schedule command (-AdpCcSched): parser and record.
#pragma once
#include <ctime>

#include "cli/ListParsers.h"
#include "cli/ParsedObject.h"

// Schedule request for one adapter. It owns its exclusion list, so use clone to duplicate it: a
// plain member copy would share the pointer and delete it twice.
class AdpCCSchedParsedObject : public ParsedObject {
public:
    // Copies the excluded list (null when it is empty); the start time is kept only
    // when it has a year.
    AdpCCSchedParsedObject(unsigned short commandToken, int action, int mode, int delay, const struct tm* startTime,
                           ArrayList<unsigned char>* excluded, unsigned char adapter);
    ~AdpCCSchedParsedObject() override;
    ParsedObject* clone() override;
    int getAction() const { return action; }
    int getMode() const { return mode; }
    int getDelay() const { return delay; }
    // Never null; all fields are zero when no start time was given.
    const struct tm* getStartTime() const { return &startTime; }
    // Null when nothing is excluded. The list stays owned by the record.
    ArrayList<unsigned char>* getExcludedLds() const { return excludedLds; }

private:
    int action;
    int mode;
    int delay;
    struct tm startTime;
    ArrayList<unsigned char>* excludedLds;
};

class AdpCCSchedParser : public LdObjectsParser {
public:
    // 0 is a real action, kShow, so a value of its own is needed for no action yet.
    enum { kShow = 0, kSetMode = 1, kSetStart = 2, kSetDelay = 3, kNothing = 4 };

    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpCCSchedParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);
    int handleMode(ArrayList<Token*>* tokens, unsigned char position);
    int handleStartTime(ArrayList<Token*>* tokens, unsigned char position);
    int handleDelay(ArrayList<Token*>* tokens, unsigned char position);
    int handleExcludeLd(ArrayList<Token*>* tokens, unsigned char position);

private:
    int action;
    // 0 = disabled, 1 = ModeSeq token, 2 = ModeConc token, 3 = not given.
    int mode;
    // In hours; -1 when not given.
    int delay;
    struct tm startTime;
};
