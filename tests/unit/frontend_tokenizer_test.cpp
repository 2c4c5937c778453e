// Scanner, keyword table and grammar checker, driven through Tokenizer::tokenize.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/CtPrint.h"
#include "cli/Tokenizer.h"

namespace frontend_tokenizer_test {

namespace {

// An accepted scan prints a carriage return, 37 blanks and a line feed, and
// AcceptedTextsScanToTheirTokens compares the output for equality, so the number of blanks
// matters.
const std::string kCleared = "\r" + std::string(37, ' ') + "\n";

// The word goes in exactly as typed, whatever its length, and 43 blanks follow it. The blanks
// don't shrink for a long word, and an empty word still gives the whole message, as the rows with
// a lone blank or line feed expect.
std::string refusal(const std::string& word) {
    return "\rInvalid input at or near token " + word + std::string(43, ' ') + "\n";
}

// One scan's outcome in a form that compares as plain text. The printed text is filled in for
// refusals too, while the token text stays empty when the tokenizer returns null.
struct ScanResult {
    bool accepted = false;
    std::string out;     // what the scan printed
    std::string tokens;  // "id=value id=value ..." of an accepted text
};

// Scans with the output log off, as the manager does.
ScanResult scan(const std::string& text) {
    CtPrint* sink = CtPrint::getInstance();
    // The print object is shared by the whole process, so its flags are saved here and put back
    // right after the scan. Without that, later tests would run with the flags set for this one.
    unsigned char flags = sink->getFlags();
    sink->setFlags(0x01);
    ScanResult result;
    // A fresh tokenizer for each scan keeps one text from affecting the next. It stays in scope
    // until the returned tokens have been read.
    Tokenizer tokenizer;
    testing::internal::CaptureStdout();
    ArrayList<Token*>* tokens = tokenizer.tokenize(text.c_str());
    // Text still sitting in the stdio buffer must reach the capture before the capture is read and
    // ended.
    fflush(stdout);
    result.out = testing::internal::GetCapturedStdout();
    sink->setFlags(flags);
    result.accepted = tokens != nullptr;
    for (unsigned int k = 0; tokens != nullptr && k < tokens->count(); ++k) {
        // The list index is narrowed to 8 bits. This holds because a token list has 252 places, so
        // k stays below 256.
        Token* token = tokens->get(static_cast<unsigned char>(k));
        if (!result.tokens.empty()) {
            result.tokens += ' ';
        }
        result.tokens += std::to_string(token->getId());
        // A token without a value is written as its bare id, so a row expecting "id=value" also
        // proves that the value exists.
        if (token->getValue() != nullptr) {
            result.tokens += std::string("=") + token->getValue()->toString().c_str();
        }
        // Scanning must hand over its tokens unmarked, because marking them as used is the job of
        // the handlers that later take them.
        EXPECT_FALSE(token->isUsed());
    }
    return result;
}

// The last member has a default, so only the rows whose text contains unmatched characters need to
// give it.
struct AcceptedCase {
    const char* text;
    const char* tokens;
    const char* echoed = "";  // characters no pattern takes, printed as they stand
};

// Keywords match in either case but keep their typed spelling: -adpallinfo is still id 5. An
// option and its number become two tokens, so -a0 gives 532 and 534, while -aALL is the single
// token 533. A bracketed list stays one token 535, without its brackets and outer blanks but with
// the inner ones. In -L0,1 the comma belongs to no token and is echoed, so the expected output is
// a comma followed by the clearing line.
TEST(FrontendTokenizer, AcceptedTextsScanToTheirTokens) {
    const AcceptedCase cases[] = {
        {"-AdpAllInfo -aALL ", "5=AdpAllInfo 533=aALL"},
        {"-adpallinfo -a0 ", "5=adpallinfo 532=a 534=0"},
        {"-PDInfo -PhysDrv [32:1] -a0 ", "37=PDInfo 351=PhysDrv 535=32:1 532=a 534=0"},
        {"-PDInfo -PhysDrv [ 32:1, ?:2 ,:3 ] -a0 ", "37=PDInfo 351=PhysDrv 535=32:1, ?:2 ,:3 532=a 534=0"},
        {"-PdFwDownload -EncdevId [1, 2] -f fw.bin -a0 ",
         "73=PdFwDownload 587=EncdevId 589=1, 2 364=f 523=fw.bin 532=a 534=0"},
        {"-AdpFwFlash -f my-file.txt -NoVerChk -NoSigChk -a0 ",
         "60=AdpFwFlash 364=f 523=my-file.txt 338=NoVerChk 339=NoSigChk 532=a 534=0"},
        {"-CfgLdAdd -r1 [32:1,32:2] WB -sz10.5GB -sz.5 -sz 3TB -a0 ",
         "49=CfgLdAdd 583=r 534=1 535=32:1,32:2 549=WB 584=sz 536=10.5 538=GB 584=sz 536=.5 "
         "584=sz 534=3 539=TB 532=a 534=0"},
        {"-CfgLdAdd -r5 [32:1,32:2,32:3] NoCachedBadBBU Direct RA WT -strpsz64 -a0 ",
         "49=CfgLdAdd 583=r 534=5 535=32:1,32:2,32:3 545=NoCachedBadBBU 552=Direct "
         "553=RA 550=WT 585=strpsz 534=64 532=a 534=0"},
        {"-LDInfo -L0,1 -a0", "27=LDInfo 513=L 534=0 534=1 532=a 534=0", ","},
        {"-AdpSetTime 20240101 10:20:30 -a0 ", "15=AdpSetTime 534=20240101 534=10 534=20 534=30 532=a 534=0", "::"},
        {"-h AdpAllInfo ", "3=h 523=AdpAllInfo"},
        {"-help -NoLog ", "2=help 529=-NoLog"},
        {"-? -a0 -a1 ", "4=? 523=-a0 532=a 534=1"},
        {"-AdpSetSASA 500605b0 -a0 ", "17=AdpSetSASA 523=500605b0 532=a 534=0"},
        {"-LDSetProp -Name my-vd -L0 -a0 ", "34=LDSetProp 548=Name 523=my-vd 513=L 534=0 532=a 534=0"},
        {"-LDGetProp -Name -L0 -a0 ", "33=LDGetProp 548=Name 513=L 534=0 532=a 534=0"},
        {"-AdpEventLog -GetEvents -fatal -info -f ev.log -a0 ",
         "20=AdpEventLog 324=GetEvents 334=fatal 341=info 364=f 523=ev.log 532=a 534=0"},
        {"-AdpEventLog -IncludeDeleted -a0 ", "20=AdpEventLog 325=IncludeDeleted 532=a 534=0"},
        {"-AdpPR -SetStartTime 20240229 10 -a0 ", "24=AdpPR 519=SetStartTime 534=20240229 534=10 532=a 534=0"},
        {"-AdpCcSched -ModeConc -ExcludeLD -L1 -SetStartTime 20240101 3 -SetDelay 2 -aALL ",
         "80=AdpCcSched 518=ModeConc 520=ExcludeLD 513=L 534=1 519=SetStartTime 534=20240101 "
         "534=3 342=SetDelay 534=2 533=aALL"},
        {"-AdpBbuCmd -ScheduleLearn -SETSTARTTIME MON 5 -a0 ",
         "64=AdpBbuCmd 655=ScheduleLearn 519=SETSTARTTIME 523=MON 534=5 532=a 534=0"},
        {"-AdpBbuCmd -GetGGEEPData -Offset 0x10 -NumBytes 4 -a0 ",
         "64=AdpBbuCmd 134=GetGGEEPData 135=Offset 523=0x10 136=NumBytes 534=4 532=a 534=0"},
        {"-PDHSP -Set -Dedicated -Array0 1 -PhysDrv [32:1] -a0 ",
         "47=PDHSP 360=Set 316=Dedicated 319=Array 534=0 534=1 351=PhysDrv 535=32:1 532=a 534=0"},
        {"-CfgForeign -Import -SecurityKey Ab-1 -a0 ", "59=CfgForeign 350=Import 579=SecurityKey 523=Ab-1 532=a 534=0"},
        {"-AdpSetProp -DefaultSnapshotSpace 20% -a0 ",
         "11=AdpSetProp 390=DefaultSnapshotSpace 534=20 369=% 532=a 534=0"},
        {"-AdpGetProp -RebuildRate -a0 -Silent -AppLogFile out.log -SetDbgLevel 3 "
         "-LogFile app.log -NoLog -NewFile -page 20 ",
         "12=AdpGetProp 272=RebuildRate 532=a 534=0 525=Silent 528=AppLogFile 523=out.log "
         "526=SetDbgLevel 534=3 527=LogFile 523=app.log 529=NoLog 530=NewFile 524=page 534=20"},
        {"-AdpCount -page ", "6=AdpCount 524=page"},
        {"-v ", "1=v"},
        // Numbers beyond the int range read as its limit, never wrapped.
        {"-LDInfo -L4294967296 -a2147483648 ", "27=LDInfo 513=L 534=2147483647 532=a 534=2147483647"},
        {"-AdpAllInfo -a0 -Silent -page 20 ", "5=AdpAllInfo 532=a 534=0 525=Silent 524=page 534=20"},
    };
    for (const AcceptedCase& c : cases) {
        ScanResult r = scan(c.text);
        EXPECT_TRUE(r.accepted) << c.text;
        // Echoed characters come out while the text is being scanned, so they stand before the
        // clearing line.
        EXPECT_EQ(r.out, c.echoed + kCleared) << c.text;
        EXPECT_EQ(r.tokens, c.tokens) << c.text;
    }
}

// The expected output is an owned string because refusal() builds it at run time and some rows put
// echoed characters in front of it.
struct RefusedCase {
    std::string text;
    std::string out;
};

// The named word is the piece the scanner had reached, which may be less than the typed word: a
// missing second span is noticed at "-a", before the 0 is read. Where a character matches no
// pattern, it is echoed first. In -LDInfo -1 the dash is printed and then 1 is refused, and in
// [1,2:3] the bracket is printed before the 1.
TEST(FrontendTokenizer, RefusedTextsNameTheWord) {
    const RefusedCase cases[] = {
        {"-Foo ", refusal("-Foo")},
        {"-a0 ", refusal("-a0")},
        {" ", refusal("")},
        {"\n", refusal("")},
        {"-AdpAllInfo -a0\n-PDList -a0 ", refusal("-PDList")},  // a line break starts over
        {"-Silent -AdpAllInfo -a0 ", refusal("-Silent")},
        {"-AdpAllInfo -a0 -PDList ", refusal("-PDList")},
        {"-AdpAllInfo 5 -a0 ", refusal("5")},
        {"-AdpAllInfo ", refusal("-AdpAllInfo")},
        {"-AdpAllInfo -a0 -page 20 -NoLog ", refusal("-NoLog")},
        {"-AdpAllInfo -a0 -NoLog -Silent ", refusal("-Silent")},
        {"-AdpAllInfo \"x y\" -a0 ", refusal("\"x y\"")},
        {"-AdpFwFlash -f image -NoSigChk -NoSigChk -a0 ", refusal("-NoSigChk")},
        {"-CfgLdAdd -r1 [32:1,32:2] -a0 1 ", refusal("1")},
        {"-CfgLdAdd -r1 [32:1] WB WT -a0 ", refusal("WT")},
        {"-CfgSpanAdd -r10 -Array0[32:1,32:2] -a0 ", refusal("-a")},
        {"-AdpPR -SetStartTime 20240229 -a0 ", refusal("-a")},
        {"-PDInfo -PhysDrv [1,2:3] -a0 ", "[" + refusal("1")},
        {"-LDInfo -1 -a0 ", "-" + refusal("1")},
        {"-EncVPD -Page 1 -Encl 2 -a0 ", refusal("-Page")},
        {"-h -a0 -Foo ", refusal("-Foo")},
    };
    for (const RefusedCase& c : cases) {
        ScanResult r = scan(c.text);
        EXPECT_FALSE(r.accepted) << c.text;
        // The refusal has to be the whole output, so a clearing line after it would fail the row.
        EXPECT_EQ(r.out, c.out) << c.text;
    }
}

// Every ordered selection of words accepted "in any order", each at most once.
TEST(FrontendTokenizer, AnyOrderWordsAreAcceptedOnceEach) {
    // The permutation below uses the indices 0 to 3, so each family must list exactly four words.
    // The text before them ends in a blank because words are appended directly.
    struct Family {
        const char* before;
        std::vector<std::string> words;
        const char* after;
    };
    const Family families[] = {
        {"-AdpEventLog -GetEvents ", {"-info", "-warning", "-critical", "-fatal"}, "-f ev.log -a0 "},
        {"-AdpEventLog -GetLatest 5 ", {"-info", "-warning", "-critical", "-fatal"}, "-a0 "},
        {"-CfgLdAdd -r1 [32:1,32:2] ", {"WT", "RA", "Direct", "NoCachedBadBBU"}, "-sz 20GB -a0 "},
        {"-CfgEachDskRaid0 ", {"WB", "NORA", "Cached", "CachedBadBBU"}, "-strpsz 64 -a0 "},
    };
    for (const Family& f : families) {
        // next_permutation stops when it wraps round to ascending order, so starting from the
        // sorted order is what makes the loop visit all 24 orders.
        std::vector<int> order = {0, 1, 2, 3};
        do {
            // Taking the first 0 to 4 words of each order covers every shorter selection as well.
            // That makes 24 * 5 = 120 accepted texts per family, some of them repeated.
            for (size_t taken = 0; taken <= order.size(); ++taken) {
                std::string text = f.before;
                for (size_t k = 0; k < taken; ++k) {
                    text += f.words[order[k]] + " ";
                }
                EXPECT_TRUE(scan(text + f.after).accepted) << text;
            }
            // Each of the four words comes first in six of the orders, so each is tried twice in a
            // row. The refusal must name the repeated word and not the text after it.
            std::string twice = f.before + f.words[order[0]] + " " + f.words[order[0]] + " ";
            EXPECT_EQ(scan(twice + f.after).out, refusal(f.words[order[0]])) << twice;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// A list never overflows: the word that does not fit is refused.
TEST(FrontendTokenizer, MoreTokensThanAListHoldsAreRefused) {
    std::string text = "-LDInfo -L";
    for (int k = 0; k < 300; ++k) {
        text += std::to_string(k) + ",";
    }
    text += "-a0 ";
    // LDInfo and L take two of the 252 places, so 250 is the first number left out.
    ScanResult r = scan(text);
    EXPECT_FALSE(r.accepted);
    // The numbers 0 to 249 are stored, and the comma after each one is echoed, which gives 250
    // commas. The next number, 250, finds no place and is named.
    EXPECT_EQ(r.out, std::string(250, ',') + refusal("250"));

    std::string fits = "-LDInfo -L";
    // This reaches the limit exactly: LDInfo and L, 248 numbers, then a and 0 make 252 tokens.
    for (int k = 0; k < 248; ++k) {
        fits += std::to_string(k) + " ";
    }
    EXPECT_TRUE(scan(fits + "-a0 ").accepted);

    // One list word with more entries than a list holds.
    auto driveList = [](int entries) {
        std::string list = "[";
        for (int k = 0; k < entries; ++k) {
            list += (k ? ",1:" : "1:") + std::to_string(k);
        }
        return list + "]";
    };
    // The list is refused as one word, so the message repeats all 300 entries. With 252 entries,
    // as in the next check, it is accepted.
    EXPECT_EQ(scan("-PDInfo -PhysDrv " + driveList(300) + " -a0 ").out, refusal(driveList(300)));
    EXPECT_TRUE(scan("-PDInfo -PhysDrv " + driveList(252) + " -a0 ").accepted);
}

TEST(FrontendTokenizer, OverLongWordEndsTheProgram) {
    std::string text = "-AdpFwFlash -f " + std::string(8192, 'x') + " -a0 ";
    // The scanner ends the process here, so the scan runs in a death test's child process and only
    // that child exits. The pattern is matched against standard error and anchored at both ends,
    // which rules out further output there.
    EXPECT_EXIT(scan(text), testing::ExitedWithCode(2), "^token too large, exceeds YYLMAX\n$");
    // The matched text, trailing blank included, may be 8,191 characters.
    EXPECT_TRUE(scan("-AdpFwFlash -f " + std::string(8190, 'x') + " -a0 ").accepted);
}

TEST(FrontendTokenizer, KeywordLookupFollowsTableOrderAndContext) {
    // One lookup: the context and word passed in, and the id and following context expected back.
    struct Case {
        unsigned short context;
        const char* word;
        unsigned short id;
        unsigned short next;  // 0: not checked
    };
    // Words are looked up without their leading dash and in either case, so pdlist is found but
    // -AdpAllInfo is not. The empty word is unknown too.
    const Case cases[] = {
        {0, "pdlist", TOKEN_PDLIST, 0},
        {0, "ADPALARMENBL", TOKEN_ADPALARMENBL, 0},  // a command word with an option id
        {0, "page", TOKEN_PAGEBRK, 0xFFFF},          // listed twice, the first wins
        {0, "f", TOKEN_FILE, 2},
        {0xFF01, "Abort", TOKEN_STOP, 0xFFFF},
        {0xFF01, "SetStartTime", TOKEN_START_TIME, 2},
        {0xFF01, "PDLIST", TOKEN_UNKNOWN, 0},  // command words only in context 0
        {0, "-AdpAllInfo", TOKEN_UNKNOWN, 0},
        {0, "", TOKEN_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        // Both results are cleared for each row, so a value left by the previous lookup can't
        // satisfy this one.
        unsigned short id = 0;
        unsigned short next = 0;
        lookupKeyword(c.context, c.word, &id, &next);
        EXPECT_EQ(id, c.id) << c.word;
        if (c.next != 0) {
            EXPECT_EQ(next, c.next) << c.word;
        }
    }
}

}  // namespace

}  // namespace frontend_tokenizer_test
