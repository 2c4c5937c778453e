// Parser base, adapter and virtual-drive options, drive-information parser,
// shared drive lists and the parser factory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/ListParsers.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "tests/unit/parser_tokens.h"

namespace parser_base_test {

namespace {

// Rows written as text begin with -LDInfo, which scans to id 27. The token helpers and the test
// parser use the same constant, so a different value would break the rows written as text.
const unsigned short kCmd = 27;  // any command token

// The smallest record that shows what the option handling collected: the adapter and the virtual
// drives. Each record and each clone has its own copy of the drive numbers, so they can be deleted
// in any order.
class TestRecord : public ParsedObject {
public:
    TestRecord(unsigned short token, unsigned char adapterArg, std::vector<int> ldList)
        : ParsedObject(token, adapterArg), lds(std::move(ldList)) {}
    ParsedObject* clone() override { return new TestRecord(getCommandToken(), getAdapter(), lds); }
    std::vector<int> lds;
};

// A virtual-drive command: one record per adapter with the -L list.
class TestLdParser : public LdObjectsParser {
public:
    explicit TestLdParser(unsigned short token) : LdObjectsParser(token) {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override {
        // The syntax check comes first, and the handlers run only if it passes. Either failure
        // gives null, which callers must tell apart from an empty list.
        if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) {
            return nullptr;
        }
        // The numbers are copied out of the parser's own list, so the records don't depend on the
        // parser once it has gone.
        std::vector<int> ldList;
        for (unsigned int k = 0; k < lds.count(); ++k) {
            ldList.push_back(lds.get(static_cast<unsigned char>(k)));
        }
        // The callback runs once per adapter collected. -aALL counts as a single adapter, 252, and
        // a line without an adapter gives an empty list, not null.
        return recordsPerAdapter([&](unsigned char adapter) { return new TestRecord(commandToken, adapter, ldList); });
    }
    using Parser::addHandler;
    // Stands in for a real handler: it takes the token by marking it used, and returns 0 because
    // -1 would make the parse fail. The count tells a test whether this handler was the one
    // chosen.
    int countingHandler(ArrayList<Token*>* tokens, unsigned char position) {
        ++calls;
        tokens->get(position)->setUsed(true);
        return 0;
    }
    int calls = 0;
};

// What is left of a parse after its records have been deleted, so the checks need not deal with
// ownership.
struct Parsed {
    bool ok = false;
    std::vector<int> adapters;  // one per record
    std::vector<int> lds;       // of the first record
    std::string out;
};

// Runs one token list through a new parser, with printing captured only around the parse. It then
// copies what the tests compare and frees the records and the list. A null result leaves both
// vectors empty.
Parsed runLd(TestTokens& toks) {
    ScreenOnly screen;
    Parsed p;
    TestLdParser parser(kCmd);
    testing::internal::CaptureStdout();
    ArrayList<ParsedObject*>* records = parser.parse(toks.get());
    fflush(stdout);
    p.out = testing::internal::GetCapturedStdout();
    p.ok = records != nullptr;
    if (records != nullptr) {
        for (unsigned int k = 0; k < records->count(); ++k) {
            TestRecord* r = static_cast<TestRecord*>(records->get(static_cast<unsigned char>(k)));
            EXPECT_EQ(kCmd, r->getCommandToken());
            p.adapters.push_back(r->getAdapter());
            // All records of one command get the same drive list, so looking at the first is
            // enough.
            if (k == 0) {
                p.lds = r->lds;
            }
            // The list holds plain pointers, so each record is deleted here and the list itself
            // after the loop.
            delete r;
        }
        delete records;
    }
    return p;
}

// These helpers build single tokens by id, which lets rows use orders that the scanner would never
// let through.
TestTok cmd() { return Kw(kCmd, "LDINFO"); }
TestTok A() { return Kw(532, "a"); }
TestTok L() { return Kw(513, "L"); }

struct OptionCase {
    TokenSource source;
    bool ok;
    std::vector<int> adapters;
    std::vector<int> lds;
    const char* out;
};

// Adapters are kept once each in the order typed, so -a0,0 gives one record and -a1,0 gives 1 and
// then 0. Drive numbers are not merged: -L1,1 stays 1, 1. The highest adapter is 250, since 252
// stands for all of them, and 64 is what -LALL stores. An option with no number after it adds
// nothing. A bad adapter prints a message, while a bad drive number is refused silently.
TEST(ParserOptions, AdapterAndVirtualDriveLists) {
    const OptionCase cases[] = {
        {{"-LDInfo -L0 -a0,0"}, true, {0}, {0}, ""},
        {{"-LDInfo -L0 -a1,0"}, true, {1, 0}, {0}, ""},
        {{"-LDInfo -L0 -a250"}, true, {250}, {0}, ""},
        {{"-LDInfo -L0 -a251"}, false, {}, {}, "Invalid Adapter number.\n"},
        {{"-LDInfo -L0 -a300"}, false, {}, {}, "Invalid Adapter number.\n"},
        {{"-LDInfo -L0 -a0,300"}, false, {}, {}, "Invalid Adapter number.\n"},
        {{"-LDInfo -L0 -aALL"}, true, {252}, {0}, ""},
        {{"-LDInfo -L0,1,2 -a0"}, true, {0}, {0, 1, 2}, ""},
        {{"-LDInfo -L1,1 -a0"}, true, {0}, {1, 1}, ""},
        {{"-ldinfo -lall -a0"}, true, {0}, {64}, ""},
        {{"-LDInfo -L64 -a0"}, true, {0}, {64}, ""},
        {{"-LDInfo -L255 -a0"}, true, {0}, {255}, ""},
        // Numbers that do not fit the 8-bit list are refused, never cut (300 is not VD 44).
        {{"-LDInfo -L300 -a0"}, false, {}, {}, ""},
        {{"-LDInfo -L0,256 -a0"}, false, {}, {}, ""},
        // Token orders the grammar does not produce.
        {{nullptr, {cmd(), A(), Num(0), A(), Num(1)}}, true, {0, 1}, {}, ""},
        {{nullptr, {cmd(), L(), Num(1)}}, true, {}, {}, ""},
        {{nullptr, {cmd(), A(), L(), Num(3), A(), Num(2)}}, true, {2}, {3}, ""},
        {{nullptr, {cmd(), L(), A(), Num(0)}}, true, {0}, {}, ""},
        {{nullptr, {cmd(), A(), Num(0), Kw(569, "Force"), Num(7)}},
         true,
         {0},
         {},
         "Unexpected parameter Force given in the command line.\n"
         "Unexpected parameter 7 given in the command line.\n"},
    };
    int row = 0;
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.source.line != nullptr ? c.source.line : ("row " + std::to_string(row)).c_str());
        ++row;
        std::unique_ptr<TestTokens> toks(makeTokens(c.source));
        Parsed p = runLd(*toks);
        EXPECT_EQ(c.ok, p.ok);
        EXPECT_EQ(c.out, p.out);
        if (c.ok) {
            EXPECT_EQ(c.adapters, p.adapters);
            // Drive numbers are read from the first record, so there is nothing to compare when no
            // adapter was given.
            if (!c.adapters.empty()) {
                EXPECT_EQ(c.lds, p.lds);
            }
        }
    }
}

TEST(ParserBase, NewestHandlerForAnIdWins) {
    TestLdParser parser(kCmd);
    // The parser's constructor has already added a handler for the command id. This one is added
    // later under the same id and must be found first.
    parser.addHandler(kCmd, ParserHandler::bindMember(&parser, &TestLdParser::countingHandler));
    TestTokens toks{cmd(), A(), Num(0)};
    ArrayList<ParsedObject*>* records = parser.parse(toks.get());
    ASSERT_NE(nullptr, records);
    // One command token means one call. A count of 0 would mean that the older handler had been
    // chosen.
    EXPECT_EQ(1, parser.calls);
    delete records->get(0);
    delete records;
}

TEST(ParserBase, HandlerTableHoldsFortyAndRefusesMore) {
    TestLdParser parser(kCmd);  // 5 handlers: command, -a, -aALL, -L, -LALL
    ParserHandler h = ParserHandler::bindMember(&parser, &TestLdParser::countingHandler);
    // Five handlers are there already, so 35 more, with the ids 600 to 634, fill the 40 places
    // exactly.
    for (unsigned short id = 0; id < 35; ++id) {
        EXPECT_EQ(0, parser.addHandler(static_cast<unsigned short>(600 + id), h));
    }
    // Id 634 was the last one added, so this shows that the entry in the final place can be found.
    // It has to run before the table is overfilled, because the parser refuses to work after that.
    TestTokens toks{cmd(), Kw(634, "x"), A(), Num(0)};
    EXPECT_EQ(0, parser.parseTokens(toks.get()));
    EXPECT_EQ(1, parser.calls);
    EXPECT_EQ(-1, parser.addHandler(700, h));
    EXPECT_EQ(-1, parser.addHandler(701, h));
    // The table kept its 40 entries; a parser that lost a handler refuses to parse.
    EXPECT_TRUE(parser.findHandler(700) == parser.findHandler(1));
    TestTokens again{cmd(), A(), Num(0)};
    // These tokens are valid and their handlers are still in the table, so the null comes from the
    // parser remembering that a handler was turned away.
    EXPECT_EQ(nullptr, parser.parse(again.get()));
}

// -- drive information parser and shared drive lists --

struct PdCase {
    // Drives are written as pairs of enclosure and slot.
    TokenSource source;
    bool ok;
    std::vector<int> adapters;
    std::vector<std::pair<int, int>> drives;
};

// An enclosure left out is stored as 0xFFFF, the same value as a typed 65535, and a question mark
// is stored as 0xCCCC. A list entry needs its colon, so "32" alone is refused, as is a command
// with no drive list. When two lists are given, the later one replaces the earlier. Without an
// adapter the parse succeeds but gives no records.
TEST(PdInfoParser, DriveListsAndAdapters) {
    const PdCase cases[] = {
        {{"-PDInfo -PhysDrv [32:1,32:2] -a0,1"}, true, {0, 1}, {{32, 1}, {32, 2}}},
        {{"-pdinfo -physdrv[ 32 : 1 , 32:2 ] -a0"}, true, {0}, {{32, 1}, {32, 2}}},
        {{"-PDInfo -PhysDrv [:5] -a0"}, true, {0}, {{0xFFFF, 5}}},
        {{"-PDInfo -PhysDrv [?:3] -aALL"}, true, {252}, {{0xCCCC, 3}}},
        {{"-PDInfo -PhysDrv [65535:255] -a0"}, true, {0}, {{0xFFFF, 255}}},
        // Too large for 16-bit enclosure / 8-bit slot: refused, never cut to 4464:44 (the
        // cut numbers would address another drive).
        {{"-PDInfo -PhysDrv [70000:300] -a0"}, false, {}, {}},
        {{"-PDInfo -PhysDrv [32:1,32:256] -a0"}, false, {}, {}},
        {{"-PDInfo -PhysDrv [65536:1] -a0"}, false, {}, {}},
        {{"-PDInfo -PhysDrv [32:1] -a251"}, false, {}, {}},
        // Token orders the grammar does not produce.
        {{nullptr, {Kw(37, "PDINFO"), Kw(351, "PhysDrv"), Kw(535, "32"), Kw(532, "a"), Num(0)}}, false, {}, {}},
        {{nullptr, {Kw(37, "PDINFO"), Kw(532, "a"), Num(0)}}, false, {}, {}},
        {{nullptr, {Kw(37, "PDINFO"), Kw(351, "PhysDrv"), Kw(535, "32:1")}}, true, {}, {}},
        {{nullptr, {Kw(37, "PDINFO"), Kw(535, "1:1"), Kw(535, "32:7"), Kw(532, "a"), Num(0)}}, true, {0}, {{32, 7}}},
    };
    ScreenOnly screen;
    int row = 0;
    for (const PdCase& c : cases) {
        SCOPED_TRACE(c.source.line != nullptr ? c.source.line : ("row " + std::to_string(row)).c_str());
        ++row;
        std::unique_ptr<TestTokens> toks(makeTokens(c.source));
        // The parser comes from the factory, so these rows also cover the creator registered for
        // id 37.
        Parser* parser = ParserFactory::getInstance()->createParser(37);
        ASSERT_NE(nullptr, parser);
        testing::internal::CaptureStdout();
        ArrayList<ParsedObject*>* records = parser->parse(toks->get());
        delete parser;  // the records outlive the parser
        // The output is captured only to keep it off the screen, and its text is not checked.
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(c.ok, records != nullptr);
        if (records == nullptr) {
            continue;
        }
        std::vector<int> adapters;
        for (unsigned int k = 0; k < records->count(); ++k) {
            PdInfoParsedObject* r = dynamic_cast<PdInfoParsedObject*>(records->get(static_cast<unsigned char>(k)));
            ASSERT_NE(nullptr, r);
            EXPECT_EQ(37, r->getCommandToken());
            adapters.push_back(r->getAdapter());
            ArrayList<EnclSlotId*>* drives = r->getPdList();
            // All records of a command point to one drive list and not to equal copies, so the
            // pointers themselves are compared.
            EXPECT_EQ(static_cast<PdInfoParsedObject*>(records->get(0))->getPdList(), drives);
            std::vector<std::pair<int, int>> got;
            for (unsigned int d = 0; d < drives->count(); ++d) {
                EnclSlotId* e = drives->get(static_cast<unsigned char>(d));
                got.push_back({e->getEnclId(), e->getSlotId()});
            }
            EXPECT_EQ(c.drives, got);
        }
        EXPECT_EQ(c.adapters, adapters);
        // Deletion waits for its own loop because the loop above keeps going back to the first
        // record.
        for (unsigned int k = 0; k < records->count(); ++k) {
            delete records->get(static_cast<unsigned char>(k));
        }
        delete records;
        // Each row must leave no shared list behind, including the row that parses a list but
        // makes no record to hold it.
        EXPECT_EQ(0, sharedPdListCount);
    }
}

// This follows the life of one list through its record and three clones. A record holds a share in
// the list, so the test never deletes the list itself.
TEST(PdInfoParser, ClonesShareTheListUntilTheLastIsGone) {
    ArrayList<EnclSlotId*>* drives = ParserUtil::parseEnclSlotList("32:1,32:2");
    ASSERT_NE(nullptr, drives);
    ParsedObject* all = new PdInfoParsedObject(37, drives, 252);
    std::vector<ParsedObject*> clones;
    for (unsigned char adapter = 0; adapter < 3; ++adapter) {
        ParsedObject* c = all->clone();
        c->setAdapter(adapter);
        clones.push_back(c);
    }
    // The count goes up for each record holding a list, not for each list: the first record and
    // three clones make 4.
    EXPECT_EQ(4, sharedPdListCount);
    // Setting the adapter on a clone must leave the original as it was.
    EXPECT_EQ(252, all->getAdapter());
    // The original goes first on purpose, so the list has to survive the record it was created
    // with.
    delete all;
    for (unsigned char adapter = 0; adapter < 3; ++adapter) {
        PdInfoParsedObject* c = dynamic_cast<PdInfoParsedObject*>(clones[adapter]);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(adapter, c->getAdapter());
        EXPECT_EQ(37, c->getCommandToken());
        EXPECT_EQ(drives, c->getPdList());
        EXPECT_EQ(2, c->getPdList()->get(1)->getSlotId());  // still alive
        delete c;
    }
    EXPECT_EQ(0, sharedPdListCount);  // the list went with the last record (ASan checks)
}

// -- factory --

Parser* makeTestParser(unsigned short token) { return new TestLdParser(token); }

// Registered before main like a command family's parser.
ParserRegistration testRegistration({253}, &makeTestParser);

TEST(ParserFactory, CreatesRegisteredParsersOnly) {
    // The factory is one object for the whole process, so anything registered here stays for later
    // tests unless it is cleared.
    ParserFactory* factory = ParserFactory::getInstance();
    ASSERT_EQ(factory, ParserFactory::getInstance());
    // An id without a creator gives null, and so does one beyond the table such as 600. Callers
    // therefore have to check the result.
    EXPECT_EQ(nullptr, factory->createParser(17));
    EXPECT_EQ(nullptr, factory->createParser(255));
    EXPECT_EQ(nullptr, factory->createParser(600));

    Parser* pdInfo = factory->createParser(37);
    ASSERT_NE(nullptr, dynamic_cast<PdInfoParser*>(pdInfo));
    EXPECT_EQ(37, pdInfo->getCommandToken());
    delete pdInfo;

    // Id 253 was registered by a static object before main, so no call in this test sets it up.
    Parser* registered = factory->createParser(253);
    ASSERT_NE(nullptr, dynamic_cast<TestLdParser*>(registered));
    // The creator is given the id it was looked up by, so one creator can serve several commands
    // and each parser still knows its own.
    EXPECT_EQ(253, registered->getCommandToken());
    delete registered;

    // A second creator under an id replaces the first; an empty one clears it.
    factory->registerParser(254, ParserCreator::bindFunction(&makeTestParser));
    Parser* test = factory->createParser(254);
    ASSERT_NE(nullptr, dynamic_cast<TestLdParser*>(test));
    EXPECT_EQ(254, test->getCommandToken());
    delete test;
    // Besides testing the empty creator, this removes the entry again, so that the shared factory
    // is left as it was found.
    factory->registerParser(254, ParserCreator());
    EXPECT_EQ(nullptr, factory->createParser(254));
}

// A refused registration is reported on the screen and leaves the program running. 255 is turned
// away just as 300 is, so 254, used in the test above, is the highest id that can be registered.
TEST(ParserFactory, RefusesIdsOutOfRange) {
    ScreenOnly screen;
    ParserFactory* factory = ParserFactory::getInstance();
    testing::internal::CaptureStdout();
    factory->registerParser(300, ParserCreator::bindFunction(&makeTestParser));
    factory->registerParser(255, ParserCreator::bindFunction(&makeTestParser));
    fflush(stdout);
    EXPECT_EQ("Invalid tokenId 300 - max allowed is 255\nInvalid tokenId 255 - max allowed is 255\n",
              testing::internal::GetCapturedStdout());
}

}  // namespace

}  // namespace parser_base_test
