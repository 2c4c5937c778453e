// Cache drives (-CfgLumidexAdd -rX -PhysDrv[E:S,...] [-Name text] [WT|WB|ForcedWB]
// [-assign -Lx|-LALL] -aN) and their associations (-Lumidex -assign|-remove -Lx|-LALL -aN).
#pragma once
#include "util/CppStr.h"
#include "util/EnclSlotId.h"
#include "util/List.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Record of one cache-drive command for one adapter: the command token and adapter go to the base
// class, the options stay here. It has to be duplicated through clone(), since drives_ and name_
// are raw pointers that a member-wise copy would leave shared between two records.
class CfgSSCDAddParsedObject : public ParsedObject {
public:
    // Copies the name and the VD numbers; takes the drive list over.
    CfgSSCDAddParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* drives, const char* name,
                           unsigned char raidLevel, unsigned char writePolicy, unsigned char action,
                           ArrayList<unsigned char>* vds, unsigned char adapter);
    ~CfgSSCDAddParsedObject() override;
    ParsedObject* clone() override;
    const char* getName() const { return name_; }
    // Hands out the record's own list, not a copy, so a caller that needs the drives for longer
    // must copy them.
    ArrayList<EnclSlotId*>* getDriveList() const { return drives_; }
    unsigned char getRaidLevel() const { return raidLevel_; }
    unsigned char getWritePolicy() const { return writePolicy_; }
    // Points at the member itself: never null, even when no VD was given, and changes made through
    // it change the record.
    ArrayList<unsigned char>* getVdNumbers() { return &vds_; }

    unsigned char action;  // 0 none, 1 assign, 2 remove

private:
    // Deleted so that two records can't end up holding the same drives_ and name_ pointers.
    CfgSSCDAddParsedObject(const CfgSSCDAddParsedObject&) = delete;
    CfgSSCDAddParsedObject& operator=(const CfgSSCDAddParsedObject&) = delete;
    ArrayList<EnclSlotId*>* drives_;
    char* name_;
    unsigned char raidLevel_;
    unsigned char writePolicy_;
    ArrayList<unsigned char> vds_;
};

// Parser for these commands. The on... methods share the token-handler signature, and the fields
// keep option values between those calls, so one parser object holds the state of one command
// line.
class CfgSSCDParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CfgSSCDParser(unsigned short commandToken);
    ~CfgSSCDParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int onKeyword(ArrayList<Token*>* tokens, unsigned char position);
    int onDriveList(ArrayList<Token*>* tokens, unsigned char position);
    int onName(ArrayList<Token*>* tokens, unsigned char position);
    int onRaidLevel(ArrayList<Token*>* tokens, unsigned char position);
    int onWritePolicy(ArrayList<Token*>* tokens, unsigned char position);
    int onAssociation(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Raw pointer, unlike name_ and vds_, which clean up after themselves.
    ArrayList<EnclSlotId*>* drives_;
    string name_;
    unsigned char raidLevel_;
    unsigned char writePolicy_;
    unsigned char action_;
    ArrayList<unsigned char> vds_;
};
