#include "ObjNumber.h"
#include "ParserFactory.h"
#include "ParserUtil.h"
#include <new>


ParsedObject* ObjNumberParsedObject::clone() {
    return new (std::nothrow) ObjNumberParsedObject(getCommandToken(), getAdapter());
}

Parser* ObjNumberParser::create(unsigned short commandToken) {
    return new (std::nothrow) ObjNumberParser(commandToken);
}

ArrayList<unsigned short>* ObjNumberParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDGETNUM, TOKEN_PDGETNUM});
}

ObjNumberParser::ObjNumberParser(unsigned short commandToken) : Parser(commandToken) {
    addKeyword("LDGetNum", TOKEN_LDGETNUM);
    addKeyword("PDGetNum", TOKEN_PDGETNUM);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addHandler(TOKEN_LDGETNUM, bind(this, &ObjNumberParser::countCommandHandler));
    addHandler(TOKEN_PDGETNUM, bind(this, &ObjNumberParser::countCommandHandler));
}

int ObjNumberParser::countCommandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (!token || (token->getId() != TOKEN_LDGETNUM && token->getId() != TOKEN_PDGETNUM)) return -1;
    token->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* ObjNumberParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    ArrayList<ParsedObject*>* records = newRecordList();
    if (!records) return nullptr;
    for (unsigned int k = 0; k < adapters.count(); ++k) {
        ParsedObject* record = new (std::nothrow) ObjNumberParsedObject(commandToken, adapters.get((unsigned char)k));
        if (!record || records->add(record) != 0) {
            delete record;
            break;
        }
    }
    return records;
}

static ParserFactoryRegistration<ObjNumberParser> objNumberParserRegistration;
