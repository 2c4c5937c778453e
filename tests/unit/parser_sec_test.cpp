// Parsers and records of the drive-security commands: security keys, key ids,
// make-secure, instant secure erase and secure erase.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parsers/KeyId.h"
#include "cli/ListParsers.h"
#include "cli/ParserUtil.h"
#include "parsers/SecErase.h"
#include "parsers/SecKey.h"
#include "TokenIds.h"
#include "tests/unit/parser_tokens.h"

namespace parser_sec_test {

namespace {

// Records of one parse, deleted with the holder.
struct Records {
    // Null until a parse succeeds. A test that deletes the list itself must set this back to null,
    // or the destructor deletes it twice.
    ArrayList<ParsedObject*>* list = nullptr;
    ~Records() {
        if (!list) return;
        for (unsigned k = 0; k < list->count(); ++k) delete list->get(static_cast<unsigned char>(k));
        delete list;
    }
    // A failed parse counts as 0 records, so a count check reports it without touching a null
    // list.
    unsigned count() const { return list ? list->count() : 0; }
    template <class R>
    R* at(unsigned k) {
        // Null when the record is of another class. The list itself is not checked, so callers
        // assert the count first.
        return dynamic_cast<R*>(list->get(static_cast<unsigned char>(k)));
    }
};

// The tokens go out of scope on return while the records live on in out, so callers read the
// records without the tokens they came from.
template <class P>
void parse(P& parser, const char* line, Records& out) {
    TestTokens tokens(line);
    ScreenOnly screen;
    out.list = parser.parse(tokens.get());
}

TEST(SecKeyParser, RecordsOfCreateVerifyAndChange) {
    // parserToken is the command word handed to the parser, token the number the record must
    // report: 89 for create, 93 for verify, 88 for change.
    struct Case {
        const char* line;
        unsigned short parserToken;
        unsigned short token;
        // The old key has two empty forms: create and verify leave a single blank, while a change
        // without an old key gives an empty text.
        const char *key, *phrase, *old, *id;
        // oldIsPhrase tells how the old secret was typed: 1 after -OldPassphrase, 0 after
        // -OldSecurityKey. Both words fill the same old key text, so the flag is the only
        // difference.
        unsigned char ekms, oldIsPhrase, adapter;
    } cases[] = {
        {"-CreateSecurityKey -useEKMS -a0", TOKEN_CREATESECURITYKEY, 89, "", "", " ", "", 1, 0, 0},
        {"-CreateSecurityKey -SecurityKey AbC1!xyz -Passphrase PhRa#se9 -KeyID Id-One -a3", TOKEN_CREATESECURITYKEY, 89,
         "AbC1!xyz", "PhRa#se9", " ", "Id-One", 0, 0, 3},
        {"-VerifySecurityKey -Passphrase Some#Word1 -a1", TOKEN_VERIFYSECURITYKEY, 93, "", "Some#Word1", " ", "", 0, 0,
         1},
        {"-ChangeSecurityKey -OldPassphrase OLD#one1 -Passphrase New#two2 -a0", TOKEN_CHANGESECURITYKEY, 88, "",
         "New#two2", "OLD#one1", "", 0, 1, 0},
        {"-ChangeSecurityKey -OldSecurityKey Old#k1ey -SecurityKey New#k2ey -a0", TOKEN_CHANGESECURITYKEY, 88,
         "New#k2ey", "", "Old#k1ey", "", 0, 0, 0},
        {"-ChangeSecurityKey -SecurityKey New#k2ey -a0", TOKEN_CHANGESECURITYKEY, 88, "New#k2ey", "", "", "", 0, 0, 0},
        {"-ChangeSecurityKey -useEKMS -OldPassphrase Old#k1ey -a2", TOKEN_CHANGESECURITYKEY, 88, "", "", "Old#k1ey", "",
         1, 1, 2},
    };
    for (const Case& c : cases) {
        Records r;
        // Changing a key has its own parser, which needs no token; create and verify share one
        // class and are told apart by the token passed in.
        if (c.parserToken == TOKEN_CHANGESECURITYKEY) {
            ReKeyParser p;
            parse(p, c.line, r);
        } else {
            CreateLockKeyParser p(c.parserToken);
            parse(p, c.line, r);
        }
        ASSERT_EQ(r.count(), 1u) << c.line;
        LockKeyParsedObject* rec = r.at<LockKeyParsedObject>(0);
        // Stops here on a record of the wrong class, since the lines below use the pointer.
        ASSERT_NE(rec, nullptr) << c.line;
        EXPECT_EQ(rec->getCommandToken(), c.token) << c.line;
        EXPECT_STREQ(rec->getSecurityKey().c_str(), c.key) << c.line;
        EXPECT_STREQ(rec->getPassphrase().c_str(), c.phrase) << c.line;
        EXPECT_STREQ(rec->getOldKey().c_str(), c.old) << c.line;
        EXPECT_STREQ(rec->getKeyId().c_str(), c.id) << c.line;
        EXPECT_EQ(rec->getUseEkms(), c.ekms) << c.line;
        EXPECT_EQ(rec->getOldIsPassphrase(), c.oldIsPhrase) << c.line;
        EXPECT_EQ(rec->getAdapter(), c.adapter) << c.line;
    }
}

TEST(SecKeyParser, DestroyFormsAndLongKeyIds) {
    struct Case {
        const char* line;
        // The two command words set opposite flags here: the delete form without -Force gives 0
        // and 1, the destroy form with -Force gives 1 and 0.
        unsigned char force, deleteForm;
    } cases[] = {{"-DeleteSecurityKey -a0", 0, 1}, {"-DestroySecurityKey -Force -a0", 1, 0}};
    for (const Case& c : cases) {
        DestroyLockKeyParser p;
        Records r;
        parse(p, c.line, r);
        ASSERT_EQ(r.count(), 1u) << c.line;
        DestroyLockKeyParsedObject* rec = r.at<DestroyLockKeyParsedObject>(0);
        ASSERT_NE(rec, nullptr);
        // Both words report the same command token, so only getDeleteForm tells which one was
        // typed.
        EXPECT_EQ(rec->getCommandToken(), 87);
        EXPECT_EQ(rec->getForce(), c.force) << c.line;
        EXPECT_EQ(rec->getDeleteForm(), c.deleteForm) << c.line;
    }
    // The parser stores any key id; the processor judges its length.
    std::string line = "-CreateSecurityKey -SecurityKey AbC1!xyz -KeyID " + std::string(300, 'q') + " -a0";
    CreateLockKeyParser p(TOKEN_CREATESECURITYKEY);
    Records r;
    parse(p, line.c_str(), r);
    ASSERT_EQ(r.count(), 1u);
    // 300 does not fit in a byte: a length kept in 8 bits would come back as 44.
    EXPECT_EQ(r.at<LockKeyParsedObject>(0)->getKeyId().length(), 300);
}

// Secrets leave no copy in the tokens; a clone keeps its own texts.
TEST(SecKeyParser, TokenTextsAreZeroedAndClonesOwnTheirTexts) {
    // The tokens are held here instead of going through the parse helper, because the test looks
    // at them after the parse.
    TestTokens tokens("-CreateSecurityKey -SecurityKey AbC1!xyz -Passphrase PhRa#se9 -KeyID kid -a0");
    CreateLockKeyParser p(TOKEN_CREATESECURITYKEY);
    Records r;
    {
        ScreenOnly screen;
        r.list = p.parse(tokens.get());
    }
    ASSERT_EQ(r.count(), 1u);
    // Walks the whole list, so a copy left in a token other than the one after the keyword is
    // found too. The key id is not searched for.
    for (unsigned k = 0; k < tokens.get()->count(); ++k) {
        const char* text = ParserUtil::tokenText(tokens.at(static_cast<unsigned char>(k)));
        EXPECT_STRNE(text, "AbC1!xyz");
        EXPECT_STRNE(text, "PhRa#se9");
    }
    // The clone is taken first and read only after the original and its list are gone; a text
    // shared with the original would then be dangling.
    std::unique_ptr<ParsedObject> copy(r.list->get(0)->clone());
    delete r.list->get(0);
    delete r.list;
    // Keeps the destructor of r from deleting the list a second time.
    r.list = nullptr;
    LockKeyParsedObject* c = dynamic_cast<LockKeyParsedObject*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->getSecurityKey().c_str(), "AbC1!xyz");
    EXPECT_STREQ(c->getPassphrase().c_str(), "PhRa#se9");
    EXPECT_STREQ(c->getOldKey().c_str(), " ");
    EXPECT_STREQ(c->getKeyId().c_str(), "kid");
}

TEST(SecKeyParser, TextKeywordWithoutATextWordFails) {
    CreateLockKeyParser p(TOKEN_VERIFYSECURITYKEY);
    // The keyword is followed by the number 5, which has no text to take as the key, so the whole
    // parse fails.
    TestTokens tokens({Kw(TOKEN_VERIFYSECURITYKEY, "VerifySecurityKey"), Kw(TOKEN_SECURITYKEY, "SecurityKey"), Num(5),
                       Kw(TOKEN_ADAPTER, "a"), Num(0)});
    ScreenOnly screen;
    EXPECT_EQ(p.parse(tokens.get()), nullptr);
    // A second parser, so nothing kept from the failed parse above can influence this result.
    CreateLockKeyParser q(TOKEN_VERIFYSECURITYKEY);
    // Here the keyword is the last token: the parser must notice the end of the list instead of
    // reading a token after it.
    TestTokens last({Kw(TOKEN_VERIFYSECURITYKEY, "VerifySecurityKey"), Kw(TOKEN_ADAPTER, "a"), Num(0),
                     Kw(TOKEN_SECURITYKEY, "SecurityKey")});
    EXPECT_EQ(q.parse(last.get()), nullptr);
}

TEST(KeyIdParser, RecordsAndSharedDriveList) {
    {
        AdPdKeyIDGetSetParser p(TOKEN_GET_KEYID);
        Records r;
        parse(p, "-GetKeyID -a0", r);
        ASSERT_EQ(r.count(), 1u);
        AdPdKeyIDGetSetParsedObject* rec = r.at<AdPdKeyIDGetSetParsedObject>(0);
        EXPECT_EQ(rec->getCommandToken(), 90);
        // Without -PhysDrv there is no list at all, not an empty one, so users of the record must
        // test for null.
        EXPECT_EQ(rec->getPdList(), nullptr);
        // A key id that was not typed reads as one blank, not as an empty text.
        EXPECT_STREQ(rec->getKeyId().c_str(), " ");
    }
    {
        AdPdKeyIDGetSetParser p(TOKEN_SET_KEYID);
        Records r;
        parse(p, "-SetKeyID -KeyID Rack-9 -a2", r);
        ASSERT_EQ(r.count(), 1u);
        AdPdKeyIDGetSetParsedObject* rec = r.at<AdPdKeyIDGetSetParsedObject>(0);
        EXPECT_EQ(rec->getCommandToken(), 91);
        EXPECT_STREQ(rec->getKeyId().c_str(), "Rack-9");
        EXPECT_EQ(rec->getAdapter(), 2);
    }
    // Taken before the parse, so the check below measures only what this test adds, whatever the
    // count was at the start.
    const int before = sharedPdListCount;
    AdPdKeyIDGetSetParser p(TOKEN_GET_KEYID);
    Records r;
    parse(p, "-GetKeyID -PhysDrv[252:0,252:1] -a0", r);
    ASSERT_EQ(r.count(), 1u);
    AdPdKeyIDGetSetParsedObject* rec = r.at<AdPdKeyIDGetSetParsedObject>(0);
    ArrayList<EnclSlotId*>* list = rec->getPdList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(list->get(0)->getEnclId(), 252);
    EXPECT_EQ(list->get(1)->getSlotId(), 1);
    ParsedObject* copy = rec->clone();
    // The clone points to the very same list object instead of copying its entries.
    EXPECT_EQ(dynamic_cast<AdPdKeyIDGetSetParsedObject*>(copy)->getPdList(), list);
    // With the record and its clone both alive the count stands two above its start.
    EXPECT_EQ(sharedPdListCount, before + 2);
    delete copy;
    EXPECT_EQ(rec->getPdList()->count(), 2u);  // still there for the first record
}

TEST(SecEraseParser, MakeSecureAndInstantEraseRecords) {
    {
        LdMakeSecureParser p(TOKEN_LDMAKESECURE);
        Records r;
        parse(p, "-LDMakeSecure -L0,2 -a0", r);
        ASSERT_EQ(r.count(), 1u);
        LdMakeSecureParsedObject* rec = r.at<LdMakeSecureParsedObject>(0);
        EXPECT_EQ(rec->getCommandToken(), 92);
        ASSERT_EQ(rec->getLdCount(), 2);
        // The argument is a position in the typed list, not a drive number: 0,2 has 0 at position
        // 0 and 2 at position 1.
        EXPECT_EQ(rec->getLdNumber(1), 2);
    }
    struct Case {
        const char* line;
        // Serves twice: it is passed to the parser and must come back from getCommand, 110 for the
        // instant erase and 86 for -PDReprovision.
        unsigned short token;
        unsigned char force;
        unsigned records;
    } cases[] = {{"-PDInstantSecureErase -PhysDrv[252:4] -a0", 110, 0, 1},
                 {"-PDInstantSecureErase -PhysDrv[252:4] -Force -a0", 110, 1, 1},
                 {"-PDReprovision -PhysDrv[252:4] -a0", 86, 0, 1},
                 {"-PDInstantSecureErase -PhysDrv[252:4] -a0,1", 110, 0, 2}};
    for (const Case& c : cases) {
        PdReprovisionParser p(c.token);
        Records r;
        parse(p, c.line, r);
        ASSERT_EQ(r.count(), c.records) << c.line;
        PdReprovisionParsedObject* rec = r.at<PdReprovisionParsedObject>(0);
        EXPECT_EQ(rec->getCommand(), c.token) << c.line;
        EXPECT_EQ(rec->getForce(), c.force) << c.line;
        ASSERT_EQ(rec->getPdList()->count(), 1u);
        EXPECT_EQ(rec->getPdList()->get(0)->getSlotId(), 4);
        if (c.records == 2) {
            // The records for adapters 0 and 1 point to one drive list. Both are deleted with r,
            // so that list must be freed once and not by each of them.
            EXPECT_EQ(r.at<PdReprovisionParsedObject>(1)->getPdList(), rec->getPdList());
        }
    }
}

TEST(SecEraseParser, SecureEraseRecordsAndPatterns) {
    struct Case {
        const char* line;
        // Stop and Abort give the same action, 354. The type stays 0 unless the action is Start,
        // where the word after it selects 619, 618 or 617.
        unsigned short action, type;
        // Patterns are typed as eight binary digits, highest bit first: 10000000 is 0x80 and
        // 00000101 is 5. The given count separates a typed 00000000 from no pattern, as both store
        // 0.
        unsigned char a, b, given, deleteVd;
        // -LAll is stored as the single number 64 rather than as a list of drives.
        int ld;  // first virtual drive, -1 for a drive list
    } cases[] = {
        {"-SecureErase Start Simple -PhysDrv[252:3] -a0", 353, 619, 0, 0, 0, 0, -1},
        {"-SecureErase Stop -L1 -a0", 354, 0, 0, 0, 0, 0, 1},
        {"-SecureErase Abort -L1 -a0", 354, 0, 0, 0, 0, 0, 1},
        {"-SecureErase ShowProg -LAll -a0", 357, 0, 0, 0, 0, 0, 64},
        {"-SecureErase Start Thorough DeleteVd -LAll -a0", 353, 618, 0, 0, 0, 1, 64},
        {"-SecureErase Start Simple ErasePattern 10000000 -L0 -a0", 353, 619, 0x80, 0, 1, 0, 0},
        {"-SecureErase Start Normal ErasePattern 11110000 ErasePattern 11111111 -L0 -a0", 353, 617, 0xF0, 0xFF, 2, 0,
         0},
        // A typed zero pattern is kept as typed: the next one is pattern B.
        {"-SecureErase Start Normal ErasePattern 00000000 ErasePattern 00000101 -L0 -a0", 353, 617, 0, 5, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SecureEraseParser p(TOKEN_SECUREERASE);
        Records r;
        parse(p, c.line, r);
        ASSERT_EQ(r.count(), 1u) << c.line;
        SecureErasePo* rec = r.at<SecureErasePo>(0);
        EXPECT_EQ(rec->getAction(), c.action) << c.line;
        EXPECT_EQ(rec->getEraseType(), c.type) << c.line;
        EXPECT_EQ(rec->getPatternA(), c.a) << c.line;
        EXPECT_EQ(rec->getPatternB(), c.b) << c.line;
        EXPECT_EQ(rec->getPatternsGiven(), c.given) << c.line;
        EXPECT_EQ(rec->getDeleteVd(), c.deleteVd) << c.line;
        // A record names either physical or virtual drives. With a drive list the virtual drive
        // count is 0, and with virtual drives the drive list is null.
        if (c.ld < 0) {
            EXPECT_EQ(rec->getLdCount(), 0) << c.line;
            ASSERT_NE(rec->getPdList(), nullptr);
            EXPECT_EQ(rec->getPdList()->get(0)->getSlotId(), 3);
        } else {
            EXPECT_EQ(rec->getLdNumber(0), c.ld) << c.line;
            EXPECT_EQ(rec->getPdList(), nullptr) << c.line;
        }
    }
}

}  // namespace

}  // namespace parser_sec_test
