// Virtual-drive creation commands: parsers and record.
#include "parsers/CfgAdd.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "parsers/PdParsedObjects.h"

namespace {
// No code here calls create() or commandIds(); these static objects, which name the parsers as
// template arguments, are the only tie between the parsers and the factory.
ParserFactoryRegistration<CfgAddParser> cfgAddRegistration;
ParserFactoryRegistration<CfgSpanAddParser> cfgSpanAddRegistration;

// commandHandler passes this result on as it is; the other handlers turn any nonzero value into -1
// before they touch a field.
int useToken(ArrayList<Token*>* tokens, unsigned char position, unsigned short id) {
    return ParserUtil::takeKeyword(tokens, position, id);
}
}  // namespace

// Builds new lists for the sizes and drive arrays instead of keeping the caller's pointers,
// because the destructor releases what the fields point to. makeRecords() passes the same parser
// members for each record, so adopting them would give one list several owners.
CfgAddParsedObject::CfgAddParsedObject(unsigned short commandTokenArg, unsigned char raidLevel, unsigned char forceArg,
                                       unsigned char enablePi, unsigned char readPolicy, unsigned char writePolicy,
                                       unsigned char ioPolicy, unsigned char cachedBadBbu, unsigned short stripSize,
                                       ArrayList<unsigned long long*>* sizeList, ArrayList<PdIdList*>* arrays,
                                       PdIdList* spares, unsigned char encryption, unsigned char powerPolicy,
                                       unsigned char assignToCacheArg, unsigned char afterLd, unsigned char adapterArg)
    : CfgParsedObject(commandTokenArg, adapterArg, raidLevel, readPolicy, writePolicy, ioPolicy, cachedBadBbu,
                      stripSize, encryption, powerPolicy),
      force(forceArg), assignToCache(assignToCacheArg), enablePi_(enablePi), afterLd_(afterLd), driveArrays_(nullptr),
      sizes_(new ArrayList<unsigned long long*>(4)), hotSpares_(copyPdIdList(spares)) {
    // A null argument stays null in driveArrays_, which tells a command without drive arrays from
    // one with an empty list.
    if (arrays) {
        driveArrays_ = new ArrayList<PdIdList*>(4);
        for (unsigned int k = 0; k < arrays->count(); ++k)
            driveArrays_->add(copyPdIdList(arrays->get(static_cast<unsigned char>(k))));
    }
    // A null sizeList ends the loop at once and leaves sizes_ empty, not null. Each number gets
    // its own allocation because the list stores pointers that this record must release.
    for (unsigned int k = 0; sizeList && k < sizeList->count(); ++k)
        sizes_->add(new unsigned long long(*sizeList->get(static_cast<unsigned char>(k))));
}

CfgAddParsedObject::~CfgAddParsedObject() {
    // The inner lists go first: the outer list holds the only pointers to them, so deleting it
    // earlier would lose them.
    if (driveArrays_) {
        for (unsigned int k = 0; k < driveArrays_->count(); ++k)
            deleteAll(driveArrays_->get(static_cast<unsigned char>(k)));
        delete driveArrays_;
    }
    deleteAll(sizes_);
    deleteAll(hotSpares_);
}

// Sends the record's own lists through the constructor, which copies them again, so the two
// records share no size or array list. The result is null when memory for the record cannot be
// had.
ParsedObject* CfgAddParsedObject::clone() {
    return new (std::nothrow)
        CfgAddParsedObject(getCommandToken(), raidLevel_, force, enablePi_, readPolicy_, writePolicy_, ioPolicy_,
                           cachedBadBbu_, stripSize_, sizes_, driveArrays_, hotSpares_, encryption_, powerPolicy_,
                           assignToCache, afterLd_, getAdapter());
}

Parser* CfgAddParser::create(unsigned short commandToken) { return new (std::nothrow) CfgAddParser(commandToken); }

ArrayList<unsigned short>* CfgAddParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGADD, TOKEN_ADPCFGEACHDSKRAID0});
}

// force_ and enablePi_ stay 0 unless their handlers run. CfgSpanAddParser runs this constructor
// too and so starts with all these words and handlers.
CfgAddParser::CfgAddParser(unsigned short commandTokenArg) : CfgParser(commandTokenArg), force_(0), enablePi_(0) {
    addKeyword("CFGLDADD", TOKEN_ADPCFGADD);
    addKeyword("CFGEACHDSKRAID0", TOKEN_ADPCFGEACHDSKRAID0);
    addKeyword("HSP", TOKEN_HOTSPARE);
    addKeyword("ENBLPI", TOKEN_ENBLPI);
    addKeyword("FORCE", TOKEN_FORCE);
    addHandler(TOKEN_ADPCFGADD, bind(this, &CfgAddParser::commandHandler));
    addHandler(TOKEN_ADPCFGEACHDSKRAID0, bind(this, &CfgAddParser::commandHandler));
    addHandler(TOKEN_HOTSPARE, bind(this, &CfgAddParser::hotSpareHandler));
    addHandler(TOKEN_ENBLPI, bind(this, &CfgAddParser::enablePiHandler));
    addHandler(TOKEN_FORCE, bind(this, &CfgAddParser::forceHandler));
}

// Asks for commandToken, not a fixed id, which lets one handler serve both commands here and the
// one CfgSpanAddParser binds to it.
int CfgAddParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return useToken(tokens, position, commandToken);
}

// Reads no drives itself: it only raises the inherited flag that marks the next drive list as hot
// spares. makeRecords() later passes on hotSpares.
int CfgAddParser::hotSpareHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (useToken(tokens, position, TOKEN_HOTSPARE) != 0) return -1;
    hotSpareListNext = 1;
    return 0;
}

int CfgAddParser::enablePiHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (useToken(tokens, position, TOKEN_ENBLPI) != 0) return -1;
    enablePi_ = 1;
    return 0;
}

int CfgAddParser::forceHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (useToken(tokens, position, TOKEN_FORCE) != 0) return -1;
    force_ = 1;
    return 0;
}

// The record constructor copies the lists, so the parser keeps its own and the records may outlive
// it. The lambda reads the parser's fields when called, so they must hold their final values by
// now.
ArrayList<ParsedObject*>* CfgAddParser::makeRecords() {
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) CfgAddParsedObject(commandToken, raidLevel, force_, enablePi_, readPolicy,
                                                     writePolicy, ioPolicy, cachedBadBbu, stripSize, &sizes, arrays,
                                                     &hotSpares, encryption, powerPolicy, useCache, afterLd, adapter);
    });
}

// The order matters: the syntax check comes before any handler changes state, and the records are
// built only after the handlers have filled the fields. Failure in either step gives null and no
// records.
ArrayList<ParsedObject*>* CfgAddParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    return makeRecords();
}

Parser* CfgSpanAddParser::create(unsigned short commandToken) {
    return new (std::nothrow) CfgSpanAddParser(commandToken);
}

ArrayList<unsigned short>* CfgSpanAddParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGSPANADD});
}

CfgSpanAddParser::CfgSpanAddParser(unsigned short commandTokenArg) : CfgAddParser(commandTokenArg) {
    addKeyword("CFGSPANADD", TOKEN_ADPCFGSPANADD);
    addKeyword("ARRAY", TOKEN_ARRAY);
    // The cast makes the object pointer match the class of the member function, which belongs to
    // the base.
    addHandler(TOKEN_ADPCFGSPANADD, bind(static_cast<CfgAddParser*>(this), &CfgAddParser::commandHandler));
    addHandler(TOKEN_ARRAY, bind(this, &CfgSpanAddParser::arrayHandler));
}

// The number after the word must be readable but is then dropped, since position decides the
// numbering: an array typed first with number 5 is still the first array.
int CfgSpanAddParser::arrayHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (useToken(tokens, position, TOKEN_ARRAY) != 0) return -1;
    unsigned int ignored = 0;
    return ParserUtil::takeNumber(tokens, position, 0xFFFFFFFFu, &ignored) == 0 ? 0 : -1;
}

// The level can be tested only after parseTokens() has stored it. Level 5 is refused and 10 or 50
// passes; kNotGiven needs its own test because the mark for an untyped option, 255, is above 9.
ArrayList<ParsedObject*>* CfgSpanAddParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // A spanned level is needed.
    if (raidLevel <= 9 || raidLevel == kNotGiven) return nullptr;
    return makeRecords();
}
