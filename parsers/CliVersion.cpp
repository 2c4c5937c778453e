/*
 * Parses the version command and notes which kind of version was asked for. One table links option
 * tokens to kinds: the constructor walks it to register handlers, and handleKind walks it again to
 * translate the token found. The kind is kept in the parser until parse() copies it into a record
 * for each adapter.
 */
#include "parsers/CliVersion.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<CliVersionParser> cliVersionParserRegistration;

struct KindOption {
    unsigned short token;
    unsigned char kind;
};
// A new kind needs a row here and also an addKeyword call in the constructor, since the keyword
// texts are not in this table.
const KindOption kKindOptions[] = {
    {TOKEN_CTRL, VERSION_KIND_CTRL},     {TOKEN_CLI, VERSION_KIND_CLI}, {TOKEN_UEFI, VERSION_KIND_UEFI},
    {TOKEN_DRIVER, VERSION_KIND_DRIVER}, {TOKEN_PD, VERSION_KIND_PD},
};
}  // namespace

ParsedObject* CliVersionPo::clone() { return new (std::nothrow) CliVersionPo(getCommandToken(), kind_, getAdapter()); }

Parser* CliVersionParser::create(unsigned short commandToken) {
    return new (std::nothrow) CliVersionParser(commandToken);
}

ArrayList<unsigned short>* CliVersionParser::commandIds() { return newArrayList<unsigned short>({TOKEN_CLIVERSION}); }

// The kind starts as VERSION_KIND_NONE, and records carry that value if no kind option is handled.
CliVersionParser::CliVersionParser(unsigned short commandTokenArg) : Parser(commandTokenArg), kind_(VERSION_KIND_NONE) {
    addKeyword("Version", TOKEN_CLIVERSION);
    addKeyword("ctrl", TOKEN_CTRL);
    addKeyword("cli", TOKEN_CLI);
    addKeyword("driver", TOKEN_DRIVER);
    addKeyword("pd", TOKEN_PD);
    addKeyword("uEfi", TOKEN_UEFI);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    for (const KindOption& option : kKindOptions) addHandler(option.token, bind(this, &CliVersionParser::handleKind));
}

int CliVersionParser::handleKind(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    // For example, TOKEN_DRIVER matches the fourth row and sets kind_ to 4. A later kind option
    // overwrites an earlier one.
    for (const KindOption& option : kKindOptions) {
        if (token->getId() != option.token) continue;
        token->setUsed(true);
        kind_ = option.kind;
        return 0;
    }
    // A token outside the table is refused without being marked used, and kind_ keeps its value.
    return -1;
}

ArrayList<ParsedObject*>* CliVersionParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) CliVersionPo(commandToken, kind_, adapter);
    });
}
