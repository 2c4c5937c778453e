/*
 * Turns the tokens of a physical drive info command into records, one drive list shared by them
 * all, and gives a base parser that gathers logical drive numbers. Handlers bound to token ids in
 * the constructors fill the parser's fields and mark the tokens they take as used.
 * PdInfoParser::parse then builds records from the collected list, which passes from parser to
 * records when the first one exists. A global count of live records decides when that list is
 * deleted.
 */
#include "cli/ListParsers.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

// Live records across all lists, not per list. With three records it is 3, and the list survives
// until the third destructor brings it to 0.
int sharedPdListCount = 0;

void acquireSharedPdList() { ++sharedPdListCount; }

void releaseSharedPdList(ArrayList<EnclSlotId*>* list) {
    --sharedPdListCount;
    if (sharedPdListCount == 0 && list != nullptr) {
        deleteAll(list);
    }
}

SharedPdListParsedObject::SharedPdListParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* drives,
                                                   unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), pdList_(drives) {
    acquireSharedPdList();
}

SharedPdListParsedObject::~SharedPdListParsedObject() { releaseSharedPdList(pdList_); }

PdInfoParsedObject::PdInfoParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* drives,
                                       unsigned char adapterArg)
    : SharedPdListParsedObject(commandTokenArg, drives, adapterArg) {}

PdInfoParsedObject::~PdInfoParsedObject() {}

// The copy points at the same list, not a duplicate; its constructor raises the count, so original
// and copy can be destroyed in either order.
ParsedObject* PdInfoParsedObject::clone() {
    return new PdInfoParsedObject(getCommandToken(), getPdList(), getAdapter());
}

LdObjectsParser::LdObjectsParser(unsigned short commandTokenArg) : Parser(commandTokenArg), lds(4) {
    addHandler(TOKEN_LOGICAL_DRIVE, bind(this, &LdObjectsParser::ldHandler));
    addHandler(TOKEN_ALL_LOGICAL_DRIVE, bind(this, &LdObjectsParser::allLdsHandler));
}

LdObjectsParser::~LdObjectsParser() {}

int LdObjectsParser::ldHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr || token->getId() != TOKEN_LOGICAL_DRIVE) {
        return -1;
    }
    token->setUsed(true);
    // Takes the run of numbers after the keyword and stops at the first token that is not one,
    // leaving it unmarked. For the keyword followed by 0, 2 and another keyword, lds gains 0 and
    // 2. A keyword with no number still returns 0 and adds nothing.
    for (unsigned int k = position + 1u; k < tokens->count(); ++k) {
        Token* number = tokens->get(static_cast<unsigned char>(k));
        int value = 0;
        if (!ParserUtil::numberValue(number, &value)) {
            break;
        }
        // Entries are stored as one byte, so 256 would turn into 0 in the cast below; it is
        // refused instead.
        if (value < 0 || value > 0xFF) {
            return -1;
        }
        if (lds.add(static_cast<unsigned char>(value)) != 0) {
            return -1;
        }
        number->setUsed(true);
    }
    return 0;
}

int LdObjectsParser::allLdsHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr || token->getId() != TOKEN_ALL_LOGICAL_DRIVE) {
        return -1;
    }
    // One marker entry stands for all drives, so readers of lds must test for kAllLds.
    if (lds.add(kAllLds) != 0) {
        return -1;
    }
    token->setUsed(true);
    return 0;
}

namespace {
ParserFactoryRegistration<PdInfoParser> pdInfoRegistration;
}

Parser* PdInfoParser::create(unsigned short commandToken) { return new PdInfoParser(commandToken); }

ArrayList<unsigned short>* PdInfoParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PDINFO}); }

PdInfoParser::PdInfoParser(unsigned short commandTokenArg) : Parser(commandTokenArg), drives(nullptr) {
    addKeyword("PDINFO", TOKEN_PDINFO);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_PDINFO, bind(this, &PdInfoParser::commandHandler));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &PdInfoParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &PdInfoParser::physDrvHandler));
}

// Frees a list that no record took over; after a handover drives is null.
PdInfoParser::~PdInfoParser() { deleteAll(drives); }

int PdInfoParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PDINFO);
}

int PdInfoParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

int PdInfoParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) {
        return -1;
    }
    const string* text = ParserUtil::textValue(token);
    ArrayList<EnclSlotId*>* list = ParserUtil::parseEnclSlotList(text == nullptr ? nullptr : text->c_str());
    // A later list replaces an earlier one, so the old entries are freed before the pointer is
    // overwritten.
    deleteAll(drives);
    // A rejected list leaves none; parse then fails.
    drives = list;
    token->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* PdInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) {
        return nullptr;
    }
    if (drives == nullptr) {
        return nullptr;
    }
    // The local copy keeps the pointer for the second and later adapters, since drives is cleared
    // once the first record is made.
    ArrayList<EnclSlotId*>* list = drives;
    return recordsPerAdapter([this, list](unsigned char adapter) -> ParsedObject* {
        ParsedObject* record = new PdInfoParsedObject(TOKEN_PDINFO, list, adapter);
        if (record != nullptr) {
            drives = nullptr;  // from the first record on, the records own the list
        }
        return record;
    });
}
