/*
 * Parses the commands that read or change one property of virtual drives and builds one
 * LdPropParsedObject per adapter. The command token picks the set of property keywords in the
 * constructor. The handlers then settle `property`: onCommandToken() for the properties in the two
 * tables, onName() and onDsblPi() for the two that are handled apart from them. parse() refuses
 * the line if no property or no drive number was found, and each record keeps its own copy of the
 * drive list and the name.
 */
#include "parsers/LdProp.h"

#include <cstring>
#include <new>

#include "TokenIds.h"

#include "util/CtMessage.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

namespace {
ParserFactoryRegistration<LdPropParser> ldPropRegistration;

// Properties that may follow the get command. An id listed here also needs its keyword in
// addGetKeywords().
const unsigned short kGetProperties[] = {TOKEN_CACHE, TOKEN_ACCESS, TOKEN_DSKCACHE, TOKEN_CONSISTENCY, TOKEN_PSPOLICY};
// Values that may follow the set command. Each entry names a property together with its new state,
// so no separate value is parsed. Keep it in step with addSetKeywords().
const unsigned short kSetProperties[] = {TOKEN_ACCESS_RW,
                                         TOKEN_ACCESS_RO,
                                         TOKEN_ACCESS_BLK,
                                         TOKEN_REMOVE_BLKACCESS,
                                         TOKEN_DSKCACHE_EN,
                                         TOKEN_DSKCACHE_DIS,
                                         TOKEN_WB,
                                         TOKEN_FORCED_WB,
                                         TOKEN_WT,
                                         TOKEN_RA,
                                         TOKEN_RAN,
                                         TOKEN_CACHE_BADBBU,
                                         TOKEN_CACHE_BADBBU_NO,
                                         TOKEN_CIO,
                                         TOKEN_DIO,
                                         TOKEN_CONSISTENT,
                                         TOKEN_INCONSISTENT};

// Taking the array by reference lets N be deduced, so a table can grow without a separate length
// to maintain.
template <size_t N>
bool contains(const unsigned short (&ids)[N], unsigned short id) {
    for (unsigned short x : ids)
        if (x == id) return true;
    return false;
}

// Returns a copy the caller must release with delete[]. The result is null for null text and also
// when the allocation fails.
char* copyText(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = new (std::nothrow) char[n + 1];
    // The extra byte carries the terminator: for "abc", n is 3 and 4 bytes are copied.
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}
}  // namespace

LdPropParsedObject::LdPropParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* ldsArg,
                                       unsigned short propertyArg, unsigned char immediateArg, const char* nameArg,
                                       unsigned char adapterArg)
    : LdParsedObject(commandTokenArg, ldsArg, adapterArg), immediate(immediateArg), property(propertyArg),
      name(copyText(nameArg)) {}

// The name comes from new[] in copyText(), hence the array form; deleting a null name does
// nothing.
LdPropParsedObject::~LdPropParsedObject() { delete[] name; }

ParsedObject* LdPropParsedObject::clone() {
    // The constructor copies both the list and the name, so the clone shares no storage with this
    // record.
    return new (std::nothrow) LdPropParsedObject(getCommandToken(), getLds(), property, immediate, name, getAdapter());
}

bool LdPropParser::isGetProperty(unsigned short id) { return contains(kGetProperties, id); }
bool LdPropParser::isSetProperty(unsigned short id) { return contains(kSetProperties, id); }

Parser* LdPropParser::create(unsigned short commandToken) { return new (std::nothrow) LdPropParser(commandToken); }

ArrayList<unsigned short>* LdPropParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_GET_LDPROPERTY, TOKEN_SET_LDPROPERTY});
}

// The value 0xFFFF marks that no property has been chosen; parse() tests for the same value.
LdPropParser::LdPropParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), property(0xFFFF), immediate(0), hasName_(false) {
    // Only one set of property keywords is added, but the keywords below and all the handlers are
    // registered for both commands.
    if (commandTokenArg == TOKEN_GET_LDPROPERTY) addGetKeywords();
    else addSetKeywords();
    addKeyword("Name", TOKEN_NAME);
    addKeyword("DsblPI", TOKEN_DSBLPI);
    addKeyword("Force", TOKEN_FORCE);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addHandler(TOKEN_GET_LDPROPERTY, bind(this, &LdPropParser::onCommandToken));
    addHandler(TOKEN_SET_LDPROPERTY, bind(this, &LdPropParser::onCommandToken));
    addHandler(TOKEN_NAME, bind(this, &LdPropParser::onName));
    addHandler(TOKEN_DSBLPI, bind(this, &LdPropParser::onDsblPi));
    addHandler(TOKEN_FORCE, bind(this, &LdPropParser::onForce));
    addHandler(TOKEN_IMMEDIATE, bind(this, &LdPropParser::onImmediate));
}

void LdPropParser::addGetKeywords() {
    addKeyword("LDGetProp", TOKEN_GET_LDPROPERTY);
    addKeyword("Cache", TOKEN_CACHE);
    addKeyword("Access", TOKEN_ACCESS);
    addKeyword("DskCache", TOKEN_DSKCACHE);
    addKeyword("CONSISTENCY", TOKEN_CONSISTENCY);
    addKeyword("PSPolicy", TOKEN_PSPOLICY);
}

void LdPropParser::addSetKeywords() {
    addKeyword("LDSetProp", TOKEN_SET_LDPROPERTY);
    addKeyword("RW", TOKEN_ACCESS_RW);
    addKeyword("RO", TOKEN_ACCESS_RO);
    addKeyword("RemoveBlocked", TOKEN_REMOVE_BLKACCESS);
    addKeyword("Blocked", TOKEN_ACCESS_BLK);
    addKeyword("EnDskCache", TOKEN_DSKCACHE_EN);
    addKeyword("DisDskCache", TOKEN_DSKCACHE_DIS);
    addKeyword("WB", TOKEN_WB);
    addKeyword("FORCEDWB", TOKEN_FORCED_WB);
    addKeyword("WT", TOKEN_WT);
    addKeyword("RA", TOKEN_RA);
    addKeyword("NORA", TOKEN_RAN);
    addKeyword("CACHEDBADBBU", TOKEN_CACHE_BADBBU);
    addKeyword("NOCACHEDBADBBU", TOKEN_CACHE_BADBBU_NO);
    addKeyword("Cached", TOKEN_CIO);
    addKeyword("Direct", TOKEN_DIO);
    addKeyword("CONSISTENT", TOKEN_CONSISTENT);
    addKeyword("INCONSISTENT", TOKEN_INCONSISTENT);
}

// The command word; a table property keyword must follow it directly.
int LdPropParser::onCommandToken(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, commandToken) != 0) return -1;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    // A property is always needed, so a command word with nothing after it fails at once.
    if (!next) return -1;
    unsigned short id = next->getId();
    bool get = isGetProperty(id), set = isSetProperty(id);
    // The next token is in neither table, for example the name keyword. It is left unmarked and
    // `property` is not touched, so another handler can still set it; if none does, parse()
    // refuses the line.
    if (!get && !set) return 0;
    // Rejects a property from the other command's table, such as TOKEN_CACHE after the set command
    // or TOKEN_WB after the get command, and tells the user before failing.
    if ((get && commandToken != TOKEN_GET_LDPROPERTY) || (set && commandToken != TOKEN_SET_LDPROPERTY)) {
        printMessage(kMsgParseInvalidOption);
        return -1;
    }
    next->setUsed(true);
    property = id;
    return 0;
}

// -Name, with the new name after it for -LDSetProp. A name longer than the
// record's field is refused rather than cut.
int LdPropParser::onName(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_NAME) != 0) return -1;
    // Set before the following token is examined, because reading the name is a valid request that
    // has no text after the keyword.
    property = TOKEN_NAME;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    if (!next) return -1;
    // Another kind of token, such as the drive keyword, is not a name. It stays unmarked, hasName_
    // stays false, and the records get a null name.
    if (next->getId() != TOKEN_ALPHANUM_CONSTANT) return 0;
    next->setUsed(true);
    const string* text = ParserUtil::textValue(next);
    // A length equal to kMaxName is accepted; one character more fails the parse.
    if (!text || static_cast<unsigned int>(text->length()) > kMaxName) return -1;
    name = *text;
    // A separate flag is needed so that parse() can tell an absent name from an empty one.
    hasName_ = true;
    return 0;
}

int LdPropParser::onDsblPi(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_DSBLPI) != 0) return -1;
    property = TOKEN_DSBLPI;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    if (!next) return -1;
    // The number is optional and only marked as used; its value is not stored. Some token must
    // still follow the keyword, as the check above requires.
    if (next->getId() == TOKEN_NUMBER) next->setUsed(true);
    return 0;
}

// Consumes the keyword and passes on the result of takeKeyword(). Unlike onImmediate(), it stores
// nothing, so the records carry no force flag.
int LdPropParser::onForce(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE);
}

int LdPropParser::onImmediate(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_IMMEDIATE) != 0) return -1;
    immediate = 1;
    return 0;
}

ArrayList<ParsedObject*>* LdPropParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Both tests depend on the handlers having run. A property alone is not enough: at least one
    // drive number must have been collected too.
    if (lds.count() == 0 || property == 0xFFFF) return nullptr;
    // Points into the parser's own `name`, which must stay unchanged while the records are built;
    // each record then copies the text. Null tells a record that no name was given.
    const char* text = hasName_ ? name.c_str() : nullptr;
    return recordsPerAdapter([this, text](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdPropParsedObject(commandToken, &lds, property, immediate, text, adapter);
    });
}
