// Parsers of the report commands: the summary's file choice, the version kinds and the
// PHY number.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parsers/CliVersion.h"
#include "cli/ParsedObject.h"
#include "parsers/PhyInfo.h"
#include "parsers/ShowSummary.h"
#include "TokenIds.h"
#include "tests/unit/parser_tokens.h"

namespace parser_report_test {

namespace {

// Parses with a fresh parser of class P; the records' owner.
template <class P>
struct Parsed {
    // The body runs after tokens and parser are built, so parse gets a finished list. Both stay
    // alive as long as the records do.
    explicit Parsed(const TokenSource& source, unsigned short token) : tokens(makeTokens(source)), parser(token) {
        records = parser.parse(tokens->get());
    }
    ~Parsed() {
        // The list holds plain pointers, so the records go first and the list after them. After a
        // refused parse records is null: the loop is skipped and the delete does nothing.
        for (unsigned k = 0; records && k < records->count(); ++k) delete records->get(static_cast<unsigned char>(k));
        delete records;
    }
    std::unique_ptr<TestTokens> tokens;
    P parser;
    ArrayList<ParsedObject*>* records;
};

// The file form is chosen only when -f directly follows the command word; a later -f still
// names the file (a form the grammar does not accept, built by hand).
TEST(ParserReport, SummaryGoesToTheFileOnlyWhenTheOptionFollowsTheCommand) {
    struct Case {
        const char* name;
        TokenSource source;
        // What isToFile must return; the second row expects 0 although its name, late.txt, is
        // still stored.
        int toFile;
        const char* file;
    };
    const Case cases[] = {
        {"file first", "-ShowSummary -f out.txt -a0", 1, "out.txt"},
        {"file after the adapter",
         {nullptr, {Kw(10, "ShowSummary"), Kw(532, "a"), Num(0), Kw(364, "f"), Kw(523, "late.txt")}},
         0,
         "late.txt"},
        {"no file", "-ShowSummary -a0", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed<ShowSummaryParser> p(c.source, TOKEN_SHOWSUMMARY);
        ASSERT_NE(nullptr, p.records);
        ASSERT_EQ(1u, p.records->count());
        ShowSummaryPo* po = dynamic_cast<ShowSummaryPo*>(p.records->get(0));
        ASSERT_NE(nullptr, po);
        EXPECT_EQ(c.toFile, po->isToFile());
        // A null file means the row makes no claim about the name.
        if (c.file) {
            EXPECT_STREQ(c.file, po->getFileName().c_str());
        }
        // The clone is compared with its original, not with the table, so the row without a file
        // checks the name too.
        std::unique_ptr<ParsedObject> copy(po->clone());
        ShowSummaryPo* cloned = dynamic_cast<ShowSummaryPo*>(copy.get());
        ASSERT_NE(nullptr, cloned);
        EXPECT_EQ(po->isToFile(), cloned->isToFile());
        EXPECT_STREQ(po->getFileName().c_str(), cloned->getFileName().c_str());
    }
}

TEST(ParserReport, VersionKinds) {
    // The last row has no kind word and must give VERSION_KIND_NONE, not a kind left unset.
    const struct {
        const char* line;
        int kind;
    } cases[] = {
        {"-Version -Ctrl -a0", VERSION_KIND_CTRL}, {"-Version -Cli -a0", VERSION_KIND_CLI},
        {"-Version -uEfi -a0", VERSION_KIND_UEFI}, {"-Version -Driver -a0", VERSION_KIND_DRIVER},
        {"-Version -Pd -aALL", VERSION_KIND_PD},   {"-Version -a0", VERSION_KIND_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Parsed<CliVersionParser> p(c.line, TOKEN_CLIVERSION);
        ASSERT_NE(nullptr, p.records);
        CliVersionPo* po = dynamic_cast<CliVersionPo*>(p.records->get(0));
        ASSERT_NE(nullptr, po);
        EXPECT_EQ(c.kind, po->getVersionKind());
    }
}

TEST(ParserReport, PhyNumberFitsItsByte) {
    {
        // 255 is the largest number a byte holds. The adapter list 0,1 yields one record per
        // adapter in the typed order, so record 1 belongs to adapter 1 and carries the same PHY
        // number.
        Parsed<PhyInfoParser> p("-PhyInfo -phy255 -a0,1", TOKEN_PHYINFO);
        ASSERT_NE(nullptr, p.records);
        ASSERT_EQ(2u, p.records->count());
        AdpPhyInfoParsedObject* po = dynamic_cast<AdpPhyInfoParsedObject*>(p.records->get(1));
        ASSERT_NE(nullptr, po);
        EXPECT_EQ(255, po->getPhyNumber());
        EXPECT_EQ(1, po->getAdapter());
    }
    // 256 cut to a byte would be 0 and name another PHY, so the parser must return no list at all.
    Parsed<PhyInfoParser> p("-PhyInfo -phy256 -a0", TOKEN_PHYINFO);
    EXPECT_EQ(nullptr, p.records);
}

}  // namespace

}  // namespace parser_report_test
