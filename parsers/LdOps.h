// Virtual-drive background operations (-LDCC, -LDInit, -LDBI): parser and record.
#pragma once
#include "parsers/LdParsedObject.h"
#include "cli/ListParsers.h"

// Describes one operation on a list of virtual drives of one adapter. The operation is a token id
// taken from the command line, not a separate enumeration, so consumers compare it with the TOKEN_
// constants.
class LdOperationParsedObject : public LdParsedObject {
public:
    LdOperationParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg,
                            unsigned short operationArg, unsigned char fullArg, unsigned char forceArg,
                            unsigned char adapterArg)
        : LdParsedObject(commandTokenArg, ldsArg, adapterArg), full(fullArg), force(forceArg), operation(operationArg) {
    }
    ~LdOperationParsedObject() override {}
    ParsedObject* clone() override;
    unsigned short getOperation() const { return operation; }

    // Set to 1 when the matching keyword was given, otherwise 0; the same holds for `force`.
    unsigned char full;
    unsigned char force;

private:
    unsigned short operation;
};

// Each handler consumes its keyword and stores the result in a field; parse() copies the fields
// into the records.
class LdOperationParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit LdOperationParser(unsigned short commandToken);
    ~LdOperationParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int onCommandToken(ArrayList<Token*>* tokens, unsigned char position);
    int onFull(ArrayList<Token*>* tokens, unsigned char position);
    int onForce(ArrayList<Token*>* tokens, unsigned char position);

    // Whether the command accepts the operation keyword.
    static bool accepts(unsigned short command, unsigned short operation);

private:
    // Holds 0 until onCommandToken() finds the keyword, which is how that method detects a
    // duplicate.
    unsigned short operation;
    unsigned char full;
    unsigned char force;
};
