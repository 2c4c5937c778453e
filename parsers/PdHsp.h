// Hot-spare command (-PDHSP -Set [-Dedicated -ArrayN,...] [-EnclAffinity]
// [-nonRevertible] | -Rmv -PhysDrv[E:S,...] -aN): the parser.
#pragma once
#include "cli/ListParsers.h"
#include "util/NumText.h"

class PdHspParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdHspParser(unsigned short commandToken);
    ~PdHspParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    // Each handler takes the token list and a position, the signature the other drive parsers hand
    // to bind() and addHandler(), so keep the three in step when changing it.
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);
    int setRemoveHandler(ArrayList<Token*>* tokens, unsigned char position);
    int affinityHandler(ArrayList<Token*>* tokens, unsigned char position);
    int nonRevertibleHandler(ArrayList<Token*>* tokens, unsigned char position);
    int dedicatedHandler(ArrayList<Token*>* tokens, unsigned char position);
    int arrayHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    // Held by value, so the list exists from construction on, but its elements are pointers.
    ArrayList<PdIdListObject*> pdList;
    // Elements point to unsigned int, the type copyArrays in parsers/PdParsedObjects.cpp reads
    // through; the two must change together.
    ArrayList<unsigned int*> arrays;
    unsigned char enclAffinity;
    unsigned char dedicated;
    unsigned char revertible;
    int set;
};
