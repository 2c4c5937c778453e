// Drive firmware download command (-PdFwDownload, -PdFwFlash): parser and record.
#pragma once
#include "util/CppStr.h"
#include "util/EnclSlotId.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Device ids of an -EncdevId list text "5,7": decimal numbers up to 0xFFFF, blanks
// around them allowed; each becomes (id, slot 0). Null for any other item.
ArrayList<EnclSlotId*>* parseDeviceIdList(const char* text);

// One firmware download request for one adapter. Drives named by device id and by enclosure and
// slot share one list type; for device ids the slot is 0.
class PdFwDownloadPo : public ParsedObject {
public:
    // Takes ownership of the drive list.
    PdFwDownloadPo(unsigned short commandToken, const string& fileName, unsigned char sataBridge, unsigned char offline,
                   unsigned char forceActivate, unsigned char encDevId, int downloadMode,
                   ArrayList<EnclSlotId*>* driveList, unsigned char adapter);
    ~PdFwDownloadPo() override;
    // Copies the drive list too, so the clone and the original can be deleted in either order.
    // Returns null when memory runs out.
    ParsedObject* clone() override;
    string getFileName() const { return fileName; }
    unsigned char getSataBridge() const { return sataBridge; }
    unsigned char getOffline() const { return offline; }
    unsigned char getForceActivate() const { return forceActivate; }
    unsigned char getEncDevId() const { return encDevId; }
    int getDownloadMode() const { return downloadMode; }
    // Still owned by the record; the caller must not delete it.
    ArrayList<EnclSlotId*>* getDriveList() const { return driveList; }

private:
    string fileName;
    // Each is 1 when its word was given and 0 otherwise.
    unsigned char sataBridge, offline, forceActivate, encDevId;
    int downloadMode;
    ArrayList<EnclSlotId*>* driveList;
};

// Gathers the options of one command in its fields; parse then copies them into the records. The
// file name is the exception and is not held here.
class PdFwDownloadParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdFwDownloadParser(unsigned short commandToken);
    ~PdFwDownloadParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);
    int handleFlag(ArrayList<Token*>* tokens, unsigned char position);
    int handleDriveList(ArrayList<Token*>* tokens, unsigned char position);
    int handleDeviceIdList(ArrayList<Token*>* tokens, unsigned char position);
    int handleModeNumber(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Owned by the parser. Null until a list is read, and null again if a device id list is
    // refused.
    ArrayList<EnclSlotId*>* driveList;
    unsigned char sataBridge, offline, forceActivate, encDevId;
    // 5 or 7; it starts at 7.
    int downloadMode;
};
