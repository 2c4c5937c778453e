// Drive performance statistics command (-DpmStat): parser and record.
#pragma once
#include "util/EnclSlotId.h"
#include "cli/ListParsers.h"
#include "cli/ParsedObject.h"

// Record of one statistics request for one adapter. Action and type hold token ids, with 0 and 255
// for "not given"; the drive list is freed with the record.
class DpmStatParsedObject : public ParsedObject {
public:
    // Takes ownership of the drive list (may be null).
    DpmStatParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* driveListArg, unsigned short actionArg,
                        unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), action(actionArg), statType(255), driveList(driveListArg) {}
    ~DpmStatParsedObject() override;
    ParsedObject* clone() override;
    unsigned short getAction() const { return action; }
    unsigned short getType() const { return statType; }
    // Must be called after construction, as the constructor leaves the type at 255; both parse()
    // and clone() do so.
    void setType(unsigned short t) { statType = t; }
    // The list stays with the record and may be null, so callers check it and don't delete it.
    ArrayList<EnclSlotId*>* getDriveList() const { return driveList; }

private:
    unsigned short action;
    unsigned short statType;
    ArrayList<EnclSlotId*>* driveList;
};

// Collects the drive, action and type options in its fields while the tokens are walked, then
// copies them into each adapter's record.
class DpmStatParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit DpmStatParser(unsigned short commandToken);
    ~DpmStatParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);
    int handleDriveList(ArrayList<Token*>* tokens, unsigned char position);
    int handlePhysDrv(ArrayList<Token*>* tokens, unsigned char position);
    int handleAction(ArrayList<Token*>* tokens, unsigned char position);
    int handleType(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Owned by the parser and null until a drive list is accepted; records get copies, never this
    // pointer.
    ArrayList<EnclSlotId*>* driveList;
    unsigned short action;
    unsigned short statType;
};
