// Controller firmware flash command: parser and record.
#include "parsers/AdpFwFlash.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<AdpFlashParser> adpFlashRegistration;
}  // namespace

// The parameter order differs from the member order: fwType comes last, after the adapter. Four
// parameters are unsigned char, so two swapped arguments would compile without an error; check
// both callers, clone() and parse(), when changing it.
AdpFwFlashPo::AdpFwFlashPo(unsigned short commandTokenArg, const string& fileNameArg, unsigned char noSigChkArg,
                           unsigned char noVerChkArg, unsigned char adapterArg, unsigned char fwTypeArg)
    : ParsedObject(commandTokenArg, adapterArg), fileName(fileNameArg), fwType(fwTypeArg), noSigChk(noSigChkArg),
      noVerChk(noVerChkArg) {}

ParsedObject* AdpFwFlashPo::clone() {
    return new (std::nothrow) AdpFwFlashPo(getCommandToken(), fileName, noSigChk, noVerChk, getAdapter(), fwType);
}

Parser* AdpFlashParser::create(unsigned short commandToken) { return new (std::nothrow) AdpFlashParser(commandToken); }

ArrayList<unsigned short>* AdpFlashParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPFWFLASH}); }

// Type 0 and both flags at 0 are what the records carry when the matching options are absent.
AdpFlashParser::AdpFlashParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), fwType(0), noSigChk(0), noVerChk(0) {
    addKeyword("AdpFwFlash", TOKEN_ADPFWFLASH);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("f", TOKEN_FILE);
    addKeyword("fwtype", TOKEN_FWTYPE);
    addHandler(TOKEN_ADPFWFLASH, bind(this, &AdpFlashParser::flagHandler));
    addHandler(TOKEN_FILE, bind(this, &AdpFlashParser::fileHandler));
    addHandler(TOKEN_FWTYPE, bind(this, &AdpFlashParser::typeHandler));
}

// The command word; both check flags may stand anywhere after it.
int AdpFlashParser::flagHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ADPFWFLASH) != 0) return -1;
    // The counter is wider than position, so that position + 1 cannot wrap to 0 for position 255.
    for (unsigned int k = position + 1u; k < tokens->count(); ++k) {
        Token* t = tokens->get(static_cast<unsigned char>(k));
        // This constructor binds no handler to the two flags, so this scan is what records them
        // and marks them used. Their order does not matter, and repeating one changes nothing.
        if (t->getId() == TOKEN_NOSIGCHK) {
            t->setUsed(true);
            noSigChk = 1;
        } else if (t->getId() == TOKEN_NOVERCHK) {
            t->setUsed(true);
            noVerChk = 1;
        }
    }
    return 0;
}

// Marks the option word used, then requires a text constant directly after it. The name is stored
// only when its text can be read, so a failed call leaves fileName unchanged.
int AdpFlashParser::fileHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* option = ParserUtil::tokenAt(tokens, position);
    if (!option) return -1;
    option->setUsed(true);
    Token* name = ParserUtil::tokenAt(tokens, position + 1u);
    if (!name || name->getId() != TOKEN_ALPHANUM_CONSTANT) return -1;
    const string* text = ParserUtil::textValue(name);
    if (!text) return -1;
    name->setUsed(true);
    fileName = *text;
    return 0;
}

int AdpFlashParser::typeHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* option = ParserUtil::tokenAt(tokens, position);
    if (!option) return -1;
    option->setUsed(true);
    // Checked whole: a number cut to 8 bits would flash another firmware type.
    unsigned int value = 0;
    // The limit equals the largest unsigned char, so the cast below loses nothing: 255 stays 255,
    // while 256 would have turned into 0.
    if (ParserUtil::takeNumber(tokens, position, 0xFF, &value) != 0) return -1;
    fwType = static_cast<unsigned char>(value);
    return 0;
}

ArrayList<ParsedObject*>* AdpFlashParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    // A failure in any handler ends the command here, before a single flash record exists.
    if (parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) AdpFwFlashPo(commandToken, fileName, noSigChk, noVerChk, adapter, fwType);
    });
}
