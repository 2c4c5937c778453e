// Settings verification command: parser and record.
#include "parsers/AdpSetVerify.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
// Constructed during static initialization, so it must not depend on registrations in other source
// files having run first; C++ leaves that order open.
ParserFactoryRegistration<AdpVerifyParser> adpVerifyRegistration;
}  // namespace

AdpSetVerifyPo::AdpSetVerifyPo(unsigned short commandTokenArg, const string& fileNameArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), fileName(fileNameArg) {}

// Passes on the token, file name and adapter of this record. The nothrow form returns null when
// the record cannot be allocated, so callers need to check the result.
ParsedObject* AdpSetVerifyPo::clone() {
    return new (std::nothrow) AdpSetVerifyPo(getCommandToken(), fileName, getAdapter());
}

Parser* AdpVerifyParser::create(unsigned short commandToken) {
    return new (std::nothrow) AdpVerifyParser(commandToken);
}

ArrayList<unsigned short>* AdpVerifyParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPSETVERIFY}); }

AdpVerifyParser::AdpVerifyParser(unsigned short commandTokenArg) : Parser(commandTokenArg) {
    addKeyword("AdpSetVerify", TOKEN_ADPSETVERIFY);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("f", TOKEN_FILE);
    // The handler is a shared ParserUtil function, not a member, so the file name is not kept in
    // this parser; parse fetches it through ParserUtil::getFileName.
    addHandler(TOKEN_FILE, bindFunction(&ParserUtil::fileNameHandler));
}

ArrayList<ParsedObject*>* AdpVerifyParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Read only after parseTokens has succeeded. The lambda below captures this local by
    // reference, so it must not be called once parse has returned.
    string fileName = ParserUtil::getFileName();
    return recordsPerAdapter([this, &fileName](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpSetVerifyPo(commandToken, fileName, adapter);
    });
}
