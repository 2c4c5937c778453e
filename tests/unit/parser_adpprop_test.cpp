// Adapter property parser: the record each command line gives, and the lines it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parsers/AdpProp.h"
#include "cli/ParsedObject.h"
#include "tests/unit/parser_tokens.h"

namespace parser_adpprop_test {

namespace {

// The record's fields as plain ints, so that small unsigned values print as numbers and not as
// characters. In the expected rows, 255 marks a flush, second or latency field the command line
// did not set, and a get without a fixed value has -1.
struct Record {
    int command, adapter, property, value, flush, second, latency;
    bool operator==(const Record& o) const {
        return command == o.command && adapter == o.adapter && property == o.property && value == o.value &&
               flush == o.flush && second == o.second && latency == o.latency;
    }
};

// GoogleTest finds this by its name and the argument's namespace and uses it when a comparison
// fails. Without it, a failure would show the raw bytes of the record.
void PrintTo(const Record& r, std::ostream* os) {
    *os << "cmd " << r.command << " a" << r.adapter << " prop " << r.property << " value " << r.value << " flush "
        << r.flush << " second " << r.second << " latency " << r.latency;
}

// The cast is unchecked, so only records made by AdpPropertyParser, or clones of them, may be
// passed in.
Record fields(ParsedObject* o) {
    AdpPropertyPo* p = static_cast<AdpPropertyPo*>(o);
    return {p->getCommandToken(),  p->getAdapter(),     p->getProperty(),    p->getValue(),
            p->getMaxFlushLines(), p->getSecondValue(), p->getMaxPdLatency()};
}

// A row gives either a command line to scan or, with a null line, a ready-made token list for
// orders the grammar would refuse. The wanted record is not looked at when the row expects a
// refusal.
struct Case {
    TokenSource source;
    bool ok;
    Record want;
};

TestTok setCmd() { return Kw(11, "AdpSetProp"); }
// This is only the adapter option itself. Its number is a token of its own, so rows add Num(0)
// after it.
TestTok a0() { return Kw(532, "a"); }

// A dash before a number is not a minus sign: -DsblSpinDownHSP -1 stores 1. Some properties share
// fields. For DisableLdPS, an interval of 4 and a time of 90 give value 4 and second 90, while
// Perfmode puts NumIOsToOrder into second. The limits follow the field widths, so an interval of
// 255 and a time of 65535 pass, and 256 and 65536 are refused. With -aALL the adapter is 252.
TEST(AdpPropParser, RecordsAndRefusals) {
    const Case cases[] = {
        {"-AdpSetProp -DsblSpinDownHSP -1 -a0", true, {11, 0, 310, 1, 255, 255, 255}},
        {"-AdpSetProp DsblSpinDownHSP 1 -a0", true, {11, 0, 310, 1, 255, 255, 255}},
        {"-AdpSetProp -RebuildRate 100 -a0", true, {11, 0, 272, 100, 255, 255, 255}},
        {"-AdpSetProp -AlarmSilence -a0", true, {11, 0, 284, 2, 255, 255, 255}},
        {"-AdpSetProp -DefaultLdPSPolicy -MaximumWithoutCaching -a0", true, {11, 0, 599, 6, 255, 255, 255}},
        {"-AdpSetProp -DisableLdPS -interval 4 -time 90 -a0", true, {11, 0, 600, 4, 255, 90, 255}},
        {"-AdpSetProp -Perfmode -1 -MaxFlushLines -8 -NumIOsToOrder -20 -a0", true, {11, 0, 636, 1, 8, 20, 255}},
        {"-AdpSetProp -Perfmode 0 -MaxFlushLines 4 -MaxPdLatencyMs 60 -a0", true, {11, 0, 636, 0, 4, 255, 60}},
        {"-AdpGetProp RebuildRate -aALL", true, {12, 252, 272, -1, 255, 255, 255}},
        {"-AdpGetProp NCQDsply -a0", true, {12, 0, 4176, 2, 255, 255, 255}},
        {"-AdpSetProp -DefaultSnapshotSpace -30% -a0", true, {11, 0, 390, 30, 255, 255, 255}},
        // Words the grammar refuses for a set still give their fixed records.
        {{nullptr, {setCmd(), Kw(288, "EccBucketCount"), a0(), Num(0)}}, true, {11, 0, 288, 0, 255, 255, 255}},
        {{nullptr, {setCmd(), Kw(345, "WBSupport"), a0(), Num(0)}}, true, {11, 0, 345, 0, 255, 255, 255}},
        // Refused: values out of range, a missing value, another word.
        {"-AdpSetProp -DsblSpinDownHSP 2 -a0", false, {}},
        {"-AdpSetProp -RebuildRate 101 -a0", false, {}},
        {{nullptr, {setCmd(), Kw(272, "RebuildRate"), a0(), Num(0)}}, false, {}},
        {{nullptr, {setCmd(), Kw(272, "RebuildRate")}}, false, {}},
        {{nullptr, {setCmd(), Kw(304, "Read"), a0(), Num(0)}}, false, {}},
        // The power-savings schedule needs both the interval and the start time.
        {{nullptr, {setCmd(), Kw(600, "DisableLdPS"), a0(), Num(0)}}, false, {}},
        {{nullptr, {setCmd(), Kw(600, "DisableLdPS"), Kw(591, "interval"), Num(4), a0(), Num(0)}}, false, {}},
        {{nullptr, {setCmd(), Kw(600, "DisableLdPS"), Num(4), a0(), Num(0)}}, false, {}},
        {{nullptr, {setCmd(), Kw(600, "DisableLdPS"), Kw(591, "interval"), Kw(365, "time"), Num(90), a0(), Num(0)}},
         false,
         {}},
        // Numbers must fit their fields rather than be cut.
        {"-AdpSetProp -DisableLdPS -interval 256 -time 90 -a0", false, {}},
        {"-AdpSetProp -DisableLdPS -interval 255 -time 65535 -a0", true, {11, 0, 600, 255, 255, 65535, 255}},
        {"-AdpSetProp -DisableLdPS -interval 4 -time 65536 -a0", false, {}},
        {"-AdpSetProp -Perfmode 1 -MaxFlushLines 256 -NumIOsToOrder 20 -a0", false, {}},
        {"-AdpSetProp -Perfmode 1 -MaxFlushLines 8 -NumIOsToOrder 300 -a0", false, {}},
        {"-AdpSetProp -Perfmode 1 -MaxFlushLines 8 -MaxPdLatencyMs 256 -a0", false, {}},
        {"-AdpSetProp -Perfmode 2 -a0", false, {}},
        // Tuning words need their numbers.
        {{nullptr, {setCmd(), Kw(636, "Perfmode"), Num(1), Kw(637, "MaxFlushLines"), a0(), Num(0)}}, false, {}},
    };
    ScreenOnly screen;
    int row = 0;
    for (const Case& c : cases) {
        // Rows without a command line are named by their index, counted from 0. The temporary
        // string may go away after this statement because the trace keeps its own copy of the
        // message.
        SCOPED_TRACE(c.source.line != nullptr ? c.source.line : ("row " + std::to_string(row)).c_str());
        ++row;
        std::unique_ptr<TestTokens> toks(makeTokens(c.source));
        // The parser is created for the id of the first token, 11 or 12 in these rows, which is
        // also the command the record must report.
        AdpPropertyParser parser(toks->at(0)->getId());
        testing::internal::CaptureStdout();
        ArrayList<ParsedObject*>* records = parser.parse(toks->get());
        fflush(stdout);
        // The parser must stay silent even when it refuses a line, so this is checked before the
        // outcome is.
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        // This check is fatal because the lines below it rely on the outcome being the expected
        // one.
        ASSERT_EQ(c.ok, records != nullptr);
        if (!records) continue;
        ASSERT_EQ(1u, records->count());
        EXPECT_EQ(c.want, fields(records->get(0)));
        std::unique_ptr<ParsedObject> copy(records->get(0)->clone());
        // A clone must carry all seven fields, so a field forgotten in clone() shows up in each
        // row where it differs from its default.
        EXPECT_EQ(c.want, fields(copy.get()));
        // Deleting the list does not delete its records, so the record goes first, while the list
        // can still reach it.
        delete records->get(0);
        delete records;
    }
}

}  // namespace

}  // namespace parser_adpprop_test
