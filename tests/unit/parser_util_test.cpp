// Parser utilities: drive lists, hexadecimal texts, comments, enclosure texts, -f.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/ParserUtil.h"
#include "tests/unit/parser_tokens.h"

namespace parser_util_test {

namespace {

// Enclosure and slot of each drive, in the order typed.
typedef std::vector<std::pair<int, int>> Drives;

TEST(ParserUtil, EnclSlotLists) {
    // A row with ok and no drives expects an empty list, while a refused one expects null. Blank
    // items are skipped, but an item without a colon refuses the whole list, even after a good
    // one. A question mark gives enclosure 0xCCCC whatever digits follow it, a missing enclosure
    // gives 0xFFFF, and letters read as 0. Cut to their fields, 70000:300 would become 4464:44.
    const struct {
        const char* text;
        bool ok;
        Drives drives;
    } cases[] = {
        {"32:1,32:2", true, {{32, 1}, {32, 2}}},
        {" 32:1 ,  32:2 ", true, {{32, 1}, {32, 2}}},
        {"32 : 1", true, {{32, 1}}},
        {"?:3", true, {{0xCCCC, 3}}},
        {"?7:3", true, {{0xCCCC, 3}}},
        {":3", true, {{0xFFFF, 3}}},
        {"32:1,,32:2,", true, {{32, 1}, {32, 2}}},
        {",32:1", true, {{32, 1}}},
        {"", true, {}},
        {"x:y", true, {{0, 0}}},
        {"0:0,65535:255", true, {{0, 0}, {0xFFFF, 255}}},
        {"32:1,5", false, {}},
        {"32", false, {}},
        // Numbers outside their field are refused, never cut to 16 and 8 bits: the cut
        // address is another drive's, and the command would act on it.
        {"70000:300", false, {}},
        {"65536:1", false, {}},
        {"32:256", false, {}},
        {"32:1,32:99999999999999999999", false, {}},
        {"-1:4", false, {}},
        {"4:-1", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ArrayList<EnclSlotId*>* list = ParserUtil::parseEnclSlotList(c.text);
        ASSERT_EQ(c.ok, list != nullptr);
        if (list == nullptr) {
            continue;
        }
        Drives got;
        for (unsigned int k = 0; k < list->count(); ++k) {
            EnclSlotId* e = list->get(static_cast<unsigned char>(k));
            got.push_back({e->getEnclId(), e->getSlotId()});
            // The caller owns the entries as well as the list, so each is deleted once its numbers
            // are copied.
            delete e;
        }
        delete list;
        EXPECT_EQ(c.drives, got);
    }
    EXPECT_EQ(nullptr, ParserUtil::parseEnclSlotList(nullptr));
}

TEST(ParserUtil, HexCommentsAndEnclosureTexts) {
    // The prefix is optional in either case, leading blanks are skipped, and reading ends at the
    // first character that is no hex digit: 12G4 gives 0x12.
    EXPECT_EQ(31u, parseHex64("0x1F"));
    EXPECT_EQ(255u, parseHex64(" ff"));
    EXPECT_EQ(0u, parseHex64("0x"));
    EXPECT_EQ(0x12u, parseHex64("12G4"));
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, parseHex64("0XFFFFFFFFFFFFFFFF"));
    EXPECT_EQ(0x23456789ABCDEF01ull, parseHex64("123456789ABCDEF01"));  // modulo 2^64

    // An array, because the text is cut in place. The cut is at the first # and keeps the blank
    // before it.
    char line[] = "Rate = 30 # rebuild # rate";
    stripComment(line);
    EXPECT_STREQ("Rate = 30 ", line);
    char plain[] = "no comment";
    stripComment(plain);
    EXPECT_STREQ("no comment", plain);

    EXPECT_STREQ("N/A", formatEnclosureId(0xFFFF));
    EXPECT_STREQ("32", formatEnclosureId(32));
    // 0xCCCC, the enclosure of a typed question mark, gets no special text here; only 0xFFFF does.
    EXPECT_STREQ("52428", formatEnclosureId(0xCCCC));
}

TEST(ParserUtil, FileNameHandler) {
    // Three -f tokens: position 1 has a name after it, 3 a number, and 5 nothing.
    TestTokens toks{Kw(52, "CFGSAVE"), Kw(364, "f"), Kw(523, "my-file.txt"), Kw(364, "f"), Num(3), Kw(364, "f")};
    EXPECT_EQ(-1, ParserUtil::fileNameHandler(toks.get(), 0));  // not -f
    EXPECT_EQ(0, ParserUtil::fileNameHandler(toks.get(), 1));
    EXPECT_TRUE(toks.at(1)->isUsed());
    EXPECT_TRUE(toks.at(2)->isUsed());
    EXPECT_EQ(std::string("my-file.txt"), ParserUtil::getFileName().c_str());
    EXPECT_EQ(-1, ParserUtil::fileNameHandler(toks.get(), 3));  // a number carries no text
    EXPECT_EQ(-1, ParserUtil::fileNameHandler(toks.get(), 5));  // nothing after -f
    // The name outlives the call that stored it, and the two failures above leave it unchanged.
    EXPECT_EQ(std::string("my-file.txt"), ParserUtil::getFileName().c_str());
}

}  // namespace

}  // namespace parser_util_test
