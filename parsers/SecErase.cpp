/*
 * Builds the records of three commands that secure or erase drives, one record per adapter. The
 * first works on logical drives, the second on a list of physical drives, and the third on either,
 * with logical drives winning when both are present. Each parse checks the syntax, runs the
 * handlers that fill the parser's fields, and only then builds records from them. A physical drive
 * list belongs to the parser at first and passes to the records once one exists, so the parser
 * destructors free only a list that was not taken.
 */
#include "parsers/SecErase.h"

#include <cstdio>
#include <new>

#include "parsers/KeyId.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<LdMakeSecureParser> ldMakeSecureRegistration;
ParserFactoryRegistration<PdReprovisionParser> pdReprovisionRegistration;
ParserFactoryRegistration<SecureEraseParser> secureEraseRegistration;

}  // namespace

// ---- make secure ----

ParsedObject* LdMakeSecureParsedObject::clone() {
    return new (std::nothrow) LdMakeSecureParsedObject(static_cast<short>(getCommandToken()), getLds(), getAdapter());
}

Parser* LdMakeSecureParser::create(unsigned short commandToken) {
    return new (std::nothrow) LdMakeSecureParser(commandToken);
}

ArrayList<unsigned short>* LdMakeSecureParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_LDMAKESECURE});
}

// Adds keywords but no handlers; lds and its filling come from LdObjectsParser.
LdMakeSecureParser::LdMakeSecureParser(unsigned short commandTokenArg) : LdObjectsParser(commandTokenArg) {
    addKeyword("LDMakeSecure", TOKEN_LDMAKESECURE);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
}

ArrayList<ParsedObject*>* LdMakeSecureParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    // A line that named no logical drive gives no record.
    if (lds.count() == 0) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow) LdMakeSecureParsedObject(static_cast<short>(commandToken), &lds, adapter);
    });
}

// ---- instant secure erase ----

ParsedObject* PdReprovisionParsedObject::clone() {
    return new (std::nothrow)
        PdReprovisionParsedObject(static_cast<short>(getCommandToken()), getPdList(), force_, getAdapter());
}

Parser* PdReprovisionParser::create(unsigned short commandToken) {
    return new (std::nothrow) PdReprovisionParser(commandToken);
}

// Both command words lead to this parser. The record keeps the token given to create, not the word
// that commandHandler sees.
ArrayList<unsigned short>* PdReprovisionParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_PDINSTANTSECUREERASE, TOKEN_PDREPROVISION});
}

PdReprovisionParser::PdReprovisionParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), force_(0), drives(nullptr) {
    addKeyword("PDINSTANTSECUREERASE", TOKEN_PDINSTANTSECUREERASE);
    addKeyword("PDREPROVISION", TOKEN_PDREPROVISION);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_PDINSTANTSECUREERASE, bind(this, &PdReprovisionParser::commandHandler));
    addHandler(TOKEN_PDREPROVISION, bind(this, &PdReprovisionParser::commandHandler));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &PdReprovisionParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &PdReprovisionParser::physDrvHandler));
    addHandler(TOKEN_FORCE, bind(this, &PdReprovisionParser::forceHandler));
}

// Frees the list only if no record took it; parse clears the pointer otherwise.
PdReprovisionParser::~PdReprovisionParser() { deleteAll(drives); }

// Accepts either command word, which is why it tests the ids itself instead of calling takeKeyword
// with a single one.
int PdReprovisionParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    if (token->getId() != TOKEN_PDINSTANTSECUREERASE && token->getId() != TOKEN_PDREPROVISION) return -1;
    token->setUsed(true);
    return 0;
}

int PdReprovisionParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    int status = 0;
    // The current list goes in and the one to keep comes back, so the result must be stored even
    // when the status reports a failure.
    drives = takeDriveList(tokens, position, drives, &status);
    return status;
}

int PdReprovisionParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

// The flag changes only once the keyword is taken, and it reaches every record of the line.
int PdReprovisionParser::forceHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force_ = 1;
    return 0;
}

ArrayList<ParsedObject*>* PdReprovisionParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    if (drives == nullptr) return nullptr;
    // A copy of the pointer for the records after the first, because the lambda clears the field
    // as soon as one record exists.
    ArrayList<EnclSlotId*>* list = drives;
    return recordsPerAdapter([this, list](unsigned char adapter) -> ParsedObject* {
        ParsedObject* record = new (std::nothrow)
            PdReprovisionParsedObject(static_cast<short>(getCommandToken()), list, force_, adapter);
        // From here the records are responsible for the list. If no record could be allocated, the
        // field stays set and the destructor frees the drives.
        if (record != nullptr) drives = nullptr;
        return record;
    });
}

// ---- secure erase ----

SecureErasePo::SecureErasePo(short commandTokenArg, ArrayList<unsigned char>* ldsArg, unsigned short action,
                             ArrayList<EnclSlotId*>* drives, unsigned short eraseType, unsigned char patternA,
                             unsigned char patternB, unsigned char deleteVd, unsigned char adapterArg,
                             unsigned char patternsGiven)
    : LdParsedObject(static_cast<unsigned short>(commandTokenArg), ldsArg, adapterArg), eraseType_(eraseType),
      patternA_(patternA), patternB_(patternB), drives_(drives), deleteVd_(deleteVd), action_(action),
      patternsGiven_(patternsGiven) {
    // Each record, clones included, acquires the list once here and releases it once in the
    // destructor. The calls must stay paired, or the list would go too early or not at all.
    acquireSharedPdList();
}

SecureErasePo::~SecureErasePo() { releaseSharedPdList(drives_); }

ParsedObject* SecureErasePo::clone() {
    // Passes the same drives_ pointer on; the new record acquires its own share in its
    // constructor, so either one may be destroyed first.
    return new (std::nothrow) SecureErasePo(static_cast<short>(getCommandToken()), getLds(), action_, drives_,
                                            eraseType_, patternA_, patternB_, deleteVd_, getAdapter(), patternsGiven_);
}

Parser* SecureEraseParser::create(unsigned short commandToken) {
    return new (std::nothrow) SecureEraseParser(commandToken);
}

ArrayList<unsigned short>* SecureEraseParser::commandIds() { return newArrayList<unsigned short>({TOKEN_SECUREERASE}); }

// Simple, Normal and Thorough get a keyword but no handler here, because actionHandler reads them
// as the token after Start. Zero in action_ means no action has been seen yet.
SecureEraseParser::SecureEraseParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), deleteVd_(0), drives(nullptr), action_(0), patternA_(0), patternB_(0),
      eraseType_(0), patternsGiven_(0) {
    addKeyword("SecureErase", TOKEN_SECUREERASE);
    addKeyword("Start", TOKEN_START);
    addKeyword("Stop", TOKEN_STOP);
    addKeyword("ShowProg", TOKEN_SHOWPROG);
    addKeyword("ProgDsply", TOKEN_PROGDSPLY);
    addKeyword("Simple", TOKEN_SIMPLE);
    addKeyword("Normal", TOKEN_NORMAL);
    addKeyword("Thorough", TOKEN_THOROUGH);
    addKeyword("ErasePattern", TOKEN_ERASEPATTERN);
    addKeyword("DeleteVd", TOKEN_DELETEVD);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("LAll", TOKEN_ALL_LOGICAL_DRIVE);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addHandler(TOKEN_SECUREERASE, bind(this, &SecureEraseParser::commandHandler));
    addHandler(TOKEN_START, bind(this, &SecureEraseParser::actionHandler));
    addHandler(TOKEN_STOP, bind(this, &SecureEraseParser::actionHandler));
    addHandler(TOKEN_SHOWPROG, bind(this, &SecureEraseParser::actionHandler));
    addHandler(TOKEN_PROGDSPLY, bind(this, &SecureEraseParser::actionHandler));
    addHandler(TOKEN_DELETEVD, bind(this, &SecureEraseParser::deleteVdHandler));
    addHandler(TOKEN_ERASEPATTERN, bind(this, &SecureEraseParser::patternHandler));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &SecureEraseParser::driveListHandler));
    addHandler(TOKEN_PHYSDRV, bind(this, &SecureEraseParser::physDrvHandler));
}

SecureEraseParser::~SecureEraseParser() { deleteAll(drives); }

int SecureEraseParser::commandHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_SECUREERASE);
}

// Accepts one action per line; a second one finds action_ set and fails. Start followed by
// Thorough stores TOKEN_START in action_ and TOKEN_THOROUGH in eraseType_, and marks both tokens
// used.
int SecureEraseParser::actionHandler(ArrayList<Token*>* tokens, unsigned char position) {
    Token* token = ParserUtil::tokenAt(tokens, position);
    if (token == nullptr) return -1;
    unsigned short id = token->getId();
    if (id != TOKEN_START && id != TOKEN_STOP && id != TOKEN_SHOWPROG && id != TOKEN_PROGDSPLY) return -1;
    token->setUsed(true);
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    // An action word can't be the last token, whichever of the four it is.
    if (next == nullptr) return -1;
    if (id == TOKEN_START) {
        unsigned short type = next->getId();
        if (type == TOKEN_THOROUGH || type == TOKEN_NORMAL || type == TOKEN_SIMPLE) eraseType_ = type;
        if (action_ != 0) return -1;
        next->setUsed(true);
    } else if (action_ != 0) {
        return -1;
    }
    // The token id itself is the stored action, and parse compares it with TOKEN_START.
    action_ = id;
    return 0;
}

int SecureEraseParser::deleteVdHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_DELETEVD) != 0) return -1;
    deleteVd_ = 1;
    return 0;
}

// Reads a pattern of exactly eight binary digits after the option word. Called once per
// ErasePattern option, it fills A on the first call and B on later ones.
int SecureEraseParser::patternHandler(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_ERASEPATTERN) != 0) return -1;
    Token* word = ParserUtil::tokenAt(tokens, position + 1u);
    if (word == nullptr) return -1;
    // A following token of another kind is no error: it stays unused and no pattern is counted.
    if (word->getId() != TOKEN_ALPHANUM_CONSTANT) return 0;
    word->setUsed(true);
    const char* text = ParserUtil::tokenText(word);
    int length = 0;
    while (text[length] != '\0') ++length;
    // Checked before the loop below, which can then read eight characters without testing for the
    // end of the text.
    if (length != 8) {
        printf("Invalid pattern\n");
        return -1;
    }
    unsigned value = 0;
    for (int k = 0; k < 8; ++k) {
        if (text[k] != '0' && text[k] != '1') {
            // Makes a one-character string, so the message shows just the digit that was refused.
            char bad[2] = {text[k], '\0'};
            printf("Invalid pattern %s\n", bad);
            return -1;
        }
        // Shifts in one bit per digit, leftmost first: 10100101 runs through 1, 2, 5, 10, 20, 41,
        // 82 and ends at 165. Eight ones give 255, so the value fits the byte it is stored in.
        value = value * 2 + static_cast<unsigned>(text[k] - '0');
    }
    // The first pattern typed is A, any later one B; a typed 0 counts as typed.
    if (patternsGiven_ == 0) patternA_ = static_cast<unsigned char>(value);
    else patternB_ = static_cast<unsigned char>(value);
    // Stops at 2, so a third pattern replaces B and the count still reads 2. The count lets a
    // record tell a typed 00000000 from a pattern that was not given.
    if (patternsGiven_ < 2) ++patternsGiven_;
    return 0;
}

int SecureEraseParser::driveListHandler(ArrayList<Token*>* tokens, unsigned char position) {
    int status = 0;
    drives = takeDriveList(tokens, position, drives, &status);
    return status;
}

int SecureEraseParser::physDrvHandler(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

ArrayList<ParsedObject*>* SecureEraseParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    // Either kind of target is enough; with neither there is nothing to erase and no record is
    // made.
    if (drives == nullptr && lds.count() == 0) return nullptr;
    // With logical drives present the records get a null list, and any physical drives stay with
    // the parser.
    ArrayList<EnclSlotId*>* list = lds.count() > 0 ? nullptr : drives;
    return recordsPerAdapter([this, list](unsigned char adapter) -> ParsedObject* {
        // The erase type is passed on only for Start; with any other action the record gets 0
        // there.
        ParsedObject* record = new (std::nothrow)
            SecureErasePo(static_cast<short>(getCommandToken()), &lds, action_, list,
                          action_ == TOKEN_START ? eraseType_ : 0, patternA_, patternB_, deleteVd_, adapter,
                          patternsGiven_);
        // The second test matters when logical drives won: the records did not receive the
        // physical list, so drives must keep it for the destructor to free.
        if (record != nullptr && list != nullptr) drives = nullptr;
        return record;
    });
}
