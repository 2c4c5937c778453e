/*
 * Parses two commands that share one record type: one describes a new drive group by drives, name,
 * RAID level and write policy, and the other assigns or removes virtual drives. Handlers collect
 * these values in the parser, and parse() builds the records from them. Ownership differs between
 * the lists: a record takes over the drive list it is given but copies the name and the virtual
 * drive numbers. Whoever builds a record must therefore pass a drive list made for that record
 * alone.
 */
#include "parsers/CfgLumidex.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<CfgSSCDParser> cfgSscdRegistration;
}  // namespace

// Keeps the drives pointer itself and later releases it, so the caller must not use that list for
// anything else. The name and numbers are copied and remain the caller's.
CfgSSCDAddParsedObject::CfgSSCDAddParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* drives,
                                               const char* text, unsigned char raidLevel, unsigned char writePolicy,
                                               unsigned char actionArg, ArrayList<unsigned char>* numbers,
                                               unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), action(actionArg), drives_(drives), name_(nullptr),
      raidLevel_(raidLevel), writePolicy_(writePolicy), vds_(4) {
    // A null text leaves name_ null, meaning no name was given. The extra byte is for the
    // terminating zero: a name of 5 characters takes 6 bytes.
    if (text) {
        size_t n = strlen(text);
        name_ = new char[n + 1];
        snprintf(name_, n + 1, "%s", text);
    }
    // With null numbers the loop does not run and vds_ stays empty.
    for (unsigned int k = 0; numbers && k < numbers->count(); ++k)
        vds_.add(numbers->get(static_cast<unsigned char>(k)));
}

CfgSSCDAddParsedObject::~CfgSSCDAddParsedObject() {
    delete[] name_;
    deleteAll(drives_);
}

// The drives are cloned first because the constructor would otherwise take over this record's
// list, and both destructors would release it. name_ and vds_ can be passed directly, since the
// constructor copies them.
ParsedObject* CfgSSCDAddParsedObject::clone() {
    return new (std::nothrow) CfgSSCDAddParsedObject(getCommandToken(), cloneAll(drives_), name_, raidLevel_,
                                                     writePolicy_, action, &vds_, getAdapter());
}

Parser* CfgSSCDParser::create(unsigned short commandToken) { return new (std::nothrow) CfgSSCDParser(commandToken); }

ArrayList<unsigned short>* CfgSSCDParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_CFGLUMIDEXADD, TOKEN_LUMIDEX});
}

// The defaults are level 0, write policy 1, the same value that WT sets, and action 0, which means
// neither assign nor remove.
CfgSSCDParser::CfgSSCDParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), drives_(nullptr), raidLevel_(0), writePolicy_(1), action_(0), vds_(4) {
    addKeyword("CFGLUMIDEXADD", TOKEN_CFGLUMIDEXADD);
    addKeyword("LUMIDEX", TOKEN_LUMIDEX);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addKeyword("Name", TOKEN_NAME);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("r", TOKEN_RAID);
    addKeyword("WT", TOKEN_WT);
    addKeyword("WB", TOKEN_WB);
    addKeyword("ForcedWB", TOKEN_FORCED_WB);
    addKeyword("Assign", TOKEN_ASSIGN);
    addKeyword("Remove", TOKEN_REMOVE);
    // These words store nothing. For PhysDrv, the drives arrive in a separate list token with its
    // own handler.
    for (unsigned short id : {TOKEN_CFGLUMIDEXADD, TOKEN_LUMIDEX, TOKEN_PHYSDRV})
        addHandler(id, bind(this, &CfgSSCDParser::onKeyword));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &CfgSSCDParser::onDriveList));
    addHandler(TOKEN_NAME, bind(this, &CfgSSCDParser::onName));
    addHandler(TOKEN_RAID, bind(this, &CfgSSCDParser::onRaidLevel));
    for (unsigned short id : {TOKEN_WT, TOKEN_WB, TOKEN_FORCED_WB})
        addHandler(id, bind(this, &CfgSSCDParser::onWritePolicy));
    addHandler(TOKEN_ASSIGN, bind(this, &CfgSSCDParser::onAssociation));
    addHandler(TOKEN_REMOVE, bind(this, &CfgSSCDParser::onAssociation));
}

CfgSSCDParser::~CfgSSCDParser() { deleteAll(drives_); }

int CfgSSCDParser::onKeyword(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    t->setUsed(true);
    return 0;
}

// Releases any earlier list before storing the new one, so when drives are given twice the last
// list counts and the first does not leak.
int CfgSSCDParser::onDriveList(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    const string* text = ParserUtil::textValue(t);
    if (!text) return -1;
    deleteAll(drives_);
    drives_ = ParserUtil::parseEnclSlotList(text->c_str());
    t->setUsed(true);
    return 0;
}

int CfgSSCDParser::onName(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_NAME) != 0) return -1;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    if (!next) return -1;
    // Another kind of token after Name is not an error: it stays unused for its own handler, and
    // name_ keeps its value.
    if (next->getId() != TOKEN_ALPHANUM_CONSTANT) return 0;
    next->setUsed(true);
    const string* text = ParserUtil::textValue(next);
    if (!text) return -1;
    name_ = *text;
    return 0;
}

// Takes levels from 0 to 255. A typed 300 is refused; cut to 8 bits it would have become 44.
int CfgSSCDParser::onRaidLevel(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_RAID) != 0) return -1;
    // Checked whole: a number cut to 8 bits would ask for another level.
    unsigned int value = 0;
    if (ParserUtil::takeNumber(tokens, position, 0xFF, &value) != 0) return -1;
    raidLevel_ = static_cast<unsigned char>(value);
    return 0;
}

int CfgSSCDParser::onWritePolicy(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    // WB gives 0 and ForcedWB gives 3; WT, the one other word bound to this handler, gives 1.
    writePolicy_ = t->getId() == TOKEN_WB ? 0 : t->getId() == TOKEN_FORCED_WB ? 3 : 1;
    t->setUsed(true);
    return 0;
}

// Sets action_ to 1 for assign or 2 for remove, then gathers the target drives. Both words add to
// the same vds_ list, so if both are typed the drives add up while the last action wins.
int CfgSSCDParser::onAssociation(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    action_ = t->getId() == TOKEN_ASSIGN ? 1 : 2;
    t->setUsed(true);
    unsigned int at = position + 1u;
    Token* next = ParserUtil::tokenAt(tokens, at);
    if (!next) return -1;
    if (next->getId() == TOKEN_ALL_LOGICAL_DRIVE) {
        next->setUsed(true);
        // All drives are recorded as the single entry 64, in the same list that holds ordinary
        // drive numbers.
        vds_.add(64);
    } else if (next->getId() == TOKEN_LOGICAL_DRIVE) {
        next->setUsed(true);
        // Steps forward before each read. With the command word at 3 and the drive word at 4, it
        // reads numbers at 5 and 6 and stops at 7 if that is no number, leaving that token unused.
        // A typed 320 fails the check inside; cut to 8 bits it would be 64, the entry for all
        // drives.
        for (Token* n = ParserUtil::tokenAt(tokens, ++at); n && n->getId() == TOKEN_NUMBER;
             n = ParserUtil::tokenAt(tokens, ++at)) {
            int value = 0;
            // Checked whole: a number cut to 8 bits would name another virtual drive, or all of them.
            if (!ParserUtil::numberValue(n, &value) || value < 0 || value > 0xFF) return -1;
            n->setUsed(true);
            vds_.add(static_cast<unsigned char>(value));
        }
    }
    return 0;
}

ArrayList<ParsedObject*>* CfgSSCDParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0) return nullptr;
    // Turns an empty name into null so that the record's name_ stays null too. The pointer refers
    // to the parser's own text, which must not change until the records are built.
    const char* text = name_.length() > 0 ? name_.c_str() : nullptr;
    return recordsPerAdapter([this, text](unsigned char adapter) -> ParsedObject* {
        // Clones the drive list anew for each record, because every record releases its own and
        // the parser's destructor releases drives_.
        return new (std::nothrow) CfgSSCDAddParsedObject(commandToken, cloneAll(drives_), text, raidLevel_,
                                                         writePolicy_, action_, &vds_, adapter);
    });
}
