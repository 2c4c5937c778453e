/*
 * Parses the commands that get or set a key id, with an optional drive list. The handlers collect
 * the drives and the key id in the parser, and parse() builds a record per adapter. Unlike the
 * text, the drive list is not copied: all records of a command share one list, and the parser
 * gives up its pointer once the first record exists. takeDriveList is also declared for use by
 * other parsers.
 */
#include "parsers/KeyId.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "parsers/SecretText.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdPdKeyIDGetSetParser> keyIdRegistration;
}  // namespace

// A list that names no drive or has a malformed item fails the parse instead of
// being taken as "no list".
ArrayList<EnclSlotId*>* takeDriveList(ArrayList<Token*>* tokens, unsigned char position,
                                      ArrayList<EnclSlotId*>* current, int* status) {
    // The old list is freed before anything is checked, so on every path the caller must replace
    // its pointer with the return value.
    deleteAll(current);
    *status = -1;
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr || token->getId() != TOKEN_CHANNEL_TARGET_LIST) return nullptr;
    const string* text = ParserUtil::textValue(token);
    if (text == nullptr) return nullptr;
    // Marked used before the list is parsed, so the token counts as taken even if its text turns
    // out malformed.
    token->setUsed(true);
    ArrayList<EnclSlotId*>* list = ParserUtil::parseEnclSlotList(text->c_str());
    // An empty list is turned into null, which leaves the status at -1; success therefore always
    // comes with at least one drive.
    if (list != nullptr && list->count() == 0) {
        deleteAll(list);
        list = nullptr;
    }
    if (list != nullptr) *status = 0;
    return list;
}

// The clone gets the same drive list pointer as the original and joins in sharing it, while the
// key id is copied. The cast to short is reversed in the record's constructor, so the command
// token comes through unchanged.
ParsedObject* AdPdKeyIDGetSetParsedObject::clone() {
    return new (std::nothrow)
        AdPdKeyIDGetSetParsedObject(static_cast<short>(getCommandToken()), getPdList(), keyId, getAdapter());
}

Parser* AdPdKeyIDGetSetParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdPdKeyIDGetSetParser(commandToken);
}

ArrayList<unsigned short>* AdPdKeyIDGetSetParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_GET_KEYID, TOKEN_SET_KEYID});
}

AdPdKeyIDGetSetParser::AdPdKeyIDGetSetParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), drives(nullptr) {
    addKeyword("GETKEYID", TOKEN_GET_KEYID);
    addKeyword("SETKEYID", TOKEN_SET_KEYID);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_GET_KEYID, bind(this, &AdPdKeyIDGetSetParser::commandHandler));
    addHandler(TOKEN_SET_KEYID, bind(this, &AdPdKeyIDGetSetParser::commandHandler));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &AdPdKeyIDGetSetParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &AdPdKeyIDGetSetParser::physDrvHandler));
    addHandler(TOKEN_KEYID, bind(this, &AdPdKeyIDGetSetParser::keyIdHandler));
    // The key id starts as a single space, not an empty string, and that is what records carry
    // when no key id was read.
    keyId_ = " ";
}

// Frees the list only if no record took it; after a successful parse the pointer is null.
AdPdKeyIDGetSetParser::~AdPdKeyIDGetSetParser() { deleteAll(drives); }

int AdPdKeyIDGetSetParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr || (token->getId() != TOKEN_GET_KEYID && token->getId() != TOKEN_SET_KEYID)) return -1;
    token->setUsed(true);
    return 0;
}

int AdPdKeyIDGetSetParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    int status = 0;
    // Assigning the result straight back drops the old pointer, which takeDriveList has already
    // freed.
    drives = takeDriveList(tokens, position, drives, &status);
    return status;
}

int AdPdKeyIDGetSetParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

int AdPdKeyIDGetSetParser::keyIdHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    // Checks the id first, so keyId_ is untouched when the token is missing or of another kind.
    if (token == nullptr || token->getId() != TOKEN_KEYID) return -1;
    return takeTextWord(tokens, position, keyId_, false);
}

ArrayList<ParsedObject*>* AdPdKeyIDGetSetParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    // Kept in a local because drives is cleared after the first record. With adapters 0 and 1, the
    // second call still passes the same list although drives is already null.
    ArrayList<EnclSlotId*>* list = drives;
    return recordsPerAdapter([this, list](unsigned char adapter) -> ParsedObject* {
        ParsedObject* record = new (std::nothrow)
            AdPdKeyIDGetSetParsedObject(static_cast<short>(getCommandToken()), list, keyId_, adapter);
        // Cleared only when a record was really made: if the first allocation fails, the parser
        // still owns the list and its destructor frees it.
        if (record != nullptr) drives = nullptr;  // the records own the list from the first on
        return record;
    });
}
