/*
 * Turns the option words of drive-creating commands into member values that a subclass can read
 * afterwards. The constructor registers the words with their token ids and binds ids to handlers,
 * which get the token list and the position of their option. Handlers mark the tokens they use and
 * answer 0, or -1 for input they refuse. Single-value options overwrite an earlier one, whereas
 * sizes, drive groups and hot spares add up in lists that the destructor frees.
 */
#include "cli/CfgParser.h"

#include "cli/ParserUtil.h"

namespace {

// Marks the token at the position used and answers its id, or 0xFFFF when there
// is none.
unsigned short consume(ArrayList<Token*>* tokens, unsigned char position) {
    // The answer 0xFFFF lets a handler switch on the result without a null check of its own. The
    // token counts as used even if the handler then refuses its id.
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) {
        return 0xFFFF;
    }
    token->setUsed(true);
    return token->getId();
}

}  // namespace

// Policies and numbers start at marker values rather than 0, because 0 is a real choice for them:
// write policy 0 is WB and power policy 0 is DEFAULT. Encryption and cache use start at 0, which
// no handler here stores.
CfgParser::CfgParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), raidLevel(kNotGiven), readPolicy(kNotGiven), writePolicy(kNotGiven), ioPolicy(kNotGiven),
      cachedBadBbu(kNotGiven), stripSize(kStripSizeNotGiven), afterLd(kNotGiven), encryption(0),
      powerPolicy(kPowerPolicyNotGiven), sizes(4), arrays(nullptr), hotSpares(4), hotSpareListNext(0), useCache(0) {
    // Words and handlers do not pair up one to one: the adapter words have no handler bound here,
    // and the size units, the bracketed drive list and TOKEN_SECURE have a handler but no word in
    // this table.
    static const struct {
        const char* text;
        unsigned short id;
    } kKeywords[] = {
        {"aAll", TOKEN_ALL_ADAPTER},
        {"a", TOKEN_ADAPTER},
        {"afterLd", TOKEN_AFTERLD},
        {"WB", TOKEN_WB},
        {"WT", TOKEN_WT},
        {"CACHEDBADBBU", TOKEN_CACHE_BADBBU},
        {"NOCACHEDBADBBU", TOKEN_CACHE_BADBBU_NO},
        {"RA", TOKEN_RA},
        {"NORA", TOKEN_RAN},
        {"CACHED", TOKEN_CIO},
        {"DIRECT", TOKEN_DIO},
        {"STRPSZ", TOKEN_STRPSZ},
        {"R", TOKEN_RAID},
        {"SZ", TOKEN_SIZE},
        {"FDE", TOKEN_FDE},
        {"Cache", TOKEN_CACHE},
        {"CONTROLLER", TOKEN_CTRLBASED},
        {"DEFAULT", TOKEN_DEFAULT},
        {"AUTOMATIC", TOKEN_AUTO},
        {"MAXIMUM", TOKEN_MAX},
        {"MAXIMUMWITHOUTCACHING", TOKEN_DONOTCACHE},
        {"NONE", TOKEN_NONE},
    };
    for (const auto& keyword : kKeywords) {
        addKeyword(keyword.text, keyword.id);
    }

    addHandler(TOKEN_AFTERLD, bind(this, &CfgParser::afterLdHandler));
    addHandler(TOKEN_WT, bind(this, &CfgParser::writePolicyHandler));
    addHandler(TOKEN_WB, bind(this, &CfgParser::writePolicyHandler));
    addHandler(TOKEN_RA, bind(this, &CfgParser::readPolicyHandler));
    addHandler(TOKEN_RAN, bind(this, &CfgParser::readPolicyHandler));
    addHandler(TOKEN_CIO, bind(this, &CfgParser::ioPolicyHandler));
    addHandler(TOKEN_DIO, bind(this, &CfgParser::ioPolicyHandler));
    addHandler(TOKEN_CACHE_BADBBU, bind(this, &CfgParser::badBbuHandler));
    addHandler(TOKEN_CACHE_BADBBU_NO, bind(this, &CfgParser::badBbuHandler));
    addHandler(TOKEN_STRPSZ, bind(this, &CfgParser::stripSizeHandler));
    addHandler(TOKEN_RAID, bind(this, &CfgParser::raidLevelHandler));
    addHandler(TOKEN_SIZE, bind(this, &CfgParser::sizeHandler));
    addHandler(TOKEN_SZ_MB, bind(this, &CfgParser::sizeHandler));
    addHandler(TOKEN_SZ_GB, bind(this, &CfgParser::sizeHandler));
    addHandler(TOKEN_SZ_TB, bind(this, &CfgParser::sizeHandler));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &CfgParser::driveArrayHandler));
    addHandler(TOKEN_FDE, bind(this, &CfgParser::encryptionHandler));
    addHandler(TOKEN_CTRLBASED, bind(this, &CfgParser::encryptionHandler));
    addHandler(TOKEN_SECURE, bind(this, &CfgParser::encryptionHandler));
    addHandler(TOKEN_DEFAULT, bind(this, &CfgParser::powerPolicyHandler));
    addHandler(TOKEN_AUTO, bind(this, &CfgParser::powerPolicyHandler));
    addHandler(TOKEN_MAX, bind(this, &CfgParser::powerPolicyHandler));
    addHandler(TOKEN_DONOTCACHE, bind(this, &CfgParser::powerPolicyHandler));
    addHandler(TOKEN_NONE, bind(this, &CfgParser::powerPolicyHandler));
    addHandler(TOKEN_CACHE, bind(this, &CfgParser::cacheHandler));
}

// sizes and hotSpares are members, so just their elements are deleted. The drive groups are lists
// on the heap inside another list, so each group goes with its drives first and the outer list
// last.
CfgParser::~CfgParser() {
    deleteElements(sizes);
    if (arrays != nullptr) {
        for (unsigned int k = 0; k < arrays->count(); ++k) {
            deleteAll(arrays->get(static_cast<unsigned char>(k)));
        }
        delete arrays;
    }
    deleteElements(hotSpares);
}

int CfgParser::afterLdHandler(ArrayList<Token*>* tokens, unsigned char position) {
    consume(tokens, position);
    unsigned int value = 0;
    if (ParserUtil::takeNumber(tokens, position, 0xFF, &value) != 0) {
        return -1;
    }
    afterLd = static_cast<unsigned char>(value);
    return 0;
}

int CfgParser::writePolicyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    switch (consume(tokens, position)) {
    case TOKEN_WB: writePolicy = 0; return 0;
    case TOKEN_WT: writePolicy = 1; return 0;
    default: return -1;
    }
}

int CfgParser::readPolicyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    switch (consume(tokens, position)) {
    case TOKEN_RA: readPolicy = 0; return 0;
    case TOKEN_RAN: readPolicy = 2; return 0;
    default: return -1;
    }
}

int CfgParser::ioPolicyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    switch (consume(tokens, position)) {
    case TOKEN_CIO: ioPolicy = 0; return 0;
    case TOKEN_DIO: ioPolicy = 1; return 0;
    default: return -1;
    }
}

int CfgParser::badBbuHandler(ArrayList<Token*>* tokens, unsigned char position) {
    switch (consume(tokens, position)) {
    case TOKEN_CACHE_BADBBU: cachedBadBbu = 1; return 0;
    case TOKEN_CACHE_BADBBU_NO: cachedBadBbu = 0; return 0;
    default: return -1;
    }
}

int CfgParser::stripSizeHandler(ArrayList<Token*>* tokens, unsigned char position) {
    consume(tokens, position);
    unsigned int value = 0;
    if (ParserUtil::takeNumber(tokens, position, 0xFFFF, &value) != 0) {
        return -1;
    }
    stripSize = static_cast<unsigned short>(value);
    return 0;
}

int CfgParser::raidLevelHandler(ArrayList<Token*>* tokens, unsigned char position) {
    consume(tokens, position);
    unsigned int value = 0;
    if (ParserUtil::takeNumber(tokens, position, 0xFF, &value) != 0) {
        return -1;
    }
    raidLevel = static_cast<unsigned char>(value);
    return 0;
}

// Reads three tokens: the option, a whole or decimal number, and a unit. A whole number goes
// straight into integerPart, a decimal one is split from its text into a whole part and
// thousandths, and both end as 512-byte blocks: 100 GB is 100 x 2097152 = 209715200.
int CfgParser::sizeHandler(ArrayList<Token*>* tokens, unsigned char position) {
    consume(tokens, position);
    Token* number = ParserUtil::tokenAt(tokens, position + 1u);
    if (number == nullptr) {
        return -1;
    }
    long long integerPart = 0;
    unsigned int thousandths = 0;
    unsigned char hasFraction = 0;
    int value = 0;
    if (ParserUtil::numberValue(number, &value)) {
        integerPart = value;
    } else if (number->getId() == TOKEN_DEC_NUMBER && ParserUtil::textValue(number) != nullptr) {
        parseDecimalNumber(ParserUtil::textValue(number)->c_str(), &integerPart, &thousandths);
        hasFraction = 1;
    } else {
        return -1;
    }
    number->setUsed(true);

    Token* unitToken = ParserUtil::tokenAt(tokens, position + 2u);
    if (unitToken == nullptr) {
        return -1;
    }
    unsigned short unit = 0;
    switch (unitToken->getId()) {
    case TOKEN_SZ_MB:
        unit = 0;
        unitToken->setUsed(true);
        break;
    case TOKEN_SZ_GB:
        unit = 1;
        unitToken->setUsed(true);
        break;
    case TOKEN_SZ_TB:
        unit = 2;
        unitToken->setUsed(true);
        break;
    default: break;  // MB; the token is left for the walk
    }

    // A size whose block count does not fit 64 bits is refused, not cut.
    static const unsigned long long kSectorsPerUnit[] = {2048ULL, 2097152ULL, 2147483648ULL};
    // The quotient is the largest whole count of units that fits 64 bits. Refusing that count too
    // leaves room for a fraction: for TB the quotient is 8589934591, so 8589934590 is the largest
    // accepted whole part. The test for negatives comes first because the cast would turn them
    // into huge values.
    if (integerPart < 0 || static_cast<unsigned long long>(integerPart) >= ~0ULL / kSectorsPerUnit[unit]) {
        return -1;
    }
    unsigned long long sectors = 0;
    sizeToSectors(unit, integerPart, thousandths, hasFraction, &sectors);
    // The list holds pointers, so the value needs its own heap object; the parser owns it once add
    // succeeds, and until then it is freed here.
    unsigned long long* size = new unsigned long long(sectors);
    if (size == nullptr || sizes.add(size) != 0) {
        delete size;
        return -1;
    }
    return 0;
}

int CfgParser::driveArrayHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    const string* text = ParserUtil::textValue(token);
    if (text == nullptr) {
        return -1;
    }
    if (arrays == nullptr) {
        arrays = new ArrayList<ArrayList<PdIdListObject*>*>(4);
        if (arrays == nullptr) {
            return -1;
        }
    }
    ArrayList<PdIdListObject*>* group = new ArrayList<PdIdListObject*>(4);
    if (group == nullptr) {
        return -1;
    }
    ArrayList<PdIdListObject*>* target = hotSpareListNext ? &hotSpares : group;

    const string& list = *text;
    int start = 0;
    // start moves one past each comma, and start = length is still let in. For A,,B it takes the
    // values 0, 2, 3 and 5, giving A, an empty item that is skipped, and B; 5 is past length 4 and
    // ends the loop. A trailing comma yields one more empty item.
    while (start <= list.length()) {
        int end = start;
        while (end < list.length() && list[end] != ',') {
            ++end;
        }
        string item = list.substr(start, end - start);
        start = end + 1;
        if (item.length() == 0) {
            continue;
        }
        unsigned short enclosure = 0;
        unsigned char slot = 0;
        PdIdListObject* drive = nullptr;
        if (ParserUtil::parseEnclSlot(item.c_str(), &enclosure, &slot) == 0) {
            drive = new PdIdListObject(enclosure, slot, -1, -1);
        }
        if (drive == nullptr || target->add(drive) != 0) {
            delete drive;
            // One bad item refuses the whole list and frees the group with its drives. Hot spares
            // already added belong to the member list and stay there until the destructor.
            deleteAll(group);
            return -1;
        }
    }

    if (hotSpareListNext) {
        // The flag covers one list, so the next bracketed list forms a drive group again; group
        // got no drives this time and is thrown away.
        hotSpareListNext = 0;
        deleteAll(group);
    } else if (arrays->add(group) != 0) {
        deleteAll(group);
        return -1;
    }
    token->setUsed(true);
    return 0;
}

int CfgParser::encryptionHandler(ArrayList<Token*>* tokens, unsigned char position) {
    switch (consume(tokens, position)) {
    case TOKEN_FDE: encryption = 1; return 0;
    case TOKEN_CTRLBASED: encryption = 2; return 0;
    case TOKEN_SECURE: encryption = 3; return 0;
    default: return -1;
    }
}

int CfgParser::powerPolicyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    switch (consume(tokens, position)) {
    case TOKEN_DEFAULT: powerPolicy = 0; return 0;
    case TOKEN_AUTO: powerPolicy = 1; return 0;
    case TOKEN_MAX: powerPolicy = 2; return 0;
    case TOKEN_DONOTCACHE: powerPolicy = 6; return 0;
    // 254 is a real choice, distinct from the marker 25 that means no power policy was given.
    case TOKEN_NONE: powerPolicy = 254; return 0;
    default: return -1;
    }
}

int CfgParser::cacheHandler(ArrayList<Token*>* tokens, unsigned char position) {
    consume(tokens, position);
    useCache = 1;
    return 0;
}
