/*
 * Turns two virtual drive commands, one for bad-block table entries and one for clearing, into
 * request records. Both parsers follow the same path: check the syntax, run the token handlers,
 * refuse an empty drive list, then build records through recordsPerAdapter. The drive list is
 * inherited state that must be filled before the records are made. The commands differ only in
 * their keyword, token and record type.
 */
#include "parsers/Bbt.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"

namespace {
ParserFactoryRegistration<LdBbtEntriesParser> ldBbtEntriesRegistration;
ParserFactoryRegistration<LdBBMClearParser> ldBbmClearRegistration;
}  // namespace

// Rebuilds the record from the base class accessors, since this type has no data of its own. Gives
// null when allocation fails.
ParsedObject* LdBbtEntriesParsedObject::clone() {
    return new (std::nothrow) LdBbtEntriesParsedObject(getCommandToken(), getLds(), getAdapter());
}

ParsedObject* LdBBMClearParsedObject::clone() {
    return new (std::nothrow) LdBBMClearParsedObject(getCommandToken(), getLds(), getAdapter());
}

Parser* LdBbtEntriesParser::create(unsigned short commandToken) {
    return new (std::nothrow) LdBbtEntriesParser(commandToken);
}

ArrayList<unsigned short>* LdBbtEntriesParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDGETBBTENTRIES});
}

// No handlers are added here; only the keywords are, and the drive list that parse reads comes
// from the LdObjectsParser base.
LdBbtEntriesParser::LdBbtEntriesParser(unsigned short commandTokenArg) : LdObjectsParser(commandTokenArg) {
    addKeyword("GetBbtEntries", TOKEN_LDGETBBTENTRIES);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
}

ArrayList<ParsedObject*>* LdBbtEntriesParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Tested after parseTokens, because the list is filled during parsing. A command that names no
    // drives yields null, not a record with nothing to act on.
    if (lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // Each record is given the same list, so the same drives are requested on each adapter.
        return new (std::nothrow) LdBbtEntriesParsedObject(commandToken, &lds, adapter);
    });
}

Parser* LdBBMClearParser::create(unsigned short commandToken) {
    return new (std::nothrow) LdBBMClearParser(commandToken);
}

ArrayList<unsigned short>* LdBBMClearParser::commandIds() { return newArrayList<unsigned short>({TOKEN_LDBBMCLR}); }

// Apart from the command word, these are the same keywords as for the entries command; a change to
// how drives are given has to be made in both constructors.
LdBBMClearParser::LdBBMClearParser(unsigned short commandTokenArg) : LdObjectsParser(commandTokenArg) {
    addKeyword("LDBBMClr", TOKEN_LDBBMCLR);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
}

ArrayList<ParsedObject*>* LdBBMClearParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Without a drive there is no clear request: an empty list is an error here and does not stand
    // for all drives.
    if (lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdBBMClearParsedObject(commandToken, &lds, adapter);
    });
}
