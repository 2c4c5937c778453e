/*
 * Turns the tokens of the drive state commands into one record per adapter. Handlers gather the
 * drive list and options into the parser's fields, and recordsPerAdapter then calls a lambda that
 * builds a record from those fields, so the handlers have to run first. Three of the parsers go
 * through offLineRecords, whose records all receive one list that leaves the parser's hands with
 * the first record. The fourth collects id objects in a member list that it keeps and frees
 * itself. A failed syntax check or token parse yields null instead of records.
 */
#include "parsers/PdState.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "parsers/PdParsedObjects.h"

namespace {
// Nothing else in the file names these objects: their constructors do the work during static
// initialization, so removing one drops that parser's registration.
ParserFactoryRegistration<PdOffLnParser> pdOffLnRegistration;
ParserFactoryRegistration<PdMakeSystemParser> pdMakeSystemRegistration;
ParserFactoryRegistration<PdMakeGoodParser> pdMakeGoodRegistration;
ParserFactoryRegistration<PdOnLnParser> pdOnLnRegistration;

// Given to the base class by the two parsers whose create ignores its argument. Their records do
// not depend on it, because parse names a fixed token instead.
const unsigned short kNoCommandToken = 0xFFFF;

}  // namespace

PdOffLineParsedObject::PdOffLineParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* drives,
                                             unsigned char forceArg, unsigned char adapterArg)
    : SharedPdListParsedObject(commandTokenArg, drives, adapterArg), force(forceArg) {}

PdOffLineParsedObject::~PdOffLineParsedObject() {}

// Hands on the list from getPdList() instead of copying the drives here, so a clone takes part in
// the same sharing as the record it came from. Returns null when memory runs out.
ParsedObject* PdOffLineParsedObject::clone() {
    return new (std::nothrow) PdOffLineParsedObject(getCommandToken(), getPdList(), force, getAdapter());
}

// Adds to whatever `to` already holds, so a second drive list on the line extends the first. The
// token is marked used only after its text has parsed; on failure both the token and `to` are left
// as they were.
int appendPdIdList(ArrayList<Token*>* tokens, unsigned char position, ArrayList<PdIdListObject*>* to) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    const string* text = token ? ParserUtil::textValue(token) : nullptr;
    if (text == nullptr) return -1;
    ArrayList<EnclSlotId*>* list = ParserUtil::parseEnclSlotList(text->c_str());
    if (list == nullptr) return -1;
    for (unsigned int k = 0; k < list->count(); ++k) {
        // Only the enclosure and slot come from the text; the other two arguments are filled with
        // -1.
        EnclSlotId* d = list->get(static_cast<unsigned char>(k));
        to->add(new (std::nothrow) PdIdListObject(d->getEnclId(), d->getSlotId(), -1, -1));
    }
    // The ids were passed by value into new objects, so the temporary list and its elements can
    // go.
    deleteAll(list);
    token->setUsed(true);
    return 0;
}

PdSharedListParser::PdSharedListParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), pdList_(nullptr), force_(0) {}

// pdList_ is null once a record has taken the list, so this frees only a list that no record took.
// Without that reset the drives would be freed twice.
PdSharedListParser::~PdSharedListParser() { deleteAll(pdList_); }

// The last list wins: an earlier one is freed before the new one is stored. A token without text
// fails before that point and leaves the earlier list in place.
int PdSharedListParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    const string* text = token ? ParserUtil::textValue(token) : nullptr;
    if (text == nullptr) return -1;
    deleteAll(pdList_);
    // A list that does not parse leaves none; parse then fails.
    pdList_ = ParserUtil::parseEnclSlotList(text->c_str());
    token->setUsed(true);
    return 0;
}

// Consumes only the option word. The drives arrive as a separate TOKEN_CHANNEL_TARGET_LIST token,
// which driveListHandler takes.
int PdSharedListParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

ArrayList<ParsedObject*>* PdSharedListParser::offLineRecords(ArrayList<Token*>* tokens, unsigned short recordToken) {
    // The list is tested last because driveListHandler returns 0 even when the text did not parse;
    // a null pdList_ is the only sign of that.
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1 || pdList_ == nullptr) return nullptr;
    // The lambda clears pdList_ after its first success, so later records need this copy of the
    // pointer. With adapters 0 and 1, the record for 0 clears the field and the record for 1 still
    // gets the same list.
    ArrayList<EnclSlotId*>* list = pdList_;
    return recordsPerAdapter([this, list, recordToken](unsigned char adapter) -> ParsedObject* {
        ParsedObject* record = new (std::nothrow) PdOffLineParsedObject(recordToken, list, force_, adapter);
        if (record != nullptr) pdList_ = nullptr;  // the records own the list now
        return record;
    });
}

Parser* PdOffLnParser::create(unsigned short) { return new (std::nothrow) PdOffLnParser(); }

ArrayList<unsigned short>* PdOffLnParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PDOFFLINE}); }

// No handler here sets force_, so the records of this command carry 0.
PdOffLnParser::PdOffLnParser() : PdSharedListParser(kNoCommandToken) {
    addKeyword("PDOFFLINE", TOKEN_PDOFFLINE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_PDOFFLINE, bind(this, &PdOffLnParser::commandHandler));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind<PdSharedListParser>(this, &PdSharedListParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind<PdSharedListParser>(this, &PdSharedListParser::physDrvHandler));
}

// The result of takeKeyword is dropped, so this handler itself never reports a failure.
int PdOffLnParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    ParserUtil::takeKeyword(tokens, position, TOKEN_PDOFFLINE);
    return 0;
}

ArrayList<ParsedObject*>* PdOffLnParser::parse(ArrayList<Token*>* tokens) {
    return offLineRecords(tokens, TOKEN_PDOFFLINE);
}

Parser* PdMakeSystemParser::create(unsigned short commandToken) {
    return new (std::nothrow) PdMakeSystemParser(commandToken);
}

ArrayList<unsigned short>* PdMakeSystemParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_PDMAKESYSTEM});
}

PdMakeSystemParser::PdMakeSystemParser(unsigned short commandTokenArg) : PdSharedListParser(commandTokenArg) {
    addKeyword("PDMAKESYSTEM", TOKEN_PDMAKESYSTEM);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind<PdSharedListParser>(this, &PdSharedListParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind<PdSharedListParser>(this, &PdSharedListParser::physDrvHandler));
}

// The record token is the one passed to create. The force flag stays at 0, since this parser binds
// no handler that changes it.
ArrayList<ParsedObject*>* PdMakeSystemParser::parse(ArrayList<Token*>* tokens) {
    return offLineRecords(tokens, commandToken);
}

Parser* PdMakeGoodParser::create(unsigned short commandToken) {
    return new (std::nothrow) PdMakeGoodParser(commandToken);
}

ArrayList<unsigned short>* PdMakeGoodParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PDMAKEGOOD}); }

PdMakeGoodParser::PdMakeGoodParser(unsigned short commandTokenArg) : PdSharedListParser(commandTokenArg) {
    addKeyword("PDMAKEGOOD", TOKEN_PDMAKEGOOD);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind<PdSharedListParser>(this, &PdSharedListParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind<PdSharedListParser>(this, &PdSharedListParser::physDrvHandler));
    addHandler(TOKEN_FORCE, bind(this, &PdMakeGoodParser::forceHandler));
}

// Sets the flag only after the keyword has been taken. offLineRecords reads force_ while building
// records, after the handlers have run, so the option may stand before or after the drive list.
int PdMakeGoodParser::forceHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force_ = 1;
    return 0;
}

ArrayList<ParsedObject*>* PdMakeGoodParser::parse(ArrayList<Token*>* tokens) {
    return offLineRecords(tokens, commandToken);
}

Parser* PdOnLnParser::create(unsigned short) { return new (std::nothrow) PdOnLnParser(); }

// Four commands share this parser; commandHandler turns the command word into the operation code
// that tells their records apart.
ArrayList<unsigned short>* PdOnLnParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_PDONLINE, TOKEN_PDMARKMISSING, TOKEN_PDGETMISSING, TOKEN_PDLOCATE});
}

PdOnLnParser::PdOnLnParser() : Parser(kNoCommandToken), pdList(4), operation(0), locateStop_(0) {
    addKeyword("PDONLINE", TOKEN_PDONLINE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    for (unsigned short id : {TOKEN_PDONLINE, TOKEN_PDMARKMISSING, TOKEN_PDGETMISSING, TOKEN_PDLOCATE})
        addHandler(id, bind(this, &PdOnLnParser::commandHandler));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &PdOnLnParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &PdOnLnParser::physDrvHandler));
}

// The list is a member, so only its elements are deleted here. Records do not take them over,
// unlike in PdSharedListParser.
PdOnLnParser::~PdOnLnParser() { deleteElements(pdList); }

// Maps the command word to 0 for mark missing, 1 for get missing, 2 for online and 3 for anything
// else, which among the bound tokens is locate. These codes are what a record's reader has to go
// by, so they must not be renumbered on their own.
int PdOnLnParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    token->setUsed(true);
    switch (token->getId()) {
    case TOKEN_PDMARKMISSING: operation = 0; break;
    case TOKEN_PDGETMISSING: operation = 1; break;
    case TOKEN_PDONLINE: operation = 2; break;
    default: operation = 3; break;
    }
    // Only locate looks at the following token. Start and no word at all both leave locateStop_ at
    // 0, while stop sets it to 1: locate followed by stop gives operation 3 and locateStop_ 1. A
    // different following token is left unused for its own handler.
    if (token->getId() == TOKEN_PDLOCATE) {
        locateStop_ = 0;
        Token* next = ParserUtil::tokenAt(tokens, position + 1u);
        if (next != nullptr && next->getId() == TOKEN_STOP) {
            next->setUsed(true);
            locateStop_ = 1;
        } else if (next != nullptr && next->getId() == TOKEN_START) {
            next->setUsed(true);
        }
    }
    return 0;
}

int PdOnLnParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return appendPdIdList(tokens, position, &pdList);
}

int PdOnLnParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

// An empty drive list is not refused here, unlike in offLineRecords. The record token is fixed to
// TOKEN_PDONLINE whichever of the four commands was typed.
ArrayList<ParsedObject*>* PdOnLnParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) PdOnLineParsedObject(TOKEN_PDONLINE, &pdList, operation, locateStop_, adapter);
    });
}
