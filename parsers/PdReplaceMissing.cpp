/*
 * Parses the prepare-for-removal and replace-missing commands into one record per adapter.
 * Handlers first fill the members: a drive list, plus an undo flag for one command and an array
 * and row number for the other. parse() then builds records that all point to the same drive list,
 * and the parser gives up its own pointer as soon as one record exists. Until then the parser
 * remains the owner, so a failed parse leaves the list to its destructor.
 */
#include "parsers/PdReplaceMissing.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "parsers/PdParsedObjects.h"

namespace {
ParserFactoryRegistration<PdPrpRmvParser> pdPrpRmvRegistration;
ParserFactoryRegistration<PdReplaceMissingParser> pdReplaceMissingRegistration;

}  // namespace

Parser* PdPrpRmvParser::create(unsigned short commandToken) { return new (std::nothrow) PdPrpRmvParser(commandToken); }
ArrayList<unsigned short>* PdPrpRmvParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PDPRPRMV}); }

// pdList stays null until a drive list is parsed, which parse() treats as failure; undo stays 0
// unless its handler runs.
PdPrpRmvParser::PdPrpRmvParser(unsigned short commandTokenArg) : Parser(commandTokenArg), pdList(nullptr), undo(0) {
    addKeyword("PDPRPRMV", TOKEN_PDPRPRMV);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &PdPrpRmvParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &PdPrpRmvParser::physDrvHandler));
    addHandler(TOKEN_UNDO, bind(this, &PdPrpRmvParser::undoHandler));
}

// After a successful parse pdList is null, so the list the records share is not released a second
// time here.
PdPrpRmvParser::~PdPrpRmvParser() { deleteAll(pdList); }

int PdPrpRmvParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    const string* text = token ? ParserUtil::textValue(token) : nullptr;
    if (text == nullptr) return -1;
    // The previous list is released first, so a repeated drive list replaces the earlier one
    // instead of extending it.
    deleteAll(pdList);
    pdList = ParserUtil::parseEnclSlotList(text->c_str());
    token->setUsed(true);
    return 0;
}

int PdPrpRmvParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

int PdPrpRmvParser::undoHandler(ArrayList<Token*>* tokens, unsigned char position) {
    // Set before the keyword is checked, which does no harm: if takeKeyword fails with -1, parse()
    // builds no record that could carry the flag.
    undo = 1;
    return ParserUtil::takeKeyword(tokens, position, TOKEN_UNDO);
}

ArrayList<ParsedObject*>* PdPrpRmvParser::parse(ArrayList<Token*>* tokens) {
    // The null check also covers a drive list whose text could not be turned into a list, since
    // driveListHandler returns 0 in that case too.
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1 || pdList == nullptr) return nullptr;
    // Keeps the pointer for the second and later adapters, because the lambda sets pdList to null
    // after the first record.
    ArrayList<EnclSlotId*>* list = pdList;
    return recordsPerAdapter([this, list](unsigned char adapter) -> ParsedObject* {
        ParsedObject* record = new (std::nothrow) PdPrpRmvParsedObject(TOKEN_PDPRPRMV, list, undo, adapter);
        if (record != nullptr) pdList = nullptr;  // the records own the list now
        return record;
    });
}

Parser* PdReplaceMissingParser::create(unsigned short commandToken) {
    return new (std::nothrow) PdReplaceMissingParser(commandToken);
}
ArrayList<unsigned short>* PdReplaceMissingParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_PDREPLACEMISSING});
}

// Adds only the array and row options; the drive list arrives in drives, a member this class
// inherits. Both numbers start at 0 and keep that value if their option is not given.
PdReplaceMissingParser::PdReplaceMissingParser(unsigned short commandTokenArg)
    : PdInfoParser(commandTokenArg), array(0), row(0) {
    addKeyword("PDRplaceMissing", TOKEN_PDREPLACEMISSING);
    addKeyword("Array", TOKEN_ARRAY);
    addKeyword("Row", TOKEN_ROWNUM);
    addHandler(TOKEN_ARRAY, bind(this, &PdReplaceMissingParser::arrayRowHandler));
    addHandler(TOKEN_ROWNUM, bind(this, &PdReplaceMissingParser::arrayRowHandler));
}

// Serves both options and expects the number in the token right after the option word. Both tokens
// are marked used, so the number is not left over as a stray argument.
int PdReplaceMissingParser::arrayRowHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* option = ParserUtil::tokenAt(tokens, position);
    if (option == nullptr) return -1;
    option->setUsed(true);
    Token* number = ParserUtil::tokenAt(tokens, position + 1u);
    int value = 0;
    if (!ParserUtil::numberValue(number, &value)) return -1;
    number->setUsed(true);
    // Checked whole: a number cut to 8 bits would name another array or row.
    const bool isArray = option->getId() == TOKEN_ARRAY;
    // Both limits are exclusive, so kMaxArray and kMaxRow themselves are refused. The test must
    // come before the cast: 256 cast to unsigned char would become 0 and pass as a valid number.
    if (value < 0 || (isArray && value >= kMaxArray) || (!isArray && value >= kMaxRow)) return -1;
    (isArray ? array : row) = static_cast<unsigned char>(value);
    return 0;
}

// Requires a drive list but not the array and row options, whose values are taken as the handler
// left them.
ArrayList<ParsedObject*>* PdReplaceMissingParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1 || drives == nullptr) return nullptr;
    // A local copy, needed because drives is cleared inside the lambda while further adapters
    // still have to receive the list.
    ArrayList<EnclSlotId*>* list = drives;
    return recordsPerAdapter([this, list](unsigned char adapter) -> ParsedObject* {
        ParsedObject* record = new (std::nothrow)
            PdReplaceMissingParsedObject(TOKEN_PDREPLACEMISSING, list, array, row, adapter);
        // If no record could be allocated, drives keeps the list and ownership does not change.
        if (record != nullptr) drives = nullptr;  // the records own the list now
        return record;
    });
}
