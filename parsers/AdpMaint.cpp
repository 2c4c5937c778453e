// Controller maintenance commands: parsers and records.
#include "parsers/AdpMaint.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpShutDownParser> adpShutDownRegistration;
ParserFactoryRegistration<AdpCacheFlushParser> adpCacheFlushRegistration;
ParserFactoryRegistration<AdpFacDefSetParser> adpFacDefSetRegistration;
}  // namespace

// Registers the command word under the token passed in, so a derived parser supplies only its word
// and makeRecord. A derived class that needs a handler adds it in its own constructor, as
// AdpCacheFlushParser does.
AdpMaintParser::AdpMaintParser(unsigned short commandTokenArg, const char* commandWord) : Parser(commandTokenArg) {
    addKeyword(commandWord, commandTokenArg);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
}

ArrayList<ParsedObject*>* AdpMaintParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // makeRecord is virtual and picks the record type of the derived parser. It is called from
    // here and not from the constructor, where the derived version would not yet be in place.
    return recordsPerAdapter([this](unsigned char adapter) { return makeRecord(adapter); });
}

Parser* AdpShutDownParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpShutDownParser(commandToken);
}

ArrayList<unsigned short>* AdpShutDownParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPSHUTDOWN}); }

AdpShutDownParser::AdpShutDownParser(unsigned short commandTokenArg) : AdpMaintParser(commandTokenArg, "ADPSHUTDOWN") {}

ParsedObject* AdpShutDownParser::makeRecord(unsigned char adapter) {
    // Uses the fixed token, so the record's command does not depend on the value given to the
    // constructor.
    return new (std::nothrow) AdpShutDownParsedObject(TOKEN_ADPSHUTDOWN, adapter);
}

Parser* AdpCacheFlushParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpCacheFlushParser(commandToken);
}

ArrayList<unsigned short>* AdpCacheFlushParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPCACHEFLUSH});
}

AdpCacheFlushParser::AdpCacheFlushParser(unsigned short commandTokenArg)
    : AdpMaintParser(commandTokenArg, "AdpCacheFlush") {
    // The only one of the three parsers here that binds a handler to its command word.
    addHandler(TOKEN_ADPCACHEFLUSH, bind(this, &AdpCacheFlushParser::handleCommand));
}

// Runs during parseTokens, before makeRecord reads commandToken. A different word at this position
// gives -1 and parse returns null.
int AdpCacheFlushParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ADPCACHEFLUSH) != 0) return -1;
    commandToken = TOKEN_ADPCACHEFLUSH;
    return 0;
}

ParsedObject* AdpCacheFlushParser::makeRecord(unsigned char adapter) {
    return new (std::nothrow) AdpCacheFlushParsedObject(commandToken, adapter);
}

Parser* AdpFacDefSetParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpFacDefSetParser(commandToken);
}

ArrayList<unsigned short>* AdpFacDefSetParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPFACDEFSET});
}

AdpFacDefSetParser::AdpFacDefSetParser(unsigned short commandTokenArg)
    : AdpMaintParser(commandTokenArg, "AdpFacDefSet") {}

ParsedObject* AdpFacDefSetParser::makeRecord(unsigned char adapter) {
    // The token is the inherited one, as this class has no handler that sets it.
    return new (std::nothrow) AdpFacDefSetPo(commandToken, adapter);
}
