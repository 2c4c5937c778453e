// Prepare for removal (-PdPrpRmv [-UnDo]) and replace missing drive
// (-PdReplaceMissing -PhysDrv[E:S] -ArrayA -RowB -aN): the parsers.
#pragma once
#include "cli/ListParsers.h"

class PdPrpRmvParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdPrpRmvParser(unsigned short commandToken);
    ~PdPrpRmvParser() override;
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int driveListHandler(ArrayList<Token*>* tokens, unsigned char position);
    int physDrvHandler(ArrayList<Token*>* tokens, unsigned char position);
    int undoHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    ArrayList<EnclSlotId*>* pdList;
    unsigned char undo;
};

class PdReplaceMissingParser : public PdInfoParser {
public:
    // Array positions and rows a configuration can hold.
    static const int kMaxArray = 128;
    static const int kMaxRow = 32;
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit PdReplaceMissingParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    // -Array and -Row: the number after the option, each within its own bound.
    int arrayRowHandler(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned char array;
    unsigned char row;
};
