// Shared options of the virtual-drive creating commands.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "CfgParser.h"
#include "ParsedObject.h"
#include "parser_tokens.h"

namespace {

typedef std::vector<std::pair<int, int>> Drives;

struct Fields {
    int raid = 255, read = 255, write = 255, io = 255, bbu = 255, strip = 0xFFFF, afterLd = 255;
    int encryption = 0, power = 25, cache = 0;
    std::vector<unsigned long long> sizes;
    bool hasArrays = false;
    std::vector<Drives> groups;
    Drives hotSpares;
    std::vector<int> adapters;
    bool operator==(const Fields& o) const {
        return raid == o.raid && read == o.read && write == o.write && io == o.io && bbu == o.bbu &&
               strip == o.strip && afterLd == o.afterLd && encryption == o.encryption &&
               power == o.power && cache == o.cache && sizes == o.sizes && hasArrays == o.hasArrays &&
               groups == o.groups && hotSpares == o.hotSpares && adapters == o.adapters;
    }
};

void PrintTo(const Fields& f, std::ostream* os) {
    *os << "raid " << f.raid << " read " << f.read << " write " << f.write << " io " << f.io
        << " bbu " << f.bbu << " strip " << f.strip << " afterLd " << f.afterLd << " enc "
        << f.encryption << " power " << f.power << " cache " << f.cache << " sizes";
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
    TestCfgParser() : CfgParser(49) {
        addHandler(582, bind(this, &TestCfgParser::hspHandler));
    }
    int hspHandler(ArrayList<Token*>* tokens, unsigned char position) {
        tokens->get(position)->setUsed(true);
        hotSpareListNext = 1;
        return 0;
    }
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override {
        if (!checkSyntax(keywords, tokens) || parseTokens(tokens) == -1) {
            return nullptr;
        }
        return newRecordList();
    }
    Fields fields() {
        Fields f;
        f.raid = raidLevel; f.read = readPolicy; f.write = writePolicy; f.io = ioPolicy;
        f.bbu = cachedBadBbu; f.strip = stripSize; f.afterLd = afterLd; f.encryption = encryption;
        f.power = powerPolicy; f.cache = useCache;
        for (unsigned int k = 0; k < sizes.count(); ++k) f.sizes.push_back(*sizes.get(static_cast<unsigned char>(k)));
        f.hasArrays = arrays != nullptr;
        if (arrays != nullptr) {
            for (unsigned int k = 0; k < arrays->count(); ++k) f.groups.push_back(drivesOf(arrays->get(static_cast<unsigned char>(k))));
        }
        f.hotSpares = drivesOf(&hotSpares);
        for (unsigned int k = 0; k < adapters.count(); ++k) f.adapters.push_back(adapters.get(static_cast<unsigned char>(k)));
        return f;
    }
};

struct CfgCase {
    const char* name;
    std::vector<TestTok> toks;
    bool ok;
    std::function<void(Fields&)> expect;  // changes from the defaults
};

TestTok cmd() { return Kw(49, "CFGLDADD"); }
TestTok A0() { return Kw(532, "a"); }
TestTok list(const char* text) { return Kw(535, text); }
TestTok sz() { return Kw(584, "sz"); }
TestTok dec(const char* text) { return Kw(536, text); }

const unsigned long long kGb = 2097152ULL;

TEST(CfgParser, SharedCreationOptions) {
    const CfgCase cases[] = {
        {"no option", {cmd(), A0(), Num(0)}, true, [](Fields& f) { f.adapters = {0}; }},
        {"r5 one group", {cmd(), Kw(583, "r"), Num(5), list("32:1,32:2,32:3"), A0(), Num(0)}, true,
         [](Fields& f) { f.raid = 5; f.hasArrays = true; f.groups = {{{32, 1}, {32, 2}, {32, 3}}}; f.adapters = {0}; }},
        {"two groups and an empty one", {cmd(), list("32:1"), list("?:2,:3"), list(""), A0(), Num(0)}, true,
         [](Fields& f) { f.hasArrays = true; f.groups = {{{32, 1}}, {{0xCCCC, 2}, {0xFFFF, 3}}, {}}; f.adapters = {0}; }},
        {"hot spares then group", {cmd(), Kw(582, "Hsp"), list("5:1,5:2"), list("5:3"), A0(), Num(0)}, true,
         [](Fields& f) { f.hasArrays = true; f.groups = {{{5, 3}}}; f.hotSpares = {{5, 1}, {5, 2}}; f.adapters = {0}; }},
        {"policies", {cmd(), Kw(549, "WB"), Kw(550, "WT"), Kw(555, "NORA"), Kw(552, "Direct"),
                      Kw(556, "CachedBadBBU"), A0(), Num(0)}, true,
         [](Fields& f) { f.write = 1; f.read = 2; f.io = 1; f.bbu = 1; f.adapters = {0}; }},
        {"other policies", {cmd(), Kw(553, "RA"), Kw(551, "Cached"), Kw(545, "NoCachedBadBBU"), Kw(549, "WB"), A0(), Num(0)}, true,
         [](Fields& f) { f.write = 0; f.read = 0; f.io = 0; f.bbu = 0; f.adapters = {0}; }},
        {"numbers at their limits", {cmd(), Kw(585, "strpsz"), Num(65535), Kw(560, "afterLd"), Num(255),
                                     Kw(583, "r"), Num(255), A0(), Num(0)}, true,
         [](Fields& f) { f.strip = 65535; f.afterLd = 255; f.raid = 255; f.adapters = {0}; }},
        {"encryption and power", {cmd(), Kw(575, "CtrlBased"), Kw(597, "MaximumWithoutCaching"), Kw(340, "Cache"), A0(), Num(0)}, true,
         [](Fields& f) { f.encryption = 2; f.power = 6; f.cache = 1; f.adapters = {0}; }},
        {"secure, none", {cmd(), Kw(269, "Secure"), Kw(606, "None"), A0(), Num(0)}, true,
         [](Fields& f) { f.encryption = 3; f.power = 254; f.adapters = {0}; }},
        {"fde, automatic", {cmd(), Kw(574, "FDE"), Kw(596, "Automatic"), A0(), Num(0)}, true,
         [](Fields& f) { f.encryption = 1; f.power = 1; f.adapters = {0}; }},
        {"maximum", {cmd(), Kw(595, "Maximum"), A0(), Num(0)}, true, [](Fields& f) { f.power = 2; f.adapters = {0}; }},
        {"default", {cmd(), Kw(598, "Default"), A0(), Num(0)}, true, [](Fields& f) { f.power = 0; f.adapters = {0}; }},
        {"sizes with units", {cmd(), sz(), Num(100), Kw(538, "GB"), sz(), dec("1.5"), Kw(539, "TB"),
                              sz(), Num(7), Kw(537, "MB"), sz(), Num(100), A0(), Num(0)}, true,
         [](Fields& f) { f.sizes = {100 * kGb, 3221225472ULL, 7 * 2048ULL, 204800ULL}; f.adapters = {0}; }},
        {"decimal size without unit", {cmd(), sz(), dec("2.25"), A0(), Num(1)}, true,
         [](Fields& f) { f.sizes = {2 * 2048ULL + 512ULL}; f.adapters = {1}; }},
        // Refused: a number that does not fit its field, a missing number, a bad item.
        {"raid level 256", {cmd(), Kw(583, "r"), Num(256), A0(), Num(0)}, false, nullptr},
        {"strip size 65536", {cmd(), Kw(585, "strpsz"), Num(65536), A0(), Num(0)}, false, nullptr},
        {"after ld 256", {cmd(), Kw(560, "afterLd"), Num(256), A0(), Num(0)}, false, nullptr},
        {"raid level without number", {cmd(), Kw(583, "r"), A0(), Num(0)}, false, nullptr},
        {"size without number", {cmd(), sz(), A0(), Num(0)}, false, nullptr},
        {"size at the end", {cmd(), sz(), Num(5)}, false, nullptr},
        {"size beyond 64 bits", {cmd(), sz(), dec("9000000000.5"), Kw(539, "TB"), A0(), Num(0)}, false, nullptr},
        {"item without colon", {cmd(), list("32:1"), list("32:1,5"), A0(), Num(0)}, false, nullptr},
        {"slot too large", {cmd(), list("32:300"), A0(), Num(0)}, false, nullptr},
        {"hot spare slot too large", {cmd(), Kw(582, "Hsp"), list("32:1,32:300"), A0(), Num(0)}, false, nullptr},
    };
    screenOnly();
    for (const CfgCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestTokens toks(c.toks);
        TestCfgParser parser;
        testing::internal::CaptureStdout();
        ArrayList<ParsedObject*>* records = parser.parse(toks.get());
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
