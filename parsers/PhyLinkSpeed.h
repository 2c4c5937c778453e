// PHY link speed command (-PhySetLinkSpeed -phyM speed): parser and record.
#pragma once
#include <cstdint>

#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Holds the PHY and the speed to set on one adapter, both by value, so clones are independent.
class AdpPhySetLinkSpeedParsedObject : public ParsedObject {
public:
    AdpPhySetLinkSpeedParsedObject(unsigned short commandTokenArg, uint8_t phyArg, uint8_t speedArg,
                                   unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), phy(phyArg), speed(speedArg) {}
    ParsedObject* clone() override;
    uint8_t getPhy() const { return phy; }
    uint8_t getSpeed() const { return speed; }

private:
    uint8_t phy;
    // The number as typed, 0 to 255; neither the record nor the parser checks that it names a
    // known speed.
    uint8_t speed;
};

// Gathers PHY and speed from a single option, so parsePhyOption sets both fields together.
class PhySetLinkSpeedParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PhySetLinkSpeedParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int parseCommandWord(ArrayList<Token*>* tokens, unsigned char position);
    int parsePhyOption(ArrayList<Token*>* tokens, unsigned char position);

private:
    uint8_t phy;
    uint8_t speed;
};
