// Shared options of the virtual-drive creating commands.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/CfgParser.h"
#include "cli/ParsedObject.h"
#include "tests/unit/parser_tokens.h"

namespace parser_cfg_test {

namespace {

// Runs command lines and hand-built token lists through a parser derived from CfgParser and
// compares the options it ends up holding with an expected set. A table row gives the tokens,
// whether parsing must succeed, and a function that turns the defaults into the wanted values.
// Results are read from the parser's own members after parse(), not from the returned records,
// which serve only as the sign of success. Each row gets a new parser, so nothing carries over
// from one row to the next.
typedef std::vector<std::pair<int, int>> Drives;

// The initial values are what the parser must hold for options that were not given, so a row lists
// only its differences. A field added here also has to go into operator==, PrintTo and fields(),
// or a wrong value passes unnoticed.
struct Fields {
    int raid = 255, read = 255, write = 255, io = 255, bbu = 255, strip = 0xFFFF, afterLd = 255;
    int encryption = 0, power = 25, cache = 0;
    std::vector<unsigned long long> sizes;
    // Tells a parser that has no list of groups at all from one whose list is empty; groups is
    // empty in both cases.
    bool hasArrays = false;
    std::vector<Drives> groups;
    Drives hotSpares;
    std::vector<int> adapters;
    bool operator==(const Fields& o) const {
        return raid == o.raid && read == o.read && write == o.write && io == o.io && bbu == o.bbu && strip == o.strip &&
               afterLd == o.afterLd && encryption == o.encryption && power == o.power && cache == o.cache &&
               sizes == o.sizes && hasArrays == o.hasArrays && groups == o.groups && hotSpares == o.hotSpares &&
               adapters == o.adapters;
    }
};

// GoogleTest finds this by argument-dependent lookup and uses it when EXPECT_EQ on two Fields
// fails, so it must stay in the same namespace as Fields.
void PrintTo(const Fields& f, std::ostream* os) {
    *os << "raid " << f.raid << " read " << f.read << " write " << f.write << " io " << f.io << " bbu " << f.bbu
        << " strip " << f.strip << " afterLd " << f.afterLd << " enc " << f.encryption << " power " << f.power
        << " cache " << f.cache << " sizes";
    for (auto s : f.sizes) *os << " " << s;
    *os << " arrays " << f.hasArrays << " groups";
    for (auto& g : f.groups) {
        *os << " [";
        for (auto& d : g) *os << d.first << ":" << d.second << " ";
        *os << "]";
    }
    *os << " hsp";
    for (auto& d : f.hotSpares) *os << " " << d.first << ":" << d.second;
    *os << " adapters";
    for (auto a : f.adapters) *os << " " << a;
}

// Copies the drives out as plain pairs in list order, so that groups and hot spares compare by
// value and not by pointer. The list must not be null.
Drives drivesOf(ArrayList<PdIdListObject*>* list) {
    Drives d;
    for (unsigned int k = 0; k < list->count(); ++k) {
        PdIdListObject* p = list->get(static_cast<unsigned char>(k));
        d.push_back({p->getEnclosureId(), p->getSlot()});
    }
    return d;
}

// A creating command with a hot-spare option (-Hsp, 582) of its own.
class TestCfgParser : public CfgParser {
public:
    // The token is the id of the command itself, which lets one class stand in for the different
    // creating commands in the table.
    explicit TestCfgParser(unsigned short token) : CfgParser(token) {
        addHandler(582, bind(this, &TestCfgParser::hspHandler));
        addHandler(319, bind(this, &TestCfgParser::arrayHandler));
    }
    // -ArrayN: the number is the subclass's; the list after it is a drive group.
    int arrayHandler(ArrayList<Token*>* tokens, unsigned char position) {
        tokens->get(position)->setUsed(true);
        // The number sits right behind the option and is marked with it. In -Array0[32:1,32:2]
        // that covers the 0, while the list stays unmarked for the base class to take as a group.
        tokens->get(static_cast<unsigned char>(position + 1))->setUsed(true);
        return 0;
    }
    int hspHandler(ArrayList<Token*>* tokens, unsigned char position) {
        tokens->get(position)->setUsed(true);
        // Sends the next drive list to hotSpares instead of the groups. It holds for one list:
        // with -Hsp followed by 5:1 and then 5:3, the first is a hot spare and the second a group.
        hotSpareListNext = 1;
        return 0;
    }
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override {
        // The syntax check comes first and parseTokens() is skipped if it fails. Either failure
        // ends in a null result, which is what rows with ok set to false expect.
        if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) {
            return nullptr;
        }
        return newRecordList();
    }
    // Call after parse() on the same object; it takes a snapshot of the inherited members.
    Fields fields() {
        Fields f;
        f.raid = raidLevel;
        f.read = readPolicy;
        f.write = writePolicy;
        f.io = ioPolicy;
        f.bbu = cachedBadBbu;
        f.strip = stripSize;
        f.afterLd = afterLd;
        f.encryption = encryption;
        f.power = powerPolicy;
        f.cache = useCache;
        // The list holds pointers, so each size is dereferenced and copied by value.
        for (unsigned int k = 0; k < sizes.count(); ++k) f.sizes.push_back(*sizes.get(static_cast<unsigned char>(k)));
        f.hasArrays = arrays != nullptr;
        if (arrays != nullptr) {
            for (unsigned int k = 0; k < arrays->count(); ++k)
                f.groups.push_back(drivesOf(arrays->get(static_cast<unsigned char>(k))));
        }
        f.hotSpares = drivesOf(&hotSpares);
        for (unsigned int k = 0; k < adapters.count(); ++k)
            f.adapters.push_back(adapters.get(static_cast<unsigned char>(k)));
        return f;
    }
};

// Rows that must be refused leave expect null, because it is called only when records come back.
struct CfgCase {
    TokenSource source;
    bool ok;
    std::function<void(Fields&)> expect;  // changes from the defaults
};

TestTok cmd() { return Kw(49, "CFGLDADD"); }
TestTok A0() { return Kw(532, "a"); }
// The text is the inside of the brackets: list("32:1") stands for [32:1].
TestTok list(const char* text) { return Kw(535, text); }
TestTok sz() { return Kw(584, "sz"); }

// Sizes are counted in units of 512 bytes: 2048 make 1 MB, and 1024 times 2048 is 2097152.
const unsigned long long kGb = 2097152ULL;

TEST(CfgParser, SharedCreationOptions) {
    const CfgCase cases[] = {
        {"-CfgEachDskRaid0 -a0", true, [](Fields& f) { f.adapters = {0}; }},
        {"-CfgLdAdd -r5 [32:1,32:2,32:3] -a0", true,
         [](Fields& f) {
             f.raid = 5;
             f.hasArrays = true;
             f.groups = {{{32, 1}, {32, 2}, {32, 3}}};
             f.adapters = {0};
         }},
        {"-CfgSpanAdd -r10 -Array0[32:1,32:2] -Array1[?:3,:4] -a1", true,
         [](Fields& f) {
             // Each -Array opens a group of its own. An enclosure given as ? is stored as 0xCCCC,
             // and one left out before the colon as 0xFFFF.
             f.raid = 10;
             f.hasArrays = true;
             f.groups = {{{32, 1}, {32, 2}}, {{0xCCCC, 3}, {0xFFFF, 4}}};
             f.adapters = {1};
         }},
        {"-CfgLdAdd -r1 [5:3,5:4] -Hsp[5:1,5:2] -a0", true,
         [](Fields& f) {
             f.raid = 1;
             f.hasArrays = true;
             f.groups = {{{5, 3}, {5, 4}}};
             f.hotSpares = {{5, 1}, {5, 2}};
             f.adapters = {0};
         }},
        {"-CfgLdAdd -r0 [1:1] WT NORA Direct CachedBadBBU -a0", true,
         [](Fields& f) {
             f.raid = 0;
             f.hasArrays = true;
             f.groups = {{{1, 1}}};
             f.write = 1;
             f.read = 2;
             f.io = 1;
             f.bbu = 1;
             f.adapters = {0};
         }},
        {"-CfgLdAdd -r0 [1:1] NoCachedBadBBU Cached RA WB -a0", true,
         [](Fields& f) {
             // The opposite choices are all stored as 0, which differs from the 255 that marks an
             // option not given.
             f.raid = 0;
             f.hasArrays = true;
             f.groups = {{{1, 1}}};
             f.write = 0;
             f.read = 0;
             f.io = 0;
             f.bbu = 0;
             f.adapters = {0};
         }},
        {"-CfgLdAdd -r255 [1:1] -strpsz65535 -afterLd255 -a0", true,
         [](Fields& f) {
             // The largest accepted values equal the defaults, so this row shows that they are not
             // refused rather than that they are stored. One more, 256 or 65536, fails in the rows
             // further down.
             f.raid = 255;
             f.hasArrays = true;
             f.groups = {{{1, 1}}};
             f.strip = 65535;
             f.afterLd = 255;
             f.adapters = {0};
         }},
        {"-CfgLdAdd -r6 [1:1] CtrlBased -MaximumWithoutCaching -Cache -a0", true,
         [](Fields& f) {
             f.raid = 6;
             f.hasArrays = true;
             f.groups = {{{1, 1}}};
             f.encryption = 2;
             f.power = 6;
             f.cache = 1;
             f.adapters = {0};
         }},
        {"-CfgLdAdd -r0 [1:1] Secure -None -a0", true,
         [](Fields& f) {
             f.raid = 0;
             f.hasArrays = true;
             f.groups = {{{1, 1}}};
             f.encryption = 3;
             f.power = 254;
             f.adapters = {0};
         }},
        {"-CfgLdAdd -r0 [1:1] FDE -Automatic -a0", true,
         [](Fields& f) {
             f.raid = 0;
             f.hasArrays = true;
             f.groups = {{{1, 1}}};
             f.encryption = 1;
             f.power = 1;
             f.adapters = {0};
         }},
        {"-CfgEachDskRaid0 -Maximum -a0", true,
         [](Fields& f) {
             f.power = 2;
             f.adapters = {0};
         }},
        {"-CfgEachDskRaid0 -Default -a0", true,
         [](Fields& f) {
             // An explicit -Default gives 0, unlike the 25 that stays when no power option is
             // given.
             f.power = 0;
             f.adapters = {0};
         }},
        {"-CfgLdAdd -r0 [1:1] -sz100GB -sz1.5TB -sz7MB -sz2.25 -sz100 -a0", true,
         [](Fields& f) {
             f.raid = 0;
             f.hasArrays = true;
             f.groups = {{{1, 1}}};
             f.adapters = {0};
             // Sizes are kept in the order given. 1.5 TB is 1536 times 2097152, or 3221225472. A
             // number without a unit counts as MB, so 2.25 becomes 4096 + 512 = 4608.
             f.sizes = {100 * kGb, 3221225472ULL, 7 * 2048ULL, 2 * 2048ULL + 512ULL, 204800ULL};
         }},
        // Refused: a number that does not fit its field, a missing number, a bad item.
        {"-CfgLdAdd -r256 [1:1] -a0", false, nullptr},
        {"-CfgLdAdd -r0 [1:1] -strpsz65536 -a0", false, nullptr},
        {"-CfgLdAdd -r0 [1:1] -afterLd256 -a0", false, nullptr},
        {"-CfgLdAdd -r0 [1:1] -sz9000000000.5TB -a0", false, nullptr},
        {"-CfgLdAdd -r0 [1:300] -a0", false, nullptr},
        {"-CfgLdAdd -r0 [1:1] -Hsp[70000:1] -a0", false, nullptr},
        // Token orders the grammar does not produce.
        {{nullptr, {cmd(), list("32:1"), list(""), A0(), Num(0)}},
         true,
         [](Fields& f) {
             f.hasArrays = true;
             f.groups = {{{32, 1}}, {}};
             f.adapters = {0};
         }},
        {{nullptr, {cmd(), Kw(582, "Hsp"), list("5:1"), list("5:3"), Kw(549, "WB"), Kw(550, "WT"), A0(), Num(0)}},
         true,
         [](Fields& f) {
             f.hasArrays = true;
             f.groups = {{{5, 3}}};
             f.hotSpares = {{5, 1}};
             // WB and WT are both given, and the later one wins.
             f.write = 1;
             f.adapters = {0};
         }},
        {{nullptr, {cmd(), Kw(583, "r"), A0(), Num(0)}}, false, nullptr},
        {{nullptr, {cmd(), sz(), A0(), Num(0)}}, false, nullptr},
        {{nullptr, {cmd(), sz(), Num(5)}}, false, nullptr},
        {{nullptr, {cmd(), list("32:1"), list("32:1,5"), A0(), Num(0)}}, false, nullptr},
    };
    ScreenOnly screen;
    int row = 0;
    for (const CfgCase& c : cases) {
        // Token rows have no text line, so they are traced by index, counted from 0. The trace
        // copies the text at once, which is why a temporary string is enough.
        SCOPED_TRACE(c.source.line != nullptr ? c.source.line : ("row " + std::to_string(row)).c_str());
        ++row;
        std::unique_ptr<TestTokens> toks(makeTokens(c.source));
        TestCfgParser parser(toks->at(0)->getId());
        // Parsing must print nothing, whether it succeeds or refuses. GoogleTest allows one stdout
        // capture at a time, so each must be ended by GetCapturedStdout() before the next row.
        testing::internal::CaptureStdout();
        ArrayList<ParsedObject*>* records = parser.parse(toks->get());
        fflush(stdout);
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.ok, records != nullptr);
        if (records != nullptr) {
            Fields want;
            c.expect(want);
            EXPECT_EQ(want, parser.fields());
            delete records;
        }
    }
}

}  // namespace

}  // namespace parser_cfg_test
