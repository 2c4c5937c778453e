/*
 * Turns a direct mapping command into one record per adapter. The constructor binds a single
 * handler to the three option ids, and that handler stores the id it meets in operation_. parse()
 * must run parseTokens before it builds records, because each record takes the value operation_
 * has at that moment.
 */
#include "parsers/PdMapping.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

namespace {
ParserFactoryRegistration<PdMappingParser> pdMappingRegistration;
}

ParsedObject* PdMappingParsedObject::clone() {
    return new (std::nothrow) PdMappingParsedObject(getCommandToken(), operation_, getAdapter());
}

Parser* PdMappingParser::create(unsigned short commandToken) {
    return new (std::nothrow) PdMappingParser(commandToken);
}
ArrayList<unsigned short>* PdMappingParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_DIRECTPDMAPPING});
}

// operation_ starts at 0, which is none of the option ids, so 0 means that no option handler has
// run.
PdMappingParser::PdMappingParser(unsigned short commandTokenArg) : Parser(commandTokenArg), operation_(0) {
    addKeyword("DirectPdmapping", TOKEN_DIRECTPDMAPPING);
    addKeyword("Dsply", TOKEN_DISPLAY);
    addKeyword("Enbl", TOKEN_ENABLE);
    addKeyword("Dsbl", TOKEN_DISABLE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    for (unsigned short id : {TOKEN_DISPLAY, TOKEN_ENABLE, TOKEN_DISABLE})
        addHandler(id, bind(this, &PdMappingParser::optionHandler));
}

int PdMappingParser::optionHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    // The token id is stored as it is, so no mapping table is needed; a later option replaces an
    // earlier one.
    operation_ = token->getId();
    token->setUsed(true);
    return 0;
}

// A syntax error or a -1 from parseTokens gives nullptr before a record is made.
ArrayList<ParsedObject*>* PdMappingParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) PdMappingParsedObject(commandToken, operation_, adapter);
    });
}
