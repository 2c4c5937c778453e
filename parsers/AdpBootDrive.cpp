// Adapter boot drive command: parser and record.
#include "parsers/AdpBootDrive.h"

#include <new>

#include "util/List.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpBootDriveParser> adpBootDriveRegistration;
}  // namespace

// The drive number 255 means that no logical drive was given; parse replaces it through
// setLdNumber when there is one.
AdpBootDriveParsedObject::AdpBootDriveParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* driveListArg,
                                                   unsigned short optionArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), option(optionArg), ldNumber(255), driveList(driveListArg) {}

AdpBootDriveParsedObject::~AdpBootDriveParsedObject() { deleteAll(driveList); }

// Makes a deep copy, since both records delete their own list and its elements when destroyed.
ParsedObject* AdpBootDriveParsedObject::clone() {
    ArrayList<EnclSlotId*>* copy = cloneAll(driveList);
    // A null list is a normal state and stays null. Only a null copy of an existing list means
    // that the copying failed.
    if (driveList && !copy) return nullptr;
    AdpBootDriveParsedObject* po = new (std::nothrow)
        AdpBootDriveParsedObject(getCommandToken(), copy, option, getAdapter());
    // The constructor never ran, so nobody has taken over the copied list and it must be freed
    // here.
    if (!po) {
        deleteAll(copy);
        return nullptr;
    }
    // The constructor always starts at 255, so the number has to be carried over separately.
    po->ldNumber = ldNumber;
    return po;
}

Parser* AdpBootDriveParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpBootDriveParser(commandToken);
}

ArrayList<unsigned short>* AdpBootDriveParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPBOOTDRV}); }

AdpBootDriveParser::AdpBootDriveParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), driveList(nullptr), option(0) {
    addKeyword("AdpBootDrive", TOKEN_ADPBOOTDRV);
    addKeyword("Set", TOKEN_SET);
    addKeyword("unSet", TOKEN_UNSET);
    addKeyword("Get", TOKEN_GET);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_ADPBOOTDRV, bind(this, &AdpBootDriveParser::handleCommand));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &AdpBootDriveParser::handleDriveList));
    addHandler(TOKEN_PHYSDRV, bind(this, &AdpBootDriveParser::handlePhysDrv));
    addHandler(TOKEN_SET, bind(this, &AdpBootDriveParser::handleOperation));
    addHandler(TOKEN_UNSET, bind(this, &AdpBootDriveParser::handleOperation));
    addHandler(TOKEN_GET, bind(this, &AdpBootDriveParser::handleOperation));
}

AdpBootDriveParser::~AdpBootDriveParser() { deleteAll(driveList); }

int AdpBootDriveParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_ADPBOOTDRV);
}

// The token id itself becomes the option, so readers of the record compare it with TOKEN_SET,
// TOKEN_UNSET or TOKEN_GET. It stays 0 when none of these words was handled.
int AdpBootDriveParser::handleOperation(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    option = t->getId();
    t->setUsed(true);
    return 0;
}

int AdpBootDriveParser::handlePhysDrv(ArrayList<Token*>* tokens, unsigned char position) {
    // Only consumes the keyword; the drive that goes with it arrives as a list token in
    // handleDriveList.
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

int AdpBootDriveParser::handleDriveList(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    const string* text = ParserUtil::textValue(t);
    ArrayList<EnclSlotId*>* list = ParserUtil::parseEnclSlotList(text ? text->c_str() : nullptr);
    // A boot drive is a single drive, so a list of none or of two fails. The new list is freed and
    // a drive stored earlier stays untouched.
    if (!list || list->count() != 1) {
        deleteAll(list);
        return -1;
    }
    t->setUsed(true);
    // The parser owns its list, so an earlier one must go before the pointer is replaced, or it
    // would leak.
    deleteAll(driveList);
    driveList = list;
    return 0;
}

ArrayList<ParsedObject*>* AdpBootDriveParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    if (option == 0) return nullptr;  // one of Set, unSet or Get is required
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // Every adapter's record needs its own copy: each record deletes its list, and so does the
        // parser. Sharing one list would free it more than once.
        ArrayList<EnclSlotId*>* copy = cloneAll(driveList);
        if (driveList && !copy) return nullptr;
        AdpBootDriveParsedObject* po = new (std::nothrow)
            AdpBootDriveParsedObject(getCommandToken(), copy, option, adapter);
        if (!po) {
            deleteAll(copy);
            return nullptr;
        }
        // Only the first logical drive number counts: for 2 and 5 the record gets 2. With no
        // number it keeps 255.
        if (lds.count() > 0) po->setLdNumber(lds.get(0));
        return po;
    });
}
