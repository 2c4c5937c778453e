/*
 * Parses the -PDHSP command into one record per adapter. The handlers collect the drives, the
 * array numbers and four flags in the parser while parseTokens runs, and parse then passes them to
 * each record. The parser owns the elements of both lists and deletes them in its destructor.
 */
#include "parsers/PdHsp.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "parsers/PdParsedObjects.h"
#include "parsers/PdState.h"

namespace {
ParserFactoryRegistration<PdHspParser> pdHspRegistration;
}

Parser* PdHspParser::create(unsigned short commandToken) { return new (std::nothrow) PdHspParser(commandToken); }
ArrayList<unsigned short>* PdHspParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PDHSP}); }

// revertible starts at 1 because its option switches it off; the other flags start at 0 and are
// switched on.
PdHspParser::PdHspParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), pdList(4), arrays(4), enclAffinity(0), dedicated(0), revertible(1), set(0) {
    addKeyword("PDHSP", TOKEN_PDHSP);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &PdHspParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &PdHspParser::physDrvHandler));
    addHandler(TOKEN_SET, bind(this, &PdHspParser::setRemoveHandler));
    addHandler(TOKEN_RMV, bind(this, &PdHspParser::setRemoveHandler));
    addHandler(TOKEN_ENCL_AFFINITY, bind(this, &PdHspParser::affinityHandler));
    addHandler(TOKEN_NONREVERTIBLE, bind(this, &PdHspParser::nonRevertibleHandler));
    addHandler(TOKEN_DEDICATED, bind(this, &PdHspParser::dedicatedHandler));
    addHandler(TOKEN_ARRAY, bind(this, &PdHspParser::arrayHandler));
}

// The lists are members and destroy themselves, but they hold raw pointers, so the elements have
// to be deleted first.
PdHspParser::~PdHspParser() {
    deleteElements(pdList);
    deleteElements(arrays);
}

// Appends to pdList, so a further drive list adds to the earlier drives instead of replacing them.
int PdHspParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return appendPdIdList(tokens, position, &pdList);
}

int PdHspParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

int PdHspParser::setRemoveHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    // Serves both words: 1 for -Set, 0 for -Rmv. The later word wins, and 0 is also the value when
    // neither is given.
    set = token->getId() == TOKEN_SET ? 1 : 0;
    token->setUsed(true);
    return 0;
}

int PdHspParser::affinityHandler(ArrayList<Token*>* tokens, unsigned char position) {
    // Set before the keyword is checked, which does no harm: if the check returns -1, parse gives
    // up without reading the flag.
    enclAffinity = 1;
    return ParserUtil::takeKeyword(tokens, position, TOKEN_ENCL_AFFINITY);
}

int PdHspParser::nonRevertibleHandler(ArrayList<Token*>* tokens, unsigned char position) {
    revertible = 0;
    return ParserUtil::takeKeyword(tokens, position, TOKEN_NONREVERTIBLE);
}

int PdHspParser::dedicatedHandler(ArrayList<Token*>* tokens, unsigned char position) {
    dedicated = 1;
    return ParserUtil::takeKeyword(tokens, position, TOKEN_DEDICATED);
}

int PdHspParser::arrayHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ARRAY) != 0) return -1;
    // Takes the numbers directly after the keyword, so 0 and 1 there add two entries. The wide
    // index keeps position + 1 from wrapping at 255.
    for (unsigned int k = position + 1u; k < tokens->count(); ++k) {
        Token* number = tokens->get(static_cast<unsigned char>(k));
        if (number->getId() != TOKEN_NUMBER) break;
        int value = 0;
        // Negative numbers are refused before the cast below, which would turn -1 into 4294967295.
        if (!ParserUtil::numberValue(number, &value) || value < 0) return -1;
        // Kept whole: a number cut to 8 bits would name another array, and one past the
        // last array is refused as such.
        unsigned int* cell = new (std::nothrow) unsigned int(static_cast<unsigned int>(value));
        if (cell == nullptr || arrays.add(cell) != 0) {
            // The list did not take the cell, so the destructor would not free it. Deleting null
            // after a failed allocation does nothing.
            delete cell;
            return -1;
        }
        number->setUsed(true);
    }
    return 0;
}

ArrayList<ParsedObject*>* PdHspParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    // Each record is given the same two lists and flags; just the adapter differs.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow)
            PdHspParsedObject(TOKEN_PDHSP, &pdList, &arrays, enclAffinity, dedicated, revertible, set, adapter);
    });
}
