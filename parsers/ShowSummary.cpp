/*
 * Parses the summary command into records that name an adapter and say whether the report goes to
 * a file. handleCommand sets the file flag by looking one token ahead, while
 * ParserUtil::fileNameHandler takes the name itself; parse brings the two together in each record.
 */
#include "parsers/ShowSummary.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<ShowSummaryParser> showSummaryParserRegistration;
}  // namespace

ParsedObject* ShowSummaryPo::clone() {
    return new (std::nothrow) ShowSummaryPo(getCommandToken(), fileName, toFile, getAdapter());
}

Parser* ShowSummaryParser::create(unsigned short commandToken) {
    return new (std::nothrow) ShowSummaryParser(commandToken);
}

ArrayList<unsigned short>* ShowSummaryParser::commandIds() { return newArrayList<unsigned short>({TOKEN_SHOWSUMMARY}); }

ShowSummaryParser::ShowSummaryParser(unsigned short commandTokenArg) : LdObjectsParser(commandTokenArg), toFile(0) {
    addKeyword("ShowSummary", TOKEN_SHOWSUMMARY);
    addKeyword("f", TOKEN_FILE);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_SHOWSUMMARY, bind(this, &ShowSummaryParser::handleCommand));
    addHandler(TOKEN_FILE, ParserHandler::bindFunction(&ParserUtil::fileNameHandler));
}

int ShowSummaryParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_SHOWSUMMARY) != 0) return -1;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    if (next == nullptr) return -1;
    if (next->getId() == TOKEN_FILE) toFile = 1;
    // Looking ahead must not claim the token: its own handler still has to take it.
    next->setUsed(false);
    return 0;
}

ArrayList<ParsedObject*>* ShowSummaryParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    // Must follow parseTokens: the file handler is no member of this class, so the name is fetched
    // from ParserUtil.
    string fileName = ParserUtil::getFileName();
    return recordsPerAdapter([this, &fileName](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) ShowSummaryPo(commandToken, fileName, toFile, adapter);
    });
}
