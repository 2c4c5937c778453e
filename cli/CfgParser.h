// Base of the parsers of the commands that create virtual drives: the options
// they share (policies, strip size, RAID level, sizes, drive groups, hot spares,
// place after a virtual drive, encryption, power policy, SSD-cache use).
#pragma once

#include "util/List.h"
#include "util/NumText.h"
#include "cli/Parser.h"

class CfgParser : public Parser {
public:
    // Value of an 8-bit option that was not given.
    static const unsigned char kNotGiven = 255;
    // Value of the strip size when it was not given.
    static const unsigned short kStripSizeNotGiven = 0xFFFF;
    // Value of the power policy when it was not given.
    static const unsigned char kPowerPolicyNotGiven = 25;

    explicit CfgParser(unsigned short commandToken);
    ~CfgParser() override;

    int afterLdHandler(ArrayList<Token*>* tokens, unsigned char position);
    int writePolicyHandler(ArrayList<Token*>* tokens, unsigned char position);
    int readPolicyHandler(ArrayList<Token*>* tokens, unsigned char position);
    int ioPolicyHandler(ArrayList<Token*>* tokens, unsigned char position);
    int badBbuHandler(ArrayList<Token*>* tokens, unsigned char position);
    int stripSizeHandler(ArrayList<Token*>* tokens, unsigned char position);
    int raidLevelHandler(ArrayList<Token*>* tokens, unsigned char position);
    int sizeHandler(ArrayList<Token*>* tokens, unsigned char position);
    int driveArrayHandler(ArrayList<Token*>* tokens, unsigned char position);
    int encryptionHandler(ArrayList<Token*>* tokens, unsigned char position);
    int powerPolicyHandler(ArrayList<Token*>* tokens, unsigned char position);
    int cacheHandler(ArrayList<Token*>* tokens, unsigned char position);

protected:
    unsigned char raidLevel;
    unsigned char readPolicy;
    unsigned char writePolicy;
    unsigned char ioPolicy;
    unsigned char cachedBadBbu;
    unsigned short stripSize;
    unsigned char afterLd;
    unsigned char encryption;
    unsigned char powerPolicy;
    // Sizes in 512-byte blocks, in the order given.
    ArrayList<unsigned long long*> sizes;
    // Drive groups in command-line order; null until the first bracketed list.
    ArrayList<ArrayList<PdIdListObject*>*>* arrays;
    ArrayList<PdIdListObject*> hotSpares;
    // Set by a subclass (-Hsp) to send the next bracketed list to hotSpares.
    unsigned char hotSpareListNext;
    unsigned char useCache;
};
