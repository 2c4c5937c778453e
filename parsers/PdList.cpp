// Drive list command: parser and record.
#include "PdList.h"

#include <new>

#include "ParserFactory.h"

namespace {
const unsigned short kTokenPdList = 36;
const unsigned short kTokenPreservedCacheList = 94;
const unsigned short kTokenAdapter = 532;
const unsigned short kTokenAllAdapters = 533;
ParserFactoryRegistration<PdListParser> pdListRegistration;
}  // namespace

ParsedObject* PdListParsedObject::clone() {
    return new (std::nothrow) PdListParsedObject(getCommandToken(), getAdapter());
}

Parser* PdListParser::create(unsigned short commandToken) {
    return new (std::nothrow) PdListParser(commandToken);
}

ArrayList<unsigned short>* PdListParser::commandIds() {
    ArrayList<unsigned short>* ids = new (std::nothrow) ArrayList<unsigned short>(4);
    if (!ids) return nullptr;
    ids->add(kTokenPdList);
    ids->add(kTokenPreservedCacheList);
    return ids;
}

PdListParser::PdListParser(unsigned short commandToken) : Parser(commandToken) {
    addKeyword("PDLIST", kTokenPdList);
    addKeyword("aAll", kTokenAllAdapters);
    addKeyword("a", kTokenAdapter);
}

ArrayList<ParsedObject*>* PdListParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    ArrayList<ParsedObject*>* records = newRecordList();
    if (!records) return nullptr;
    for (unsigned char i = 0; i < adapters.count(); ++i)
        records->add(new (std::nothrow) PdListParsedObject(commandToken, adapters.get(i)));
    return records;
}
