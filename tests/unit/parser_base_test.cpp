// Parser base, adapter and virtual-drive options, drive-information parser,
// shared drive lists and the parser factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListParsers.h"
#include "ParserFactory.h"
#include "ParserUtil.h"
#include "parser_tokens.h"

namespace {

const unsigned short kCmd = 27;  // any command token

class TestRecord : public ParsedObject {
public:
    TestRecord(unsigned short token, unsigned char adapter, std::vector<int> ldList)
        : ParsedObject(token, adapter), lds(std::move(ldList)) {}
    ParsedObject* clone() override { return new TestRecord(getCommandToken(), getAdapter(), lds); }
    std::vector<int> lds;
};

// A virtual-drive command: one record per adapter with the -L list.
class TestLdParser : public LdObjectsParser {
public:
    explicit TestLdParser(unsigned short token) : LdObjectsParser(token) {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override {
        if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) {
            return nullptr;
        }
        std::vector<int> ldList;
        for (unsigned int k = 0; k < lds.count(); ++k) {
            ldList.push_back(lds.get(static_cast<unsigned char>(k)));
        }
        ArrayList<ParsedObject*>* records = newRecordList();
        for (unsigned int k = 0; k < adapters.count(); ++k) {
            records->add(new TestRecord(commandToken, adapters.get(static_cast<unsigned char>(k)), ldList));
        }
        return records;
    }
    using Parser::addHandler;
    int countingHandler(ArrayList<Token*>* tokens, unsigned char position) {
        ++calls;
        tokens->get(position)->setUsed(true);
        return 0;
    }
    int calls = 0;
};

struct Parsed {
    bool ok = false;
    std::vector<int> adapters;  // one per record
    std::vector<int> lds;       // of the first record
    std::string out;
};

Parsed runLd(TestTokens& toks) {
    screenOnly();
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
            if (k == 0) {
                p.lds = r->lds;
            }
            delete r;
        }
        delete records;
    }
    return p;
}

TestTok cmd() { return Kw(kCmd, "LDINFO"); }
TestTok A() { return Kw(532, "a"); }
TestTok L() { return Kw(513, "L"); }

struct OptionCase {
    const char* name;
    std::vector<TestTok> toks;
    bool ok;
    std::vector<int> adapters;
    std::vector<int> lds;
    const char* out;
};

TEST(ParserOptions, AdapterAndVirtualDriveLists) {
    const OptionCase cases[] = {
        {"a0,0", {cmd(), A(), Num(0), Num(0)}, true, {0}, {}, ""},
        {"a1,0", {cmd(), A(), Num(1), Num(0)}, true, {1, 0}, {}, ""},
        {"a0 a1", {cmd(), A(), Num(0), A(), Num(1)}, true, {0, 1}, {}, ""},
        {"a250", {cmd(), A(), Num(250)}, true, {250}, {}, ""},
        {"a251", {cmd(), A(), Num(251)}, false, {}, {}, "Invalid Adapter number.\n"},
        {"a300", {cmd(), A(), Num(300)}, false, {}, {}, "Invalid Adapter number.\n"},
        {"a0,300", {cmd(), A(), Num(0), Num(300)}, false, {}, {}, "Invalid Adapter number.\n"},
        {"aALL", {cmd(), Kw(533, "aALL")}, true, {252}, {}, ""},
        {"no adapter", {cmd(), L(), Num(1)}, true, {}, {}, ""},
        {"a then L", {cmd(), A(), L(), Num(3), A(), Num(2)}, true, {2}, {3}, ""},
        {"L0,1,2", {cmd(), L(), Num(0), Num(1), Num(2), A(), Num(0)}, true, {0}, {0, 1, 2}, ""},
        {"L1,1", {cmd(), L(), Num(1), Num(1), A(), Num(0)}, true, {0}, {1, 1}, ""},
        {"LALL", {cmd(), Kw(514, "LALL"), A(), Num(0)}, true, {0}, {64}, ""},
        {"L64", {cmd(), L(), Num(64), A(), Num(0)}, true, {0}, {64}, ""},
        {"L255", {cmd(), L(), Num(255), A(), Num(0)}, true, {0}, {255}, ""},
        // Numbers that do not fit the 8-bit list are refused, never cut (300 is not VD 44).
        {"L300", {cmd(), L(), Num(300), A(), Num(0)}, false, {}, {}, ""},
        {"L0,256", {cmd(), L(), Num(0), Num(256), A(), Num(0)}, false, {}, {}, ""},
        {"L then a", {cmd(), L(), A(), Num(0)}, true, {0}, {}, ""},
        {"stray number", {cmd(), A(), Num(0), Kw(569, "Force"), Num(7)}, true, {0}, {},
         "Unexpected parameter Force given in the command line.\n"
         "Unexpected parameter 7 given in the command line.\n"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestTokens toks(c.toks);
        Parsed p = runLd(toks);
        EXPECT_EQ(c.ok, p.ok);
        EXPECT_EQ(c.out, p.out);
        if (c.ok) {
            EXPECT_EQ(c.adapters, p.adapters);
            if (!c.adapters.empty()) {
                EXPECT_EQ(c.lds, p.lds);
            }
        }
    }
}

TEST(ParserBase, NewestHandlerForAnIdWins) {
    TestLdParser parser(kCmd);
    parser.addHandler(kCmd, ParserHandler::bindMember(&parser, &TestLdParser::countingHandler));
    TestTokens toks{cmd(), A(), Num(0)};
    ArrayList<ParsedObject*>* records = parser.parse(toks.get());
    ASSERT_NE(nullptr, records);
    EXPECT_EQ(1, parser.calls);
    delete records->get(0);
    delete records;
}

TEST(ParserBase, HandlerTableHoldsFortyAndRefusesMore) {
    TestLdParser parser(kCmd);  // 5 handlers: command, -a, -aALL, -L, -LALL
    ParserHandler h = ParserHandler::bindMember(&parser, &TestLdParser::countingHandler);
    for (unsigned short id = 0; id < 35; ++id) {
        EXPECT_EQ(0, parser.addHandler(static_cast<unsigned short>(600 + id), h));
    }
    TestTokens toks{cmd(), Kw(634, "x"), A(), Num(0)};
    EXPECT_EQ(0, parser.parseTokens(toks.get()));
    EXPECT_EQ(1, parser.calls);
    EXPECT_EQ(-1, parser.addHandler(700, h));
    EXPECT_EQ(-1, parser.addHandler(701, h));
    // The table kept its 40 entries; a parser that lost a handler refuses to parse.
    EXPECT_TRUE(parser.findHandler(700) == parser.findHandler(1));
    TestTokens again{cmd(), A(), Num(0)};
    EXPECT_EQ(nullptr, parser.parse(again.get()));
}

// -- drive information parser and shared drive lists --

struct PdCase {
    const char* name;
    std::vector<TestTok> toks;
    bool ok;
    std::vector<int> adapters;
    std::vector<std::pair<int, int>> drives;
};

TEST(PdInfoParser, DriveListsAndAdapters) {
    TestTok pdInfo = Kw(37, "PDINFO");
    TestTok physDrv = Kw(351, "PhysDrv");
    auto list = [](const char* text) { return Kw(535, text); };
    const PdCase cases[] = {
        {"two drives two adapters", {pdInfo, physDrv, list("32:1,32:2"), A(), Num(0), Num(1)}, true,
         {0, 1}, {{32, 1}, {32, 2}}},
        {"blanks", {pdInfo, physDrv, list("32:1, 32:2"), A(), Num(0)}, true, {0}, {{32, 1}, {32, 2}}},
        {"no enclosure", {pdInfo, physDrv, list(":5"), A(), Num(0)}, true, {0}, {{0xFFFF, 5}}},
        {"only enclosure", {pdInfo, physDrv, list("?:3"), Kw(533, "aALL")}, true, {252}, {{0xCCCC, 3}}},
        {"largest fields", {pdInfo, physDrv, list("65535:255"), A(), Num(0)}, true, {0}, {{0xFFFF, 255}}},
        {"item without colon", {pdInfo, physDrv, list("32"), A(), Num(0)}, false, {}, {}},
        // Too large for 16-bit enclosure / 8-bit slot: refused, never cut to 4464:44.
        {"enclosure and slot too large", {pdInfo, physDrv, list("70000:300"), A(), Num(0)}, false, {}, {}},
        {"slot too large", {pdInfo, physDrv, list("32:256"), A(), Num(0)}, false, {}, {}},
        {"enclosure too large", {pdInfo, physDrv, list("65536:1"), A(), Num(0)}, false, {}, {}},
        {"no list", {pdInfo, A(), Num(0)}, false, {}, {}},
        {"no adapter", {pdInfo, physDrv, list("32:1")}, true, {}, {}},
        {"bad adapter", {pdInfo, physDrv, list("32:1"), A(), Num(251)}, false, {}, {}},
    };
    screenOnly();
    for (const PdCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestTokens toks(c.toks);
        Parser* parser = ParserFactory::getInstance()->createParser(37);
        ASSERT_NE(nullptr, parser);
        testing::internal::CaptureStdout();
        ArrayList<ParsedObject*>* records = parser->parse(toks.get());
        delete parser;  // the records outlive the parser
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
            EXPECT_EQ(static_cast<PdInfoParsedObject*>(records->get(0))->getPdList(), drives);
            std::vector<std::pair<int, int>> got;
            for (unsigned int d = 0; d < drives->count(); ++d) {
                EnclSlotId* e = drives->get(static_cast<unsigned char>(d));
                got.push_back({e->getEnclId(), e->getSlotId()});
            }
            EXPECT_EQ(c.drives, got);
        }
        EXPECT_EQ(c.adapters, adapters);
        for (unsigned int k = 0; k < records->count(); ++k) {
            delete records->get(static_cast<unsigned char>(k));
        }
        delete records;
        EXPECT_EQ(0, sharedPdListCount);
    }
}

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
    EXPECT_EQ(4, sharedPdListCount);
    EXPECT_EQ(252, all->getAdapter());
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
    ParserFactory* factory = ParserFactory::getInstance();
    ASSERT_EQ(factory, ParserFactory::getInstance());
    EXPECT_EQ(nullptr, factory->createParser(17));
    EXPECT_EQ(nullptr, factory->createParser(255));
    EXPECT_EQ(nullptr, factory->createParser(600));

    Parser* pdInfo = factory->createParser(37);
    ASSERT_NE(nullptr, dynamic_cast<PdInfoParser*>(pdInfo));
    EXPECT_EQ(37, pdInfo->getCommandToken());
    delete pdInfo;

    Parser* registered = factory->createParser(253);
    ASSERT_NE(nullptr, dynamic_cast<TestLdParser*>(registered));
    EXPECT_EQ(253, registered->getCommandToken());
    delete registered;

    // A second creator under an id replaces the first; an empty one clears it.
    factory->registerParser(254, ParserCreator::bindFunction(&makeTestParser));
    Parser* test = factory->createParser(254);
    ASSERT_NE(nullptr, dynamic_cast<TestLdParser*>(test));
    EXPECT_EQ(254, test->getCommandToken());
    delete test;
    factory->registerParser(254, ParserCreator());
    EXPECT_EQ(nullptr, factory->createParser(254));
}

TEST(ParserFactory, RefusesIdsOutOfRange) {
    screenOnly();
    ParserFactory* factory = ParserFactory::getInstance();
    testing::internal::CaptureStdout();
    factory->registerParser(300, ParserCreator::bindFunction(&makeTestParser));
    factory->registerParser(255, ParserCreator::bindFunction(&makeTestParser));
    fflush(stdout);
    EXPECT_EQ("Invalid tokenId 300 - max allowed is 255\nInvalid tokenId 255 - max allowed is 255\n",
              testing::internal::GetCapturedStdout());
}

}  // namespace
