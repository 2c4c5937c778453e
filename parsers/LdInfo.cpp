// Virtual-drive list records and the virtual-drive information parser.
#include "LdInfo.h"

#include <new>

#include "ParserFactory.h"
#include "ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<LdInfoParser> ldInfoRegistration;
}  // namespace

LdParsedObject::LdParsedObject(unsigned short commandToken, ArrayList<unsigned char>* from, unsigned char adapter)
    : ParsedObject(commandToken, adapter), lds(4) {
    for (unsigned i = 0; from && i < from->count(); ++i) lds.add(from->get(static_cast<unsigned char>(i)));
}

ParsedObject* LdParsedObject::clone() {
    return new (std::nothrow) LdParsedObject(getCommandToken(), &lds, getAdapter());
}

unsigned char LdParsedObject::getLdNumber(unsigned char index) const {
    return index < lds.count() ? lds.get(index) : LdObjectsParser::kAllLds;
}

ParsedObject* LdInfoParsedObject::clone() {
    return new (std::nothrow) LdInfoParsedObject(getCommandToken(), &lds, force, getAdapter());
}

Parser* LdInfoParser::create(unsigned short commandToken) { return new (std::nothrow) LdInfoParser(commandToken); }

ArrayList<unsigned short>* LdInfoParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDINFO, TOKEN_DISCARDPRESERVEDCACHE});
}

LdInfoParser::LdInfoParser(unsigned short commandToken) : LdObjectsParser(commandToken), force(0) {
    addKeyword("LDInfo", TOKEN_LDINFO);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("force", TOKEN_FORCE);
    addHandler(TOKEN_FORCE, bind(this, &LdInfoParser::handleForce));
}

int LdInfoParser::handleForce(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force = 1;
    return 0;
}

ArrayList<ParsedObject*>* LdInfoParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0 || lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdInfoParsedObject(getCommandToken(), &lds, force, adapter);
    });
}
