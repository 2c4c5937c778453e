#include "AdpCount.h"

#include <new>

#include "ParserFactory.h"
#include "TokenIds.h"

namespace {
const unsigned char kNoAdapter = 255;
}

AdpCountParser::AdpCountParser(unsigned short commandToken) : Parser(commandToken) {
    keywords = new (std::nothrow) ArrayList<Token*>(4);
    addHandler(TOKEN_ADPCOUNT, bind(this, &AdpCountParser::adpCountHandler));
}

Parser* AdpCountParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpCountParser(commandToken);
}

ArrayList<unsigned short>* AdpCountParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPCOUNT});
}

int AdpCountParser::adpCountHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = tokens->get(position);
    if (token->getId() != TOKEN_ADPCOUNT) return -1;
    token->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* AdpCountParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    ArrayList<ParsedObject*>* records = new (std::nothrow) ArrayList<ParsedObject*>(1);
    if (!records) return nullptr;
    ParsedObject* record = new (std::nothrow) AdpCountParsedObject(commandToken, kNoAdapter);
    if (!record || records->add(record) != 0) {
        delete record;
        delete records;
        return nullptr;
    }
    return records;
}

AdpCountParsedObject::AdpCountParsedObject(unsigned short commandToken, unsigned char adapter)
    : ParsedObject(commandToken, adapter) {}

ParsedObject* AdpCountParsedObject::clone() { return nullptr; }

static ParserFactoryRegistration<AdpCountParser> s_adpCountRegistration;
