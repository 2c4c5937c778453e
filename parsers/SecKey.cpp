/*
 * Parses the commands that create, verify, change and destroy a security key and turns them into
 * records. Each constructor ties token ids to handlers; parse then runs checkSyntax, parseTokens
 * and recordsPerAdapter in that order, and the callback given to the last builds a record for the
 * adapter number it receives. Handlers return only a status, so what they read reaches the
 * callback through the parser's fields. Secret texts therefore exist in both the parser and its
 * records, and the destructor on each side wipes its own.
 */
#include "parsers/SecKey.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "parsers/SecretText.h"
#include "TokenIds.h"

namespace {
// Nothing names these objects again: their constructors do the work during static initialization,
// so they must not be removed as unused variables.
ParserFactoryRegistration<CreateLockKeyParser> createLockKeyRegistration;
ParserFactoryRegistration<ReKeyParser> reKeyRegistration;
ParserFactoryRegistration<DestroyLockKeyParser> destroyLockKeyRegistration;

// Given to the Parser base by all three parsers here. A record must therefore take its token from
// command_ or from a constant, not from the base.
const unsigned short kNoCommand = 0xFFFF;

// A flag keyword: marks it used.
int takeFlag(ArrayList<Token*>* tokens, unsigned char position, unsigned short id, unsigned char* flag) {
    // The flag is written only after the keyword matched, so a failed call leaves it as it was.
    if (ParserUtil::takeKeyword(tokens, position, id) != 0) return -1;
    *flag = 1;
    return 0;
}

// The text word after the keyword when the token at `position` has one of the ids.
int takeText(ArrayList<Token*>* tokens, unsigned char position, unsigned short id, string& out, bool secret) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    // The id has to be checked here because takeTextWord does not look at it and marks the token
    // used whatever it is.
    if (token == nullptr || token->getId() != id) return -1;
    return takeTextWord(tokens, position, out, secret);
}
}  // namespace

// ---- records ----

LockKeyParsedObject::LockKeyParsedObject(short commandTokenArg, const apstring& securityKey,
                                         const apstring& passphraseArg, const apstring& keyIdArg, unsigned char useEkms,
                                         unsigned char adapterArg, const apstring& oldKey,
                                         unsigned char oldIsPassphrase)
    : ParsedObject(static_cast<unsigned short>(commandTokenArg), adapterArg), securityKey_(securityKey),
      passphrase(passphraseArg), oldKey_(oldKey), keyId(keyIdArg), useEkms_(useEkms),
      oldIsPassphrase_(oldIsPassphrase) {}

// The texts must be cleared in this body, while the members still exist; their own destructors run
// afterwards. The key id is not handled as a secret and is left out, as in the parsers.
LockKeyParsedObject::~LockKeyParsedObject() {
    wipeText(securityKey_);
    wipeText(passphrase);
    wipeText(oldKey_);
}

// The clone carries the secrets too and clears them only in its own destructor, so it has to be
// deleted like the first record. The result is null when the record cannot be allocated.
ParsedObject* LockKeyParsedObject::clone() {
    return new (std::nothrow) LockKeyParsedObject(static_cast<short>(getCommandToken()), securityKey_, passphrase,
                                                  keyId, useEkms_, getAdapter(), oldKey_, oldIsPassphrase_);
}

// deleteForm_ has to be passed on: the token is the same for both spellings, so this flag is the
// only trace of the delete form.
ParsedObject* DestroyLockKeyParsedObject::clone() {
    return new (std::nothrow)
        DestroyLockKeyParsedObject(static_cast<short>(getCommandToken()), force_, deleteForm_, getAdapter());
}

// ---- create and verify ----

Parser* CreateLockKeyParser::create(unsigned short commandToken) {
    return new (std::nothrow) CreateLockKeyParser(commandToken);
}

// Create and verify share a parser because they have the same options and the same record type;
// the token in the record tells them apart.
ArrayList<unsigned short>* CreateLockKeyParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_CREATESECURITYKEY, TOKEN_VERIFYSECURITYKEY});
}

CreateLockKeyParser::CreateLockKeyParser(unsigned short commandTokenArg)
    : Parser(kNoCommand), command_(commandTokenArg), useEkms_(0) {
    // Only the word of the requested command becomes a keyword, although handlers for both are
    // bound below. A parser made for verify does not add "CreateSecurityKey", and any other id
    // adds neither word.
    if (commandTokenArg == TOKEN_CREATESECURITYKEY) addKeyword("CreateSecurityKey", TOKEN_CREATESECURITYKEY);
    if (commandTokenArg == TOKEN_VERIFYSECURITYKEY) addKeyword("VerifySecurityKey", TOKEN_VERIFYSECURITYKEY);
    addKeyword("a", TOKEN_ADAPTER);
    // The handlers are bound to this very object, so a copy of the parser would still fill the
    // fields of the first one.
    addHandler(TOKEN_CREATESECURITYKEY, bind(this, &CreateLockKeyParser::createHandler));
    addHandler(TOKEN_SECURITYKEY, bind(this, &CreateLockKeyParser::securityKeyHandler));
    addHandler(TOKEN_PASSPHRASE, bind(this, &CreateLockKeyParser::passphraseHandler));
    addHandler(TOKEN_KEYID, bind(this, &CreateLockKeyParser::keyIdHandler));
    addHandler(TOKEN_VERIFYSECURITYKEY, bind(this, &CreateLockKeyParser::verifyHandler));
    addHandler(TOKEN_USEEKMS, bind(this, &CreateLockKeyParser::ekmsHandler));
}

CreateLockKeyParser::~CreateLockKeyParser() {
    wipeText(securityKey_);
    wipeText(passphrase);
}

// The word found in the tokens decides the token in the record; the constructor argument is only
// the starting value of command_.
int CreateLockKeyParser::createHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_CREATESECURITYKEY) != 0) return -1;
    command_ = TOKEN_CREATESECURITYKEY;
    return 0;
}

int CreateLockKeyParser::verifyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_VERIFYSECURITYKEY) != 0) return -1;
    command_ = TOKEN_VERIFYSECURITYKEY;
    return 0;
}

// The last argument marks the text as secret, so the token's own text is emptied once it is taken.
// A second pass over the same tokens would no longer find the key.
int CreateLockKeyParser::securityKeyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeText(tokens, position, TOKEN_SECURITYKEY, securityKey_, true);
}

// When called twice, the later text wins and the earlier one is zeroed before it is replaced.
int CreateLockKeyParser::passphraseHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeText(tokens, position, TOKEN_PASSPHRASE, passphrase, true);
}

// Not secret, so the token keeps its text.
int CreateLockKeyParser::keyIdHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeText(tokens, position, TOKEN_KEYID, keyId, false);
}

int CreateLockKeyParser::ekmsHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeFlag(tokens, position, TOKEN_USEEKMS, &useEkms_);
}

// No field is reset at the start: a second parse on the same object would begin with the flags and
// texts of the first. Either failure below gives null, not an empty list.
ArrayList<ParsedObject*>* CreateLockKeyParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        // These commands have no old key, so a single space and a 0 flag fill the last two
        // arguments. Readers should go by the command token, not by whether the old key is empty.
        return new (std::nothrow) LockKeyParsedObject(static_cast<short>(command_), securityKey_, passphrase, keyId,
                                                      useEkms_, adapter, " ", 0);
    });
}

// ---- change ----

Parser* ReKeyParser::create(unsigned short) { return new (std::nothrow) ReKeyParser(); }

// There is one command only, so create ignores its argument and parse writes the token as a
// constant.
ArrayList<unsigned short>* ReKeyParser::commandIds() { return newArrayList<unsigned short>({TOKEN_CHANGESECURITYKEY}); }

ReKeyParser::ReKeyParser() : Parser(kNoCommand), useEkms_(0), oldIsPassphrase_(0) {
    addKeyword("ChangeSecurityKey", TOKEN_CHANGESECURITYKEY);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_CHANGESECURITYKEY, bind(this, &ReKeyParser::changeHandler));
    addHandler(TOKEN_SECURITYKEY, bind(this, &ReKeyParser::securityKeyHandler));
    // Both old-secret options go to one handler, which tells them apart by the token id.
    addHandler(TOKEN_OLDSECURITYKEY, bind(this, &ReKeyParser::oldKeyHandler));
    addHandler(TOKEN_OLDPASSPHRASE, bind(this, &ReKeyParser::oldKeyHandler));
    addHandler(TOKEN_PASSPHRASE, bind(this, &ReKeyParser::passphraseHandler));
    addHandler(TOKEN_KEYID, bind(this, &ReKeyParser::keyIdHandler));
    addHandler(TOKEN_USEEKMS, bind(this, &ReKeyParser::ekmsHandler));
}

// A secret field added later needs its own line here and in the record's destructor.
ReKeyParser::~ReKeyParser() {
    wipeText(securityKey_);
    wipeText(passphrase);
    wipeText(oldKey_);
}

int ReKeyParser::changeHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_CHANGESECURITYKEY);
}

int ReKeyParser::securityKeyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeText(tokens, position, TOKEN_SECURITYKEY, securityKey_, true);
}

// Does the id check itself because takeText accepts a single id and would not report which of the
// two options was typed.
int ReKeyParser::oldKeyHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    unsigned short id = token->getId();
    if (id != TOKEN_OLDSECURITYKEY && id != TOKEN_OLDPASSPHRASE) return -1;
    if (takeTextWord(tokens, position, oldKey_, true) != 0) return -1;
    // Set only once the text is in oldKey_, so a missing word leaves the flag alone. The old
    // security key option keeps the 0 from the constructor.
    if (id == TOKEN_OLDPASSPHRASE) oldIsPassphrase_ = 1;
    return 0;
}

int ReKeyParser::passphraseHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeText(tokens, position, TOKEN_PASSPHRASE, passphrase, true);
}

int ReKeyParser::keyIdHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeText(tokens, position, TOKEN_KEYID, keyId, false);
}

int ReKeyParser::ekmsHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeFlag(tokens, position, TOKEN_USEEKMS, &useEkms_);
}

ArrayList<ParsedObject*>* ReKeyParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    // Uses the same record type as create and verify, but here the last two arguments carry real
    // values.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LockKeyParsedObject(static_cast<short>(TOKEN_CHANGESECURITYKEY), securityKey_,
                                                      passphrase, keyId, useEkms_, adapter, oldKey_, oldIsPassphrase_);
    });
}

// ---- destroy ----

Parser* DestroyLockKeyParser::create(unsigned short) { return new (std::nothrow) DestroyLockKeyParser(); }

ArrayList<unsigned short>* DestroyLockKeyParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_DESTROYSECURITYKEY, TOKEN_DELETESECURITYKEY});
}

// Both words become keywords at once, unlike in CreateLockKeyParser, since this constructor is not
// told which command was asked for.
DestroyLockKeyParser::DestroyLockKeyParser() : Parser(kNoCommand), force_(0), deleteForm_(0) {
    addKeyword("DestroyLockKey", TOKEN_DESTROYSECURITYKEY);
    addKeyword("DeleteLockKey", TOKEN_DELETESECURITYKEY);
    addKeyword("a", TOKEN_ADAPTER);
    addHandler(TOKEN_DESTROYSECURITYKEY, bind(this, &DestroyLockKeyParser::commandHandler));
    addHandler(TOKEN_DELETESECURITYKEY, bind(this, &DestroyLockKeyParser::commandHandler));
    addHandler(TOKEN_FORCE, bind(this, &DestroyLockKeyParser::forceHandler));
}

int DestroyLockKeyParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    unsigned short id = token->getId();
    if (id != TOKEN_DESTROYSECURITYKEY && id != TOKEN_DELETESECURITYKEY) return -1;
    // Marked by hand, as this handler accepts two ids and does not go through takeKeyword.
    token->setUsed(true);
    if (id == TOKEN_DELETESECURITYKEY) deleteForm_ = 1;
    return 0;
}

int DestroyLockKeyParser::forceHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return takeFlag(tokens, position, TOKEN_FORCE, &force_);
}

ArrayList<ParsedObject*>* DestroyLockKeyParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    // Both spellings give the destroy token, 87: the delete word yields 87 with a delete-form flag
    // of 1, the destroy word 87 with 0.
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow)
            DestroyLockKeyParsedObject(static_cast<short>(TOKEN_DESTROYSECURITYKEY), force_, deleteForm_, adapter);
    });
}
