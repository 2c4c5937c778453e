/*
 * Parses the foreign configuration command, with its sub-command, an optional configuration index
 * and an optional key text, into records for the adapters. The handlers store these values in the
 * parser, and parse() copies them into each record. A key therefore exists in several places for a
 * while: the scanned token, the parser and every record or clone. onKey() overwrites the token's
 * text as soon as it has been copied, while the parser and the records overwrite theirs when
 * destroyed.
 */
#include "parsers/CfgForeign.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<ForeignCfgParser> foreignCfgRegistration;
}  // namespace

// Writing through a volatile pointer keeps the compiler from dropping the stores as useless just
// before the text is freed. The callers that destroy a text test its length first, because an
// empty one has no first character to point to.
void wipeKeyText(apstring& text) {
    volatile char* p = &text[0];
    for (int k = 0; k < text.length(); ++k) p[k] = 0;
}

ForeignCfgParsedObject::ForeignCfgParsedObject(unsigned short commandTokenArg, unsigned short subCommand,
                                               unsigned char configIndex, const apstring& keyText,
                                               unsigned char keyKindArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), keyKind(keyKindArg), subCommand_(subCommand),
      configIndex_(configIndex), keyText_(keyText) {}

ForeignCfgParsedObject::~ForeignCfgParsedObject() {
    if (keyText_.length() > 0) wipeKeyText(keyText_);
}

// Gives the clone its own key text, which the clone's destructor then has to wipe as well.
ParsedObject* ForeignCfgParsedObject::clone() {
    return new (std::nothrow)
        ForeignCfgParsedObject(getCommandToken(), subCommand_, configIndex_, keyText_, keyKind, getAdapter());
}

Parser* ForeignCfgParser::create(unsigned short commandToken) {
    return new (std::nothrow) ForeignCfgParser(commandToken);
}

ArrayList<unsigned short>* ForeignCfgParser::commandIds() { return newArrayList<unsigned short>({TOKEN_ADPFRNCFG}); }

// An index of 255 selects every foreign configuration, so leaving the number out means all of
// them. Key kind 0 means that no key was typed.
ForeignCfgParser::ForeignCfgParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), subCommand_(0), configIndex_(255), keyKind_(0) {
    addKeyword("CfgForeign", TOKEN_ADPFRNCFG);
    addKeyword("Scan", TOKEN_SCAN);
    addKeyword("Dsply", TOKEN_DISPLAY);
    addKeyword("Preview", TOKEN_PREVIEW);
    addKeyword("Import", TOKEN_IMPORT);
    addKeyword("Clear", TOKEN_CLEAR);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    for (unsigned short id : {TOKEN_SCAN, TOKEN_DISPLAY, TOKEN_PREVIEW, TOKEN_IMPORT, TOKEN_CLEAR})
        addHandler(id, bind(this, &ForeignCfgParser::onSubCommand));
    addHandler(TOKEN_SECURITYKEY, bind(this, &ForeignCfgParser::onKey));
    addHandler(TOKEN_PASSPHRASE, bind(this, &ForeignCfgParser::onKey));
}

ForeignCfgParser::~ForeignCfgParser() {
    if (keyText_.length() > 0) wipeKeyText(keyText_);
}

// Scan takes no index and returns early. The other sub-commands need a following token: a number
// becomes the index, so 2 after Import selects 2, while another kind of token stays unused and the
// index remains 255.
int ForeignCfgParser::onSubCommand(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    unsigned short id = t->getId();
    if (id != TOKEN_SCAN && id != TOKEN_DISPLAY && id != TOKEN_PREVIEW && id != TOKEN_IMPORT && id != TOKEN_CLEAR)
        return -1;
    t->setUsed(true);
    subCommand_ = id;
    if (id == TOKEN_SCAN) return 0;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    if (!next) return -1;
    int value = 0;
    if (ParserUtil::numberValue(next, &value)) {
        configIndex_ = static_cast<unsigned char>(value);
        next->setUsed(true);
    }
    return 0;
}

// The next token must be a text constant; if it is absent or of another kind, the command fails.
// The kind is 1 for a pass phrase and 2 for the other registered word, the security key.
int ForeignCfgParser::onKey(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    keyKind_ = t->getId() == TOKEN_PASSPHRASE ? 1 : 2;
    t->setUsed(true);
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    if (!next) return -1;
    next->setUsed(true);
    const string* text = next->getId() == TOKEN_ALPHANUM_CONSTANT ? ParserUtil::textValue(next) : nullptr;
    if (!text) return -1;
    // Has to come before the wipe below, which destroys the characters being copied.
    keyText_ = *text;
    // The scanned copy is no longer needed: it does not outlive the parse with the key in it.
    wipeKeyText(const_cast<string&>(*text));
    return 0;
}

ArrayList<ParsedObject*>* ForeignCfgParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow)
            ForeignCfgParsedObject(commandToken, subCommand_, configIndex_, keyText_, keyKind_, adapter);
    });
}
