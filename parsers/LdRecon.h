// Reconstruction (-LDRecon -Start -R N [-Add|-Rmv -PhysDrv[E:S,...]] | -ShowProg |
// -ProgDsply | -Suspend | -Resume -Lx [-Force] -aN): parser and record.
#pragma once
#include "util/EnclSlotId.h"
#include "cli/ListParsers.h"
#include "cli/ParsedObject.h"

// One reconstruction request for one adapter. It owns its drive list and frees it in the
// destructor.
class LdReconstructParsedObject : public ParsedObject {
public:
    // Keeps its own copy of the drive list (none when `drives` is null).
    LdReconstructParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* drives, unsigned short operation,
                              unsigned short addRemove, unsigned char vdNumber, unsigned char raidLevel,
                              unsigned char force, unsigned char adapter);
    ~LdReconstructParsedObject() override;
    ParsedObject* clone() override;
    unsigned short getOperation() const { return operation; }
    unsigned short getAddRemove() const { return addRemove; }
    unsigned char getVdNumber() const { return vdNumber_; }
    unsigned char getRaidLevel() const { return raidLevel; }
    // The record keeps ownership, so the caller must not delete the list or use it after the
    // record is gone. It can be null.
    ArrayList<EnclSlotId*>* getDriveList() const { return drives_; }

    unsigned char force;

private:
    // Copying is disabled because drives_ is an owning raw pointer: a member-wise copy would make
    // two records delete the same list. Use clone instead.
    LdReconstructParsedObject(const LdReconstructParsedObject&) = delete;
    LdReconstructParsedObject& operator=(const LdReconstructParsedObject&) = delete;
    // Token id of the operation word, or 0xFFFF when the command had none.
    unsigned short operation;
    unsigned short addRemove;
    unsigned char vdNumber_;
    unsigned char raidLevel;
    ArrayList<EnclSlotId*>* drives_;
};

// Holds the options of a single command. The handlers refuse a second operation, level or
// add/remove word and nothing resets those fields, so parse another command with a fresh parser.
class LdReconstructParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdReconstructParser(unsigned short commandToken);
    ~LdReconstructParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int onDriveList(ArrayList<Token*>* tokens, unsigned char position);
    int onRaidLevel(ArrayList<Token*>* tokens, unsigned char position);
    int onAddRemove(ArrayList<Token*>* tokens, unsigned char position);
    int onOperation(ArrayList<Token*>* tokens, unsigned char position);
    int onPhysDrv(ArrayList<Token*>* tokens, unsigned char position);
    int onForce(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Owned here. Null until a drive list has been parsed.
    ArrayList<EnclSlotId*>* driveList_;
    unsigned short operation;
    unsigned short addRemove;
    // 0xFF until -R supplies a level.
    unsigned char raidLevel;
    unsigned char force;
};
