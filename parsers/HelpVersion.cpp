/*
 * Parses the version and help commands, which share a parser but build their records differently.
 * onCommandWord looks at the command word together with the word after it and keeps a string found
 * there as the topic. For the version command parse() ignores the outcome of the walk and makes
 * one record per adapter; for help it makes a single record and falls back to a default topic when
 * the walk fails.
 */
#include "parsers/HelpVersion.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

AppVersionParser::AppVersionParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("v", TOKEN_APPVERSION);
    for (unsigned short id : {TOKEN_APPVERSION, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK}) {
        addHandler(id, bind(this, &AppVersionParser::onCommandWord));
    }
}

Parser* AppVersionParser::create(unsigned short commandToken) {
    return new (std::nothrow) AppVersionParser(commandToken);
}

ArrayList<unsigned short>* AppVersionParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_APPVERSION, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK});
}

int AppVersionParser::onCommandWord(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    // A range test, which relies on the four command ids being consecutive in TokenIds.h, from
    // TOKEN_APPVERSION to TOKEN_Q_MARK. An id placed between them would be accepted too.
    if (token == nullptr || token->getId() < TOKEN_APPVERSION || token->getId() > TOKEN_Q_MARK) return -1;
    token->setUsed(true);
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    // A command word with nothing after it also gives -1; parse() copes with that for both kinds
    // of command.
    if (next == nullptr) return -1;
    // The adapter token is deliberately not marked used, so that its own handler can still take
    // it.
    if (next->getId() == TOKEN_ADAPTER) return 0;
    if (next->getId() == TOKEN_ALPHANUM_CONSTANT) {
        const string* text = ParserUtil::textValue(next);
        topic = text ? *text : string();
        // The topic word is consumed here along with the command word, so it needs no handler of
        // its own.
        next->setUsed(true);
        return 0;
    }
    return -1;
}

ArrayList<ParsedObject*>* AppVersionParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    int walk = parseTokens(tokens);
    if (commandToken == TOKEN_APPVERSION) {
        // The walk's result does not matter: an option it stopped at names no adapter.
        if (adapters.count() == 0 && adapters.add(0) != 0) return nullptr;
        return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
            return new (std::nothrow) AppVersionParsedObject(commandToken, topic, adapter);
        });
    }
    // A bare help word has no following token, so its handler returns -1 and the topic becomes
    // "default". A walk that fails after a topic was read replaces that topic as well.
    if (walk == -1) topic = "default";
    ArrayList<ParsedObject*>* records = new (std::nothrow) ArrayList<ParsedObject*>(1);
    if (records == nullptr) return nullptr;
    ParsedObject* record = new (std::nothrow) AppVersionParsedObject(commandToken, topic, 0);
    if (record == nullptr || records->add(record) != 0) {
        // Until add succeeds the list does not hold the record, so both are freed separately;
        // record may be null here.
        delete record;
        delete records;
        return nullptr;
    }
    return records;
}

AppVersionParsedObject::AppVersionParsedObject(unsigned short commandTokenArg, const string& topicWord,
                                               unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), topic(topicWord) {}

ParsedObject* AppVersionParsedObject::clone() {
    return new (std::nothrow) AppVersionParsedObject(getCommandToken(), topic, getAdapter());
}

static ParserFactoryRegistration<AppVersionParser> s_appVersionRegistration;
