/*
 * Turns the command that configures all free drives into records that carry wishes such as span
 * count and spare count instead of named drives. Handlers first store flags and counts in the
 * parser's fields. parse() then raises a plain RAID level to its spanned form if several spans
 * were asked for, and only after that builds the records. Each record is also a
 * CfgAddParsedObject, so code that reads creation records can take it, but its drive arrays are
 * null and its size list is empty.
 */
#include "parsers/CfgAllFree.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<CfgFreeAllDrvParser> cfgAllFreeRegistration;
}  // namespace

// Fills the base fields that this command has no option for: force is 0, the three lists are null
// and afterLd is 255. The cache and PI choices go both to the base and to fields of this class,
// from which clone() takes them.
CfgAutoParsedObject::CfgAutoParsedObject(unsigned short commandTokenArg, unsigned char raidLevel,
                                         unsigned char readPolicy, unsigned char writePolicy, unsigned char ioPolicy,
                                         unsigned char cachedBadBbu, unsigned short stripSize, unsigned char sataOnly,
                                         unsigned char spanCount, unsigned char hspCount, unsigned char dedicated,
                                         unsigned char enclAffinity, unsigned char revertible, unsigned char encryption,
                                         unsigned char powerPolicy, unsigned char enablePi,
                                         unsigned char assignToCacheArg, unsigned char adapterArg)
    : CfgAddParsedObject(commandTokenArg, raidLevel, 0, enablePi, readPolicy, writePolicy, ioPolicy, cachedBadBbu,
                         stripSize, nullptr, nullptr, nullptr, encryption, powerPolicy, assignToCacheArg, 255,
                         adapterArg),
      autoAssignToCache_(assignToCacheArg), enclAffinity_(enclAffinity), dedicated_(dedicated), revertible_(revertible),
      sataOnly_(sataOnly), spanCount_(spanCount), hspCount_(hspCount), autoEnablePi_(enablePi) {}

// Without this override a copy would be a plain CfgAddParsedObject and lose the span count, spare
// count and the other automatic options.
ParsedObject* CfgAutoParsedObject::clone() {
    return new (std::nothrow)
        CfgAutoParsedObject(getCommandToken(), raidLevel_, readPolicy_, writePolicy_, ioPolicy_, cachedBadBbu_,
                            stripSize_, sataOnly_, spanCount_, hspCount_, dedicated_, enclAffinity_, revertible_,
                            encryption_, powerPolicy_, autoEnablePi_, autoAssignToCache_, getAdapter());
}

Parser* CfgFreeAllDrvParser::create(unsigned short commandToken) {
    return new (std::nothrow) CfgFreeAllDrvParser(commandToken);
}

ArrayList<unsigned short>* CfgFreeAllDrvParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGALLFREEDRV});
}

// The defaults describe a command with no options: one span, no hot spares, all flags off.
// revertible_ alone starts at 1, because its option word switches the behaviour off.
CfgFreeAllDrvParser::CfgFreeAllDrvParser(unsigned short commandTokenArg)
    : CfgParser(commandTokenArg), enclAffinity_(0), dedicated_(0), revertible_(1), sataOnly_(0), enablePi_(0),
      spanCount_(1), hspCount_(0) {
    addKeyword("FREEALLDRV", TOKEN_ADPCFGALLFREEDRV);
    // Each id in this list needs a case in onFlag(); one without it would reach the default branch
    // and fail the whole command.
    for (unsigned short id : {TOKEN_ADPCFGALLFREEDRV, TOKEN_SATAONLY, TOKEN_HSP_TYPE, TOKEN_ENCL_AFFINITY,
                              TOKEN_NONREVERTIBLE, TOKEN_DEDICATED, TOKEN_ENBLPI})
        addHandler(id, bind(this, &CfgFreeAllDrvParser::onFlag));
    addHandler(TOKEN_SPAN_COUNT, bind(this, &CfgFreeAllDrvParser::onCount));
    addHandler(TOKEN_HSP_COUNT, bind(this, &CfgFreeAllDrvParser::onCount));
}

int CfgFreeAllDrvParser::onFlag(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    switch (t->getId()) {
    // These two words are accepted without storing anything, but must still be marked as used
    // below.
    case TOKEN_ADPCFGALLFREEDRV:
    case TOKEN_HSP_TYPE: break;
    case TOKEN_SATAONLY: sataOnly_ = 1; break;
    case TOKEN_DEDICATED: dedicated_ = 1; break;
    case TOKEN_ENCL_AFFINITY: enclAffinity_ = 1; break;
    // The only option here that clears its field: typing it turns the default 1 into 0.
    case TOKEN_NONREVERTIBLE: revertible_ = 0; break;
    case TOKEN_ENBLPI: enablePi_ = 1; break;
    // Leaves before the token is marked, so a word that was not understood does not count as used.
    default: return -1;
    }
    t->setUsed(true);
    return 0;
}

// Serves both counts, and the token id picks the field. On failure neither count changes. The
// limit of 255 keeps the later cast exact: 257 is refused, where cutting it to 8 bits would have
// asked for 1.
int CfgFreeAllDrvParser::onCount(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || (t->getId() != TOKEN_SPAN_COUNT && t->getId() != TOKEN_HSP_COUNT)) return -1;
    t->setUsed(true);
    // Checked whole: a number cut to 8 bits would ask for another count.
    unsigned int value = 0;
    if (ParserUtil::takeNumber(tokens, position, 0xFF, &value) != 0) return -1;
    (t->getId() == TOKEN_SPAN_COUNT ? spanCount_ : hspCount_) = static_cast<unsigned char>(value);
    return 0;
}

// The level is raised before the records are built, so all of them agree. Levels of 10 and above,
// and 255 for an untyped level, stay as they are; 0 times 10 remains 0, and the largest product,
// 90, fits the field.
ArrayList<ParsedObject*>* CfgFreeAllDrvParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0) return nullptr;
    // A spanned layout of a plain level asks for its spanned form: 1 becomes 10, 5 50, 6 60.
    if (spanCount_ > 1 && raidLevel <= 9) raidLevel = static_cast<unsigned char>(raidLevel * 10);
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow)
            CfgAutoParsedObject(commandToken, raidLevel, readPolicy, writePolicy, ioPolicy, cachedBadBbu, stripSize,
                                sataOnly_, spanCount_, hspCount_, dedicated_, enclAffinity_, revertible_, encryption,
                                powerPolicy, enablePi_, useCache, adapter);
    });
}
