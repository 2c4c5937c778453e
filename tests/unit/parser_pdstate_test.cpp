// Drive state command parsers: records, operation codes and the shared list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parsers/EncInfo.h"
#include "parsers/PdHsp.h"
#include "parsers/PdMapping.h"
#include "parsers/PdRbld.h"
#include "parsers/PdParsedObjects.h"
#include "parsers/PdReplaceMissing.h"
#include "parsers/PdState.h"
#include "tests/unit/parser_tokens.h"

namespace parser_pdstate_test {

namespace {

// Feeds command lines and hand-built tokens to the drive and enclosure command parsers and checks
// the records they return. A test creates a parser, hands it to parseWith(), casts the records to
// their concrete type, and compares codes, adapters and drives, often on a clone after the
// originals are gone. Several record types share one drive list, whose users are counted in the
// global sharedPdListCount. The tests expect absolute values of that count, so each has to free
// its records for the next to start from zero.
std::vector<std::pair<int, int>> drives(ArrayList<EnclSlotId*>* list) {
    std::vector<std::pair<int, int>> out;
    for (unsigned int k = 0; list && k < list->count(); ++k)
        out.push_back({list->get(static_cast<unsigned char>(k))->getEnclId(),
                       list->get(static_cast<unsigned char>(k))->getSlotId()});
    return out;
}

// Same result for lists whose items name their getters differently. A null list gives an empty
// vector, so a record without drives compares equal to an expected {}.
std::vector<std::pair<int, int>> drives(ArrayList<PdIdListObject*>* list) {
    std::vector<std::pair<int, int>> out;
    for (unsigned int k = 0; list && k < list->count(); ++k)
        out.push_back({list->get(static_cast<unsigned char>(k))->getEnclosureId(),
                       list->get(static_cast<unsigned char>(k))->getSlot()});
    return out;
}

// Parses `line` with the parser for `command`; null records when it fails.
ArrayList<ParsedObject*>* parseWith(Parser* parser, const TokenSource& source) {
    // The tokens live only until this function returns, so the records must not depend on them.
    std::unique_ptr<TestTokens> tokens(makeTokens(source));
    ArrayList<ParsedObject*>* records = parser->parse(tokens->get());
    // Takes ownership of the parser and deletes it on success and failure alike. What the tests
    // read later must therefore belong to the records and not to the parser.
    delete parser;
    return records;
}

// Accepts null, so it can follow a failed parse. The records are deleted one by one because
// deleting the list does not delete them.
void freeRecords(ArrayList<ParsedObject*>* records) {
    for (unsigned int k = 0; records && k < records->count(); ++k) delete records->get(static_cast<unsigned char>(k));
    delete records;
}

TEST(ParserPdState, SharedListRecordsPerAdapter) {
    ArrayList<ParsedObject*>* records = parseWith(PdOffLnParser::create(38), "-PDOffline -PhysDrv[32:1,32:2] -a0,1");
    ASSERT_NE(nullptr, records);
    ASSERT_EQ(2u, records->count());
    auto* first = dynamic_cast<PdOffLineParsedObject*>(records->get(0));
    auto* second = dynamic_cast<PdOffLineParsedObject*>(records->get(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(38, first->getCommandToken());
    EXPECT_EQ(0, first->getAdapter());
    EXPECT_EQ(1, second->getAdapter());
    // Compares pointers: both adapters' records must refer to the very same list, not to equal
    // copies.
    EXPECT_EQ(first->getPdList(), second->getPdList());
    // One count for each record that uses the list, here for adapters 0 and 1.
    EXPECT_EQ(2, sharedPdListCount);
    ParsedObject* clone = second->clone();
    // A clone joins the shared list and raises the count instead of copying the drives.
    EXPECT_EQ(3, sharedPdListCount);
    delete first;
    delete second;
    // The clone still reads the list: it is freed only with the last record.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{32, 1}, {32, 2}}),
              drives(dynamic_cast<PdOffLineParsedObject*>(clone)->getPdList()));
    delete clone;
    // Both records are already gone, so only the container is freed here; freeRecords() would
    // delete them a second time.
    delete records;
    EXPECT_EQ(0, sharedPdListCount);
}

// One row for the commands that share PdOffLineParsedObject. With token -1 the remaining expected
// values are not looked at.
struct OffLineCase {
    const char* name;
    unsigned short command;
    TokenSource line;
    int token;  // -1: parse fails
    int force;
    std::vector<std::pair<int, int>> drives;
    // The value 252 stands for -aALL, which yields a single record and not one per adapter.
    int adapter;
};

TEST(ParserPdState, OffLineFamily) {
    // The last two rows are refused for different reasons: a drive item without a colon, and
    // adapter 251, which is over the limit of 250.
    const std::vector<OffLineCase> cases = {
        {"no enclosure, all adapters", 38, "-PDOffline -PhysDrv[:4] -aALL", 38, 0, {{0xFFFF, 4}}, 252},
        {"jbod, enclosure ?", 104, "-PDMakeJBOD -PhysDrv[?:3] -a0", 104, 0, {{0xCCCC, 3}}, 0},
        {"make good", 66, "-PDMakeGood -PhysDrv[5:1] -a0", 66, 0, {{5, 1}}, 0},
        {"make good forced", 66, "-PDMakeGood -PhysDrv[5:1] -Force -a0", 66, 1, {{5, 1}}, 0},
        {"item without colon",
         38,
         {nullptr, {Kw(38, "PDOffline"), Kw(351, "PhysDrv"), Kw(535, "32"), Kw(532, "a"), Num(0)}},
         -1,
         0,
         {},
         0},
        {"adapter above 250", 66, "-PDMakeGood -PhysDrv[5:1] -a251", -1, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Any command other than 38 and 104 falls to the make-good parser, so a row for a new
        // command needs its own branch here.
        Parser* parser = c.command == 38    ? PdOffLnParser::create(38)
                         : c.command == 104 ? PdMakeSystemParser::create(104)
                                            : PdMakeGoodParser::create(66);
        ArrayList<ParsedObject*>* records = parseWith(parser, c.line);
        if (c.token < 0) {
            EXPECT_EQ(nullptr, records);
            // A refused line must not leave a counted list behind. In the -a251 row the drive list
            // stands before the bad adapter number.
            EXPECT_EQ(0, sharedPdListCount);
            continue;
        }
        ASSERT_NE(nullptr, records);
        // Must hold before get(0) and applies to -aALL as well.
        ASSERT_EQ(1u, records->count());
        auto* r = dynamic_cast<PdOffLineParsedObject*>(records->get(0));
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(c.token, r->getCommandToken());
        EXPECT_EQ(c.force, r->getForce());
        EXPECT_EQ(c.adapter, r->getAdapter());
        EXPECT_EQ(c.drives, drives(r->getPdList()));
        freeRecords(records);
        EXPECT_EQ(0, sharedPdListCount);
    }
}

// stop is compared with getLocateMode(): 1 for -stop and -abort, 0 for -start or when neither is
// given.
struct OnLineCase {
    const char* line;
    int operation;
    int stop;
    std::vector<std::pair<int, int>> drives;
};

// All of these commands go through one parser created with 39, and the record keeps 39 whatever
// command the line names. Only the operation tells them apart: 0 marks a drive missing, 1 gets the
// missing ones, 2 is online and 3 is locate.
TEST(ParserPdState, OnLineFamilyCarriesOneTokenAndAnOperation) {
    const std::vector<OnLineCase> cases = {
        {"-PDOnline -PhysDrv[32:1] -a0", 2, 0, {{32, 1}}},
        {"-PdMarkMissing -PhysDrv[32:5] -a0", 0, 0, {{32, 5}}},
        {"-PdGetMissing -a0", 1, 0, {}},
        {"-PdLocate -PhysDrv[32:1] -a0", 3, 0, {{32, 1}}},
        {"-PdLocate -start -PhysDrv[32:1] -a0", 3, 0, {{32, 1}}},
        {"-PdLocate -stop -PhysDrv[32:1,:2] -a0", 3, 1, {{32, 1}, {0xFFFF, 2}}},
        {"-PdLocate -abort -PhysDrv[32:1] -a0", 3, 1, {{32, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ArrayList<ParsedObject*>* records = parseWith(PdOnLnParser::create(39), c.line);
        ASSERT_NE(nullptr, records);
        auto* r = dynamic_cast<PdOnLineParsedObject*>(records->get(0));
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(39, r->getCommandToken());
        EXPECT_EQ(c.operation, r->getOperation());
        EXPECT_EQ(c.stop, r->getLocateMode());
        // The -PdGetMissing row names no drives; drives() gives {} for it whether the list is null
        // or empty.
        EXPECT_EQ(c.drives, drives(r->pdList));
        ParsedObject* clone = r->clone();
        freeRecords(records);
        // Read after the originals are freed, so the clone must keep its drives alive on its own.
        EXPECT_EQ(c.drives, drives(dynamic_cast<PdOnLineParsedObject*>(clone)->pdList));
        delete clone;
    }
    // A drive item without a colon fails here too. The result is null, so there is nothing to
    // free.
    EXPECT_EQ(nullptr,
              parseWith(PdOnLnParser::create(39),
                        {nullptr, {Kw(39, "PDOnline"), Kw(351, "PhysDrv"), Kw(535, "32"), Kw(532, "a"), Num(0)}}));
}

// Rebuild and copyback report the operation as the id of the option's token: -Start gives 353, and
// -Abort gives 354, the id used for Stop in the hand-built row. Exactly one such option has to be
// present.
TEST(ParserPdState, OperationScanOfRebuildAndCopyback) {
    struct Case {
        bool copyback;
        TokenSource line;
        int operation;  // 0: parse fails
        std::vector<std::pair<int, int>> drives;
        int adapter;
    };
    // The refused rows are built from tokens, so they reach the parser with two operations or with
    // none.
    const std::vector<Case> cases = {
        {false, "-PDRbld -Start -PhysDrv[32:3] -a0", 353, {{32, 3}}, 0},
        {false, "-PDRbld -ProgDsply -PhysDrv[:2] -aALL", 358, {{0xFFFF, 2}}, 252},
        {false, "-PDRbld -Suspend -PhysDrv[32:3] -a0", 627, {{32, 3}}, 0},
        {true, "-PdCpyBk -Start -PhysDrv[32:3,32:7] -a0", 353, {{32, 3}, {32, 7}}, 0},
        {true, "-PdCpyBk -Abort -PhysDrv[32:3] -a0", 354, {{32, 3}}, 0},
        // A second operation, or none, fails the scan.
        {false,
         {nullptr,
          {Kw(40, "PDRbld"), Kw(353, "Start"), Kw(354, "Stop"), Kw(351, "PhysDrv"), Kw(535, "32:3"), Kw(532, "a"),
           Num(0)}},
         0,
         {},
         0},
        {true, {nullptr, {Kw(81, "PdCpyBk"), Kw(351, "PhysDrv"), Kw(535, "32:3"), Kw(532, "a"), Num(0)}}, 0, {}, 0},
    };
    for (const auto& c : cases) {
        // The flag picks the parser and, further down, the record type to cast to; the two have to
        // agree.
        ArrayList<ParsedObject*>* records = parseWith(c.copyback ? PdCopyBackParser::create(81)
                                                                 : PdRbldParser::create(40),
                                                      c.line);
        if (c.operation == 0) {
            EXPECT_EQ(nullptr, records);
            continue;
        }
        ASSERT_NE(nullptr, records);
        ParsedObject* r = records->get(0);
        EXPECT_EQ(c.adapter, r->getAdapter());
        // Taken while the original is alive, then checked once the original has been freed.
        ParsedObject* clone = r->clone();
        if (c.copyback) {
            auto* po = dynamic_cast<PdCopyBackParsedObject*>(r);
            ASSERT_NE(nullptr, po);
            EXPECT_EQ(81, po->getCommandToken());
            EXPECT_EQ(c.operation, po->getOperation());
            EXPECT_EQ(c.drives, drives(po->getPdList()));
        } else {
            auto* po = dynamic_cast<PdRebuildParsedObject*>(r);
            ASSERT_NE(nullptr, po);
            EXPECT_EQ(40, po->getCommandToken());
            EXPECT_EQ(c.operation, po->getOperation());
            EXPECT_EQ(c.drives, drives(po->pdList));
        }
        freeRecords(records);
        // Each clone keeps its own copy of the list.
        auto* cb = dynamic_cast<PdCopyBackParsedObject*>(clone);
        auto* rb = dynamic_cast<PdRebuildParsedObject*>(clone);
        // One of the two casts is null, depending on the record's type, and the other supplies the
        // list.
        EXPECT_EQ(c.drives, cb ? drives(cb->getPdList()) : drives(rb->pdList));
        delete clone;
    }
}

// Unlike rebuild and copyback, clear maps its options to small codes of its own, 0 to 3 in the
// order of the rows.
TEST(ParserPdState, ClearOperationsAndSharedList) {
    // Every line names two adapters, so each row yields two records and can check that they share
    // a list.
    const std::vector<std::pair<const char*, int>> cases = {{"-PDClear -Start -PhysDrv[32:3] -a0,1", 0},
                                                            {"-PDClear -Stop -PhysDrv[32:3] -a0,1", 1},
                                                            {"-PDClear -ShowProg -PhysDrv[32:3] -a0,1", 2},
                                                            {"-PDClear -ProgDsply -PhysDrv[32:3] -a0,1", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ArrayList<ParsedObject*>* records = parseWith(PdClearParser::create(41), c.first);
        ASSERT_NE(nullptr, records);
        ASSERT_EQ(2u, records->count());
        auto* a = dynamic_cast<PdClrParsedObject*>(records->get(0));
        auto* b = dynamic_cast<PdClrParsedObject*>(records->get(1));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(c.second, a->operation);
        // Pointer equality again: one list for both adapters.
        EXPECT_EQ(a->getPdList(), b->getPdList());
        freeRecords(records);
        // Freeing both records must release the list, whichever operation was parsed.
        EXPECT_EQ(0, sharedPdListCount);
    }
}

TEST(ParserPdState, HotSpareFlagsAndArrays) {
    struct Case {
        TokenSource line;
        // The values are 0 or 1. revertible starts at 1 and -nonRevertible clears it, while the
        // others start at 0 and are set by their option; -Rmv leaves set at 0.
        int set, dedicated, affinity, revertible;
        std::vector<int> arrays;
        // Only the number of drives is compared here, not which drives they are.
        size_t drives;
        int adapter;
    };
    // -EnclAffinity may come before or after -Array, and both orders are covered.
    const std::vector<Case> cases = {
        {"-PDHSP -Set -PhysDrv[32:4] -a0", 1, 0, 0, 1, {}, 1, 0},
        {"-PDHSP -Set -Dedicated -Array0,2 -EnclAffinity -nonRevertible -PhysDrv[32:4] -a0", 1, 1, 1, 0, {0, 2}, 1, 0},
        {"-PDHSP -Set -Dedicated -EnclAffinity -Array1 -PhysDrv[32:4] -a0", 1, 1, 1, 1, {1}, 1, 0},
        {"-PDHSP -Rmv -PhysDrv[32:4,32:5] -aALL", 0, 0, 0, 1, {}, 2, 252},
        // Kept whole, not cut to array 0: the processor refuses an array past the last.
        {"-PDHSP -Set -Dedicated -Array256 -PhysDrv[32:4] -a0", 1, 1, 0, 1, {256}, 1, 0},
    };
    for (const auto& c : cases) {
        // Every row here has a text line; a row built from tokens would have a null one and need
        // another label.
        SCOPED_TRACE(c.line.line);
        ArrayList<ParsedObject*>* records = parseWith(PdHspParser::create(47), c.line);
        ASSERT_NE(nullptr, records);
        ParsedObject* clone = records->get(0)->clone();
        // The originals go first, so all checks below read the clone alone and would expose a
        // field or list that clone() failed to carry over.
        freeRecords(records);
        auto* r = dynamic_cast<PdHspParsedObject*>(clone);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(47, r->getCommandToken());
        EXPECT_EQ(c.adapter, r->getAdapter());
        EXPECT_EQ(c.set, r->set);
        EXPECT_EQ(c.dedicated, r->dedicated);
        EXPECT_EQ(c.affinity, r->enclAffinity);
        EXPECT_EQ(c.revertible, r->revertible);
        std::vector<int> arrays;
        // The record must have an array list even when no -Array was given; it is then empty, as
        // the first row expects.
        for (unsigned int k = 0; k < r->arrays->count(); ++k)
            arrays.push_back(*r->arrays->get(static_cast<unsigned char>(k)));
        EXPECT_EQ(c.arrays, arrays);
        EXPECT_EQ(c.drives, r->pdList->count());
        delete clone;
    }
}

// Each option is held to its own bound: a valid row does not let an array of 128 or more pass.
TEST(ParserPdState, ReplaceMissingArrayAndRowBounds) {
    // The second value is 1 for a line that must be accepted. The highest valid pair is array 127
    // with row 31, and the other rows put one of the two out of range while the other stays valid.
    const std::vector<std::pair<const char*, int>> cases = {
        {"-PdReplaceMissing -PhysDrv[32:4] -Array127 -row31 -a0", 1},
        {"-PdReplaceMissing -PhysDrv[32:4] -Array0 -row32 -a0", 0},
        {"-PdReplaceMissing -PhysDrv[32:4] -Array128 -row0 -a0", 0},
        {"-PdReplaceMissing -PhysDrv[32:4] -Array200 -row1 -a0", 0},
        {"-PdReplaceMissing -PhysDrv[32:4] -Array1 -row200 -a0", 0},
        // Checked whole, not cut to 8 bits (array 0, row 31).
        {"-PdReplaceMissing -PhysDrv[32:4] -Array256 -row31 -a0", 0},
        {"-PdReplaceMissing -PhysDrv[32:4] -Array127 -row287 -a0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ArrayList<ParsedObject*>* records = parseWith(PdReplaceMissingParser::create(44), c.first);
        EXPECT_EQ(c.second == 1, records != nullptr);
        if (records) {
            auto* r = dynamic_cast<PdReplaceMissingParsedObject*>(records->get(0));
            ASSERT_NE(nullptr, r);
            // Fixed numbers are enough because one row is accepted, the first. Another accepted
            // row would need its expected values in the table.
            EXPECT_EQ(127, r->getArray());
            EXPECT_EQ(31, r->getRow());
        }
        // Also reached with null for the refused rows, where the count below shows that their
        // drive list was released.
        freeRecords(records);
        EXPECT_EQ(0, sharedPdListCount);
    }
}

// The counted sharing must hold for this record type too: deleting one record leaves the list
// readable through the other.
TEST(ParserPdState, PrepareForRemovalRecordsShareOneCountedList) {
    ArrayList<ParsedObject*>* records = parseWith(PdPrpRmvParser::create(46),
                                                  "-PdPrpRmv -UnDo -PhysDrv[32:1,32:2] -a0,1");
    ASSERT_NE(nullptr, records);
    auto* a = dynamic_cast<PdPrpRmvParsedObject*>(records->get(0));
    auto* b = dynamic_cast<PdPrpRmvParsedObject*>(records->get(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(1, a->undo);
    EXPECT_EQ(a->getPdList(), b->getPdList());
    EXPECT_EQ(2, sharedPdListCount);
    // Drops the count to 1, so the list must survive for b.
    delete a;
    EXPECT_EQ((std::vector<std::pair<int, int>>{{32, 1}, {32, 2}}), drives(b->getPdList()));
    delete b;
    // Frees the container only, since a and b were deleted by hand.
    delete records;
    EXPECT_EQ(0, sharedPdListCount);
}

// Records for several adapters must each carry the command token and their own adapter, in the
// order given on the line. Checking clones covers clone() at the same time.
TEST(ParserPdState, MappingAndEnclosureRecords) {
    struct Case {
        bool mapping;
        unsigned short command;
        const char* line;
        // Read only in the mapping rows; the 0 in the enclosure rows is not compared.
        int operation;
        std::vector<int> adapters;
    };
    // -Dsbl and -Disable are two spellings with the same result, 356. Commands 63 and 113 share
    // one parser and record type, so the token alone tells them apart.
    const std::vector<Case> cases = {
        {true, 79, "-DirectPdMapping -Dsbl -a0", 356, {0}},
        {true, 79, "-DirectPdMapping -Disable -a0", 356, {0}},
        {true, 79, "-DirectPdMapping -Dsply -aALL", 359, {252}},
        {true, 79, "-DirectPdMapping -Enbl -a0,1", 355, {0, 1}},
        {false, 63, "-EncInfo -a0", 0, {0}},
        {false, 113, "-EncStatus -a0,2", 0, {0, 2}},
        {false, 63, "-EncInfo -aALL", 0, {252}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Parser* parser = c.mapping ? PdMappingParser::create(c.command) : EncInfoParser::create(c.command);
        ArrayList<ParsedObject*>* records = parseWith(parser, c.line);
        ASSERT_NE(nullptr, records);
        // Stops the test on a mismatch, because the loop below uses the record index to read
        // c.adapters.
        ASSERT_EQ(c.adapters.size(), records->count());
        for (unsigned int k = 0; k < records->count(); ++k) {
            ParsedObject* clone = records->get(static_cast<unsigned char>(k))->clone();
            EXPECT_EQ(c.command, clone->getCommandToken());
            EXPECT_EQ(c.adapters[k], clone->getAdapter());
            // The cast depends on the command family: mapping records carry an operation, while
            // for enclosure records the type itself is the check.
            if (c.mapping) EXPECT_EQ(c.operation, dynamic_cast<PdMappingParsedObject*>(clone)->getOperation());
            else EXPECT_NE(nullptr, dynamic_cast<EncInfoParsedObject*>(clone));
            delete clone;
        }
        freeRecords(records);
    }
}

}  // namespace

}  // namespace parser_pdstate_test
