// Controller diagnostic command: parser and record.
#include "parsers/AdpDiag.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
// This static object is constructed at program start and names the parser type whose create and
// commandIds serve this command.
ParserFactoryRegistration<AdpDiagParser> adpDiagRegistration;
}  // namespace

ParsedObject* AdpDiagParsedObject::clone() {
    return new (std::nothrow) AdpDiagParsedObject(getCommandToken(), seconds, getAdapter());
}

Parser* AdpDiagParser::create(unsigned short commandToken) { return new (std::nothrow) AdpDiagParser(commandToken); }

ArrayList<unsigned short>* AdpDiagParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPDIAG}); }

// Twenty seconds is used when the command line gives no number, as handleCommand overwrites it
// only when one follows the command word.
AdpDiagParser::AdpDiagParser(unsigned short commandTokenArg) : Parser(commandTokenArg), seconds(20) {
    addKeyword("AdpDiag", TOKEN_ADPDIAG);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_ADPDIAG, bind(this, &AdpDiagParser::handleCommand));
}

// Some word must follow the command word, or the parse fails. A number becomes the duration and is
// marked used; another word is left unmarked. So "-AdpDiag 45 -a0" stores 45, and "-AdpDiag -a0"
// keeps 20.
int AdpDiagParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ADPDIAG) != 0) return -1;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    if (!next) return -1;
    int v = 0;
    if (ParserUtil::numberValue(next, &v)) {
        seconds = v;
        next->setUsed(true);
    }
    return 0;
}

ArrayList<ParsedObject*>* AdpDiagParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // The handlers have run by now, so every record gets the final duration.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpDiagParsedObject(getCommandToken(), seconds, adapter);
    });
}
