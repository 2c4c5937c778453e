/*
 * Turns the adapter count command into a list with a single record, where the other commands build
 * one per adapter. The syntax check and the token pass must both succeed before the record is
 * made; a failure at any step gives null.
 */
#include "parsers/AdpCount.h"

#include <new>

#include "cli/ParserFactory.h"
#include "TokenIds.h"

namespace {
// Marks the record as belonging to no particular adapter.
const unsigned char kNoAdapter = 255;
}

AdpCountParser::AdpCountParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    keywords = new (std::nothrow) ArrayList<Token*>(4);
}

Parser* AdpCountParser::create(unsigned short commandToken) { return new (std::nothrow) AdpCountParser(commandToken); }

ArrayList<unsigned short>* AdpCountParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPCOUNT}); }

ArrayList<ParsedObject*>* AdpCountParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    ArrayList<ParsedObject*>* records = new (std::nothrow) ArrayList<ParsedObject*>(1);
    if (!records) return nullptr;
    ParsedObject* record = new (std::nothrow) AdpCountParsedObject(commandToken, kNoAdapter);
    // The test for null comes first, so a null record is never added. When adding fails, the list
    // does not hold the record, and both must be freed here.
    if (!record || records->add(record) != 0) {
        delete record;
        delete records;
        return nullptr;
    }
    return records;
}

AdpCountParsedObject::AdpCountParsedObject(unsigned short commandTokenArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg) {}

ParsedObject* AdpCountParsedObject::clone() { return nullptr; }

static ParserFactoryRegistration<AdpCountParser> s_adpCountRegistration;
