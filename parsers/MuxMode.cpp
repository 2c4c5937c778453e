// Connector mode commands: parser and record.
#include "parsers/MuxMode.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<MuxModeParser> muxModeRegistration;
}  // namespace

// A constructor cannot return an error, so a failed copy is recorded in valid_. Whoever builds a
// record has to check isValid before using it, as clone and parse do.
MuxModeParsedObject::MuxModeParsedObject(unsigned short commandTokenArg, unsigned short modeArg,
                                         ArrayList<unsigned char>& list, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), mode(modeArg), connectors(4), valid_(true) {
    for (unsigned int k = 0; k < list.count(); ++k) {
        if (connectors.add(list.get(static_cast<unsigned char>(k))) != 0) valid_ = false;
    }
}

ParsedObject* MuxModeParsedObject::clone() {
    MuxModeParsedObject* copy = new (std::nothrow)
        MuxModeParsedObject(getCommandToken(), mode, connectors, getAdapter());
    // A partly copied list would name fewer connectors than the original, so the copy is dropped
    // and the caller gets null.
    if (copy && !copy->valid_) {
        delete copy;
        return nullptr;
    }
    return copy;
}

unsigned char MuxModeParsedObject::getConnector(uint8_t index) {
    // The fallback equals the "all" entry, so an empty list reads as all connectors at index 0.
    // Loops have to stop at connectorCount, as 255 may also be a real entry.
    return index < connectors.count() ? connectors.get(index) : kAllConnectors;
}

Parser* MuxModeParser::create(unsigned short commandToken) { return new (std::nothrow) MuxModeParser(commandToken); }

ArrayList<unsigned short>* MuxModeParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_MUXSETMODE, TOKEN_MUXGETMODE});
}

MuxModeParser::MuxModeParser(unsigned short commandTokenArg) : Parser(commandTokenArg), mode(0), connectors(4) {
    // The mode words become keywords for the set command alone, since the get command has no mode
    // to choose. The handlers below are bound for both.
    if (commandTokenArg == TOKEN_MUXGETMODE) {
        addKeyword("MuxGetMode", TOKEN_MUXGETMODE);
    } else if (commandTokenArg == TOKEN_MUXSETMODE) {
        addKeyword("MuxSetMode", TOKEN_MUXSETMODE);
        addKeyword("Internal", TOKEN_MUXINTERNAL);
        addKeyword("External", TOKEN_MUXEXTERNAL);
        addKeyword("Auto", TOKEN_MUXAUTO);
    }
    addKeyword("Mux", TOKEN_MUXNUM);
    addKeyword("MuxAll", TOKEN_MUX_ALL);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_MUXGETMODE, bind(this, &MuxModeParser::parseCommandWord));
    addHandler(TOKEN_MUXSETMODE, bind(this, &MuxModeParser::parseCommandWord));
    addHandler(TOKEN_MUXNUM, bind(this, &MuxModeParser::parseConnectorList));
    addHandler(TOKEN_MUX_ALL, bind(this, &MuxModeParser::parseConnectorAll));
    addHandler(TOKEN_MUXINTERNAL, bind(this, &MuxModeParser::parseMode));
    addHandler(TOKEN_MUXEXTERNAL, bind(this, &MuxModeParser::parseMode));
    addHandler(TOKEN_MUXAUTO, bind(this, &MuxModeParser::parseMode));
}

int MuxModeParser::parseCommandWord(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || (t->getId() != TOKEN_MUXGETMODE && t->getId() != TOKEN_MUXSETMODE)) return -1;
    t->setUsed(true);
    return 0;
}

// Reads the run of number tokens that follows the keyword: for "-Mux 0,1" it appends 0 and then 1.
int MuxModeParser::parseConnectorList(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_MUXNUM) != 0) return -1;
    // The index is wider than position, so position 255 gives 256 instead of wrapping to 0.
    for (unsigned int k = position + 1u;; ++k) {
        Token* t = ParserUtil::tokenAt(tokens, k);
        // The end of the tokens or the first one that is not a number closes the list
        // successfully, even if no number was read.
        if (!t || t->getId() != TOKEN_NUMBER) return 0;
        int value = 0;
        if (!ParserUtil::numberValue(t, &value)) return -1;
        // A number cut to 8 bits would name another connector, and 255 would stand for all.
        if (value < 0 || value >= MuxModeParsedObject::kAllConnectors) return -1;
        if (connectors.add(static_cast<unsigned char>(value)) != 0) return -1;
        // Marked after the value is stored, so a number that was refused stays unused.
        t->setUsed(true);
    }
}

int MuxModeParser::parseConnectorAll(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_MUX_ALL) != 0) return -1;
    // "All" is stored as an ordinary entry of 255. The number list cannot produce it, because that
    // handler accepts 254 at most.
    return connectors.add(MuxModeParsedObject::kAllConnectors) == 0 ? 0 : -1;
}

int MuxModeParser::parseMode(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    unsigned short id = t->getId();
    if (id != TOKEN_MUXINTERNAL && id != TOKEN_MUXEXTERNAL && id != TOKEN_MUXAUTO) return -1;
    // Stores the token id itself. A later mode word overwrites an earlier one, and without any the
    // field stays 0.
    mode = id;
    t->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* MuxModeParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Runs once for each adapter. Every record copies the connector list, so none depends on the
    // parser's lifetime.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        MuxModeParsedObject* po = new (std::nothrow) MuxModeParsedObject(getCommandToken(), mode, connectors, adapter);
        // Null reports a failed list copy in the same way as a failed allocation.
        if (po && !po->isValid()) {
            delete po;
            return nullptr;
        }
        return po;
    });
}
