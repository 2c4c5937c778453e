/*
 * Turns a command's token list into handler calls. The constructor gives each parser entries for
 * its own command token and the two adapter options, and derived parsers add theirs with
 * addHandler. parseTokens then walks the list, picks a handler by token id and passes it the
 * token's position; handlers mark what they consume, so the walk passes over it later. The adapter
 * numbers gathered on the way decide how many records recordsPerAdapter makes.
 */
#include "cli/Parser.h"

#include "util/CtMessage.h"
#include "cli/ParsedObject.h"
#include "cli/ParserUtil.h"

Parser::Parser(unsigned short token)
    : keywords(nullptr), adapters(4), commandToken(token), handlerCount(0), tableOverflow_(false) {
    for (unsigned int k = 0; k < kMaxHandlers; ++k) {
        handlers[k].tokenId = 0;
    }
    defaultHandler = bind(this, &Parser::unexpectedTokenHandler);
    // These entries go in before those of a derived class, because base constructors run first;
    // findHandler searches from the newest entry, so a derived parser can override them by adding
    // the same id.
    addHandler(token, bind(this, &Parser::commandTokenHandler));
    addHandler(TOKEN_ADAPTER, bind(this, &Parser::adapterHandler));
    addHandler(TOKEN_ALL_ADAPTER, bind(this, &Parser::allAdaptersHandler));
}

Parser::~Parser() { deleteAll(keywords); }

int Parser::addHandler(unsigned short tokenId, const ParserHandler& handler) {
    if (handlerCount >= kMaxHandlers) {
        tableOverflow_ = true;
        return -1;
    }
    handlers[handlerCount].tokenId = tokenId;
    handlers[handlerCount].handler = handler;
    ++handlerCount;
    return 0;
}

ParserHandler Parser::findHandler(unsigned short tokenId) const {
    // The index is signed because the countdown ends at -1, which an unsigned one would never
    // reach.
    for (int k = static_cast<int>(handlerCount) - 1; k >= 0; --k) {
        if (handlers[k].tokenId == tokenId) {
            return handlers[k].handler;
        }
    }
    return defaultHandler;
}

int Parser::parseTokens(ArrayList<Token*>* tokens) {
    // A parser whose table could not take all its handlers would misread the command.
    if (tableOverflow_ || tokens == nullptr) {
        return -1;
    }
    ArrayListIterator<Token*> it(tokens, 0);
    for (it.reset(); !it.atEnd(); it.next()) {
        Token* token = it.current();
        if (token == nullptr || token->isUsed()) {
            continue;
        }
        int result = findHandler(token->getId())(tokens, it.position());
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int Parser::commandTokenHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, commandToken);
}

int Parser::adapterHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) {
        return -1;
    }
    token->setUsed(true);
    // Takes the run of numbers after the option: for option, 0, 1, keyword it stores adapters 0
    // and 1 and stops at the keyword, which stays unused for the walk. With no number it still
    // returns 0 and adds no adapter.
    for (unsigned int k = position + 1u; k < tokens->count(); ++k) {
        Token* number = tokens->get(static_cast<unsigned char>(k));
        int value = 0;
        if (!ParserUtil::numberValue(number, &value)) {
            break;
        }
        if (value < 0 || value > kMaxAdapter) {
            printMessage(kMsgText, "Invalid Adapter number.\n");
            return -1;
        }
        if (adapters.addUnique(static_cast<unsigned char>(value), true) != 0) {
            return -1;
        }
        number->setUsed(true);
    }
    return 0;
}

int Parser::allAdaptersHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) {
        return -1;
    }
    // 252 lies above kMaxAdapter (250), so it cannot be confused with a number taken by
    // adapterHandler.
    if (adapters.add(ParsedObject::kAllAdapters) != 0) {
        return -1;
    }
    token->setUsed(true);
    return 0;
}

int Parser::unexpectedTokenHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) {
        return 0;
    }
    int value = 0;
    if (ParserUtil::numberValue(token, &value)) {
        printMessage(kMsgUnexpectedParameterGivenCommand, value);
    } else {
        printMessage(kMsgUnexpectedParameterGivenCommandLine, ParserUtil::tokenText(token));
    }
    // A stray token is reported but does not fail the parse, since 0 lets the walk go on.
    return 0;
}

void Parser::addKeyword(const char* text, unsigned short tokenId) {
    if (keywords == nullptr) {
        keywords = new ArrayList<Token*>(4);
        if (keywords == nullptr) {
            return;
        }
    }
    Token* token = new Token(tokenId, new TokenValueStr(string(text)));
    // When the list does not take the token, it is still owned here.
    if (token != nullptr && keywords->add(token) != 0) {
        delete token;
    }
}

ArrayList<ParsedObject*>* Parser::newRecordList() { return new ArrayList<ParsedObject*>(adapters.count()); }
