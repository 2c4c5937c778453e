/*
 * Parses the virtual-drive information command and the command that discards preserved cache,
 * which share one parser and one record type. The command token is copied into each record, so a
 * consumer can tell the two apart. parse() runs the handlers through parseTokens() first, because
 * that step settles force_ and the drive list used for the records.
 */
#include "parsers/LdInfo.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

namespace {
ParserFactoryRegistration<LdInfoParser> ldInfoRegistration;
}  // namespace

ParsedObject* LdInfoParsedObject::clone() {
    return new (std::nothrow) LdInfoParsedObject(getCommandToken(), getLds(), force_, getAdapter());
}

Parser* LdInfoParser::create(unsigned short commandToken) { return new (std::nothrow) LdInfoParser(commandToken); }

ArrayList<unsigned short>* LdInfoParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDINFO, TOKEN_DISCARDPRESERVEDCACHE});
}

LdInfoParser::LdInfoParser(unsigned short commandTokenArg) : LdObjectsParser(commandTokenArg), force_(0) {
    addKeyword("LDInfo", TOKEN_LDINFO);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("force", TOKEN_FORCE);
    addHandler(TOKEN_FORCE, bind(this, &LdInfoParser::forceHandler));
}

int LdInfoParser::forceHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force_ = 1;
    return 0;
}

ArrayList<ParsedObject*>* LdInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Drive numbers are required for both commands; without them no record is built.
    if (lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // The record copies the list behind &lds, so it does not depend on the parser's lifetime.
        return new (std::nothrow) LdInfoParsedObject(commandToken, &lds, force_, adapter);
    });
}
