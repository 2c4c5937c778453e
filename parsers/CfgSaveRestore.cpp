/*
 * Turns a configuration save or restore command line into one record per adapter. The constructor
 * sets up the keywords and handlers; parse() then checks the syntax, lets the handlers walk the
 * tokens and builds the records. The file name does not pass through this class's own fields:
 * ParserUtil's handler takes it and parse() fetches it from there, so the walk must come first.
 */
#include "parsers/CfgSaveRestore.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<CfgSaveRestoreParser> cfgSaveRestoreRegistration;
}  // namespace

ParsedObject* CfgSaveRestorePo::clone() {
    return new (std::nothrow) CfgSaveRestorePo(getCommandToken(), fileName_, getAdapter());
}

Parser* CfgSaveRestoreParser::create(unsigned short commandToken) {
    return new (std::nothrow) CfgSaveRestoreParser(commandToken);
}

ArrayList<unsigned short>* CfgSaveRestoreParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGSAVE, TOKEN_ADPCFGRESTORE});
}

CfgSaveRestoreParser::CfgSaveRestoreParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("CfgSave", TOKEN_ADPCFGSAVE);
    addKeyword("CfgRestore", TOKEN_ADPCFGRESTORE);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("f", TOKEN_FILE);
    addHandler(TOKEN_ADPCFGSAVE, bind(this, &CfgSaveRestoreParser::onCommand));
    addHandler(TOKEN_ADPCFGRESTORE, bind(this, &CfgSaveRestoreParser::onCommand));
    // A plain function rather than a bound method, so this handler has no access to the parser
    // object.
    addHandler(TOKEN_FILE, ParserHandler::bindFunction(&ParserUtil::fileNameHandler));
}

// Accepts either command word: takeKeyword gives 0 on a match, so the restore test runs only when
// the save test has failed, and its result is the final answer.
int CfgSaveRestoreParser::onCommand(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ADPCFGSAVE) == 0) return 0;
    return ParserUtil::takeKeyword(tokens, position, TOKEN_ADPCFGRESTORE);
}

ArrayList<ParsedObject*>* CfgSaveRestoreParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0) return nullptr;
    // Read once after the walk, then copied into each record.
    string fileName = ParserUtil::getFileName();
    return recordsPerAdapter([this, &fileName](unsigned char adapter) -> ParsedObject* {
        // Save and restore records differ only in commandToken, which was fixed when the parser
        // was constructed and is not set by onCommand.
        return new (std::nothrow) CfgSaveRestorePo(commandToken, fileName, adapter);
    });
}
