/*
 * Parses the three mirror commands into one record per adapter, each with the virtual drives, the
 * data source and the force flag. One parser class serves all three, and the command token copied
 * into the record tells them apart. The handlers fill dataSrc and force while parseTokens runs, so
 * parse builds the records after that.
 */
#include "parsers/Mirror.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<LdMirrorParser> ldMirrorRegistration;
}  // namespace

ParsedObject* LdMirrorParsedObject::clone() {
    return new (std::nothrow) LdMirrorParsedObject(getCommandToken(), getLds(), dataSrc, force, getAdapter());
}

Parser* LdMirrorParser::create(unsigned short commandToken) { return new (std::nothrow) LdMirrorParser(commandToken); }

// A command added here also needs its keyword in the constructor.
ArrayList<unsigned short>* LdMirrorParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDBREAKMIRROR, TOKEN_LDVIEWMIRROR, TOKEN_LDJOINMIRROR});
}

LdMirrorParser::LdMirrorParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), dataSrc(0xFF), force(0) {
    addKeyword("LDBreakMirror", TOKEN_LDBREAKMIRROR);
    addKeyword("LDViewMirror", TOKEN_LDVIEWMIRROR);
    addKeyword("LDJoinMirror", TOKEN_LDJOINMIRROR);
    addKeyword("DataSrc", TOKEN_DATASRC);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_FORCE, bind(this, &LdMirrorParser::onForce));
    addHandler(TOKEN_DATASRC, bind(this, &LdMirrorParser::onDataSrc));
}

int LdMirrorParser::onForce(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force = 1;
    return 0;
}

int LdMirrorParser::onDataSrc(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_DATASRC) != 0) return -1;
    // Checked whole: a number cut to 8 bits would name another data source.
    unsigned int value = 0;
    // 0xFF doubles as the "not given" mark: once a source such as 1 is stored, a second -DataSrc
    // fails the parse.
    if (dataSrc != 0xFF || ParserUtil::takeNumber(tokens, position, 0xFF, &value) != 0) return -1;
    dataSrc = static_cast<unsigned char>(value);
    return 0;
}

ArrayList<ParsedObject*>* LdMirrorParser::parse(ArrayList<Token*>* tokens) {
    // At least one virtual drive is required. A missing -DataSrc is not refused here; the record
    // then carries 0xFF.
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0 || lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdMirrorParsedObject(commandToken, &lds, dataSrc, force, adapter);
    });
}
