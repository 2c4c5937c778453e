// Drive performance statistics command: parser and record.
#include "parsers/DpmStat.h"
#include "util/List.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<DpmStatParser> dpmStatRegistration;
}  // namespace

// The record owns its drive list outright, so the parser must give each record a separate copy.
DpmStatParsedObject::~DpmStatParsedObject() { deleteAll(driveList); }

ParsedObject* DpmStatParsedObject::clone() {
    // cloneAll gives null both for a null list and for a failed copy. Checking driveList as well
    // tells the two apart: a record without drives can still be cloned.
    ArrayList<EnclSlotId*>* copy = cloneAll(driveList);
    if (driveList && !copy) return nullptr;
    DpmStatParsedObject* po = new (std::nothrow) DpmStatParsedObject(getCommandToken(), copy, action, getAdapter());
    if (!po) {
        // The copy has no owner until a record takes it, so it is freed here when the record can't
        // be allocated.
        deleteAll(copy);
        return nullptr;
    }
    // The constructor takes no type and sets 255, so the type has to be carried over separately.
    po->statType = statType;
    return po;
}

Parser* DpmStatParser::create(unsigned short commandToken) { return new (std::nothrow) DpmStatParser(commandToken); }

ArrayList<unsigned short>* DpmStatParser::commandIds() { return newArrayList<unsigned short>({TOKEN_DPMSTAT}); }

// An action of 0 and a type of 255 stand for options that were not given; the handlers replace
// them with token ids.
DpmStatParser::DpmStatParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), driveList(nullptr), action(0), statType(255) {
    addKeyword("DpmStat", TOKEN_DPMSTAT);
    addKeyword("Dsply", TOKEN_DISPLAY);
    addKeyword("Clear", TOKEN_CLEAR);
    addKeyword("Lct", TOKEN_DPM_LCT);
    addKeyword("Hist", TOKEN_DPM_HIST);
    addKeyword("Ra", TOKEN_RA);
    addKeyword("Ext", TOKEN_DPM_EXT);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_DPMSTAT, bind(this, &DpmStatParser::handleCommand));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &DpmStatParser::handleDriveList));
    addHandler(TOKEN_PHYSDRV, bind(this, &DpmStatParser::handlePhysDrv));
    addHandler(TOKEN_DISPLAY, bind(this, &DpmStatParser::handleAction));
    addHandler(TOKEN_CLEAR, bind(this, &DpmStatParser::handleAction));
    for (unsigned short id : {TOKEN_DPM_LCT, TOKEN_DPM_HIST, TOKEN_RA, TOKEN_DPM_EXT})
        addHandler(id, bind(this, &DpmStatParser::handleType));
}

DpmStatParser::~DpmStatParser() { deleteAll(driveList); }

int DpmStatParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_DPMSTAT);
}

int DpmStatParser::handlePhysDrv(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

// Accepts a list of at most one drive: a list naming two has a count of 2, so it is freed and the
// handler returns -1.
int DpmStatParser::handleDriveList(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || t->getId() != TOKEN_CHANNEL_TARGET_LIST) return -1;
    const string* text = ParserUtil::textValue(t);
    if (!text) return -1;
    ArrayList<EnclSlotId*>* list = ParserUtil::parseEnclSlotList(text->c_str());
    if (!list || list->count() > 1) {
        deleteAll(list);
        return -1;
    }
    // The token is marked used only once the list has passed, so a refused list leaves both the
    // token and the stored list as they were.
    t->setUsed(true);
    // Frees the list of an earlier option before the pointer is replaced, which would otherwise
    // leak it.
    deleteAll(driveList);
    driveList = list;
    return 0;
}

// Stores the token id itself, so readers of the record compare the action with TOKEN_DISPLAY or
// TOKEN_CLEAR. If both options come, the later one stands.
int DpmStatParser::handleAction(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || (t->getId() != TOKEN_DISPLAY && t->getId() != TOKEN_CLEAR)) return -1;
    t->setUsed(true);
    action = t->getId();
    return 0;
}

// Works like handleAction for the four statistics types; a refused token leaves statType
// unchanged, at 255 if no type came before.
int DpmStatParser::handleType(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    unsigned short id = t->getId();
    if (id != TOKEN_DPM_LCT && id != TOKEN_DPM_HIST && id != TOKEN_RA && id != TOKEN_DPM_EXT) return -1;
    t->setUsed(true);
    statType = id;
    return 0;
}

ArrayList<ParsedObject*>* DpmStatParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // Every record gets its own deep copy because each one deletes its list. The parser's
        // original stays in driveList and is freed by the parser's destructor, so with two
        // adapters there are three separate lists.
        ArrayList<EnclSlotId*>* copy = cloneAll(driveList);
        if (driveList && !copy) return nullptr;
        DpmStatParsedObject* po = new (std::nothrow) DpmStatParsedObject(getCommandToken(), copy, action, adapter);
        if (!po) {
            deleteAll(copy);
            return nullptr;
        }
        po->setType(statType);
        return po;
    });
}
