// Key id get and set: -GetKeyID [-PhysDrv[E:S,...]] -aN and -SetKeyID -KeyID id -aN.
#pragma once
#include "cli/ListParsers.h"

class AdPdKeyIDGetSetParsedObject : public SharedPdListParsedObject {
public:
    // Shares `drives` (may be null) with the command's other records.
    AdPdKeyIDGetSetParsedObject(short commandTokenArg, ArrayList<EnclSlotId*>* drives, const apstring& keyIdArg,
                                unsigned char adapterArg)
        : SharedPdListParsedObject(static_cast<unsigned short>(commandTokenArg), drives, adapterArg), keyId(keyIdArg) {}
    ~AdPdKeyIDGetSetParsedObject() override {}
    ParsedObject* clone() override;
    string getKeyId() const { return keyId; }

private:
    string keyId;
};

class AdPdKeyIDGetSetParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdPdKeyIDGetSetParser(unsigned short commandToken);
    ~AdPdKeyIDGetSetParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int commandHandler(ArrayList<Token*>* tokens, unsigned char position);
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);
    int keyIdHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Handed to the records by parse; freed here when no record took it.
    ArrayList<EnclSlotId*>* drives;
    string keyId_;
};

// The drive list of a -PhysDrv list token, for the security parsers: null, after
// freeing *current, when the text is not a valid non-empty list.
ArrayList<EnclSlotId*>* takeDriveList(ArrayList<Token*>* tokens, unsigned char position,
                                      ArrayList<EnclSlotId*>* current, int* status);
