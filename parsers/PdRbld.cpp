/*
 * Parses the rebuild, copy-back and clear commands into one record per adapter. Rebuild and
 * copy-back share a base that scans the tokens for one operation word and collects drives in a
 * list the parser keeps; their records copy that list. Clear binds a handler to each operation
 * word instead, stores a small code, and hands its drive list over to the records. In all three,
 * parseTokens must succeed before the members are read, and a failed parse returns nullptr.
 */
#include "parsers/PdRbld.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "parsers/PdParsedObjects.h"
#include "parsers/PdState.h"

namespace {
ParserFactoryRegistration<PdRbldParser> pdRbldRegistration;
ParserFactoryRegistration<PdCopyBackParser> pdCopyBackRegistration;
ParserFactoryRegistration<PdClearParser> pdClearRegistration;

// Lists the words commandHandler accepts as the operation. A new operation needs an entry here as
// well as a keyword in the PdOperationParser constructor.
bool isOperation(unsigned short id) {
    return id == TOKEN_START || id == TOKEN_STOP || id == TOKEN_SHOWPROG || id == TOKEN_PROGDSPLY ||
           id == TOKEN_SUSPEND || id == TOKEN_RESUME;
}
}  // namespace

// The copy keeps the order of the drives, which tells source from destination.
PdCopyBackParsedObject::PdCopyBackParsedObject(unsigned short commandTokenArg, ArrayList<PdIdListObject*>* drives,
                                               unsigned short operation, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), pdList_(copyPdIdList(drives)), operation_(operation) {}

PdCopyBackParsedObject::~PdCopyBackParsedObject() { deleteAll(pdList_); }

ParsedObject* PdCopyBackParsedObject::clone() {
    return new (std::nothrow) PdCopyBackParsedObject(getCommandToken(), pdList_, operation_, getAdapter());
}

// The base gets 0xFFFF instead of the command token, so the derived parse() methods name their
// token constant when they build records. The real token is kept in command_ for commandHandler.
PdOperationParser::PdOperationParser(unsigned short command, const char* word)
    : Parser(0xFFFF), pdList_(4), operation_(0), command_(command) {
    addKeyword(word, command);
    addKeyword("Start", TOKEN_START);
    addKeyword("Stop", TOKEN_STOP);
    addKeyword("ShowProg", TOKEN_SHOWPROG);
    addKeyword("ProgDsply", TOKEN_PROGDSPLY);
    addKeyword("Suspend", TOKEN_SUSPEND);
    addKeyword("Resume", TOKEN_RESUME);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    // No handler is added for the operation words here; commandHandler finds them and marks them
    // used itself.
    addHandler(command, bind(this, &PdOperationParser::commandHandler));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &PdOperationParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &PdOperationParser::physDrvHandler));
}

// The list is a member, so only its elements are deleted here. Records hold copies and are not
// affected.
PdOperationParser::~PdOperationParser() { deleteElements(pdList_); }

// Looks through every token after the command, so the operation may stand before or after the
// drive list. With -Start, operation_ becomes 353; a further -Stop makes the method return -1.
int PdOperationParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, command_) != 0) return -1;
    for (unsigned int k = position + 1u; k < tokens->count(); ++k) {
        Token* t = tokens->get(static_cast<unsigned char>(k));
        if (!isOperation(t->getId())) continue;
        // 0 serves as "none yet", which works because the operation ids are nonzero. Even the same
        // word twice is refused, and since nothing resets operation_, a parser instance suits one
        // command only.
        if (operation_ != 0) return -1;
        t->setUsed(true);
        operation_ = t->getId();
    }
    // A command without an operation word fails here, so a record never carries operation 0.
    return operation_ != 0 ? 0 : -1;
}

int PdOperationParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return appendPdIdList(tokens, position, &pdList_);
}

int PdOperationParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

Parser* PdRbldParser::create(unsigned short) { return new (std::nothrow) PdRbldParser(); }
ArrayList<unsigned short>* PdRbldParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PDRBLD}); }
PdRbldParser::PdRbldParser() : PdOperationParser(TOKEN_PDRBLD, "PDRbld") {}

// The lambda passes the parser's own list to each record, which copies it, so any number of
// adapters can be served without a change of ownership.
ArrayList<ParsedObject*>* PdRbldParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) PdRebuildParsedObject(TOKEN_PDRBLD, &pdList_, operation_, adapter);
    });
}

Parser* PdCopyBackParser::create(unsigned short) { return new (std::nothrow) PdCopyBackParser(); }
ArrayList<unsigned short>* PdCopyBackParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PDCPYBK}); }
PdCopyBackParser::PdCopyBackParser() : PdOperationParser(TOKEN_PDCPYBK, "PDCpBk") {}

// Works as PdRbldParser::parse does, with the copy-back record copying the list in its
// constructor.
ArrayList<ParsedObject*>* PdCopyBackParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) PdCopyBackParsedObject(TOKEN_PDCPYBK, &pdList_, operation_, adapter);
    });
}

Parser* PdClearParser::create(unsigned short commandToken) { return new (std::nothrow) PdClearParser(commandToken); }
ArrayList<unsigned short>* PdClearParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PDCLEAR}); }

// operation starts at 0, the same code operationHandler stores for -Start.
PdClearParser::PdClearParser(unsigned short commandTokenArg) : Parser(commandTokenArg), pdList(nullptr), operation(0) {
    addKeyword("PDCLEAR", TOKEN_PDCLEAR);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &PdClearParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &PdClearParser::physDrvHandler));
    for (unsigned short id : {TOKEN_START, TOKEN_STOP, TOKEN_SHOWPROG, TOKEN_PROGDSPLY})
        addHandler(id, bind(this, &PdClearParser::operationHandler));
}

// Releases the list only if it was not handed over; parse() clears pdList once a record holds it.
PdClearParser::~PdClearParser() { deleteAll(pdList); }

// Returns 0 even if the list parser yields null; parse() catches that case with its own check of
// pdList.
int PdClearParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    const string* text = token ? ParserUtil::textValue(token) : nullptr;
    if (text == nullptr) return -1;
    ArrayList<EnclSlotId*>* list = ParserUtil::parseEnclSlotList(text->c_str());
    // A second drive list replaces the first, so the old one is released before the pointer is
    // overwritten.
    deleteAll(pdList);
    pdList = list;
    token->setUsed(true);
    return 0;
}

int PdClearParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

// Translates token ids to the codes PdClrParsedObject uses: 353 becomes 0 and 354 becomes 1,
// unlike the rebuild record, which keeps the id itself.
int PdClearParser::operationHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    switch (token->getId()) {
    case TOKEN_START: operation = 0; break;
    case TOKEN_STOP: operation = 1; break;
    case TOKEN_SHOWPROG: operation = 2; break;
    // The constructor binds this handler to four ids, so only TOKEN_PROGDSPLY is left for this
    // branch.
    default: operation = 3; break;
    }
    token->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* PdClearParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1 || pdList == nullptr) return nullptr;
    // The lambda clears pdList after the first record, so later adapters need this copy of the
    // pointer. With two adapters, the second record gets the list from here while pdList is
    // already null.
    ArrayList<EnclSlotId*>* list = pdList;
    return recordsPerAdapter([this, list](unsigned char adapter) -> ParsedObject* {
        ParsedObject* record = new (std::nothrow) PdClrParsedObject(TOKEN_PDCLEAR, list, operation, adapter);
        // Ownership moves only when a record exists. If every allocation fails, pdList stays set
        // and the destructor frees the list.
        if (record != nullptr) pdList = nullptr;  // the records own the list now
        return record;
    });
}
