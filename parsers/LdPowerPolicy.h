// Virtual-drive power policy (-LDSetPowerPolicy): parser and record.
#pragma once
#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

// Carries the chosen policy as a token id next to the drive list and adapter; clone() passes all
// of them on.
class LdPowerPolicyParsedObject : public LdParsedObject {
public:
    LdPowerPolicyParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg, unsigned short policy,
                              unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg), policy_(policy) {}
    ~LdPowerPolicyParsedObject() override {}
    ParsedObject* clone() override;
    // Token id of the policy keyword.
    unsigned short getPolicy() const { return policy_; }

private:
    unsigned short policy_;
};

// Its handler is shared by several keywords, so it reads the token's id to learn which policy was
// given.
class LdPowerPolicyParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdPowerPolicyParser(unsigned short commandToken);
    ~LdPowerPolicyParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int policyHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Holds 0 until policyHandler() stores a token id, and that first id is never replaced.
    unsigned short policy_;
};
