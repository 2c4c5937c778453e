// Adapter boot drive command (-AdpBootDrive): parser and record.
#pragma once
#include "util/EnclSlotId.h"
#include "cli/ListParsers.h"
#include "cli/ParsedObject.h"

// Boot drive request for one adapter, naming its target by physical drive list, by logical drive
// number, or by neither.
class AdpBootDriveParsedObject : public ParsedObject {
public:
    // Takes ownership of the drive list (may be null).
    AdpBootDriveParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* driveList, unsigned short option,
                             unsigned char adapter);
    ~AdpBootDriveParsedObject() override;
    ParsedObject* clone() override;
    unsigned short getOption() const { return option; }
    // 255 when no logical drive was given.
    unsigned char getLdNumber() const { return ldNumber; }
    void setLdNumber(unsigned char n) { ldNumber = n; }
    // The list still belongs to the record, so callers must not delete it; null means no physical
    // drive was named.
    ArrayList<EnclSlotId*>* getDriveList() const { return driveList; }

private:
    unsigned short option;
    unsigned char ldNumber;
    ArrayList<EnclSlotId*>* driveList;
};

// Collects the operation and the drive in its handlers; parse then hands copies to the records and
// keeps its own list.
class AdpBootDriveParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpBootDriveParser(unsigned short commandToken);
    ~AdpBootDriveParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);
    int handleOperation(ArrayList<Token*>* tokens, unsigned char position);
    int handlePhysDrv(ArrayList<Token*>* tokens, unsigned char position);
    int handleDriveList(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Owned; null until handleDriveList accepts a list, which then holds exactly one drive.
    ArrayList<EnclSlotId*>* driveList;
    unsigned short option;
};
