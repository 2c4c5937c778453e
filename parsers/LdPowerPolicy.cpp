/*
 * Parses the command that sets a power policy on virtual drives and builds one record per adapter.
 * One handler serves all the policy keywords and stores the id of the one it meets. parse() copies
 * that id and the drive list into the records once parseTokens() has succeeded.
 */
#include "parsers/LdPowerPolicy.h"

#include <new>

#include "TokenIds.h"

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"

namespace {
ParserFactoryRegistration<LdPowerPolicyParser> ldPowerPolicyRegistration;

// Used both to register the handler and to recognise its tokens, so a new policy needs an entry
// here as well as a keyword in the constructor.
const unsigned short kPolicies[] = {TOKEN_NONE, TOKEN_MAX, TOKEN_AUTO, TOKEN_DONOTCACHE, TOKEN_DEFAULT};
}  // namespace

ParsedObject* LdPowerPolicyParsedObject::clone() {
    return new (std::nothrow) LdPowerPolicyParsedObject(getCommandToken(), getLds(), policy_, getAdapter());
}

Parser* LdPowerPolicyParser::create(unsigned short commandToken) {
    return new (std::nothrow) LdPowerPolicyParser(commandToken);
}

ArrayList<unsigned short>* LdPowerPolicyParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDSETPOWERPOLICY});
}

LdPowerPolicyParser::LdPowerPolicyParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), policy_(0) {
    addKeyword("LDSetPowerPolicy", TOKEN_LDSETPOWERPOLICY);
    addKeyword("None", TOKEN_NONE);
    addKeyword("Maximum", TOKEN_MAX);
    addKeyword("Automatic", TOKEN_AUTO);
    addKeyword("MaximumWithoutCaching", TOKEN_DONOTCACHE);
    addKeyword("Default", TOKEN_DEFAULT);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    for (unsigned short id : kPolicies) addHandler(id, bind(this, &LdPowerPolicyParser::policyHandler));
}

// One policy keyword; a second one fails the parse.
int LdPowerPolicyParser::policyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return 0;
    bool isPolicy = false;
    for (unsigned short id : kPolicies) isPolicy = isPolicy || t->getId() == id;
    // A token that is not a policy is ignored without failing the parse, as is an absent one; only
    // a repeated policy returns -1.
    if (!isPolicy) return 0;
    // Relies on 0 meaning that no policy was seen, so a policy token id must not be 0.
    if (policy_ != 0) return -1;
    t->setUsed(true);
    policy_ = t->getId();
    return 0;
}

ArrayList<ParsedObject*>* LdPowerPolicyParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    if (lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdPowerPolicyParsedObject(commandToken, &lds, policy_, adapter);
    });
}
