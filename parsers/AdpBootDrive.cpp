// Adapter boot drive command: parser and record.
#include "AdpBootDrive.h"

#include <new>

#include "ParserFactory.h"
#include "ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpBootDriveParser> adpBootDriveRegistration;

void deleteDrives(ArrayList<EnclSlotId*>* list) {
    if (!list) return;
    for (unsigned i = 0; i < list->count(); ++i) delete list->get(static_cast<unsigned char>(i));
    delete list;
}

// An owned copy of the list; null for none or when memory runs out.
ArrayList<EnclSlotId*>* copyDrives(ArrayList<EnclSlotId*>* list) {
    if (!list) return nullptr;
    ArrayList<EnclSlotId*>* copy = new (std::nothrow) ArrayList<EnclSlotId*>(list->count());
    if (!copy) return nullptr;
    for (unsigned i = 0; i < list->count(); ++i) {
        EnclSlotId* d = list->get(static_cast<unsigned char>(i));
        EnclSlotId* c = new (std::nothrow) EnclSlotId(d->getEnclId(), d->getSlotId());
        if (!c || copy->add(c) != 0) {
            delete c;
            deleteDrives(copy);
            return nullptr;
        }
    }
    return copy;
}
}  // namespace

AdpBootDriveParsedObject::AdpBootDriveParsedObject(unsigned short commandToken, ArrayList<EnclSlotId*>* driveList,
                                                   unsigned short option, unsigned char adapter)
    : ParsedObject(commandToken, adapter), option(option), ldNumber(255), driveList(driveList) {}

AdpBootDriveParsedObject::~AdpBootDriveParsedObject() { deleteDrives(driveList); }

ParsedObject* AdpBootDriveParsedObject::clone() {
    ArrayList<EnclSlotId*>* copy = copyDrives(driveList);
    if (driveList && !copy) return nullptr;
    AdpBootDriveParsedObject* po =
        new (std::nothrow) AdpBootDriveParsedObject(getCommandToken(), copy, option, getAdapter());
    if (!po) {
        deleteDrives(copy);
        return nullptr;
    }
    po->ldNumber = ldNumber;
    return po;
}

Parser* AdpBootDriveParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpBootDriveParser(commandToken);
}

ArrayList<unsigned short>* AdpBootDriveParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPBOOTDRV});
}

AdpBootDriveParser::AdpBootDriveParser(unsigned short commandToken)
    : LdObjectsParser(commandToken), driveList(nullptr), option(0) {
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

AdpBootDriveParser::~AdpBootDriveParser() { deleteDrives(driveList); }

int AdpBootDriveParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_ADPBOOTDRV);
}

int AdpBootDriveParser::handleOperation(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    option = t->getId();
    t->setUsed(true);
    return 0;
}

int AdpBootDriveParser::handlePhysDrv(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

int AdpBootDriveParser::handleDriveList(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    const string* text = ParserUtil::textValue(t);
    ArrayList<EnclSlotId*>* list = ParserUtil::parseEnclSlotList(text ? text->c_str() : nullptr);
    if (!list || list->count() != 1) {
        deleteDrives(list);
        return -1;
    }
    t->setUsed(true);
    deleteDrives(driveList);
    driveList = list;
    return 0;
}

ArrayList<ParsedObject*>* AdpBootDriveParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    if (option == 0) return nullptr;   // one of Set, unSet or Get is required
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        ArrayList<EnclSlotId*>* copy = copyDrives(driveList);
        if (driveList && !copy) return nullptr;
        AdpBootDriveParsedObject* po =
            new (std::nothrow) AdpBootDriveParsedObject(getCommandToken(), copy, option, adapter);
        if (!po) {
            deleteDrives(copy);
            return nullptr;
        }
        if (lds.count() > 0) po->setLdNumber(lds.get(0));
        return po;
    });
}
