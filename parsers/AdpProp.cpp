// Adapter property commands: parser and record.
#include "parsers/AdpProp.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpPropertyParser> adpPropertyParserRegistration;

// What -AdpSetProp expects after a property keyword.
enum ValueKind : uint8_t {
    kRange,     // a number from 0 to max
    kFixed,     // nothing; the property id and value come from the table
    kPolicy,    // a power-savings policy keyword (or its code)
    kSchedule,  // -interval N -time M
    kPerf,      // 0 or 1, then optional tuning
};

struct PropertyKeyword {
    unsigned short token;
    unsigned short id;
    ValueKind kind;
    int32_t limit;  // kRange: the largest value; kFixed: the value stored
};

const int32_t kAnyNumber = 0x7FFFFFFF;

const PropertyKeyword kKeywords[] = {
    {TOKEN_ENBL_JBOD, 260, kRange, 1},
    {TOKEN_DSBL_CACHEBYPASS, 261, kRange, 1},
    {TOKEN_REBUILDRATE, 272, kRange, 100},
    {TOKEN_PATROLREADRATE, 273, kRange, 100},
    {TOKEN_BGIRATE, 274, kRange, 100},
    {TOKEN_CCRATE, 275, kRange, 100},
    {TOKEN_RECONRATE, 276, kRange, 100},
    {TOKEN_SPINUPDRVCNT, 277, kRange, 255},
    {TOKEN_SPINUPDELAY, 278, kRange, 255},
    {TOKEN_COERCIONMODE, 279, kRange, 2},
    {TOKEN_DISKWRITECACHEENABLE, 280, kRange, 65535},
    {TOKEN_PREDFAILPOLLINT, 281, kRange, 65535},
    {TOKEN_CLUSTERENABLE, 282, kRange, 1},
    {TOKEN_CACHEFLUSH, 283, kRange, 255},
    {TOKEN_BATWARNDISABLE, 285, kRange, 1},
    {TOKEN_ECCBUCKETSIZE, 286, kRange, 255},
    {TOKEN_ECCBUCKETLEAKRATE, 287, kRange, 65535},
    {TOKEN_ECCBUCKETCOUNT, 288, kFixed, 0},
    {TOKEN_ABORTCCONERROR, 289, kRange, 1},
    {TOKEN_AUTODTBACKPLANEDISABLE, 290, kRange, 3},
    {TOKEN_NCQDSPLY, ADP_PROP_NCQ, kFixed, 2},
    {TOKEN_NCQENBL, ADP_PROP_NCQ, kFixed, 0},
    {TOKEN_NCQDSBL, ADP_PROP_NCQ, kFixed, 1},
    {TOKEN_DISABLEONLINECTRLRESET, 294, kRange, 1},
    {TOKEN_ALLOWBOOTWITHPINNEDCACHE, 295, kRange, 1},
    {TOKEN_ADPALARMENBL, ADP_PROP_ALARM, kFixed, 1},
    {TOKEN_ADPALARMDSBL, ADP_PROP_ALARM, kFixed, 0},
    {TOKEN_ADPALARMSILENCE, ADP_PROP_ALARM, kFixed, 2},
    {TOKEN_ADPALARMDSPLY, ADP_PROP_ALARM, kFixed, 3},
    {TOKEN_AUTOENHANCEDIMPORTENBL, ADP_PROP_AUTO_ENHANCED_IMPORT, kFixed, 1},
    {TOKEN_AUTOENHANCEDIMPORTDSBL, ADP_PROP_AUTO_ENHANCED_IMPORT, kFixed, 0},
    {TOKEN_AUTOENHANCEDIMPORTDSPLY, ADP_PROP_AUTO_ENHANCED_IMPORT, kFixed, 2},
    {TOKEN_RSTRHOTSPAREONINSERT, 303, kRange, 1},
    {TOKEN_SSD_SMART_CPYBKENABLE, 306, kRange, 1},
    {TOKEN_ENBLSPINDNUNCFGDRV, 307, kRange, 1},
    {TOKEN_MAINT_PD_FAIL_HIST_ENBL, 308, kRange, 1},
    {TOKEN_PRCORRECTUNCFGDAREAS, 309, kRange, 1},
    {TOKEN_DSBLSPINDNHOTSPARE, 310, kRange, 1},
    {TOKEN_SPINDOWNTIME, 311, kRange, 65535},
    {TOKEN_EXPOSE_ENCL_DEV_ENBL, 335, kRange, 1},
    {TOKEN_WBSUPPORT, 345, kFixed, 0},
    {TOKEN_DEFAULT_VIEW_SPACE, 388, kRange, kAnyNumber},
    {TOKEN_AUTO_SNAPSHOT_SPACE, 389, kRange, kAnyNumber},
    {TOKEN_DEFAULT_SNAPSHOT_SPACE, 390, kRange, kAnyNumber},
    {TOKEN_USE_DISK_ACTIVITY_FOR_LOCATE, 512, kRange, 1},
    {TOKEN_CPYBKENABLE, 570, kRange, 1},
    {TOKEN_SMART_CPYBKENABLE, 571, kRange, 1},
    {TOKEN_LOADBALANCE, 572, kRange, 1},
    {TOKEN_USEFDEONLYENCRYPT, 573, kRange, 1},
    {TOKEN_DEFAULTLDPSPOLICY, 599, kPolicy, 65535},
    {TOKEN_DISABLELDPS, 600, kSchedule, 65535},
    {TOKEN_SPINUPENCDRVCNT, 602, kRange, 65535},
    {TOKEN_SPINUPENCDELAY, 603, kRange, 65535},
    {TOKEN_DISABLELDPSINTERVAL, 604, kRange, 65535},
    {TOKEN_DISABLELDPSTIME, 605, kRange, 65535},
    {TOKEN_DPMENABLE, 616, kRange, 1},
    {TOKEN_ENBL_E_GHSP, 629, kRange, 65535},
    {TOKEN_ENBL_E_UG, 630, kRange, 65535},
    {TOKEN_ENBL_E_SMARTER, 631, kRange, 65535},
    {TOKEN_PREVENTPIIMPORT, 632, kRange, 1},
    {TOKEN_ENBLPI, 633, kRange, 1},
    {TOKEN_PERFMODE, 636, kPerf, 1},
    {TOKEN_PERFMODEVALUES, 639, kRange, 65535},
    {TOKEN_SUPPORTSSDPATROLREAD, 648, kRange, 1},
    {TOKEN_FORCESGPIO, 652, kRange, 1},
};

const PropertyKeyword* findKeyword(unsigned short token) {
    for (const PropertyKeyword& k : kKeywords)
        if (k.token == token) return &k;
    return nullptr;
}

// Policy code named by a keyword; any other word names the controller's default.
int32_t policyCode(unsigned short token) {
    switch (token) {
        case TOKEN_AUTO: return 1;
        case TOKEN_MAX: return 2;
        case TOKEN_DONOTCACHE: return 6;
        case TOKEN_NONE: return 254;
        default: return 0;
    }
}

// The number token at position: marks it used and stores its value; -1 when there is
// no token there, it is not a number, it carries no value or it exceeds max.
int takeNumberAt(ArrayList<Token*>* tokens, unsigned int position, int32_t* out, int32_t max = kAnyNumber) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    int number = 0;
    if (!ParserUtil::numberValue(token, &number) || number < 0 || number > max) return -1;
    token->setUsed(true);
    *out = number;
    return 0;
}
}  // namespace

AdpPropertyPo::AdpPropertyPo(unsigned short commandToken, unsigned char adapter, uint16_t property, int32_t value)
    : AdpPropertyPo(commandToken, adapter, property, value, kAdpPropNone, kAdpPropNone, kAdpPropNone) {}

AdpPropertyPo::AdpPropertyPo(unsigned short commandToken, unsigned char adapter, uint16_t property, int32_t value,
                             int32_t secondValue)
    : AdpPropertyPo(commandToken, adapter, property, value, kAdpPropNone, secondValue, kAdpPropNone) {}

AdpPropertyPo::AdpPropertyPo(unsigned short commandToken, unsigned char adapter, uint16_t property, int32_t value,
                             uint8_t maxFlushLines, int32_t secondValue, uint8_t maxPdLatency)
    : ParsedObject(commandToken, adapter),
      property(property),
      value(value),
      maxFlushLines(maxFlushLines),
      secondValue(secondValue),
      maxPdLatency(maxPdLatency) {}

ParsedObject* AdpPropertyPo::clone() {
    return new (std::nothrow)
        AdpPropertyPo(getCommandToken(), getAdapter(), property, value, maxFlushLines, secondValue, maxPdLatency);
}

Parser* AdpPropertyParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpPropertyParser(commandToken);
}

ArrayList<unsigned short>* AdpPropertyParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_SET_ADPPROPERTY, TOKEN_GET_ADPPROPERTY});
}

AdpPropertyParser::AdpPropertyParser(unsigned short commandToken)
    : Parser(commandToken),
      property(255),
      value(-1),
      maxFlushLines(kAdpPropNone),
      secondValue(kAdpPropNone),
      maxPdLatency(kAdpPropNone) {
    addKeyword("AdpSetProperty", TOKEN_SET_ADPPROPERTY);
    addKeyword("AdpGetProperty", TOKEN_GET_ADPPROPERTY);
    addKeyword("%", TOKEN_PERCENT);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_SET_ADPPROPERTY, bind(this, &AdpPropertyParser::handleProperty));
    addHandler(TOKEN_GET_ADPPROPERTY, bind(this, &AdpPropertyParser::handleProperty));
    addHandler(TOKEN_PERCENT, bind(this, &AdpPropertyParser::handlePercent));
}

int AdpPropertyParser::handlePercent(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PERCENT);
}

int AdpPropertyParser::handleProperty(ArrayList<Token*>* tokens, unsigned char position) {
    Token* command = ParserUtil::tokenAt(tokens, position);
    if (!command || (command->getId() != TOKEN_SET_ADPPROPERTY && command->getId() != TOKEN_GET_ADPPROPERTY))
        return -1;
    command->setUsed(true);
    Token* keyword = ParserUtil::tokenAt(tokens, position + 1u);
    if (!keyword) return -1;
    const PropertyKeyword* entry = findKeyword(keyword->getId());
    if (!entry) return -1;
    keyword->setUsed(true);
    property = entry->id;
    if (entry->kind == kFixed) {
        value = entry->limit;
        return 0;
    }
    if (command->getId() == TOKEN_GET_ADPPROPERTY) return 0;
    return readSetValue(tokens, position + 2u, entry->token);
}

// The value after a property keyword of -AdpSetProp, at position.
int AdpPropertyParser::readSetValue(ArrayList<Token*>* tokens, unsigned int position, unsigned short keyword) {
    const PropertyKeyword* entry = findKeyword(keyword);
    Token* next = ParserUtil::tokenAt(tokens, position);
    if (!entry || !next) return -1;
    if (next->getId() == TOKEN_NUMBER) {
        // A bare number would leave the schedule's start time unset.
        if (entry->kind == kSchedule) return -1;
        if (takeNumberAt(tokens, position, &value, entry->limit) != 0) return -1;
        return entry->kind == kPerf ? readPerfTuning(tokens, position + 1u) : 0;
    }
    if (entry->kind == kPolicy) {
        next->setUsed(true);
        value = policyCode(next->getId());
        return 0;
    }
    if (entry->kind == kSchedule) return readPowerSavingSchedule(tokens, position);
    return -1;
}

// -interval HOURS -time MINUTES; both are needed, as the controller would otherwise
// store the "not given" markers as a real schedule.
int AdpPropertyParser::readPowerSavingSchedule(ArrayList<Token*>* tokens, unsigned int position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_INTERVAL) != 0) return -1;
    // Each number must fit its field: hours a byte, minutes 16 bits.
    if (takeNumberAt(tokens, position + 1u, &value, 255) != 0) return -1;
    if (ParserUtil::takeKeyword(tokens, position + 2u, TOKEN_TIME) != 0) return -1;
    return takeNumberAt(tokens, position + 3u, &secondValue, 65535);
}

// Optional tuning after the performance mode: -MaxFlushLines N, then -NumIOsToOrder N
// or -MaxPdLatencyMs N, each a byte. Other words are left to their own handlers.
int AdpPropertyParser::readPerfTuning(ArrayList<Token*>* tokens, unsigned int position) {
    Token* next = ParserUtil::tokenAt(tokens, position);
    if (!next || next->getId() != TOKEN_MAXFLUSHLINES) return 0;
    next->setUsed(true);
    int32_t number = 0;
    if (takeNumberAt(tokens, position + 1u, &number, 255) != 0) return -1;
    maxFlushLines = static_cast<uint8_t>(number);
    next = ParserUtil::tokenAt(tokens, position + 2u);
    if (!next) return 0;
    if (next->getId() == TOKEN_NUMIOSTOORDER) {
        next->setUsed(true);
        return takeNumberAt(tokens, position + 3u, &secondValue, 255);
    }
    if (next->getId() == TOKEN_MAXPDLATENCYMS) {
        next->setUsed(true);
        if (takeNumberAt(tokens, position + 3u, &number, 255) != 0) return -1;
        maxPdLatency = static_cast<uint8_t>(number);
    }
    return 0;
}

ArrayList<ParsedObject*>* AdpPropertyParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        if (secondValue == kAdpPropNone && maxFlushLines == kAdpPropNone)
            return new (std::nothrow) AdpPropertyPo(commandToken, adapter, property, value);
        if (maxFlushLines == kAdpPropNone)
            return new (std::nothrow) AdpPropertyPo(commandToken, adapter, property, value, secondValue);
        return new (std::nothrow)
            AdpPropertyPo(commandToken, adapter, property, value, maxFlushLines, secondValue, maxPdLatency);
    });
}
