/*
 * Parses the virtual-drive deletion commands and builds one LdDelParsedObject for each adapter
 * that recordsPerAdapter() passes in. The constructor registers the keywords and the force
 * handler; parse() checks the syntax, runs parseTokens(), and only then reads lds and force_,
 * which hold their final values from that point. Each record copies the drive list, so the parser
 * keeps its own.
 */
#include "parsers/LdDel.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

namespace {
ParserFactoryRegistration<LdDelParser> ldDelRegistration;
}  // namespace

LdDelParsedObject::LdDelParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* from,
                                     unsigned char allArg, unsigned char forceArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), lds(new ArrayList<unsigned char>(4)), all(allArg), force(forceArg) {
    // A null `from` is tested before count() is called, and it leaves the new list empty rather
    // than null.
    for (unsigned int k = 0; from && k < from->count(); ++k) lds->add(from->get(static_cast<unsigned char>(k)));
}

LdDelParsedObject::~LdDelParsedObject() { delete lds; }

ParsedObject* LdDelParsedObject::clone() {
    return new (std::nothrow) LdDelParsedObject(getCommandToken(), lds, all, force, getAdapter());
}

Parser* LdDelParser::create(unsigned short commandToken) { return new (std::nothrow) LdDelParser(commandToken); }

ArrayList<unsigned short>* LdDelParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDDEL, TOKEN_CFGLUMIDEXDEL});
}

LdDelParser::LdDelParser(unsigned short commandTokenArg) : LdObjectsParser(commandTokenArg), force_(0) {
    addKeyword("LDDEL", TOKEN_LDDEL);
    addKeyword("FORCE", TOKEN_FORCE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_FORCE, bind(this, &LdDelParser::forceHandler));
}

int LdDelParser::forceHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force_ = 1;
    return 0;
}

ArrayList<ParsedObject*>* LdDelParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Only the first entry decides: {64} gives 1, {0, 3} gives 0, and an empty list also gives 0
    // because the count is tested before get(0).
    unsigned char all = lds.count() > 0 && lds.get(0) == 64 ? 1 : 0;
    return recordsPerAdapter([this, all](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdDelParsedObject(commandToken, &lds, all, force_, adapter);
    });
}
