// Processor table limits and the OEM name lookup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CpMgmt/CommandProcessor.h"
#include "util/CtPrint.h"
#include "CpMgmt/OemManager.h"
#include "TokenIds.h"

namespace dispatch_table_test {

namespace {

class TestRecord : public ParsedObject {
public:
    explicit TestRecord(unsigned short token) : ParsedObject(token, 0) {}
    ParsedObject* clone() override { return new TestRecord(getCommandToken()); }
};

class TestProcessor : public CommandProcessor {
public:
    explicit TestProcessor(int tagArg) : tag(tagArg) {}
    int process(CpController*, ParsedObject*) override { return tag; }
    int tag;
};

CommandProcessor* refuses(unsigned short) { return nullptr; }
CommandProcessor* makesFirst(unsigned short oem) { return oem == 0 ? new TestProcessor(1) : nullptr; }
CommandProcessor* makesSecond(unsigned short) { return new TestProcessor(2); }

// Id 254 has no command word, so the shared table is free there.
const unsigned short kFreeId = 254;

TEST(DispatchTable, FifthCreatorIsRefusedAndFirstAnsweringCreatorWins) {
    CpFactoryTable* table = CpFactoryTable::getInstance();
    CtPrint* sink = CtPrint::getInstance();
    unsigned char flags = sink->getFlags();
    sink->setFlags(1);
    testing::internal::CaptureStdout();
    table->registerCreator(kFreeId, bindFunction<unsigned short, CommandProcessor*>(&refuses));
    table->registerCreator(kFreeId, bindFunction<unsigned short, CommandProcessor*>(&makesFirst));
    table->registerCreator(kFreeId, bindFunction<unsigned short, CommandProcessor*>(&makesSecond));
    table->registerCreator(kFreeId, bindFunction<unsigned short, CommandProcessor*>(&refuses));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    table->registerCreator(kFreeId, bindFunction<unsigned short, CommandProcessor*>(&makesSecond));
    table->registerCreator(255, bindFunction<unsigned short, CommandProcessor*>(&makesSecond));
    table->registerCreator(600, bindFunction<unsigned short, CommandProcessor*>(&makesSecond));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Count 4 exceeded for token id 254\n");
    sink->setFlags(flags);

    TestRecord record(kFreeId);
    CommandProcessor* p = table->findProcessor(nullptr, &record);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->process(nullptr, &record), 1);  // looked up with OEM id 0
    EXPECT_TRUE(p->isComplete());
    delete p;

    // Ids 249 to 251 belong to other tests. The adapter count and the commands
    // with a parser but no processor find none.
    const unsigned short noProcessor[] = {
        253, 255, TOKEN_ADPCOUNT, TOKEN_PDMARKMISSING, TOKEN_PDGETMISSING, TOKEN_PDLOCATE, TOKEN_DELETESECURITYKEY};
    for (unsigned short id : noProcessor) {
        TestRecord recordInner(id);
        EXPECT_EQ(table->findProcessor(nullptr, &recordInner), nullptr) << id;
    }
}

struct OemCase {
    const char* text;
    unsigned char id;
};

TEST(DispatchOem, NumbersAndNameSums) {
    // "AB" sums to 65*1 + 66*2 = 197; "BA" to 66 + 130 = 196.
    EXPECT_EQ(OemManager::nameSum("AB"), 197);
    EXPECT_EQ(OemManager::nameSum(""), 0);
    EXPECT_EQ(OemManager::nameSum("\xff"), -1);  // characters count as signed

    setenv("TARNIX_OEM_NAME_SUMS", "197,,x,196, 1000 ,-1", 1);
    const OemCase cases[] = {
        {"7", 7},  {"10", 10}, {"11", 10},  {"007", 7}, {"3abc", 3}, {"99999999999999999999", 10},
        {"AB", 1}, {"BA", 4},  {"\xff", 6}, {"ZZ", 10}, {"", 10},    {"\x01\x01\x01", 10},  // sum 6 matches no row
    };
    OemManager m;
    for (const OemCase& c : cases) EXPECT_EQ(m.oemIdFromName(c.text), c.id) << c.text;

    // Same sum, different text: same id. "CA" = 67 + 130 = 197.
    EXPECT_EQ(m.oemIdFromName("CA"), 1);

    unsetenv("TARNIX_OEM_NAME_SUMS");
    EXPECT_EQ(m.oemIdFromName("AB"), 10);  // no names known without the setting
    EXPECT_EQ(m.oemIdFromName("2"), 2);
}

}  // namespace

}  // namespace dispatch_table_test
