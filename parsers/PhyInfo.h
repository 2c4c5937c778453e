// PHY information command (-PhyInfo -phyM): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Carries the PHY number for one adapter by value; clone copies it along with the token and
// adapter.
class AdpPhyInfoParsedObject : public ParsedObject {
public:
    AdpPhyInfoParsedObject(unsigned short commandTokenArg, unsigned char phyNumber, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), phyNumber_(phyNumber) {}
    ~AdpPhyInfoParsedObject() override {}
    ParsedObject* clone() override;
    unsigned char getPhyNumber() const { return phyNumber_; }

private:
    // One byte wide, which sets the limit of 255 in the parser. Widening it means changing that
    // limit and the cast in parse too.
    unsigned char phyNumber_;
};

class PhyInfoParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PhyInfoParser(unsigned short commandToken);
    ~PhyInfoParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

private:
    int handlePhy(ArrayList<Token*>* tokens, unsigned char position);
    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);

    // Wider than the record's field, yet holds only 0 to 255.
    int phyNumber_;
};
