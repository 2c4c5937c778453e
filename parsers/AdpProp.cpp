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

// One row per keyword. For kPolicy and kPerf the limit bounds a value given as a number; for
// kSchedule it is not used, because readSetValue refuses a bare number there.
struct PropertyKeyword {
    unsigned short token;
    ValueKind kind;
    int32_t limit;              // kRange: the largest value; kFixed: the value stored
    unsigned short shared = 0;  // the id a group of keywords shares; 0: the keyword's token is the id
};

// The largest int32_t, so a row or call with this limit refuses only negative numbers.
const int32_t kAnyNumber = 0x7FFFFFFF;

// A new property needs only a row here, as long as one of the existing kinds fits. The
// TOKEN_BGIRATE row keeps its own token as the id and accepts 0 to 100. The TOKEN_NCQDSBL row
// stores the id ADP_PROP_NCQ and the value 1 without reading another word.
const PropertyKeyword kKeywords[] = {
    {TOKEN_ENBL_JBOD, kRange, 1},
    {TOKEN_DSBL_CACHEBYPASS, kRange, 1},
    {TOKEN_REBUILDRATE, kRange, 100},
    {TOKEN_PATROLREADRATE, kRange, 100},
    {TOKEN_BGIRATE, kRange, 100},
    {TOKEN_CCRATE, kRange, 100},
    {TOKEN_RECONRATE, kRange, 100},
    {TOKEN_SPINUPDRVCNT, kRange, 255},
    {TOKEN_SPINUPDELAY, kRange, 255},
    {TOKEN_COERCIONMODE, kRange, 2},
    {TOKEN_DISKWRITECACHEENABLE, kRange, 65535},
    {TOKEN_PREDFAILPOLLINT, kRange, 65535},
    {TOKEN_CLUSTERENABLE, kRange, 1},
    {TOKEN_CACHEFLUSH, kRange, 255},
    {TOKEN_BATWARNDISABLE, kRange, 1},
    {TOKEN_ECCBUCKETSIZE, kRange, 255},
    {TOKEN_ECCBUCKETLEAKRATE, kRange, 65535},
    {TOKEN_ECCBUCKETCOUNT, kFixed, 0},
    {TOKEN_ABORTCCONERROR, kRange, 1},
    {TOKEN_AUTODTBACKPLANEDISABLE, kRange, 3},
    {TOKEN_NCQDSPLY, kFixed, 2, ADP_PROP_NCQ},
    {TOKEN_NCQENBL, kFixed, 0, ADP_PROP_NCQ},
    {TOKEN_NCQDSBL, kFixed, 1, ADP_PROP_NCQ},
    {TOKEN_DISABLEONLINECTRLRESET, kRange, 1},
    {TOKEN_ALLOWBOOTWITHPINNEDCACHE, kRange, 1},
    {TOKEN_ADPALARMENBL, kFixed, 1, ADP_PROP_ALARM},
    {TOKEN_ADPALARMDSBL, kFixed, 0, ADP_PROP_ALARM},
    {TOKEN_ADPALARMSILENCE, kFixed, 2, ADP_PROP_ALARM},
    {TOKEN_ADPALARMDSPLY, kFixed, 3, ADP_PROP_ALARM},
    {TOKEN_AUTOENHANCEDIMPORTENBL, kFixed, 1, ADP_PROP_AUTO_ENHANCED_IMPORT},
    {TOKEN_AUTOENHANCEDIMPORTDSBL, kFixed, 0, ADP_PROP_AUTO_ENHANCED_IMPORT},
    {TOKEN_AUTOENHANCEDIMPORTDSPLY, kFixed, 2, ADP_PROP_AUTO_ENHANCED_IMPORT},
    {TOKEN_RSTRHOTSPAREONINSERT, kRange, 1},
    {TOKEN_SSD_SMART_CPYBKENABLE, kRange, 1},
    {TOKEN_ENBLSPINDNUNCFGDRV, kRange, 1},
    {TOKEN_MAINT_PD_FAIL_HIST_ENBL, kRange, 1},
    {TOKEN_PRCORRECTUNCFGDAREAS, kRange, 1},
    {TOKEN_DSBLSPINDNHOTSPARE, kRange, 1},
    {TOKEN_SPINDOWNTIME, kRange, 65535},
    {TOKEN_EXPOSE_ENCL_DEV_ENBL, kRange, 1},
    {TOKEN_WBSUPPORT, kFixed, 0},
    {TOKEN_DEFAULT_VIEW_SPACE, kRange, kAnyNumber},
    {TOKEN_AUTO_SNAPSHOT_SPACE, kRange, kAnyNumber},
    {TOKEN_DEFAULT_SNAPSHOT_SPACE, kRange, kAnyNumber},
    {TOKEN_USE_DISK_ACTIVITY_FOR_LOCATE, kRange, 1},
    {TOKEN_CPYBKENABLE, kRange, 1},
    {TOKEN_SMART_CPYBKENABLE, kRange, 1},
    {TOKEN_LOADBALANCE, kRange, 1},
    {TOKEN_USEFDEONLYENCRYPT, kRange, 1},
    {TOKEN_DEFAULTLDPSPOLICY, kPolicy, 65535},
    {TOKEN_DISABLELDPS, kSchedule, 65535},
    {TOKEN_SPINUPENCDRVCNT, kRange, 65535},
    {TOKEN_SPINUPENCDELAY, kRange, 65535},
    {TOKEN_DISABLELDPSINTERVAL, kRange, 65535},
    {TOKEN_DISABLELDPSTIME, kRange, 65535},
    {TOKEN_DPMENABLE, kRange, 1},
    {TOKEN_ENBL_E_GHSP, kRange, 65535},
    {TOKEN_ENBL_E_UG, kRange, 65535},
    {TOKEN_ENBL_E_SMARTER, kRange, 65535},
    {TOKEN_PREVENTPIIMPORT, kRange, 1},
    {TOKEN_ENBLPI, kRange, 1},
    {TOKEN_PERFMODE, kPerf, 1},
    {TOKEN_PERFMODEVALUES, kRange, 65535},
    {TOKEN_SUPPORTSSDPATROLREAD, kRange, 1},
    {TOKEN_FORCESGPIO, kRange, 1},
};

// Searches from the top, so the first row with the token counts. The result points into the
// constant table and must not be freed; null means the word is not a property.
const PropertyKeyword* findKeyword(unsigned short token) {
    for (const PropertyKeyword& k : kKeywords)
        if (k.token == token) return &k;
    return nullptr;
}

// Policy code named by a keyword; any other word names the controller's default.
int32_t policyCode(unsigned short token) {
    // Only keywords come through here; a policy given as a number is stored directly by
    // readSetValue. The word for TOKEN_MAX and the number 2 therefore give the same value.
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
    // Checks everything before it changes anything, so a refused number leaves both the token and
    // *out as they were.
    if (!ParserUtil::numberValue(token, &number) || number < 0 || number > max) return -1;
    token->setUsed(true);
    *out = number;
    return 0;
}
}  // namespace

// The shortest form, for a property with one value; the other three fields are marked as not
// given.
AdpPropertyPo::AdpPropertyPo(unsigned short commandTokenArg, unsigned char adapterArg, uint16_t propertyArg,
                             int32_t valueArg)
    : AdpPropertyPo(commandTokenArg, adapterArg, propertyArg, valueArg, kAdpPropNone, kAdpPropNone, kAdpPropNone) {}

// For a property with two values and no tuning. The full constructor takes the flush lines before
// the second value, so the first kAdpPropNone fills that place.
AdpPropertyPo::AdpPropertyPo(unsigned short commandTokenArg, unsigned char adapterArg, uint16_t propertyArg,
                             int32_t valueArg, int32_t secondValueArg)
    : AdpPropertyPo(commandTokenArg, adapterArg, propertyArg, valueArg, kAdpPropNone, secondValueArg, kAdpPropNone) {}

AdpPropertyPo::AdpPropertyPo(unsigned short commandTokenArg, unsigned char adapterArg, uint16_t propertyArg,
                             int32_t valueArg, uint8_t maxFlushLinesArg, int32_t secondValueArg,
                             uint8_t maxPdLatencyArg)
    : ParsedObject(commandTokenArg, adapterArg), property(propertyArg), value(valueArg),
      maxFlushLines(maxFlushLinesArg), secondValue(secondValueArg), maxPdLatency(maxPdLatencyArg) {}

// Uses the full constructor, so the fields that were not given stay marked so in the copy.
ParsedObject* AdpPropertyPo::clone() {
    return new (std::nothrow)
        AdpPropertyPo(getCommandToken(), getAdapter(), property, value, maxFlushLines, secondValue, maxPdLatency);
}

Parser* AdpPropertyParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpPropertyParser(commandToken);
}

// One parser serves both commands, and handleProperty tells them apart by the token of the command
// word.
ArrayList<unsigned short>* AdpPropertyParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_SET_ADPPROPERTY, TOKEN_GET_ADPPROPERTY});
}

// The value -1 and the kAdpPropNone markers stand for "not given" until a handler fills them;
// parse() tests two of the markers to choose a constructor.
AdpPropertyParser::AdpPropertyParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), property(255), value(-1), maxFlushLines(kAdpPropNone), secondValue(kAdpPropNone),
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

// The sign does not change the value; it is only taken as a known word, so a rate may be written
// with it.
int AdpPropertyParser::handlePercent(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PERCENT);
}

// Finds the property in the table and then decides whether a value has to be read. The property
// keyword must stand directly after the command word, and an unknown one fails the parse.
int AdpPropertyParser::handleProperty(ArrayList<Token*>* tokens, unsigned char position) {
    Token* command = ParserUtil::tokenAt(tokens, position);
    if (!command || (command->getId() != TOKEN_SET_ADPPROPERTY && command->getId() != TOKEN_GET_ADPPROPERTY)) return -1;
    command->setUsed(true);
    Token* keyword = ParserUtil::tokenAt(tokens, position + 1u);
    if (!keyword) return -1;
    const PropertyKeyword* entry = findKeyword(keyword->getId());
    if (!entry) return -1;
    keyword->setUsed(true);
    // Keywords of a group end up with the same id and differ only in value: the three NCQ words
    // all store ADP_PROP_NCQ, with 2, 0 or 1.
    property = entry->shared ? entry->shared : entry->token;
    // Tested before the command word, so for these keywords the table value is stored with the get
    // command too.
    if (entry->kind == kFixed) {
        value = entry->limit;
        return 0;
    }
    // A read needs no value, so value keeps its -1.
    if (command->getId() == TOKEN_GET_ADPPROPERTY) return 0;
    // Passes the keyword's own token and not the property id, because a shared id would not find
    // its row in the table.
    return readSetValue(tokens, position + 2u, entry->token);
}

// The value after a property keyword of -AdpSetProp, at position.
int AdpPropertyParser::readSetValue(ArrayList<Token*>* tokens, unsigned int position, unsigned short keyword) {
    const PropertyKeyword* entry = findKeyword(keyword);
    Token* next = ParserUtil::tokenAt(tokens, position);
    if (!entry || !next) return -1;
    // Numbers are handled first for all kinds. A policy may thus be given as a code and a
    // performance mode goes on to its tuning words.
    if (next->getId() == TOKEN_NUMBER) {
        // A bare number would leave the schedule's start time unset.
        if (entry->kind == kSchedule) return -1;
        // The limit comes from the table row: a rebuild rate of 100 is stored, while 101 returns
        // -1.
        if (takeNumberAt(tokens, position, &value, entry->limit) != 0) return -1;
        return entry->kind == kPerf ? readPerfTuning(tokens, position + 1u) : 0;
    }
    if (entry->kind == kPolicy) {
        // Any word that is not a number is accepted here and marked used, as policyCode has a
        // result for every token.
        next->setUsed(true);
        value = policyCode(next->getId());
        return 0;
    }
    if (entry->kind == kSchedule) return readPowerSavingSchedule(tokens, position);
    // Reached when a kRange or kPerf property is followed by something other than a number.
    return -1;
}

// -interval HOURS -time MINUTES; both are needed, as the controller would otherwise
// store the "not given" markers as a real schedule.
int AdpPropertyParser::readPowerSavingSchedule(ArrayList<Token*>* tokens, unsigned int position) {
    // The four words must come in this order. "-interval 24 -time 90" stores 24 in value and 90 in
    // secondValue.
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_INTERVAL) != 0) return -1;
    // Each number must fit its field: hours a byte, minutes 16 bits.
    if (takeNumberAt(tokens, position + 1u, &value, 255) != 0) return -1;
    if (ParserUtil::takeKeyword(tokens, position + 2u, TOKEN_TIME) != 0) return -1;
    // The second number goes to secondValue, which is what makes parse() pick the constructor with
    // two values.
    return takeNumberAt(tokens, position + 3u, &secondValue, 65535);
}

// Optional tuning after the performance mode: -MaxFlushLines N, then -NumIOsToOrder N
// or -MaxPdLatencyMs N, each a byte. Other words are left to their own handlers.
int AdpPropertyParser::readPerfTuning(ArrayList<Token*>* tokens, unsigned int position) {
    Token* next = ParserUtil::tokenAt(tokens, position);
    // No tuning is a valid ending, so this returns 0 and leaves the word unmarked. The other two
    // tuning words are looked for only after this one.
    if (!next || next->getId() != TOKEN_MAXFLUSHLINES) return 0;
    next->setUsed(true);
    int32_t number = 0;
    // Read into a local first, because maxFlushLines is a single byte and takeNumberAt writes an
    // int32_t. The limit of 255 keeps the cast exact.
    if (takeNumberAt(tokens, position + 1u, &number, 255) != 0) return -1;
    maxFlushLines = static_cast<uint8_t>(number);
    next = ParserUtil::tokenAt(tokens, position + 2u);
    if (!next) return 0;
    // Only one of the two following words is read. After "1 -MaxFlushLines 8 -NumIOsToOrder 20",
    // value is 1, maxFlushLines 8 and secondValue 20.
    if (next->getId() == TOKEN_NUMIOSTOORDER) {
        next->setUsed(true);
        // secondValue is an int32_t, so the number can be stored without a local copy.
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
    // The handlers must finish first, as the choice of constructor below depends on the fields
    // they leave set.
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // maxPdLatency needs no test of its own, because readPerfTuning reads it only after a
        // flush-lines number.
        if (secondValue == kAdpPropNone && maxFlushLines == kAdpPropNone)
            return new (std::nothrow) AdpPropertyPo(commandToken, adapter, property, value);
        // The case of the power-saving schedule, which sets a second value but no flush lines.
        if (maxFlushLines == kAdpPropNone)
            return new (std::nothrow) AdpPropertyPo(commandToken, adapter, property, value, secondValue);
        // Flush lines were given. A second value or latency that was not given is passed on as its
        // marker.
        return new (std::nothrow)
            AdpPropertyPo(commandToken, adapter, property, value, maxFlushLines, secondValue, maxPdLatency);
    });
}
