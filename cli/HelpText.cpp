// Text tables of the banner, the full usage and every help topic, and their
// printer. Each row is printed whole, in table order; the texts are kept
// byte for byte, with their typos, trailing blanks and Windows-1252 bytes.
#include "cli/HelpText.h"

#include <cstdio>
#include <cstring>

#include "util/CppStr.h"
#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "util/TextPool.h"

namespace helptext {
// The text fills the array exactly: 19 characters and the terminating zero make 20. A longer
// version text does not compile until the size is raised with it, while a shorter one is padded
// with zeros. printBanner inserts it after "Ver" in its banners, so this is the one place to
// change for both wordings.
const char kVersionText[20] = "8.03.07 Mar 2, 2012";
}

namespace {

// The tables below are written as rows that point at their texts and groups.
// They are only read while compiling: flattened (at the end of the file) into
// one block of text and one array of rows that refer to texts and groups by
// position, so the image holds no pointers to relocate for them at start-up.
struct HelpRow;

// A run of rows inside a table.
struct HelpRows {
    // Points at the first element of a table with static lifetime and owns nothing. The address
    // also serves as the table's identity, since Flattener::place compares it to see whether the
    // table has already been placed.
    const HelpRow* first;
    // The number of rows behind first. It travels with the pointer because the array length is
    // lost once a table is held by address; the builders that take a table by reference fill in
    // both together.
    unsigned count;
};

// One unit of help text. "%s" in a text stands for the program name and "%%"
// for one percent sign; nothing else is a conversion.
struct HelpRow {
    // The kind selects which of the other fields carry meaning. Two places act on it and have to
    // agree: Flattener::place decides from it which nested tables to follow, and printRows decides
    // from it what to print. A new kind needs a case in both, or its rows are flattened without
    // their nested tables or pass through the switch without output.
    enum Kind : unsigned char {
        // A plain text has no second wording and prints the same for every OEM id. The wording is
        // picked at print time, so both texts are stored in the flattened block.
        Text,       // text, or oem2Text for OEM id 2 when that is set
        // The title is inserted as data by printHeader and does not pass through printRow, so a
        // percent sign in it is not a conversion. The dash count is given by hand and need not
        // match the length of the title.
        Header,     // standard header: text is the title, count the dashes
        // Printing recurses into the nested rows with the same program name, OEM flag and line
        // size, so a shared group behaves as if its rows were written out at this point.
        Group,      // the rows of group
        // Use this kind when the two wordings differ in their number of rows, or when a whole run
        // of rows changes together. When a single row differs, a Text row with a second wording is
        // enough.
        OemChoice,  // group for OEM ids other than 2, oem2Group for OEM id 2
    };
    // The builder functions below set the kind together with the fields it needs and leave the
    // other fields null or zero. Rows are best made through them, so that this pairing holds.
    Kind kind;
    // Null in Group and OemChoice rows, which print nothing of their own. Flattener::place tests
    // for null and leaves the marker kNoText in the flat row in that case.
    const char* text;
    // Null unless the row was built with T2. A null here does not silence the row for OEM id 2;
    // that id then gets the ordinary text.
    const char* oem2Text;
    // Used by Header rows alone and zero in the others. It is not the length of a nested table,
    // which is kept inside group and oem2Group. The value is narrowed to 16 bits when the row is
    // flattened.
    unsigned count;
    // The nested rows of a Group row, or the rows for ids other than 2 in an OemChoice row. For
    // Text and Header rows it stays null with a count of 0.
    HelpRows group;
    // Filled in by Oem alone. Its count is independent of the count in group, so the two wordings
    // may have different numbers of rows.
    HelpRows oem2Group;
};

// A topic word and its table.
struct TopicSource {
    // findTopic compares with strcmp and does no case folding, so a word entered here in lower
    // case would not match a search word that was put in upper case.
    const char* word;  // upper case
    // Two topic words may point at the same table. The table is then placed once and both topics
    // get the same first row, as happens for DESTROYSECURITYKEY and DELETESECURITYKEY.
    const HelpRow* rows;
    // Comes from countOf in the topic list, so it follows the table when rows are added or
    // removed. It must belong to the table named in the same entry, because nothing else ties the
    // two together.
    unsigned count;
    // Holds kTopicOem2Only, which makes findTopic hide the word from OEM ids other than 2, or
    // kTopicUsage, which makes printTopic go through printUsage. Zero means an ordinary topic. The
    // flags are tested as bits.
    unsigned char flags;
};

// Builds a row with one wording for every OEM id. The text must not be null: printRows takes the
// offset of a Text row without checking it for kNoText. A text meant to end a line has to bring
// its own newline, since printRow adds none; several rows below leave it out on purpose so that
// the next row continues the line.
constexpr HelpRow T(const char* text) { return HelpRow{HelpRow::Text, text, nullptr, 0, {nullptr, 0}, {nullptr, 0}}; }

// A row with another wording for OEM id 2.
constexpr HelpRow T2(const char* text, const char* oem2Text) {
    // Both wordings go into one row, so they occupy the same place in the table whichever is
    // printed. The program name conversion works in either text because the choice is made before
    // printRow scans it.
    return HelpRow{HelpRow::Text, text, oem2Text, 0, {nullptr, 0}, {nullptr, 0}};
}

// The standard header: the title and a line of dashes, both after eight blanks and a tab.
constexpr HelpRow Hdr(const char* title, unsigned dashes) {
    // Stores the bare title and the dash count; the blanks, the tab and the line breaks are added
    // by printHeader. Titles that need another indentation or extra text are written as ordinary T
    // rows instead, as in the AdpShutDown table.
    return HelpRow{HelpRow::Header, title, nullptr, dashes, {nullptr, 0}, {nullptr, 0}};
}

// Takes the table by reference to an array so that N is deduced from its type. A plain pointer
// does not match, which rules out a group with a wrong row count. The table has to be defined
// above its use and must have static lifetime for its address to be a constant.
template <size_t N>
constexpr HelpRow G(const HelpRow (&group)[N]) {
    // The array decays to a pointer to its first row here and N keeps the length beside it.
    // Nesting a group this way costs one row in the outer table; the nested rows themselves are
    // stored once however many tables refer to them.
    return HelpRow{HelpRow::Group, nullptr, nullptr, 0, {group, N}, {nullptr, 0}};
}

// Rows for OEM ids other than 2, and for OEM id 2.
template <size_t N, size_t M>
constexpr HelpRow Oem(const HelpRow (&other)[N], const HelpRow (&oem2)[M]) {
    // The order of the arguments decides who sees what: the first table is for ids other than 2
    // and the second for id 2. N and M are deduced separately, so a table of four rows can be
    // paired with one of three. Swapping the arguments still compiles and exchanges the wordings.
    return HelpRow{HelpRow::OemChoice, nullptr, nullptr, 0, {other, N}, {oem2, M}};
}

// Gives the row count of a table as a compile-time constant. It accepts a real array and not a
// pointer, so a count cannot be taken from something whose length is already lost.
template <size_t N>
constexpr unsigned countOf(const HelpRow (&)[N]) {
    // The size_t length narrows to unsigned, which is the type of the counts in HelpRows and
    // TopicSource. The tables are a few hundred rows at most, so no value is lost.
    return N;
}

// ===== Shared rows of the help blocks

constexpr const char* kDescriptionHeading = "\nDescription: \n";
// A constant used through T is copied into the text block again for each row that uses it, because
// addText does not look for equal texts. Sharing the constant keeps the wording the same across
// topics; it does not save space in the image. The three blanks before the newline are part of the
// output.
constexpr const char* kConventionHeading = "\nConvention:   \n";
// Introduces a parameter list and is followed by the rows of that list. Topics with a different
// wording here, such as those that say "is", spell out their own row so that their output stays as
// it is.
constexpr const char* kParametersLine = "        The possible parameters are:\n";
// Also used alone by topics that take a single adapter number, such as CfgSave and SetKeyID, where
// the rows for several or all adapters would be wrong.
constexpr const char* kAdapterLine = "          -aN         N specifies the adapter number for the command.\n";
// A complete sentence in one row, unlike the next constant. It belongs to kAdapterTriple, and the
// two forms are not interchangeable because the other one breaks off and needs a further row.
constexpr const char* kAdapterListSelected =
    "          -a0,1,2     Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n";
// Breaks off after "You can", so it has to be followed by a row that finishes the sentence.
// kAdapterQuartet and kWideAdapterQuartet supply that row, each with its own spacing.
constexpr const char* kAdapterListYouCan =
    "          -a0,1,2     Specifies the command is for adapters 0, 1, and 2. You can \n";
// Closes both kAdapterTriple and kAdapterQuartet. kWideAdapterQuartet spells out its own version
// because the spacing differs there.
constexpr const char* kAdapterAll = "          -aALL       Specifies the command is for all adapters.\n";

// Adapter rows of most drive, enclosure and configuration topics. Including it with G stores these
// rows and their texts once, after which each use adds only the referring row. A change here
// therefore shows up in every topic that includes the group.
constexpr HelpRow kAdapterTriple[] = {T(kAdapterLine), T(kAdapterListSelected), T(kAdapterAll)};

// The adapter rows with the sentence on selecting several adapters split over two lines, used by
// many of the adapter topics. The second and third row form one sentence and must stay together in
// this order.
constexpr HelpRow kAdapterQuartet[] = {
    T(kAdapterLine),
    T(kAdapterListYouCan),
    T("             \t      select two or more adapters in this manner.\n"),
    T(kAdapterAll),
};

// Nearly the same as kAdapterQuartet, but the third row has one more blank before its tab and the
// last row has one blank fewer after the option and one more at its end. Merging the two groups
// would change the bytes printed for AdpAllInfo and AdpShutDown, the topics that use this one.
constexpr HelpRow kWideAdapterQuartet[] = {
    T(kAdapterLine),
    T(kAdapterListYouCan),
    T("              \t      select two or more adapters in this manner.\n"),
    T("          -aALL      Specifies the command is for all adapters. \n"),
};

// One sentence over two rows: the first ends at "enclosure" and the second goes on with "id".
// Topics that describe drives with other details, such as PdFwDownload and PDCpyBk, write their
// own rows rather than inserting text into this pair.
constexpr HelpRow kDriveListPair[] = {
    T("          -PhysDrv[E0:S0,E1:S1....]  List of physical drives, E specifies enclosure \n"),
    T("                     id and S specifies Slot number of physical drive.  \n"),
};

// Shared by the two adapter property blocks.
constexpr HelpRow kOffOnPair[] = {
    T("            Values: 0 - Disabled \n"),
    T("                    1 - Enabled \n"),
};
// The reverse of kOffOnPair, for values where 0 means enabled. Only the AdpGetProp block uses it,
// for CacheBypass, NCQDsply and CopyBackDsbl. Picking the wrong pair compiles and prints a help
// text that states the opposite meaning, so check the sense of the value before reusing either
// one.
constexpr HelpRow kOnOffPair[] = {
    T("            Values: 0 - Enabled \n"),
    T("                    1 - Disabled \n"),
};
// Value range of the five rate properties, RebuildRate, PatrolReadRate, BgiRate, CCRate and
// ReconRate, in both property blocks. It documents the range for the user; nothing in the printing
// code enforces it.
constexpr const char* kRange100 = "            Values: 0 to 100 \n";
// Value range for the counts and delays that go up to 255. The AdpSetProp block also prints it for
// SpinUpEncDrvCnt and SpinUpEncDelay, which the AdpGetProp block describes without a range.
constexpr const char* kRange255 = "            Values: 0 to 255 \n";
// Printed for PredFailPollInterval in both blocks and for EccBucketCount in the AdpGetProp block.
// EccBucketLeakRate has the same limits but names minutes as its unit, so it keeps a row of its
// own.
constexpr const char* kRange65535 = "            Values: 0 to 65535 \n";
// Shared by both property blocks, whose heading rows for CoercionMode differ in one capital
// letter. For that reason the heading is left outside the group and only the value rows are in it.
constexpr HelpRow kCoercionLines[] = {
    T("            Values: 0 - None \n"),
    T("                    1 - 128 Mbytes \n"),
    T("                    2 - 1 Gbyte \n"),
};
// Three options with three rows each: a heading and the meaning of 0 and 1. Both property blocks
// include the group after the convention heading and not among the other settings, so its place in
// the output is lower than a reader of the syntax lines might expect. The value rows mix tabs and
// blanks, which are printed as written.
constexpr HelpRow kEmergencySpareLines[] = {
    T("        ENABLEEGHSP: Enable Emergency Global Hot spares option. \n"),
    T("        \tValues: 0 - Disabled i.e.Disabled Emergency Global hot spares\n"),
    T("                    1 - Enabled i.e. Enabled Emergency Global hot spares.\n"),
    T("        ENABLEEUG: Enable Emergency UG as a Spare option. \n"),
    T("        \tValues: 0 - Disabled i.e.Disabled Emergency UG as a hot spares\n"),
    T("                    1 - Enabled i.e. Enabled Emergency UG as a hot spares.\n"),
    T("        ENABLEESMARTER: Enable Emergency spares as a SMARTER option. \n"),
    T("        \tValues: 0 - Disabled i.e.Disabled Emergency spares as a SMARTER\n"),
    T("                    1 - Enabled i.e. Enabled Emergency spares as a SMARTER.\n"),
};
// The adapter rows that close both property blocks. They differ from kAdapterQuartet in trailing
// blanks and in where the sentence is broken, here after "You" and not after "You can", so neither
// group can stand in for the other without changing the output.
constexpr HelpRow kPropertyAdapterLines[] = {
    T("          -aN         N specifies the adapter number for the command. \n"),
    T("          -a0,1,2     Specifies the command is for adapters 0, 1, and 2. You \n"),
    T("                      can select two or more adapters in this manner. \n"),
    T("          -aALL       Specifies the command is for all adapters. \n"),
};

// Shared by the virtual-drive blocks.
constexpr HelpRow kVirtualDriveTriple[] = {
    T("          -lN         N specifies the virtual/logical drive number for the command.\n"),
    T("          -l0,1,2     Specifies the command is for virtual/logical drive number 0, 1, and 2. More than one "
      "virtual/logical driver number can be selected.\n"),
    T("          -lALL       Specifies the command is for all virtual/logical drive.\n"),
};

// ===== Full usage
constexpr HelpRow kUsage[] = {
    T("\n\nNOTE: The following options may be given at the end of any command below: \n"),
    T("\n    [-Silent] [-AppLogFile filename] [-NoLog] [-page[N]] \n"),
    T("                 [-] is optional. \n"),
    T("                  N - Number of lines per page. \n\n"),
    T("%s -v \n"),
    T("%s -help|-h|? \n"),
    T("%s -adpCount \n"),
    T("%s -AdpSetProp {CacheFlushInterval -val} | { RebuildRate -val} \n"),
    T("    | {PatrolReadRate -val} | {BgiRate -val} | {CCRate -val} | {ForceSGPIO -val}\n"),
    T("    | {ReconRate -val} | {SpinupDriveCount -val} | {SpinupDelay -val} \n"),
    T("    | {CoercionMode -val} | {ClusterEnable -val} | {PredFailPollInterval -val} \n"),
    T("    | {BatWarnDsbl -val} | {EccBucketSize -val} | {EccBucketLeakRate -val} \n"),
    T("    | {AbortCCOnError -val} | AlarmEnbl | AlarmDsbl | AlarmSilence \n"),
    T("    | {SMARTCpyBkEnbl -val} | {SSDSMARTCpyBkEnbl -val} | NCQEnbl | NCQDsbl \n"),
    T("    | {MaintainPdFailHistoryEnbl -val} | {RstrHotSpareOnInsert -val} \n"),
    T("    | {DisableOCR -val} | {BootWithPinnedCache -val} | {enblPI -val} |{PreventPIImport -val} \n"),
    T("    | AutoEnhancedImportEnbl | AutoEnhancedImportDsbl \n"),
    T("    | {EnblSpinDownUnConfigDrvs -val}|{UseDiskActivityforLocate -val} -aN|-a0,1,2|-aALL \n"),
    T("    | {ExposeEnclDevicesEnbl -val} | {SpinDownTime -val} \n"),
    T("    | {SpinUpEncDrvCnt -val} | {SpinUpEncDelay -val} | {Perfmode -val} -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpSetProp -AutoDetectBackPlaneDsbl -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0=Enable Auto Detect of SGPIO and i2c SEP. \n"),
    T("             1=Disable Auto Detect of SGPIO. \n"),
    T("             2=Disable Auto Detect of i2c SEP. \n"),
    T("             3=Disable Auto Detect of SGPIO and i2c SEP. \n"),
    T("%s -AdpSetProp -CopyBackDsbl -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0=Enable Copyback. \n"),
    T("             1=Disable Copyback. \n"),
    T("%s -AdpSetProp -EnableJBOD -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0=Disable JBOD mode. \n"),
    T("             1=Enable JBOD mode. \n"),
    T("%s -AdpSetProp -DsblCacheBypass -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0=Enable Cache Bypass. \n"),
    T("             1=Disable Cache Bypass. \n"),
    T("%s -AdpSetProp -LoadBalanceMode -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0=Auto Load balance mode. \n"),
    T("             1=Disable Load balance mode. \n"),
    T("%s -AdpSetProp -UseFDEOnlyEncrypt -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0=FDE and controller encryption (if HW supports) is allowed. \n"),
    T("             1=Only support FDE encryption, disallow controller encryption. \n"),
    T("%s -AdpSetProp -PrCorrectUncfgdAreas -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0= Correcting Media error during PR is disabled. \n"),
    T("             1=Correcting Media error during PR is allowed. \n"),
#ifdef TARNIX_WINDOWS_BUILD
    T("%s -AdpSetProp -DefaultSnapshotSpace -X%% -aN|-a0,1,2|-aALL \n"),
    T("       where X is the percentage of the source VD size. \n"),
    T("%s -AdpSetProp -DefaultViewSpace -X%% -aN|-a0,1,2|-aALL \n"),
    T("       where X is the percentage of the source VD size. \n"),
    T("%s -AdpSetProp -AutoSnapshotSpace -X%% -aN|-a0,1,2|-aALL \n"),
    T("       where X is the percentage of the source VD size. \n"),
#endif
    T("%s -AdpSetProp -DsblSpinDownHSP -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0= Spinning down the Hot Spare is enabled. \n"),
    T("             1=Spinning down the Hot Spare is disabled. \n"),
    T("%s -AdpSetProp -DefaultLdPSPolicy -Automatic| -None | -Maximum| -MaximumWithoutCaching -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpSetProp -DisableLdPS -interval n1 -time n2 -aN|-a0,1,2|-aALL \n"),
    T("       where n1 is the number of hours beginning at time n2 \n"),
    T("       where n2 is the number of minutes from 12:00am \n"),
    T("%s -AdpSetProp -ENABLEEGHSP -val -aN|-a0,1,2|-aALL \n"),
    T("\t   val - 0= Disabled Emergency GHSP. \n"),
    T("\t\t\t 1= Enabled Emergency GHSP. \n"),
    T("%s -AdpSetProp -ENABLEEUG -val -aN|-a0,1,2|-aALL \n"),
    T("\t   val - 0= Disabled Emergency UG as Spare. \n"),
    T("\t\t\t 1= Enabled Emergency UG as Spare. \n"),
    T("%s -AdpSetProp -ENABLEESMARTER -val -aN|-a0,1,2|-aALL \n"),
    T("\t   val - 0= Disabled Emergency Spare as Smarter. \n"),
    T("\t\t\t 1= Enabled Emergency Spare as Smarter. \n"),
    T("%s -AdpSetProp -DPMenable -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0=Disable Drive Performance Monitoring . \n"),
    T("             1=Enable Drive Performance Monitoring. \n"),
    T("%s -AdpSetProp -SupportSSDPatrolRead -val -aN|-a0,1,2|-aALL \n"),
    T("       val - 0=Disable Patrol read for SSD drives . \n"),
    T("             1=Enable Patrol read for SSD drives. \n"),
    T("%s -AdpGetProp CacheFlushInterval | RebuildRate | PatrolReadRate | ForceSGPIO\n"),
    T("    | BgiRate | CCRate | ReconRate | SpinupDriveCount | SpinupDelay \n"),
    T("    | CoercionMode | ClusterEnable | PredFailPollInterval | BatWarnDsbl \n"),
    T("    | EccBucketSize | EccBucketLeakRate | EccBucketCount | AbortCCOnError \n"),
    T("    | AlarmDsply | SMARTCpyBkEnbl | SSDSMARTCpyBkEnbl | NCQDsply \n"),
    T("    | MaintainPdFailHistoryEnbl | RstrHotSpareOnInsert \n"),
    T("    | EnblSpinDownUnConfigDrvs  | DisableOCR \n"),
    T("    | BootWithPinnedCache | enblPI  |PreventPIImport | AutoEnhancedImportDsply | AutoDetectBackPlaneDsbl \n"),
    T("    | CopyBackDsbl | LoadBalanceMode | UseFDEOnlyEncrypt | WBSupport | EnableJBOD \n"),
    T("    | DsblCacheBypass | ExposeEnclDevicesEnbl | SpinDownTime | PrCorrectUncfgdAreas \n"),
    T("    | UseDiskActivityforLocate | ENABLEEGHSP | ENABLEEUG | ENABLEESMARTER | Perfmode | -DPMenable -aN|-a0,1,2|-aALL \n"),
#ifdef TARNIX_WINDOWS_BUILD
    T("    | DefaultSnapshotSpace | \n"),
    T("    | DefaultViewSpace | \n"),
    T("    | AutoSnapshotSpace | \n"),
#endif
    T("    | DefaultLdPSPolicy | DisableLdPsInterval | DisableLdPsTime | SpinUpEncDrvCnt \n"),
    T("    | SpinUpEncDelay | PrCorrectUncfgdAreas \n"),
    T("    | DsblSpinDownHSP | SupportSSDPatrolRead -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpAllInfo -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpGetTime -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpSetTime yyyymmdd hh:mm:ss -aN   \n"),
    T("%s -AdpSetVerify -f fileName -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBIOS -Enbl |-Dsbl | -SOE | -BE | EnblAutoSelectBootLd | DsblAutoSelectBootLd | -Dsply -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpBootDrive {-Set {-Lx | -physdrv[E0:S0]}} | {-Unset {-Lx | -physdrv[E0:S0]}} |-Get -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpAutoRbld -Enbl|-Dsbl|-Dsply -aN|-a0,1,2|-aALL\n"),
    T("%s -AdpCacheFlush -aN|-a0,1,2|-aALL\n"),
    T("%s -AdpPR -Dsbl|EnblAuto|EnblMan|Start|Suspend|Resume|Stop|Info|SSDPatrolReadEnbl |SSDPatrolReadDsbl  \n "),
    T("        |{SetDelay Val}|{-SetStartTime yyyymmdd hh}|{maxConcurrentPD Val} -aN|-a0,1,2|-aALL\n"),
    T("%s -AdpCcSched -Dsbl|-Info|{-ModeConc | -ModeSeq [-ExcludeLD -LN|-L0,1,2]\n"),
    T("   [-SetStartTime yyyymmdd hh ] [-SetDelay val ] } -aN|-a0,1,2|-aALL\n"),
    T("%s -AdpCcSched -SetStartTime yyyymmdd hh -aN|-a0,1,2|-aALL\n"),
    T("%s -AdpCcSched -SetDelay val  -aN|-a0,1,2|-aALL\n"),
    T("%s -FwTermLog -BBUoff|BBUoffTemp|BBUon|BBUGet|Dsply|Clear -aN|-a0,1,2|-aALL\n"),
    T("%s -AdpAlILog -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpDiag [val] -aN|-a0,1,2|-aALL\n"),
    T("          val - Time in second.\n"),
    T("%s -AdpGetPciInfo -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpShutDown -aN|-a0,1,2|-aALL\n"),
    T("%s -PDList -aN|-a0,1,2|-aALL \n"),
    T("%s -PDGetNum -aN|-a0,1,2|-aALL \n"),
    T("%s -pdInfo -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL  \n"),
    T("%s -PDOnline  -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL \n"),
    T("%s -PDOffline -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL \n"),
    T("%s -PDMakeGood -PhysDrv[E0:S0,E1:S1,...] | [-Force] -aN|-a0,1,2|-aALL \n"),
    T("%s -PDMakeJBOD -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL \n"),
    T("%s -PDHSP {-Set [-Dedicated [-ArrayN|-Array0,1,2...]] [-EnclAffinity] [-nonRevertible]} \n"),
    T("     |-Rmv -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL \n"),
    T("%s -PDRbld -Start|-Stop|-Suspend|-Resume|-ShowProg |-ProgDsply \n"),
    T("        -PhysDrv [E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL  \n"),
    T("%s -PDClear -Start|-Stop|-ShowProg |-ProgDsply \n"),
    T("        -PhysDrv [E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL  \n"),
    T("%s -PdLocate {[-start] | -stop} -physdrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL \n"),
    T("%s -PdMarkMissing -physdrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL \n"),
    T("%s -PdGetMissing -aN|-a0,1,2|-aALL \n"),
    T("%s -PdReplaceMissing -physdrv[E0:S0] -arrayA, -rowB -aN \n"),
    T("%s -PdPrpRmv [-UnDo] -physdrv[E0:S0] -aN|-a0,1,2|-aALL  \n"),
    T("%s -EncInfo -aN|-a0,1,2|-aALL \n"),
    T("%s -EncStatus -aN|-a0,1,2|-aALL \n"),
    T("%s -PhyInfo -phyM -aN|-a0,1,2|-aALL  \n"),
    T("%s -PhySetLinkSpeed -phyM -speed -aN|-a0,1,2|-aALL\n"),
    T("%s -PdFwDownload [offline][ForceActivate] {[-SataBridge] -PhysDrv[0:1] }|{-EncdevId[devId1]} -f <filename> -aN|-a0,1,2|-aALL \n"),
    T("%s -LDInfo -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -LDSetProp  {-Name LdNamestring} | -RW|RO|Blocked|RemoveBlocked | WT|WB|ForcedWB [-Immediate] |RA|NORA | DsblPI \n"),
    T("        | Cached|Direct | -EnDskCache|DisDskCache | CachedBadBBU|NoCachedBadBBU\n"),
    T("        -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -LDSetPowerPolicy -Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching \n"),
    T("        -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -LDGetProp  -Cache | -Access | -Name | -DskCache | -PSPolicy | Consistency -Lx|-L0,1,2|-LALL  \n"),
    T("        -aN|-a0,1,2|-aALL \n"),
    T("%s -LDInit {-Start [-full]}|-Abort|-ShowProg|-ProgDsply -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL \n"),
    T("%s -LDCC {-Start [-force]}|-Abort|-Suspend|-Resume|-ShowProg|-ProgDsply -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL \n"),
    T("%s -LDBI -Enbl|-Dsbl|-getSetting|-Abort|-Suspend|-Resume|-ShowProg|-ProgDsply -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL  \n"),
    T("%s -LDRecon {-Start -rX [{-Add | -Rmv} -Physdrv[E0:S0,...]]}|-ShowProg|-ProgDsply \n"),
    T("        -Lx -aN \n"),
    T("%s -LdPdInfo -aN|-a0,1,2|-aALL \n"),
    T("%s -LDGetNum -aN|-a0,1,2|-aALL \n"),
    T("%s -LDBBMClr -Lx|-L0,1,2,...|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -getLdExpansionInfo -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -LdExpansion -pN -dontExpandArray -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -GetBbtEntries -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -Lumidex -assign|-remove -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL\n"),
    T("%s -CfgLdAdd -rX[E0:S0,E1:S1,...] [WT|WB] [NORA|RA] [Direct|Cached]\n"),
    T("        [CachedBadBBU|NoCachedBadBBU] [-szXXX [-szYYY ...]]\n"),
    T2("        [-strpszM] [-Hsp[E0:S0,...]] [-AfterLdX] [-Force]|[FDE|CtrlBased]  \n",
       "        [-strpszM] [-Hsp[E0:S0,...]] [-AfterLdX] [-Force]|[Secure]  \n"),
    T("\t\t[-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI]-aN \n"),
    T("%s -CfgLumidexAdd [-rX] -Physdrv[E0:S0,...] {-Name LdNamestring} [WT|WB|ForcedWB] [-assign -LX|L0,2,5..|LALL] -aN|-a0,1,2|-aALL \n"),
    T("%s -CfgEachDskRaid0 [WT|WB] [NORA|RA] [Direct|Cached] [-enblPI] \n"),
    T2("        [CachedBadBBU|NoCachedBadBBU] [-strpszM]|[FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] -aN|-a0,1,2|-aALL\n",
       "        [CachedBadBBU|NoCachedBadBBU] [-strpszM]|[Secure] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] -aN|-a0,1,2|-aALL\n"),
    T("%s -CfgClr [-Force] -aN|-a0,1,2|-aALL \n"),
    T("%s -CfgDsply -aN|-a0,1,2|-aALL \n"),
    T("%s -CfgLumidexDsply -aN|-a0,1,2|-aALL \n"),
    T("%s -CfgLdDel -LX|-L0,2,5...|-LALL [-Force] -aN|-a0,1,2|-aALL \n"),
    T("%s -CfgLumidexDel -LX|-L0,2,5...|-LALL -aN|-a0,1,2|-aALL \n"),
    T("%s -CfgFreeSpaceinfo -aN|-a0,1,2|-aALL \n"),
    T("%s -CfgSpanAdd -r10 -Array0[E0:S0,E1:S1] -Array1[E0:S0,E1:S1] [-ArrayX[E0:S0,E1:S1] ...] \n"),
    T("        [WT|WB] [NORA|RA] [Direct|Cached] [CachedBadBBU|NoCachedBadBBU]\n"),
    T2("        [-szXXX[-szYYY ...]][-strpszM][-AfterLdX][-Force]|[FDE|CtrlBased] \n",
       "        [-szXXX[-szYYY ...]][-strpszM][-AfterLdX][-Force]|[Secure] \n"),
    T("\t\t[-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN \n"),
    T("%s -CfgSpanAdd -r50 -Array0[E0:S0,E1:S1,E2:S2,...] -Array1[E0:S0,E1:S1,E2:S2,...] \n"),
    T("        [-ArrayX[E0:S0,E1:S1,E2:S2,...] ...] [WT|WB] [NORA|RA] [Direct|Cached] \n"),
    T("        [CachedBadBBU|NoCachedBadBBU][-szXXX[-szYYY ...]][-strpszM][-AfterLdX][-Force]| \n"),
    T2("        [FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN\n",
       "        [Secure] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN\n"),
    T("%s -CfgSpanAdd -r60 -Array0[E0:S0,E1:S1,E2:S2,E3,S3...] -Array1[E0:S0,E1:S1,E2:S2,E3,S3...] \n"),
    T("        [-ArrayX[E0:S0,E1:S1,E2:S2,E3,S3...] ...] [WT|WB] [NORA|RA] [Direct|Cached] \n"),
    T("        [CachedBadBBU|NoCachedBadBBU][-szXXX[-szYYY ...]][-strpszM][-AfterLdX][-Force]| \n"),
    T2("        [FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN\n",
       "        [Secure] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN\n"),
    T("%s -CfgAllFreeDrv -rX [-SATAOnly] [-SpanCount XXX] [WT|WB] [NORA|RA] \n"),
    T("        [Direct|Cached] [CachedBadBBU|NoCachedBadBBU] [-strpszM]\n"),
    T("        [-HspCount XX [-HspType -Dedicated|-EnclAffinity|-nonRevertible]]| \n"),
    T2("        [FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN \n",
       "        [Secure] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN \n"),
    T("%s -CfgSave -f filename -aN   \n"),
    T("%s -CfgRestore -f filename -aN   \n"),
    T2("%s -CfgForeign -Scan | [-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n",
       "%s -CfgForeign -Scan | [-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T2("%s -CfgForeign -Dsply [x] | [-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n",
       "%s -CfgForeign -Dsply [x] | [-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T2("%s -CfgForeign -Preview [x] | [-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n",
       "%s -CfgForeign -Preview [x] | [-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T2("%s -CfgForeign -Import [x] | [-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n",
       "%s -CfgForeign -Import [x] | [-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T2("%s -CfgForeign -Clear [x]|[-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n",
       "%s -CfgForeign -Clear [x]|[-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T("        x - index of foreign configurations. Optional. All by default. \n"),
    T("%s -AdpEventLog -GetEventLogInfo -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpEventLog -GetEvents {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpEventLog -GetSinceShutdown {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpEventLog -GetSinceReboot {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpEventLog -IncludeDeleted {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpEventLog -GetLatest n {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpEventLog -GetCCIncon -f <fileName> -LX|-L0,2,5...|-LALL -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpEventLog -Clear -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpBbuCmd -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -GetBbuStatus -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -GetBbuCapacityInfo -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -GetBbuDesignInfo -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -GetBbuProperties -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -BbuLearn -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -BbuMfgSleep -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -BbuMfgSeal -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -getBbumodes  -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpBbuCmd -SetBbuProperties -f <fileName> -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpBbuCmd -GetGGEEPData offset [Hexaddress] NumBytes n -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpBbuCmd -ScheduleLearn -Dsbl|-Info|[-SETSTARTTIME DDD hh] -aN|-a0,1,2|-aALL \n"),
    T("%s -AdpFacDefSet -aN \n"),
    T("%s -AdpFwFlash -f filename [-NoSigChk] [-NoVerChk] [-FWTYPE n] -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpGetConnectorMode -ConnectorN|-Connector0,1|-ConnectorAll -aN|-a0,1,2|-aALL  \n"),
    T("%s -AdpSetConnectorMode -Internal|-External|-Auto -ConnectorN|-Connector0,1|-ConnectorAll -aN|-a0,1,2|-aALL  \n"),
    T("%s -PhyErrorCounters -aN|-a0,1,2|-aALL  \n"),
    T("%s -DirectPdMapping -Enbl|-Dsbl|-Dsply -aN|-a0,1,2|-aALL  \n"),
    T("%s -PDCpyBk -Start -PhysDrv[E0:S0,E1:S1] -aN|-a0,1,2|-aALL \n"),
    T("%s -PDCpyBk -Stop|-Suspend|-Resume|-ShowProg|-ProgDsply -PhysDrv[E0:S0] -aN|-a0,1,2|-aALL \n"),
    T("%s -PDInstantSecureErase -PhysDrv[E0:S0,E1:S1,...] | [-Force] -aN|-a0,1,2|-aALL \n"),
    T("%s -CfgSpanAdd -rX -array0[E0:S1,E1:S1.....] array1[E0:S1,E1:S1.....] -szxxx -enblPI -aN|-a0,1,2|-aALL \n"),
    T("%s -LDMakeSecure -Lx|-L0,1,2,...|-Lall -aN|-a0,1,2|-aALL \n"),
    T2("%s -DestroySecurityKey | [-Force] -aN \n", "%s -DeleteSecurityKey | [-Force] -aN \n"),
    T2("%s -CreateSecurityKey -SecurityKey sssssssssss | [-Passphrase sssssssssss] |[-KeyID kkkkkkkkkkk] -aN \n",
       "%s -CreateSecurityKey -Passphrase sssssssssss [-KeyID kkkkkkkkkkk] -aN \n"),
    T("%s -CreateSecurityKey useEKMS -aN \n"),
    T2("%s -ChangeSecurityKey -OldSecurityKey sssssssssss | -SecurityKey sssssssssss| \n",
       "%s -ChangeSecurityKey -OldPassphrase sssssssssss | -Passphrase sssssssssss |\n"),
    T2("          [-Passphrase sssssssssss] | [-KeyID kkkkkkkkkkk] -aN\n", "          [-KeyID kkkkkkkkkkk] -aN\n"),
    T2("%s -ChangeSecurityKey -SecurityKey sssssssssss| \n", "%s -ChangeSecurityKey -Passphrase sssssssssss |\n"),
    T2("          [-Passphrase sssssssssss] | [-KeyID kkkkkkkkkkk] -aN\n", "          [-KeyID kkkkkkkkkkk] -aN\n"),
    T2("%s -ChangeSecurityKey useEKMS -OldSecurityKey sssssssssss -aN\n",
       "%s -ChangeSecurityKey useEKMS -oldPassphrase sssssssssss -aN\n"),
    T("%s -ChangeSecurityKey -useEKMS -aN\n"),
    T("%s -GetKeyID [-PhysDrv[E0:S0]] -aN \n"),
    T("%s -SetKeyID -KeyID kkkkkkkkkkk -aN \n"),
    T2("%s -VerifySecurityKey -SecurityKey sssssssssss -aN \n", "%s -VerifySecurityKey -Passphrase sssssssssss -aN \n"),
    T("%s -GetPreservedCacheList -aN|-a0,1,2|-aALL \n"),
    T("%s -DiscardPreservedCache -Lx|-L0,1,2|-Lall -force -aN|-a0,1,2|-aALL \n"),
    T("\n       sssssssssss  - It must be between eight and thirty-two \n"),
    T("                      characters and contain at least one number, \n"),
    T("                      one lowercase letter, one uppercase \n"),
    T("                      letter and one non-alphanumeric character.\n"),
    T("       kkkkkkkkkkk -  Must be less than 256 characters. \n"),
#ifdef TARNIX_WINDOWS_BUILD
    T("%s -Snapshot -Enbl -szXXX SnapshotRepositoryLD N [-AutoSnapshot] [-AutoDeleteOldestSnapshot] -Lx -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -Setprop {-AutoSnapshot -val} | {-AutoDeleteOldestSnapshot -val} -Lx -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -Dsbl -Lx -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -TakeSnapshot [-SnapshotName NameString] [-CreateView [-viewName NameString] [-RW|RO|Blocked] -szXXX] -Lx|-L0,1,2 -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -DeleteSnapshot -SnapshotTime yyyymmdd hh:mm:ss | -all [-Force|-Y] -Lx|L0,1,2 -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -CreateView -SnapshotTime yyyymmdd hh:mm:ss [-viewName NameString] [-RW|RO|Blocked] -szXXX -Lx -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -DeleteView [-SnapshotTime yyyymmdd hh:mm:ss] -Lx -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -Info [-SnapshotTime yyyymmdd hh:mm:ss | -ViewTime yyyymmdd hh:mm:ss] -Lx -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -Clean  -Lx -aN|-a0,1,2|-aALL\n"),
    T("%s -Snapshot -GetViewInfo [-ViewTargetId N ] -aN|-a0,1,2|-aALL\n"),
#endif
    T("%s -ShowSummary [-f filename] -aN\n"),
    T("%s -LDViewMirror -Lx|-L0,1,2,...|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -LDJoinMirror -DataSrc <val> [-force] -Lx|-L0,1,2,...|-Lall -aN|-a0,1,2|-aALL \n"),
    T("%s -SecureErase \n\tStart[\n\t\tSimple|\n\t\t"),
    T("[Normal   [ |ErasePattern ErasePatternA|ErasePattern ErasePatternA ErasePattern ErasePatternB]]|"),
    T("\n\t\t[Thorough [ |ErasePattern ErasePatternA|ErasePattern ErasePatternA ErasePattern ErasePatternB]]]"),
    T("\n\t| Stop\n\t| ShowProg\n\t| ProgDsply "),
    T("\n\t[-PhysDrv [E0:S0,E1:S1,...] | -Lx|-L0,1,2|-LALL] -aN|-a0,1,2|-aALL\n"),
    T("%s -Version -Cli|-Ctrl|-Driver|-Pd   -aN|-a0,1,2|-aALL\n"),
    T("%s -Perfmon {-start -interval <val>} | {stop} | {-getresults -f <Filename>} -aN \n"),
    T("%s -DpmStat -Dsply {lct | hist | ra | ext } [-physdrv[E0:S0]] -aN|-a0,1,2|-aALL  \n"),
    T("%s -DpmStat -Clear {lct | hist | ra | ext } -aN|-a0,1,2|-aALL  \n"),
    T("\n    Note: The directly connected drives can be specified as [:S] \n"),
    T("\n    Wildcard '?' can be used to specify the enclosure ID for the drive in the \n"),
    T("      only enclosure without direct connected device or the direct connected \n"),
    T("      drives with no enclosure in the system.\n"),
    T("\n      Note:[-aALL] option assumes that the parameters specified are valid \n"),
    T("       for all the Adapters. \n"),
    T("\n    The following options may be given at the end of any command above: \n"),
    T("\n    [-Silent] [-AppLogFile filename] [-NoLog] [-page[N]] \n"),
    T("                 [-] is optional. \n"),
    T("                  N - Number of lines per page. \n"),
};

// ===== Adapter topics
// ADPALLINFO
constexpr HelpRow kHelpAdpAllInfo[] = {
    Hdr("AdpAllInfo", 10),
    T("Syntax: %s -AdpAllInfo -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Display parameters on the given adapter(s).\n"),
    T("        Displays information of adapter, including cluster state, BIOS, alarm, \n"),
    T("        firmware version, BIOS version, battery charge counter value, rebuild \n"),
    T("        rate, bus number/device number, present RAM, serial number of the board, \n"),
    T("        and SAS address.\n"),
    T(kConventionHeading),
    G(kWideAdapterQuartet),
};

// ADPCOUNT
constexpr HelpRow kHelpAdpCount[] = {
    Hdr("AdpCount", 8),
    T("Syntax: %s -AdpCount \n"),
    T(kDescriptionHeading),
    T("        Displays the number of controllers supported on the system and returns \n"),
    T("        the number to the operating system.\n"),
};

// ADPGETTIME
constexpr HelpRow kHelpAdpGetTime[] = {
    Hdr("AdpGetTime", 10),
    T("Syntax: %s -AdpGetTime -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Displays selected adapter time and date. This command uses a 24-hour format.\n"),
    T("        For example, 7 p.m. would display as 19:00:00.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// ADPSETTIME
constexpr HelpRow kHelpAdpSetTime[] = {
    Hdr("AdpSetTime", 10),
    T("Syntax: %s -AdpSetTime yyyymmdd hh:mm:ss -aN\n"),
    T(kDescriptionHeading),
    T("        Sets the time and date on selected adapter, this command uses a 24-hour format. For \n"),
    T("        example, 7 p.m. displays as 19:00:00. The order of date and time is reversible.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// ADPSETVERIFY
constexpr HelpRow kHelpAdpSetVerify[] = {
    Hdr("AdpSetVerify", 12),
    T("Syntax: %s -AdpSetVerify -f fileName -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Validates adapter configuration using given input(ini) file, input(ini) file contains all the adapter settings information. \n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
    T("         \n"),
};

// ADPBIOS
constexpr HelpRow kHelpAdpBIOS[] = {
    Hdr("AdpBIOS", 7),
    T("Syntax: %s -AdpBIOS -Enbl |-Dsbl | -SOE | -BE | EnblAutoSelectBootLd | DsblAutoSelectBootLd | -Dsply -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Sets BIOS options, the following are the settings which can be selected on a single adapter, multiple adapters, or all adapters:-Enbl, -Dsbl, -Dsply: Enables, disables or displays BIOS status.\n"),
    T(kParametersLine),
    T("        SOE: Stops on BIOS errors during POST for selected adapter(s). When set to -SOE, BIOS stops in case of a problem with the configuration. This gives the option to enter the configuration utility to resolve the problem. This is available only when BIOS is enabled.\n"),
    T("         \n"),
    T("        BE: Bypasses BIOS errors during POST. This is available only when BIOS is enabled.\n"),
    T("        EnblAutoSelectBootLd/DsblAutoSelectBootLd : Enable/Disable Auto Select Boot option.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// ADPBOOTDRIVE
constexpr HelpRow kHelpAdpBootDrive[] = {
    Hdr("AdpBootDrive", 12),
    T("Syntax: %s -AdpBootDrive {-Set {-Lx | -physdrv[E0:S0]}}|-Get -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Sets or displays the bootable virtual disk ID\n"),
    T(kParametersLine),
    T("        Set: Sets the virtual disk as bootable so that during the next reboot, the BIOS will look for a boot sector in the specified virtual disk.\n"),
    T("        Get: Displays the bootable virtual disk ID.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
    G(kDriveListPair),
};

// ADPAUTORBLD
constexpr HelpRow kHelpAdpAutoRbld[] = {
    Hdr("AdpAutoRbld", 11),
    T("Syntax: %s -AdpAutoRbld -Enbl|-Dsbl|-Dsply -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Enables or disables automatic rebuild on the selected adapter(s).\n"),
    T("        The -Dsply option shows the status of the automatic rebuild state.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// ADPCACHEFLUSH
constexpr HelpRow kHelpAdpCacheFlush[] = {
    Hdr("AdpCacheFlush", 13), T("Syntax: %s -AdpCacheFlush -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),   T("        Flush the adapter cache on the selected adapter(s).\n"),
    T(kConventionHeading),    G(kAdapterQuartet),
};

// ADPPR
constexpr HelpRow kHelpAdpPR[] = {
    Hdr("AdpPR", 5),
    T("Syntax: %s -AdpPR -Dsbl|EnblAuto|EnblMan|Start|Stop|-Suspend|-Resume|Info|SSDPatrolReadEnbl |SSDPatrolReadDsbl |{SetDelay Val}| -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Sets Patrol Read option on a single, multiple, or all adapter\222s. Patrol Read will not start on degraded or undergoing Initialization/Consistency Check.\n"),
    T(kParametersLine),
    T("        Dsbl: Disables Patrol Read for the selected adapter(s).\n"),
    T("        EnblAuto: Enables Patrol Read automatically for the selected adapter(s). This means Patrol Read will start automatically on the scheduled intervals.\n"),
    T("        EnblMan: Enables Patrol Read manually for the selected adapter(s). This means that Patrol Read does not start automatically; it has to be started manually by selecting the Start command. \n"),
    T("        Start: Starts Patrol Read for the selected adapter(s). \n"),
    T("        Suspend: Suspend Patrol Read for the selected adapter(s). \n"),
    T("        Resume: Resume Patrol Read for the selected adapter(s). \n"),
    T("        Stop: Stops Patrol Read for the selected adapter(s). \n"),
    T("        Info: Displays the following Patrol Read information for the selected adapter(s): \n"),
    T("        \t- Patrol Read operation mode \n"),
    T("        \t- Patrol Read execution delay value\n"),
    T("        \t- Patrol Read status\n"),
    T("        SSDPatrolReadEnbl: Enable Patrol Read that include VDs constituting only SSD drives \n"),
    T("        SSDPatrolReadDsbl: Disable Patrol Read that include VDs constituting only SSD drives \n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// ADPCCSCHED
constexpr HelpRow kHelpAdpCcSched[] = {
    Hdr("AdpCcSched", 10),
    T("Syntax: %s -AdpCcSched -Dsbl|-Info|{-ModeConc | -ModeSeq [-ExcludeLD -LN|-L0,1,2]\n"),
    T("           [-SetStartTime yyyymmdd hh ] [-SetDelay val ] } -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Schedules check consistency on the logical drive of given adapter.\n"),
    T(kParametersLine),
    T("        Dsbl: Disables Scheduled CC for the given adapter(s).\n"),
    T("        Info: Get Scheduled CC Information for the given adapter(s). \n"),
    T("        ModeConc: Scheduled CC on all LDs concurrently for the given adapter(s)..\n"),
    T("        ModeSeq: Scheduled CC on LDs sequentially for the given adapter(s).\n"),
    T("        ExcludeLd: Specify the LD numbers not included in scheduled CC. The new list will overwrite the existing list stored on the controller. This is optional.\n"),
    T("        StartTime: Set the next start time. The date is in the format of yyyymmdd in decimal digits and followed by a decimal number for the hour between 0 ~ 23 inclusively. This is optional.\n"),
    T("        SetDelay: Set the execution delay between executions for the given adapter(s). This is optional.\n"),
    T("        \tValues: Value is the length of delay in hours. Value of 0 means continuous execution.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// FWTERMLOG
constexpr HelpRow kHelpFwTermLog[] = {
    Hdr("FwTermLog", 9),
    T("Syntax: %s -FwTermLog -BBUoff|BBUoffTemp|BBUon|BBUGet|Dsply|Clear -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Sets BBU terminal logging options, following are the settings to select on a single adapter, multiple adapters, or all adapters: \n"),
    T(kParametersLine),
    T("        Bbuoff: Turns off the BBU for firmware terminal logging. To turn off the BBU for logging, shut down system or turn off power to the system after running the command. \n"),
    T("        BbuoffTemp: Temporarily turns off the BBU for TTY (firmware terminal) logging. The battery will be turned on at the next reboot. \n"),
    T("        Bbuon: Turns on the BBU for TTY (firmware terminal) logging.\n"),
    T("        BbuGet: Displays the current BBU settings for TTY logging.\n"),
    T("        Dsply: Displays the TTY log (firmware terminal log) entries with details on the given adapters. The information shown consists of the total number of entries available at a firmware side. \n"),
    T("        Clear: Clears the TTY log.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// ADPDIAG
constexpr HelpRow kHelpAdpDiag[] = {
    Hdr("AdpDiag", 7),
    T("Syntax: %s -AdpDiag [val] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Sets the amount of time for the adapter\222s diagnostic to run.\n"),
    T("        Val: Time in second.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// ADPBATTEST
constexpr HelpRow kHelpAdpBatTest[] = {
    Hdr("AdpBatTest", 10),
    T("Syntax: %s -AdpBatTest -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Starts the battery test on given adapter.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
    T("        Note: Command requires power off to system, power on and than reboot the system.\n"),
};

// ADPSHUTDOWN
constexpr HelpRow kHelpAdpShutDown[] = {
    T("\n\t\t\tAdpShutDown\t\t\n"),
    T("\t\t\t------------\n\n"),
    T("Syntax: %s -AdpShutDown -aN|-a0,1,2|-aALL\n"),
    T("\nDescritption: \n"),
    T("\tShutdown the selected Adapter(s).All background operations are put on \n"),
    T("\thold for resume. The controller cache is flushed, all disk drive \n"),
    T("\tcaches are flushed, and the on-disk configuration is closed to  \n"),
    T("\tindicate redundancy data is consistent. Further writes will \n"),
    T("\tcause the system to reopen the configuration,thus undoing the effects\n"),
    T("\tof the shutdown command.\n"),
    T(kConventionHeading),
    G(kWideAdapterQuartet),
};

// PHYSETLINKSPEED
constexpr HelpRow kHelpPhySetLinkSpeed[] = {
    Hdr("PhySetLinkSpeed", 7),
    T("Syntax: %s -PhySetLinkSpeed -phyM -speed -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command sets PHY link speed for physical PHY M on the adapter(s).\n"),
    T("        Where speed can be 0-(No Limit), 1-(1.5GB/s), 2-(3GB/s), 4-(6GB/s).\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};


// ===== Adapter property topics
// ADPSETPROP
constexpr HelpRow kHelpAdpSetProp[] = {
    T("\n            AdpSetProp\n"),
    T("            ----------\n\n"),
    T("Syntax: %s -AdpSetProp {CacheFlushInterval -val} | { RebuildRate -val} \n"),
    T("    | {PatrolReadRate -val} | {BgiRate -val} | {CCRate -val} \n"),
    T("    | {ReconRate -val} | {SpinupDriveCount -val} | {SpinupDelay -val} \n"),
    T("    | {CoercionMode -val} | {ClusterEnable -val} | {PredFailPollInterval -val} \n"),
    T("    | {BatWarnDsbl -val} | {EccBucketSize -val} | {EccBucketLeakRate -val} \n"),
    T("    | {AbortCCOnError -val} | AlarmEnbl | AlarmDsbl | AlarmSilence \n"),
    T("    | {SMARTCpyBkEnbl -val} | {SSDSMARTCpyBkEnbl -val} | NCQEnbl | NCQDsbl \n"),
    T("    | {MaintainPdFailHistoryEnbl -val} | {RstrHotSpareOnInsert -val} \n"),
    T("    | {EnblSpinDownUnConfigDrvs -val} |{DefaultSnapshotSpace -Val%%}|{AutoSnapshotSpace -Val%%} \n"),
    T("    | {DisableOCR -val} | {BootWithPinnedCache -val} | {enblPI -val} | {PreventPIImport -val} \n"),
    T("    | AutoEnhancedImportEnbl | AutoEnhancedImportDsbl | {ExposeEnclDevicesEnbl -val} | {CopyBackDsbl -val} \n"),
    T("    | {AutoDetectBackPlaneDsbl -val} | {LoadBalanceMode -val}| {DefaultViewSpace -Val%%} \n"),
    T("    | {UseFDEOnlyEncrypt -val} | {DsblSpinDownHsp -val} | {SpinDownTime -val}| {Perfmode -val}\n"),
    T("    | {EnableJBOD -val} | {DsblCacheBypass -val} \n"),
    T("    | {useDiskActivityForLocate -val} | {SpinUpEncDrvCnt -val} \n"),
    T("    | {SpinUpEncDelay -val}| {PrCorrectUncfgdAreas -val} | {ENABLEEGHSP -val} | {ENABLEEUG -val} \n"),
    T("\t| {ENABLEESMARTER -val} | {DPMenable -val} | {SupportSSDPatrolRead -val} |  {ForceSGPIO -val}\n"),
    T("\t -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Command sets the properties on the selected adapter(s). \n"),
    T("        The possible settings are: \n"),
    T("        CacheFlushInterval: Cache flush interval in seconds. \n"),
    T(kRange255),
    T("        RebuildRate: Rebuild rate. \n"),
    T(kRange100),
    T("        PatrolReadRate: Patrol read rate. \n"),
    T(kRange100),
    T("        BgiRate: Background initilization rate. \n"),
    T(kRange100),
    T("        CCRate: Consistency check rate. \n"),
    T(kRange100),
    T("        ReconRate: Reconstruction rate. \n"),
    T(kRange100),
    T("        SpinupDriveCount: Max number of drives to spin up at one time. \n"),
    T(kRange255),
    T("        SpinupDelay: Number of seconds to delay among spinup groups. \n"),
    T(kRange255),
    T("        CoercionMode: Drive capacity Coercion mode. \n"),
    G(kCoercionLines),
    T("        ClusterEnable: Clustering is enabled or disabled. \n"),
    G(kOffOnPair),
    T("        PredFailPollInterval: Number of seconds between predicted fail polls. \n"),
    T(kRange65535),
    T("        BatWarnDsbl: Disable warnings for missing battery or missing hardware. \n"),
    G(kOffOnPair),
    T("        EccBucketSize: Set size of ECC single-bit-error bucket. \n"),
    T(kRange255),
    T("        EccBucketLeakRate: ECC single-bit-error bucket leak rate. \n"),
    T("            Values: 0 to 65535 minutes \n"),
    T("        AbortCCOnError: Enable aborting check consistency on error. \n"),
    G(kOffOnPair),
    T("        AlarmEnbl: Set alarm to Enabled. \n"),
    T("        AlarmDsbl: Set alarm to Disabled. \n"),
    T("        AlarmSilence: Silence an active alarm. \n"),
    T("        SMARTCpyBkEnbl: Copyback on SMART error Enabled. \n"),
    G(kOffOnPair),
    T("        SSDSMARTCpyBkEnbl: Copyback to SSD on SMART error Enabled. \n"),
    G(kOffOnPair),
    T("        NCQEnbl: Enables NCQ option on controller. \n"),
    T("        NCQDsbl: Disables NCQ option on controller. \n"),
    T("        MaintainPdFailHistoryEnbl: Enable tracking of bad PDs across reboot; \n"),
    T("                    will also show failed LED status for missing bad drives. \n"),
    G(kOffOnPair),
    T("        RstrHotSpareOnInsert: \n"),
    T("            Values: 0 - Do not restore hot spare on insertion \n"),
    T("                    1 - Restore hot spare on insertion \n"),
    T("        EnblSpinDownUnConfigDrvs: Spin down un-configured drives option. \n"),
    G(kOffOnPair),
    T("        DisableOCR: \n"),
    T("            Values: 0 - Online controller reset enabled \n"),
    T("                    1 - Online controller reset disabled \n"),
    T("        BootWithPinnedCache: \n"),
    T("            Values: 0 - Do not allow controller to boot with pinned cache \n"),
    T("                    1 - Allow controller to boot with pinned cache \n"),
    T("       enblPI : Active protection information.\n"),
    T("            Values: 0 - Disable SCSI PI for controller\n"),
    T("                    1 - Enable SCSI PI for controller \n"),
    T("        PreventPIImport: Prevent import of SCSI DIF protected logical disks.\n"),
    T("            values : 0 or 1 \n"),
    T("        AutoEnhancedImportEnbl: Enable automatic foreign configuration import. \n"),
    T("        AutoEnhancedImportDsbl: Disable automatic foreign configuration import.\n"),
    T("       ExposeEnclDevicesEnbl:  Enable device drivers to expose enclosure devices.\n"),
    T("            Values: 0 - Expose enclosure devices \n"),
    T("                    1 - Hide enclosure devices \n"),
    T("        CopyBackDsbl: \n"),
    T("            Values: 0 - Enable Copyback \n"),
    T("                    1 - Disable Copyback \n"),
    T("        EnableJBOD  : \n"),
    T("            Values: 0 - Disable JBOD mode \n"),
    T("                    1 - Enable JBOD mode \n"),
    T("        DsblCacheBypass  : \n"),
    T("            Values: 0 - Enable Cache Bypass \n"),
    T("                    1 - Disable Cache Bypass \n"),
    T("        AutoDetectBackPlaneDsbl: Set auto-detect options for the back-plane. \n"),
    T("            Values: 0 - Enable Auto Detect of SGPIO and i2c SEP \n"),
    T("                    1 - Disable Auto Detect of SGPIO \n"),
    T("                    2 - Disable Auto Detect of i2c SEP \n"),
    T("                    3 - Disable Auto Detect of SGPIO and i2c SEP \n"),
    T("        LoadBalanceMode: \n"),
    T("            Values: 0 - Auto Load balance mode \n"),
    T("                    1 - Disable Load balance mode \n"),
    T("        UseFDEOnlyEncrypt: Applies if disk or controller HW support encryption \n"),
    T("            Values: 0 - FDE and controller encryption both allowed \n"),
    T("                    1 - Only support FDE encryption, prohibit controller \n"),
    T("        DsblSpinDownHsp: Disable spin down Hot spares option. \n"),
    T("        \tValues: 0 - Disabled i.e. spin down hot spares\n"),
    T("                    1 - Enabled i.e. do not spin down hot spares.\n"),
    T("        SpinDownTime: Spin down time in minutes. i.e After SpinDownTime, firmware will start spinning down unconfigured good drives and hotspare depending on the DsblSpinDownHsp option.\n"),
    T("        \tValues: 30 to 65535\n"),
    T("       Perfmode: Performance Tuning.\n"),
    T("            Values: 0 - BestIOPS \n"),
    T("                    1 - Least Latency \n"),
    T("        DefaultSnapshotSpace: Default Snapshot Space in percentage.\n"),
    T("        DefaultViewSpace: Default View Space in percentage.\n"),
    T("        AutoSnapshotSpace: Default Auto Snapshot Space in percentage.\n"),
    T("        useDiskActivityForLocate: \n"),
    T("            Values: 0 - Disable use of disk activity to locate a physical disk in Chenbro backplane \n"),
    T("                    1 - Enable use of disk activity to locate a physical disk in Chenbro backplane \n"),
    T("        SpinUpEncDrvCnt: Max number of drives within an enclosure to spin up at one time. \n"),
    T(kRange255),
    T("        SpinUpEncDelay: Number of seconds to delay among spinup groups within an enclosure \n"),
    T(kRange255),
    T("        PrCorrectUncfgdAreas: Correct media errors during PR \n"),
    T("            Values: 0 - Correcting Media error during PR is disabled. \n"),
    T("                    1 -Correcting Media error during PR is allowed. \n"),
    T("\t\tPerfMode: \n"),
    T("\t\tValues: Depend upon Max Perf Count \n"),
    T("        DPMenable  : \n"),
    T("            Values: 0 - Disable Drive Performance Monitoring \n"),
    T("                    1 - Enable Drive Performance Monitoring \n"),
    T("        SupportSSDPatrolRead  : \n"),
    T("            Values: 0 - Disable Patrol read fo SSD drives \n"),
    T("                    1 - Enable Patrol read fo SSD drives \n"),
    T(kConventionHeading),
    G(kEmergencySpareLines),
    T("        ForceSGPIO:  \n"),
    T("        \tValues: 0 - Disabled \n"),
    T("                    1 - Enabled \n"),
    G(kPropertyAdapterLines),
};

// ADPGETPROP
constexpr HelpRow kHelpAdpGetProp[] = {
    T("\n            AdpGetProp\n"),
    T("            ----------\n\n"),
    T("Syntax: %s -AdpGetProp  CacheFlushInterval | ForceSGPIO | RebuildRate \n"),
    T("    | PatrolReadRate | BgiRate | CCRate | ReconRate | SpinupDriveCount \n"),
    T("    | SpinupDelay | CoercionMode | ClusterEnable | PredFailPollInterval \n"),
    T("    | BatWarnDsbl | EccBucketSize | EccBucketLeakRate | EccBucketCount \n"),
    T("    | AbortCCOnError | AlarmDsply | SMARTCpyBkEnbl | SSDSMARTCpyBkEnbl \n"),
    T("    | NCQDsply | MaintainPdFailHistoryEnbl | RstrHotSpareOnInsert \n"),
    T("    | DisableOCR | EnableJBOD | DsblCacheBypass\n"),
    T("    | BootWithPinnedCache | enblPI | PreventPIImport | AutoEnhancedImportDsply | AutoDetectBackPlaneDsbl \n"),
    T("    | ExposeEnclDevicesEnbl | EnblSpinDownUnConfigDrvs | SpinDownTime \n"),
    T("    | DefaultSnapshotSpace | DefaultViewSpace | AutoSnapshotSpace \n"),
    T("    | CopyBackDsbl | LoadBalanceMode | UseFDEOnlyEncrypt | UseDiskActivityForLocate \n"),
    T("\t| DefaultLdPSPolicy | DisableLdPsInterval | DisableLdPsTime | SpinUpEncDrvCnt | SpinUpEncDelay   \n"),
    T("    | PrCorrectUncfgdAreas | ENABLEEGHSP | ENABLEEUG | ENABLEESMARTER | Perfmode | -DPMenable | SupportSSDPatrolRead -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Displays selected adapter properties. \n"),
    T("        The possible settings are: \n"),
    T("        CacheFlushInterval: Returns cache flush interval in seconds. \n"),
    T(kRange255),
    T("        RebuildRate: Rebuild rate. \n"),
    T(kRange100),
    T("        PatrolReadRate: Patrol read rate. \n"),
    T(kRange100),
    T("        BgiRate: Background initilization rate. \n"),
    T(kRange100),
    T("        CCRate: Consistency check rate. \n"),
    T(kRange100),
    T("        ReconRate: Reconstruction rate. \n"),
    T(kRange100),
    T("        SpinupDriveCount: Max number of drives to spin up at one time. \n"),
    T(kRange255),
    T("        SpinupDelay: Number of seconds to delay among spinup groups. \n"),
    T(kRange255),
    T("        CoercionMode: Drive capacity coercion mode. \n"),
    G(kCoercionLines),
    T("        ClusterEnable: Clustering is enabled or disabled. \n"),
    G(kOffOnPair),
    T("        PredFailPollInterval: Number of seconds between predicted fail polls. \n"),
    T(kRange65535),
    T("        BatWarnDsbl: Disable warnings for missing battery or missing hardware. \n"),
    G(kOffOnPair),
    T("        EccBucketSize: Size of ECC single-bit-error bucket. \n"),
    T(kRange255),
    T("        EccBucketLeakRate: ECC single-bit-error bucket leak rate. \n"),
    T("            Values: 0 to 65535 minutes \n"),
    T("        EccBucketCount: Count of single-bit ECC errors currently in bucket. \n"),
    T(kRange65535),
    T("        AbortCCOnError: Enable aborting check consistency on error. \n"),
    G(kOffOnPair),
    T("        AlarmDsply: Returns alarm setting\n"),
    G(kOffOnPair),
    T("                    2 - Silenced \n"),
    T("                    3 - Missing \n"),
    T("        SMARTCpyBkEnbl: Copyback on SMART error setting. \n"),
    G(kOffOnPair),
    T("        SSDSMARTCpyBkEnbl: Copyback to SSD on SMART error setting. \n"),
    T("            Values: 0 - Disabled\n"),
    T("                    1 - Enabled.\n"),
    T("        JBOD: \n"),
    G(kOffOnPair),
    T("        CacheBypass: \n"),
    G(kOnOffPair),
    T("        NCQDsply: Returns NCQ setting. \n"),
    G(kOnOffPair),
    T("        MaintainPdFailHistoryEnbl: Enables tracking of bad PDs across reboot; \n"),
    T("                    will also show failed LED status for missing bad drives. \n"),
    G(kOffOnPair),
    T("        RstrHotSpareOnInsert: \n"),
    T("            Values: 0 - Do not restore hot spare on insertion \n"),
    T("                    1 - Restore hot spare on insertion \n"),
    T("        EnblSpinDownUnConfigDrvs: Spin down unconfigured drives option. \n"),
    G(kOffOnPair),
    T("        DisableOCR:\n"),
    T("            Values: 0 - Online controller reset enabled \n"),
    T("                    1 - Online controller reset disabled \n"),
    T("        BootWithPinnedCache: \n"),
    T("            Values: 0 - Do not allow controller to boot with pinned cache \n"),
    T("                    1 - Allow controller to boot with pinned cache \n"),
    T("       enblPI : Active protection information.\n"),
    T("            Values: 0 - Disable SCSI PI for controller\n"),
    T("                    1 - Enable SCSI PI for controller \n"),
    T("        PreventPIImport: Prevent import of SCSI DIF protected logical disks.\n"),
    T("            values : 0 or 1 \n"),
    T("        AutoEnhancedImportDsply: Foreign configuration import auto mode option.\n"),
    G(kOffOnPair),
    T("        AutoDetectBackPlaneDsbl: Get auto-detect options for the back-plane. \n"),
    T("            Values: 0 - Enabled Auto Detect of SGPIO and i2c SEP \n"),
    T("                    1 - Disabled Auto Detect of SGPIO \n"),
    T("                    2 - Disabled Auto Detect of i2c SEP \n"),
    T("                    3 - Disabled Auto Detect of SGPIO and i2c SEP \n"),
    T("       ExposeEnclDevicesEnbl:  Enable device drivers to expose enclosure devices.\n"),
    T("            Values: 0 - Expose enclosure devices \n"),
    T("                    1 -Hide enclosure devices \n"),
    T("        CopyBackDsbl: \n"),
    G(kOnOffPair),
    T("        LoadBalanceMode: \n"),
    T("            Values: 0 - Auto Load balance mode \n"),
    T("                    1 - Disable Load balance mode \n"),
    T("        UseFDEOnlyEncrypt: Applies if disk or controller HW support encryption \n"),
    T("            Values: 0 - FDE and controller encryption both allowed \n"),
    T("                    1 - Only support FDE encryption, prohibit controller \n"),
    T("        DsblSpinDownHsp: Disable spin down Hot spares option. \n"),
    T("            Values: 0 - Disabled i.e. spin down hot spares\n"),
    T("                    1 - Enabled i.e. do not spin down hot spares.\n"),
    T("        SpinDownTime: Spin down time in minutes. i.e After SpinDownTime, firmware will start spinning down unconfigured good drives and hotspare depending on the DsblSpinDownHsp option.\n"),
    T("            Values: 30 to 65535\n"),
    T("        DefaultSnapshotSpace: Default Snapshot Space in percentage.\n"),
    T("        DefaultViewSpace: Default View Space in percentage.\n"),
    T("        AutoSnapshotSpace: Default Auto Snapshot Space in percentage.\n"),
    T("        UseDiskActivityForLocate: Use disk activity to locate PD in Chenbro backplane\n"),
    T("        DefaultLdPSPolicy: Default LD power savings policy \n"),
    T("        DisableLdPsInterval: LD power savings are disabled for yy hours beginning at disableLdPSTime \n"),
    T("        DisableLdPsTime: LD power savings shall be disabled at xx minutes from 12:00am \n"),
    T("        SpinUpEncDrvCnt: Maximum number of drives within an enclosure to spin up at one time \n"),
    T("        SpinUpEncDelay: Number of seconds to delay among spinup groups within an enclosure \n"),
    T("        PrCorrectUncfgdAreas: Correct media errors during PR \n"),
    T("            Values: 0- Disabled. \n"),
    T("                    1 - Enabled. \n"),
    T("        PerfMode: This depend upon Max Perf Count\n"),
    T("        DPMenable: \n"),
    T("            Values: 0 - Disabled \n"),
    T("                    1 - Enabled \n\n"),
    T("        SupportSSDPatrolRead: \n"),
    G(kOffOnPair),
    T(kConventionHeading),
    G(kEmergencySpareLines),
    T("       Perfmode: Performance Tuning.\n"),
    T("            Values: 0 - BestIOPS \n"),
    T("                    1 - Least Latency \n"),
    T("        ForceSGPIO: \n"),
    G(kOffOnPair),
    G(kPropertyAdapterLines),
};


// ===== Physical-drive topics
// PDLIST
constexpr HelpRow kHelpPDList[] = {
    Hdr("PDList", 6),
    T("Syntax: %s -PDList -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Displays information about all physical disk drives and other devices connected to the selected adapter(s). This includes information such as the drive type, size (if a physical disk drive), serial number, and firmware version of the device."),
    T(" For SAS devices, this includes additional information such as the SAS address of the device. For SAS expanders, this includes additional information such as the number of drives connected to the expander.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// PDGETNUM
constexpr HelpRow kHelpPDGetNum[] = {
    Hdr("PDGetNum", 8),
    T("Syntax: %s -PDGetNum -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Displays the total number of physical disk drives attached to an adapter. Drives can be attached directly or through enclosures. The return value is the number of physical disk drives.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
};

// PDINFO
constexpr HelpRow kHelpPdInfo[] = {
    Hdr("pdInfo", 6),
    T("Syntax: %s -pdInfo -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Provides information of physical disk drives connected to the enclosure and adapter slot. This includes information such as the enclosure number, slot number, device ID, sequence number, drive type, size (if a physical drive), foreign state, firmware state, and inquiry data. "),
    T(" For SAS devices, this includes additional information such as the SAS address of the drive. For SAS expanders, this includes additional information such as the number of devices connected to the expander.\n"),
    T(kConventionHeading),
    G(kAdapterQuartet),
    G(kDriveListPair),
};

// PDONLINE
constexpr HelpRow kHelpPDOnline[] = {
    Hdr("PDOnline  ", 8),   T("Syntax: %s -PDOnline  -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading), T("        Command changes the physical drive state to Online.\n"),
    T(kConventionHeading),  G(kAdapterQuartet),
    G(kDriveListPair),
};

// PDOFFLINE
constexpr HelpRow kHelpPDOffline[] = {
    Hdr("PDOffline", 10),   T("Syntax: %s -PDOffline -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading), T("        Command changes the physical disk drive state to Offline.\n"),
    T(kConventionHeading),  G(kAdapterQuartet),
    G(kDriveListPair),
};

// PDMAKEGOOD
constexpr HelpRow kHelpPDMakeGood[] = {
    Hdr("PDMakeGood", 10),
    T("Syntax: %s -PDMakeGood -PhysDrv[E0:S0,E1:S1,...] | [-Force] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command changes the physical disk drive state to Ready.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
    T("        Force:  This option will force PD state to be Unconfigured Good and is applicable only if the previous state is SYSTEM.\n"),
};

// PDMAKEJBOD
constexpr HelpRow kHelpPDMakeJBOD[] = {
    Hdr("PDMakeJBOD", 10),  T("Syntax: %s -PDMakeJBOD -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading), T("        Command changes the physical disk drive state to JBOD.\n"),
    T(kConventionHeading),  G(kAdapterTriple),
    G(kDriveListPair),
};

// PDHSP
constexpr HelpRow kHelpPDHSP[] = {
    Hdr("PDHSP", 10),
    T("Syntax: %s -PDHSP {-Set [-Dedicated [-ArrayN|-Array0,1,2...]] [-EnclAffinity] \n"),
    T("        [-nonRevertible]} |-Rmv -PhysDrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Changes the physical disk drive state (as it relates to hot spares) and associates the drive to an enclosure and virtual disk on a single adapter, multiple adapters, or all adapters.\n"),
    T(kParametersLine),
    T("        Set: Changes the physical disk drive state to dedicated hot spare for the enclosure. \n"),
    T("        Rmv: Changes the physical drive state to ready (removes the hot spare).\n"),
    T("        EnclAffinity: Associates the hot spare to a selected enclosure.\n"),
    T("        Array0: Dedicates the hot spare to a specific virtual disk.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
};

// PDRBLD
constexpr HelpRow kHelpPDRbld[] = {
    Hdr("PDRbld", 6),
    T("Syntax: %s -PDRbld -Start|-Stop|-Suspend|-Resume|-ShowProg |-ProgDsply -PhysDrv [E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Manages a physical disk rebuild or displays the rebuild progress on a single adapter, multiple adapters, or all adapters. \n"),
    T(kParametersLine),
    T("        Start: Starts a rebuild on the selected physical drive(s) and displays the rebuild progress (optional).\n"),
    T("        Suspend: Suspend a rebuild on the selected physical drive(s).\n"),
    T("        Resume: Resume a rebuild on the selected physical drive(s).\n"),
    T("        Stop: Stops an ongoing rebuild on the selected physical drive(s). \n"),
    T("        ShowProg: Displays the current progress percentage and time remaining for the rebuild. This option is useful for running the application through scripts. \n"),
    T("        ProgDsply: Displays the ongoing rebuild progress. This routine displays the rebuild progress until at least one initialization is completed or a key is pressed.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
    T("        Note: Physical disk must meet the size requirements before it can be rebuilt, and it must be part of an array:\n"),
};

// PDCLEAR
constexpr HelpRow kHelpPDClear[] = {
    Hdr("PDClear", 7),
    T("Syntax: %s -PDClear -Start|-Stop|-ShowProg |-ProgDsply -PhysDrv [E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Manages physical disk initialization or displays initialization progress on a single adapter, multiple adapters, or all adapters:\n"),
    T(kParametersLine),
    T("        Start: Starts initialization on the selected physical disk drive(s).\n"),
    T("        Stop: Stops an ongoing initialization on the selected physical disk drive(s). \n"),
    T("        ShowProg: Displays the current progress percentage and time remaining for the initialization. This option is useful for running the application through scripts. ProgDsply: Displays the ongoing clear progress. The routine continues to display the initialization progress until at least one initialization is completed or a key is pressed.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    T("         \n"),
    G(kDriveListPair),
};

// PDLOCATE
constexpr HelpRow kHelpPdLocate[] = {
    Hdr("PdLocate", 8),
    T("Syntax: %s -PdLocate {[-Start] | -stop } -physdrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Locates the physical disk drive(s) for the selected adapter(s) and activates the physical disk activity LED.\n"),
    T(kParametersLine),
    T("        Start:  Activates LED on the selected physical disk drive(s).\n"),
    T("        Stop: Stops active LED on the selected physical disk drive(s). \n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
};

// PDMARKMISSING
constexpr HelpRow kHelpPdMarkMissing[] = {
    Hdr("PdMarkMissing", 13),
    T("Syntax: %s -PdMarkMissing -physdrv[E0:S0,E1:S1,...] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command Marks the configured physical disk drive as missing for the selected adapter.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
};


// ===== Drive, enclosure and PHY topics
// PDGETMISSING
constexpr HelpRow kHelpPdGetMissing[] = {
    Hdr("PdGetMissing", 12), T("Syntax: %s -PdGetMissing -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),  T("        Command displays all the physical disk drive(s) in missing status. \n"),
    T(kConventionHeading),   G(kAdapterTriple),
};

// PDREPLACEMISSING
constexpr HelpRow kHelpPdReplaceMissing[] = {
    Hdr("PdReplaceMissing", 16),
    T("Syntax: %s -PdReplaceMissing -physdrv[E0:S0] -arrayA, -rowB -aN\n"),
    T(kDescriptionHeading),
    T("        Replaces the configured physical disk drives that are identified as missing and then starts an automatic rebuild.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    T("        Note: Specified array Index/row must be a missing drive. Automatic rebuild will start.\n"),
    G(kDriveListPair),
};

// PDPRPRMV
constexpr HelpRow kHelpPdPrpRmv[] = {
    Hdr("PdPrpRmv", 8),
    T("Syntax: %s -PdPrpRmv [-UnDo] -physdrv[E0:S0] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command prepares unconfigured physical drive(s) for removal. The firmware will spin down this drive. The drive state is set to unaffiliated, which marks it as offline even though it is not a part of configuration. \n"),
    T("        The possible parameters is:\n"),
    T("        Undo: undoes this operation. If you select undo, the firmware marks this physical disk as unconfigured good.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
};

// PDFWDOWNLOAD
constexpr HelpRow kHelpPdFwDownload[] = {
    Hdr("PdFwDownload", 12),
    T("Syntax: %s -PdFwDownload [offline] [ForceActivate] {[-SataBridge] -PhysDrv[0:1] }|{-EncdevId[devId1]} -f <filename> -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Flashes the firmware from the file specified at command line. Firmware files used to flash the physical drive or Enclosure can be of any format. Command assumes that user is providing valid firmware image and flashes the same. Its up to the physical drive or Enclosure to do error checking. \n"),
    T("        -forceactivate option should be used only if target device is an enclosure.\n"),
    T("        -offline option should be used only if target device is an enclosure firmware and if the enclosure type is Orrin or Hollowpeak. The firmware file extension should be .esm if this option is used. This option forces the application to flash enclosure firmware using offline method \n"),
    T("         and is supported only in DOS version of the command tool. \n"),
    T("        -SataBridge option must be used if target device is Quillon. \n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    T("          -PhysDrv[E0:S0]  Physical drive, E specifies enclosure \n"),
    T("                     id and S specifies Slot number of physical drive.  \n"),
    T("            EncdevId[devId1] deviceId of the enclosure.  \n"),
};

// PDCPYBK
constexpr HelpRow kHelpPDCpyBk[] = {
    Hdr("PDCpyBk", 8),
    T("Syntax: %s -PDCpyBk -Start -PhysDrv[E0:S0,E1:S1] -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -PDCpyBk -Stop|-Suspend|-Resume|-ShowProg|-ProgDsply -PhysDrv[E0:S0] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command performs the copy back operation on given physical drive.\n"),
    T(kParametersLine),
    T("        Start:  Initializes the copy back operation on physical drive.\n"),
    T("        Suspend: Suspend the copy back operation on physical drive.\n"),
    T("        Resume: Resume the copy back operation on physical drive.\n"),
    T("        Stop: Stops the copy back operation on physical drive.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    T("          -PhysDrv[E0:S0,E1:S1....]  List of physical drives, E specifies enclosure \n"),
    T("           E0:S0 - Specifies the source Physical drive \n"),
    T("           E1:S1 - Specifies the Destination Physical drive \n"),
    T("                     id and S specifies Slot number of physical drive.  \n"),
};

// DIRECTPDMAPPING
constexpr HelpRow kHelpDirectPdMapping[] = {
    Hdr("DirectPdMapping   ", 15),
    T("Syntax: %s -DirectPdMapping -Enbl|-Dsbl|-Dsply -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Command sets the mapping mode of physical drive.\n"),
    T(kParametersLine),
    T("        Enbl: Enables Direct physical drive mapping mode. \n"),
    T("        Dsbl: Disables Direct physical drive mapping mode. \n"),
    T("        Dsply: Displays current state of direct physical drive mapping. \n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// DPMSTAT
constexpr HelpRow kHelpDpmStat[] = {
    T("\n                     DPMStat   \n"),
    T("                    ------------\n\n"),
    T("%s -DpmStat -Dsply {lct | hist | ra | ext } [-physdrv[E0:S0]] -aN|-a0,1,2|-aALL  \n"),
    T("%s -DpmStat -Clear {lct | hist | ra | ext } -aN|-a0,1,2|-aALL  \n"),
    T(kDescriptionHeading),
    T("          These commands display or clear the drive performance statistics on the controller.\n"),
    G(kAdapterTriple),
};

// ENCINFO
constexpr HelpRow kHelpEncInfo[] = {
    Hdr("EncInfo", 7),
    T("Syntax: %s -EncInfo -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command displays information of enclosure's connected to the selected adapter(s).\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// ENCSTATUS
constexpr HelpRow kHelpEncStatus[] = {
    Hdr("EncStatus", 10),
    T("Syntax: %s -EncStatus -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command displays status of the enclosure connected to the selected adapter(s).\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// SHOWENCLLIST
constexpr HelpRow kHelpShowEnclList[] = {
    Hdr("ShowEnclList", 12), T("Syntax: %s -ShowEnclList -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),  T("        Command lists all the enclosure\222s connected to the selected adapter(s).\n"),
    T(kConventionHeading),   G(kAdapterTriple),
};

// ENCLLOCATE
constexpr HelpRow kHelpEnclLocate[] = {
    Hdr("EnclLocate", 10),
    T("Syntax: %s -EnclLocate -Start|-Stop -Encl N -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Locates the enclosure by Id on selected adapter(s) and activates LED on enclosure.\n"),
    T(kParametersLine),
    T("        Start:  Activates LED on the selected enclosure.\n"),
    T("        Stop: Stops active LED on the selected enclosure. \n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// PHYINFO
constexpr HelpRow kHelpPhyInfo[] = {
    Hdr("PhyInfo", 7),
    T("Syntax: %s -PhyInfo -phyM -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command displays PHY connection information for physical PHY M on the adapter(s).\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// PHYERRORCOUNTERS
constexpr HelpRow kHelpPhyErrorCounters[] = {
    Hdr("PhyErrorCounters    ", 16), T("Syntax: %s -PhyErrorCounters -aN|-a0,1,2|-aALL   \n"),
    T(kDescriptionHeading),          T("        Command gets information about PHY's error logs for the PHYs.\n"),
    T(kConventionHeading),           G(kAdapterTriple),
};


// ===== Virtual-drive topics
// LDINFO
constexpr HelpRow kHelpLDInfo[] = {
    Hdr("LDInfo", 6),
    T("Syntax: %s -LDInfo -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command displays information about the virtual disk(s) on the selected adapter(s). This information includes the name, RAID level, RAID level qualifier, size in megabytes, state, strip size, number of drives, span depth, cache policy, access policy, and ongoing activity progress, if any, including initialization, background initialization, consistency check, and reconstruction.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// LDPDINFO
constexpr HelpRow kHelpLdPdInfo[] = {
    Hdr("LdPdInfo", 8),
    T("Syntax: %s -LdPdInfo -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command displays information about the present virtual disk(s) and physical disk drive(s) on the selected adapter(s). Information including the number of virtual disks, the RAID level of the virtual disks, and physical drive size information, which includes raw size, coerced size, uncoerced size, and the SAS address.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// LDGETNUM
constexpr HelpRow kHelpLDGetNum[] = {
    Hdr("LDGetNum", 8),
    T("Syntax: %s -LDGetNum -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Displays the number of virtual disks attached to the adapter. The return value is the number of virtual disks.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// LDSETPROP
constexpr HelpRow kHelpLDSetProp[] = {
    Hdr("LDSetProp ", 9),
    T("Syntax: %s -LDSetProp  {-Name LdNamestring} | -RW|RO|Blocked|RemoveBlocked | WT|WB|RA|NORA | DsblPI | Cached|Direct | -EnDskCache|DisDskCache | CachedBadBBU|NoCachedBadBBU -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command to change virtual disk properties on specified controller.\n"),
    T(kParametersLine),
    T("        WT (Write through), WB (Write back): Selects write policy.\n"),
    T("        NORA (No read ahead), RA (Read ahead): Selects read policy.\n"),
    T("        Cached/Direct: Selects cache policy. \n"),
    T("        CachedBadBBU|NoCachedBadBBU: Specifies whether to use write cache when the BBU is bad.\n"),
    T("        RW, -RO, Blocked: Selects access policy. \n"),
    T("        EnDskCache: Enables disk cache. \n"),
    T("        DisDskCache: Disables disk cache.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// LDGETPROP
constexpr HelpRow kHelpLDGetProp[] = {
    Hdr("LDGetProp ", 9),
    T("Syntax: %s -LDGetProp  -Cache | -Access | -Name | -DskCache | -PSPolicy | Consistency  -Lx|-L0,1,2|-LALL  \n"),
    T("                -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Displays the cache and access policies of the virtual disk(s)\n"),
    T(kParametersLine),
    T("        Cache: Cached, Direct: Displays cache policy.\n"),
    T("        WT (Write through), WB (Write back): Selects write policy.\n"),
    T("        NORA (No read ahead), RA (Read ahead): Selects read policy.\n"),
    T("        Access: -RW, -RO, Blocked: Displays access policy.\n"),
    T("        DskCache: Displays physical disk cache policy.\n"),
    T("        PSPolicy: Displays the default & current power savings policy of the virtual disk.\n"),
    T(kConventionHeading),
    T("        Consistency: Displays LD Consistency State .\n"),
    G(kAdapterTriple),
};

// LDSETPOWERPOLICY
constexpr HelpRow kHelpLDSetPowerPolicy[] = {
    T("\n            LdSetPowerPolicy   \n"),
    T("          ----------------\n\n"),
    T("Syntax: %s -LDSetPowerPolicy -Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching\n"),
    T("        -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Sets the power saving level on the virtual disk.\n"),
    T(kConventionHeading),
    T("          -Lx         x specifies the LD number for the command and the LD has to be a repository.\n"),
    G(kAdapterTriple),
};

// LDINIT
constexpr HelpRow kHelpLDInit[] = {
    Hdr("LDInit", 6),
    T("Syntax: %s -LDInit {-Start [-full]}|-Abort|-ShowProg|-ProgDsply -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command performs initialization operation on given virtual disk.\n"),
    T(kParametersLine),
    T("        Start: Starts the initialization (writing 0s) on the virtual disk(s) and displays the progress (this is optional). The fast initialization option initializes the first and last 8 Mbyte areas on the virtual disk. The full option allows you to initialize the entire virtual disk. \n"),
    T("        Abort: Aborts the ongoing initialization on the LD(s).\n"),
    T("        ShowProg: Displays the snapshot of the ongoing initialization, if any.\n"),
    T("        ProgDsply: Displays the progress of the ongoing initialization. The routine continues to display the progress until at least one initialization is completed or a key is pressed.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// LDCC
constexpr HelpRow kHelpLDCC[] = {
    Hdr("LDCC", 4),
    T("Syntax: %s -LDCC {-Start [-force]}|-Abort|-Suspend|-Resume|-ShowProg|-ProgDsply -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command performs Check consistence operation on given virtual disk.\n"),
    T(kParametersLine),
    T("        Start: Starts a CC on the virtual disk(s), then displays the progress (optional) and time remaining.\n"),
    T("        Suspend: Suspend an ongoing CC on the virtual disk(s). \n"),
    T("        Resume: Resume a Suspend CC on the virtual disk(s). \n"),
    T("        Abort: Aborts an ongoing CC on the virtual disk(s). \n"),
    T("        ShowProg: Displays a snapshot of an ongoing CC. \n"),
    T("        ProgDsply: Displays ongoing CC progress. The progress displays until at least one CC is completed or a key is pressed.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// LDBI
constexpr HelpRow kHelpLDBI[] = {
    Hdr("LDBI", 4),
    T("Syntax: %s -LDBI -Enbl|-Dsbl|-getSetting|-Abort|-Suspend|-Resume|-ShowProg|-ProgDsply -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command manages background initialization options. Single, multiple or all adapters can be selected.\n"),
    T(kParametersLine),
    T("        Enbl, Dsbl: Enables or disables the background initialization on the selected adapter(s).\n"),
    T("        Suspend: Suspend an ongoing background initialization. \n"),
    T("        Resume: Resume a Suspend background initialization.\n"),
    T("        ProgDsply: Displays an ongoing background initialization in a loop. This function completes only when all background initialization processes complete or you press a key to exit. \n"),
    T("        ShowProg: Displays the current progress value.\n"),
    T("        GetSetting: Displays current background initialization setting (Enabled or Disabled).\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// LDRECON
constexpr HelpRow kHelpLDRecon[] = {
    Hdr("LDRecon", 7),
    T("Syntax: %s -LDRecon {-Start -rX [{-Add | -Rmv} -Physdrv[E0:S0,...]]}|-ShowProg|-ProgDsply -Lx -aN\n"),
    T(kDescriptionHeading),
    T("        Command controls and manages virtual disk reconstruction. The following are the virtual disk reconstruction settings you can select on a single adapter:\n"),
    T(kParametersLine),
    T("        Start: Starts a reconstruction of the selected virtual disk to a new RAID level.\n"),
    T("        -\tAdd: Adds listed physical disks to the virtual disk and starts reconstruction on the selected virtual disk.\n"),
    T("        -\tRmv: Removes one physical disk from the existing virtual disks and starts a reconstruction.\n"),
    T("        ShowProg: Displays a snapshot of the ongoing reconstruction process. \n"),
    T("        R0|-R1|-R5: Changes the RAID level of the virtual disk when you start reconstruction. You may need to add or remove a physical drive to make this possible. \n"),
    T("        ProgDsply: Allows you to view the ongoing reconstruction. The routine continues to display progress until at least one reconstruction is completed or a key is pressed.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
};

// GETLDEXPANSIONINFO
constexpr HelpRow kHelpGetLdExpansionInfo[] = {
    Hdr("getLdExpansionInfo", 6),
    T("Syntax: %s -getLdExpansionInfo -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Command displays information on how much this particular VD can grow in size. The output displays Size available to grow within Array and Size available to grow within Disks that belong to the Array.\n"),
    T(kConventionHeading),
    G(kVirtualDriveTriple),
    G(kAdapterTriple),
};

// LDEXPANSION
constexpr HelpRow kHelpLdExpansion[] = {
    Hdr("LDExpansion", 6),
    T("Syntax: %s -LdExpansion -pN [-dontExpandArray] -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        This command will expands the VD by N percentage if space is available. The space available for expansion for the VD is given by command  -getLdExpansionInfo.\n"),
    T("        Option -dontExpandArray needs to be given if increase in Array size is not required (i.e. VD will not grow using Size available to grow within Disks that belong to the Array)\n"),
    T(kConventionHeading),
    G(kVirtualDriveTriple),
    G(kAdapterTriple),
};

// LDVIEWMIRROR
constexpr HelpRow kHelpLDViewMirror[] = {
    Hdr("LDViewMirror", 6), T("Syntax: %s -LDViewMirror -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading), T("        command displays the information about the mirror assocaited with the VD.\n"),
    T(kConventionHeading),  G(kAdapterTriple),
};

// LDJOINMIRROR
constexpr HelpRow kHelpLDJoinMirror[] = {
    Hdr("LDJoinMirror", 6),
    T("Syntax: %s -LDJoinMirror -DataSrc <val>[-force] -Lx|-L0,1,2,...|-Lall -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        command joins the VD with its mirror.\n"),
    T(kConventionHeading),
    T("          -DataSrc <val>        if the val is 0, then data will be copied from existing VD to drives.if the val is 1 then data will be copied from drives to VD\n"),
    T("          -force        This option will force the copying of data from drives to VD otherwise the CLI will give a warning that copying data from drives to VD will result in data corruption and quit.\n"),
    G(kAdapterTriple),
};

// LDBBMCLR
constexpr HelpRow kHelpLDBBMClr[] = {
    Hdr("LDBBMClr", 8),
    T("Syntax: %s -LDBBMClr -Lx|-L0,1,2,...|-Lall -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command clears the LDBBM table entries for the logical drive(s) on the given adapter(s).\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// GETBBTENTRIES
constexpr HelpRow kHelpGetBbtEntries[] = {
    Hdr("GetBbtEntries", 6),
    T("Syntax: %s -GetBbtEntries -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command displays information about the Bad Block Entries of virtual disk(s) on the selected adapter(s).\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// GETPRESERVEDCACHELIST
constexpr HelpRow kHelpGetPreservedCacheList[] = {
    Hdr("GetPreservedCacheList    ", 21),
    T("Syntax: %s -GetPreservedCacheList -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Command displays list of vd that have pinned cache.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// DISCARDPRESERVEDCACHE
constexpr HelpRow kHelpDiscardPreservedCache[] = {
    Hdr("DiscardPreservedCache    ", 21),
    T("Syntax: %s -DiscardPreservedCache -Lx|-L0,1,2|-Lall -force -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Command discards pinned cache of Vd\n"),
    T(kConventionHeading),
    T("          -force         force option must be specified in the command when preserved cache associated with Offline virtual drives must be discarded."),
    T("          Offline virtual drives will be deleted on discarding the preserved cache associated with them.\n"),
    G(kAdapterTriple),
};


// ===== Virtual-drive creation topics
constexpr HelpRow kHelpCfgLdAdd1Other[] = {
    T("| [FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN\n"),
};
// Finishes the syntax line that the row before the choice leaves open: that row ends in a blank
// without a newline, so both variants have to bring the newline. The variants are not parallel in
// punctuation either, as this one names its option without brackets.
constexpr HelpRow kHelpCfgLdAdd1Oem2[] = {
    T("| Secure  [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN\n"),
};
// Explains the option named by the first variant table of this topic. The two choices in the topic
// are independent rows, so the syntax line and this explanation have to be kept in step by hand
// for each OEM wording.
constexpr HelpRow kHelpCfgLdAdd2Other[] = {
    T("        FDE|CtrlBased: If controller support security feature, this option enables FDE/Ctrl based encryption on virtual disk.  \n"),
};
// Counterpart for OEM id 2 of the row above. It speaks of FDE based encryption alone, where the
// other wording also covers encryption by the controller.
constexpr HelpRow kHelpCfgLdAdd2Oem2[] = {
    T("        Secure: If controller support security feature, this option enables FDE based encryption on virtual disk.  \n"),
};
// CFGLDADD
constexpr HelpRow kHelpCfgLdAdd[] = {
    Hdr("CfgLdAdd", 8),
    T("Syntax: %s -CfgLdAdd -rX[E0:S0,E1:S1,...] [WT|WB] [NORA|RA] [Direct|Cached] [CachedBadBBU|NoCachedBadBBU] [-szXXX [-szYYY ...]] [-strpszM] [-Hsp[E0:S0,...]] [-AfterLdX] [-Force] "),
    Oem(kHelpCfgLdAdd1Other, kHelpCfgLdAdd1Oem2),
    T(kDescriptionHeading),
    T("        Command adds a RAID level 0, 1, 5, or 6 to a specified adapter. Even if no configuration is present, you have the option to write the configuration to the adapter.\n"),
    T(kParametersLine),
    T("        Rx[E0:S0,...]: Specifies the RAID level and the physical drive enclosure/slot numbers to construct a disk array.\n"),
    T("        WT (Write through), WB (Write back): Selects write policy.\n"),
    T("        NORA (No read ahead), RA (Read ahead): Selects read\n"),
    T("        policy.\n"),
    T("        Cached, -Direct: Selects cache policy.\n"),
    T("        [{CachedBadBBU|NoCachedBadBBU }]: Specifies whether to use write cache when the BBU is bad.\n"),
    T("        szXXXXXXXX: Specifies the size for the virtual disk, where XXXX is a decimal number of Mbytes. However, the actual size of the virtual disk may be smaller, because the driver requires the number of blocks from the physical drives in each virtual disk to be aligned to the stripe size."),
    T(" If multiple size options are specified, CT will configure the virtual disks in the order of the options entered in the command line. The configuration of a particular virtual disk will fail if the remaining size of the array is too small to configure the virtual disk with the specified size."),
    T(" This option can also be used to create a configuration on the free space available in the array.\n"),
    T("        strpszM: Specifies the strip size, where the strip size values are 8, 16, 32, 64, 128, 256, 512, or 1024 Mega Bytes.\n"),
    T("        Hsp[E5:S5,...]: Creates hot spares when you create the configuration. The new hot spares will be dedicated to the virtual disk used in creating the configuration. This option does not allow you to create global hot spares. To create global hot spares, you must use the -PdHsp command with proper subcommands."),
    T(" User can also use this option to create a configuration on the free space available in the virtual disk. \n"),
    T("        AfterLdX: This command is optional. By default, the application uses the first free slot available in the virtual disk. This option is valid only if the virtual disk is already used for configuration.\n"),
    T("        Force: This option will force the creation of virtual disk in situations where the application finds that it is convenient to create the virtual disk only with user's consent.\n"),
    T("        [-Cache]: If Specified the virtual disk will be cached by using the Cachepool.\n"),
    T("        [-enblPI]: Allows to create PIenabled configuration.\n"),
    Oem(kHelpCfgLdAdd2Other, kHelpCfgLdAdd2Oem2),
    T("        [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] : If the controller supports power savings on virtual disk, these options specify the possible levels of power savings that can be applied on a virtual disk. \n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// Continues the syntax line of CfgEachDskRaid0. The row before it already ends in a blank and has
// no bar, so unlike the CfgLdAdd variant this one starts directly with the bracket.
constexpr HelpRow kHelpCfgEachDskRaid01Other[] = {
    T("[FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN|-a0,1,2|-aALL\n"),
};
// Besides the option name, this variant differs in the adapter part: it lists -aN alone, while the
// other wording lists all three adapter forms. That is why the whole tail of the line is in the
// variant table and not just the option name.
constexpr HelpRow kHelpCfgEachDskRaid01Oem2[] = {
    T("Secure [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-Cache] [-enblPI] -aN\n"),
};
// CFGEACHDSKRAID0
constexpr HelpRow kHelpCfgEachDskRaid0[] = {
    Hdr("CfgEachDskRaid0", 15),
    T("Syntax: %s -CfgEachDskRaid0 [WT|WB] [NORA|RA] [Direct|Cached] [CachedBadBBU|NoCachedBadBBU] [-strpszM] "),
    Oem(kHelpCfgEachDskRaid01Other, kHelpCfgEachDskRaid01Oem2),
    T(kDescriptionHeading),
    T("        Command configures each physical disk in unconfigured-good state as RAID 0 on the selected adapter.\n"),
    T("        [-Cache]: If Specified the virtual disk will be cached by using the Cachepool.\n"),
    T("        [-enblPI]: Allows to create PIenabled configuration.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// Tail of the first of three syntax lines, the one for RAID level 10. The tails for levels 50 and
// 60 have tables of their own further down, each paired with its wording for OEM id 2.
constexpr HelpRow kHelpCfgSpanAdd1Other[] = {
    T("[FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-enblPI] -aN\n"),
};
// Here the last option is written with its dash, while the wordings of the next two syntax lines
// for OEM id 2 print it without one. Using one table for all three would therefore alter two
// printed lines.
constexpr HelpRow kHelpCfgSpanAdd1Oem2[] = {
    T("[Secure] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-enblPI] -aN\n"),
};
// Tail of the RAID level 50 line. The text equals that of kHelpCfgSpanAdd1Other, but it is a
// separate array with its own address, so Flattener::place treats it as a different table and
// stores its row and text again.
constexpr HelpRow kHelpCfgSpanAdd2Other[] = {
    T("[FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-enblPI] -aN\n"),
};
// Tail of the RAID level 50 line for OEM id 2. Its bracket before the adapter option holds the
// word without a dash, which is the difference from kHelpCfgSpanAdd1Oem2.
constexpr HelpRow kHelpCfgSpanAdd2Oem2[] = {
    T("[Secure] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [enblPI] -aN\n"),
};
// Tail of the RAID level 60 line, with the same text as the tails for levels 10 and 50. Editing
// one of the three leaves the other two as they are, so a common change has to be made in each.
constexpr HelpRow kHelpCfgSpanAdd3Other[] = {
    T("[FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-enblPI] -aN\n"),
};
// Same text as kHelpCfgSpanAdd2Oem2, kept as a table of its own so that each syntax line has its
// own pair of variants.
constexpr HelpRow kHelpCfgSpanAdd3Oem2[] = {
    T("[Secure] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [enblPI] -aN\n"),
};
// The explanation that goes with the three tails above. It is one choice for the whole topic,
// printed after the description of Force and before the power saving options.
constexpr HelpRow kHelpCfgSpanAdd4Other[] = {
    T("        FDE|CtrlBased: If controller support security feature, this option enables FDE/Ctrl based encryption on virtual disk.  \n"),
};
// Replaces the explanation above for OEM id 2 and has to name the option the way the three tails
// for that id do, which is "Secure".
constexpr HelpRow kHelpCfgSpanAdd4Oem2[] = {
    T("        Secure: If controller support security feature, this option enables FDE based encryption on virtual disk.  \n"),
};
// CFGSPANADD
constexpr HelpRow kHelpCfgSpanAdd[] = {
    Hdr("CfgSpanAdd", 10),
    T("Syntax: %s -CfgSpanAdd -r10 -Array0[E0:S0,E1:S1] -Array1[E0:S0,E1:S1] [-ArrayX[E0:S0,E1:S1] ...] [WT|WB] [NORA|RA] [Direct|Cached] [CachedBadBBU|NoCachedBadBBU][-strpszM][-szXXX[-szYYY ...]][-AfterLdX][-Force]| "),
    Oem(kHelpCfgSpanAdd1Other, kHelpCfgSpanAdd1Oem2),
    T("Syntax: %s -CfgSpanAdd -r50 -Array0[E0:S0,E1:S1,E2:S2,...] -Array1[E0:S0,E1:S1,E2:S2,...] [-ArrayX[E0:S0,E1:S1,E2:S2,...] ...] [WT|WB] [NORA|RA] [Direct|Cached] [CachedBadBBU|NoCachedBadBBU][-strpszM][-szXXX[-szYYY ...]][-AfterLdX][-Force]| "),
    Oem(kHelpCfgSpanAdd2Other, kHelpCfgSpanAdd2Oem2),
    T("Syntax: %s -CfgSpanAdd -r60 -Array0[E0:S0,E1:S1,E2:S2,E3,S3...] -Array1[E0:S0,E1:S1,E2:S2,E3,S3...] [-ArrayX[E0:S0,E1:S1,E2:S2,...] ...] [WT|WB] [NORA|RA] [Direct|Cached] [CachedBadBBU|NoCachedBadBBU][-strpszM][-szXXX[-szYYY ...]][-AfterLdX][-Force]| "),
    Oem(kHelpCfgSpanAdd3Other, kHelpCfgSpanAdd3Oem2),
    T(kDescriptionHeading),
    T("        Command creates a RAID level 10, 50, or 60 (spanned) configuration from the specified arrays. Even if no configuration is present, you must use this option to write the configuration to the adapter.\n"),
    T(kParametersLine),
    T("        Rx: Spcecifies the RAID Level.\n"),
    T("        ArrayX[E0:S0,...]: Specifies the Array and the physical drive enclosure/slot numbers to construct a disk array.\n"),
    T("        WT (Write through), WB (Write back): Selects write policy.\n"),
    T("        NORA (No read ahead), RA (Read ahead): Selects read\n"),
    T("        policy.\n"),
    T("        Cached, -Direct: Selects cache policy.\n"),
    T("        [{CachedBadBBU|NoCachedBadBBU }]: Specifies whether to use write cache when the BBU is bad.\n"),
    T("        szXXXXXXXX: Specifies the size for the virtual disk, where XXXX is a decimal number of Mbytes. However, the actual size of the virtual disk may be smaller, because the driver requires the number of blocks from the physical drives in each virtual disk to be aligned to the stripe size."),
    T(" If multiple size options are specified, CT will configure the virtual disks in the order of the options entered in the command line. The configuration of a particular virtual disk will fail if the remaining size of the array is too small to configure the virtual disk with the specified size."),
    T(" This option can also be used to create a configuration on the free space available in the array.\n"),
    T("        strpszM: Specifies the strip size, where the strip size values are 8, 16, 32, 64, 128, 256, 512, or 1024 Mega Bytes.\n"),
    T("        AfterLdX: This command is optional. By default, the application uses the first free slot available in the virtual disk. This option is valid only if the virtual disk is already used for configuration.\n"),
    T("        Force: This option will force the creation of virtual disk in situations where the application finds that it is convenient to create the virtual disk only with user's consent.\n"),
    Oem(kHelpCfgSpanAdd4Other, kHelpCfgSpanAdd4Oem2),
    T("        [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] : If the controller supports power savings on virtual disk, these options specify the possible levels of power savings that can be applied on a virtual disk. \n"),
    T("        [-enblPI]: Allows to create PIenabled configuration.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    T("        Note: \n"),
    T("        -\tMultiple arrays are specified using the -ArrayX[E0:S0,...] option, Where X starts from 0.\n"),
    T("        -\tAll of the arrays must have the same number of physical drives.\n"),
    T("        -\tAt least two arrays must be provided. The order of options {WT |WB} {NORA | RA} {Direct | Cached} is flexible.\n"),
    T("        -\tCommand exits and does not create a configuration if the size(-szXXXXXXXX) or the AfterLd option is specified but the controller does not support slicing in the spanned arrays.\n"),
};

// Tail of the CfgAllFreeDrv syntax line. The row before it already ends in a bar and a blank, so
// the variant must not begin with a bar of its own.
constexpr HelpRow kHelpCfgAllFreeDrv1Other[] = {
    T("[FDE|CtrlBased] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-enblPI] -aN\n"),
};
// Counterpart for OEM id 2. Both variants of this topic list -aN as the only adapter form, unlike
// the pair used by CfgEachDskRaid0.
constexpr HelpRow kHelpCfgAllFreeDrv1Oem2[] = {
    T("[Secure] [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] [-enblPI] -aN\n"),
};
// Printed between the AfterLdX row and the power saving row. The wording repeats that of CfgLdAdd
// and CfgSpanAdd, each topic having its own copy, so a correction has to be made in all three.
constexpr HelpRow kHelpCfgAllFreeDrv2Other[] = {
    T("        FDE|CtrlBased: If controller support security feature, this option enables FDE/Ctrl based encryption on virtual disk.  \n"),
};
// The wording of the same place for OEM id 2, naming the option that kHelpCfgAllFreeDrv1Oem2 puts
// in the syntax line.
constexpr HelpRow kHelpCfgAllFreeDrv2Oem2[] = {
    T("        Secure: If controller support security feature, this option enables FDE based encryption on virtual disk.  \n"),
};
// CFGALLFREEDRV
constexpr HelpRow kHelpCfgAllFreeDrv[] = {
    Hdr("CfgAllFreeDrv", 13),
    T("Syntax: %s -CfgAllFreeDrv -rX [-SATAOnly] [-SpanCount XXX] [WT|WB] [NORA|RA] [Direct|Cached] [CachedBadBBU|NoCachedBadBBU] [-strpszM] [-HspCount XX [-HspType -Dedicated|-EnclAffinity|-nonRevertible]] | "),
    Oem(kHelpCfgAllFreeDrv1Other, kHelpCfgAllFreeDrv1Oem2),
    T(kDescriptionHeading),
    T("        Adds all the unconfigured physical drives to RAID level 0, 1, 5, or 6 configuration to a specified adapter. Even if no configuration is present, you have the option to write the configuration to the adapter.\n"),
    T(kParametersLine),
    T("        Rx[E0:S0,...]: Specifies the RAID level and the physical drive enclosure/slot numbers to construct a disk array.\n"),
    T("        WT (Write through), WB (Write back): Selects write policy.\n"),
    T("        NORA (No read ahead), RA (Read ahead): Selects read policy.\n"),
    T("        Cached, -Direct: Selects cache policy.\n"),
    T("        [{CachedBadBBU|NoCachedBadBBU }]: Specifies whether to use write cache when the BBU is bad.\n"),
    T("        szXXXXXXXX: Specifies the size for the virtual disk, where XXXX is a decimal number of Mbytes. However, the actual size of the virtual disk may be smaller, because the driver requires the number of blocks from the physical drives in each virtual disk to be aligned to the strip size."),
    T(" If multiple size options are specified, CT will configure the virtual disks in the order of the options entered in the command line. The configuration of a particular virtual disk will fail if the remaining size of the array is too small to configure the virtual disk with the specified size."),
    T(" This option can also be used to create a configuration on the free space available in the array.\n"),
    T("        strpszM: Specifies the strip size, where the strip size values are 8, 16, 32, 64, 128, 256, 512, or 1024 Mega Bytes.\n"),
    T("        HspType: If HspType is not mentioned it will be a global Hot Spare.\n"),
    T("        \tDedicated: The new hot spares will be dedicated to the virtual disk used in creating the configuration.\n"),
    T("        \tEnclAffinity: Associates the hot spare to a selected enclosure.\n"),
    T("        AfterLdX: This command is optional. By default, the application uses the first free slot available in the virtual disk. This option is valid only if the virtual disk is already used for configuration.\n"),
    Oem(kHelpCfgAllFreeDrv2Other, kHelpCfgAllFreeDrv2Oem2),
    T("        [-Default| -Automatic| -None| -Maximum| -MaximumWithoutCaching] : If the controller supports power savings on virtual disk, these options specify the possible levels of power savings that can be applied on a virtual disk. \n"),
    T("        [-enblPI]: Allows to create PIenabled configuration.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// PREVENTPIIMPORT
constexpr HelpRow kHelpPreventPIImport[] = {
    T("\n         PreventPIImport   \n"),
    T("          ------------------\n\n"),
    T("Syntax: %s -PreventPIImport 1 -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("         Sets adapter property to enablePI\n"),
    T("Syntax: %s -PreventPIImport -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("         Displays if PI is enabled or not\n"),
    T("Syntax: %s -CfgLdAdd rX[E0:S0,E1:S1,...] -enblPI -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("         Allows to create PIenabled configuration \n"),
    T("Syntax: %s -CfgEachDskRaid0 \226enblPI -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command configures each physical disk in unconfigured-good state as RAID 0 on the selected adapter.\n"),
    T("Syntax: %s -CfgSpanadd rX array0[E0:S0,E1:S1,...] array1[E0:S0,E1:S1,...] -enblPI szxxxx -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("         Allows to add PIenabled span arrays \n"),
    T("Syntax: %s -AdpSetVerify \226f Filename -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("         Displays if enablePI and PreventPIImport is set or not\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    T("          -szxxxx specifies size of the configuration.\n"),
    T("          -E0,E1... specifies the enclosure number.\n"),
    T("          -S0,S1... specifies the slot number number.\n"),
};


// ===== Configuration and Lumidex topics
// CFGCLR
constexpr HelpRow kHelpCfgClr[] = {
    Hdr("CfgClr", 6),
    T("Syntax: %s -CfgClr [-Force] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command clears the existing configuration on selected adapter.\n"),
    T("        [-Force]: If Specified the Configuration will be cleared even if there are some dirty Cache Lines.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// CFGDSPLY
constexpr HelpRow kHelpCfgDsply[] = {
    Hdr("CfgDsply", 8),     T("Syntax: %s -CfgDsply -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading), T("        Command displays the existing configuration on the selected adapter.\n"),
    T(kConventionHeading),  G(kAdapterTriple),
};

// CFGLDDEL
constexpr HelpRow kHelpCfgLdDel[] = {
    Hdr("CfgLdDel", 8),
    T("Syntax: %s -CfgLdDel -LX|-L0,2,5...|-LALL [-Force] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command deletes the specified virtual disk(s) on the selected adapter(s).\n"),
    T("        Multiple or all virtual disks can be deleted.\n"),
    T("        [-Force]: If Specified the Configuration will be cleared even if there are some dirty Cache Lines.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// CFGFREESPACEINFO
constexpr HelpRow kHelpCfgFreeSpaceinfo[] = {
    Hdr("CfgFreeSpaceinfo", 16),
    T("Syntax: %s -CfgFreeSpaceinfo -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command displays all the free space available for configuration on the selected adapter(s). The information displayed includes the number of disk groups, the number of spans in each disk group, the number of free space slots in each disk group, the start block, and the size (in both blocks and megabytes) of each free space slot.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// CFGSAVE
constexpr HelpRow kHelpCfgSave[] = {
    Hdr("CfgSave", 7),
    T("Syntax: %s -CfgSave -f filename -aN  \n"),
    T(kDescriptionHeading),
    T("        Command saves the configuration for the selected adapter(s) to the given filename.\n"),
    T(kConventionHeading),
    T(kAdapterLine),
};

// CFGRESTORE
constexpr HelpRow kHelpCfgRestore[] = {
    Hdr("CfgRestore", 10),
    T("Syntax: %s -CfgRestore -f filename -aN\n"),
    T(kDescriptionHeading),
    T("        Reads the configuration from the file and loads it on the adapter. Tarnix can store or restore all read and write adapter properties, all read and write properties for virtual disks, and the RAID configuration including hot spares. \n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    T("        Note:\n"),
    T("        - Tarnix does not validate the setup when restoring the RAID configuration.\n"),
    T("        - CfgSave option stores the configuration data and adapter properties in the file. Configuration data has only the device ID and sequence number information of the physical drives used in the configuration. The CfgRestore option will fail if the same device IDs of the physical drives are not present.\n"),
};

// Whole syntax lines, five in number, chosen as one block. They hold the program name conversion
// inside a nested table, which works because printRows hands the name down when it recurses. The
// Scan line has no blanks before its newline while the other four do.
constexpr HelpRow kHelpCfgForeign1Other[] = {
    T("Syntax: %s -CfgForeign -Scan | [-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -CfgForeign -Dsply [x] | [-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T("Syntax: %s -CfgForeign -Preview [x] | [-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T("Syntax: %s -CfgForeign -Import [x] | [-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T("Syntax: %s -CfgForeign -Clear [x]|[-SecurityKey sssssssssss] -aN|-a0,1,2|-aALL    \n"),
};
// The same five lines in the same order with the option name exchanged. When a form of the command
// is added, both tables need the new line, or one OEM wording will lack it; nothing checks that
// the two tables match.
constexpr HelpRow kHelpCfgForeign1Oem2[] = {
    T("Syntax: %s -CfgForeign -Scan | [-Passphrase sssssssssss] -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -CfgForeign -Dsply [x] | [-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T("Syntax: %s -CfgForeign -Preview [x] | [-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T("Syntax: %s -CfgForeign -Import [x] | [-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
    T("Syntax: %s -CfgForeign -Clear [x]|[-Passphrase sssssssssss] -aN|-a0,1,2|-aALL    \n"),
};
// Describes the option that unlocks foreign drives. The three rows form two sentences, the second
// running over the last two rows, so the choice replaces them together.
constexpr HelpRow kHelpCfgForeign2Other[] = {
    T("        SecurityKey: Security Key needs to be given if the foreign drive is locked. \n"),
    T("        If multiple keys are required to unlock all the PDs then this command needs to be \n"),
    T("        executed multiple times passing different security keys.\n"),
};
// Its last row still speaks of security keys, as in the other variant; only the first two rows
// differ. The texts are printed as they stand.
constexpr HelpRow kHelpCfgForeign2Oem2[] = {
    T("        Passphrase: Passphrase needs to be given if the foreign drive is locked. \n"),
    T("        If multiple Passphrase are required to unlock all the PDs then this command needs to be \n"),
    T("        executed multiple times passing different security keys.\n"),
};
// CFGFOREIGN
constexpr HelpRow kHelpCfgForeign[] = {
    Hdr("CfgForeign", 10),
    Oem(kHelpCfgForeign1Other, kHelpCfgForeign1Oem2),
    T(kDescriptionHeading),
    T("        Command manages foreign configurations. \n"),
    T(kParametersLine),
    T("        Scan: Scans and displays available foreign configurations.\n"),
    T("        Preview: Provides a preview of the imported foreign configuration. The foreign configuration ID (FID) is optional.\n"),
    T("        Dsply: Displays the foreign configuration.\n"),
    T("        Import: Imports the foreign configuration. The FID is optional.\n"),
    T("        Clear [FID]: Clears the foreign configuration. The FID is optional.\n"),
    T("         X: index of foreign configurations. It is Optional, all by default.\n"),
    Oem(kHelpCfgForeign2Other, kHelpCfgForeign2Oem2),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// CFGLUMIDEXADD
constexpr HelpRow kHelpCfgLumidexAdd[] = {
    T("\n\t\t\tCfgLumidexAdd\n"),
    T("\t\t\t-----------\n\n"),
    T("Syntax: %s -CfgLumidexAdd [-rX] -Physdrv[E0:S0,...] {-Name LdNamestring} [WT|WB|ForcedWB] [-assign -LX|L0,2,5..|LALL] -aN|-a0,1,2|-aALL \n"),
    T("\nDescription: This command is used to create Lumidex which can be used as secondary cache \n"),
    T(kParametersLine),
    T("        Rx: Specifies the RAID level.\n"),
    T("        Physdrv[E0:S0,...]: Specifies the physical drive enclosure/slot numbers to construct a disk array.\n"),
    T("        WT (Write through), WB (Write back), ForcedWB (Forced Write back): Selects write policy.\n"),
    T("        [-assign -LX|L0,2,5..|LALL]: Specifies the Virtual disk that is to be cached.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// CFGLUMIDEXDSPLY
constexpr HelpRow kHelpCfgLumidexDsply[] = {
    Hdr("CfgLumidexDsply", 8),
    T("Syntax: %s -CfgLumidexDsply -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command displays the existing Lumidex configuration on the selected adapter.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// CFGLUMIDEXDEL
constexpr HelpRow kHelpCfgLumidexDel[] = {
    Hdr("CfgLumidexDel", 8),
    T("Syntax: %s -CfgLumidexDel -LX|-L0,2,5...|-LALL -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command deletes the specified Lumidex on the selected adapter(s).\n"),
    T("        Multiple or all Lumidexs can be deleted.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// LUMIDEX
constexpr HelpRow kHelpLumidex[] = {
    T("\n        \tLumidex\n"),
    T("               ----------\n\n"),
    T("Syntax: %s -Lumidex -assign|-remove -Lx|-L0,1,2|-LALL -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        This command assigns or removes the association of VDs with the Lumidex pool.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};


// ===== Adapter, firmware and tool topics
// ADPEVENTLOG
constexpr HelpRow kHelpAdpEventLog[] = {
    Hdr("AdpEventLog", 11),
    T("Syntax: %s -AdpEventLog -GetEventLogInfo -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -AdpEventLog -GetEvents {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -AdpEventLog -GetSinceShutdown {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -AdpEventLog -GetSinceReboot {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -AdpEventLog -IncludeDeleted {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -AdpEventLog -GetLatest n {-info -warning -critical -fatal} {-f <fileName>} -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -AdpEventLog -GetCCIncon -f <fileName> -LX|-L0,2,5...|-LALL -aN|-a0,1,2|-aALL\n"),
    T("Syntax: %s -AdpEventLog -Clear -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command manages event log entries. \n"),
    T(kParametersLine),
    T("        GetEventlogInfo: Displays overall event information such as total number of events, newest sequence number, oldest sequence number, shutdown sequence number, reboot sequence number, and clear sequence number. \n"),
    T("        GetEvents: Gets event log entry details. The information shown consists of total number of entries available at firmware side since the last clear and details of each entries of the error log. Start_entry specifies the initial event log entry when displaying the log.\n"),
    T("        GetSinceShutdown: Displays all the events since last controller shutdown.\n"),
    T("        GetSinceReboot: Displays all the events since last adapter reboot.\n"),
    T("        IncludeDeleted: Displays all events, including deleted events.\n"),
    T("        GetLatest: Displays the latest number of events, if any exist. The event data will be writtent to the file in reverse order.\n"),
    T("        Clear: Clears the event log for the selected adapter(s).\n"),
    T(kConventionHeading),
    T("          -aN          :N specifies the adapter number for the command.\n"),
    T("          -a0,1,2     :Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n"),
    T("          -aALL      :Specifies the command is for all adapters.\n"),
    T("          -info          :Informational message. No user action is necessary.\n"),
    T("          -warning   :Some component may be close to a failure point.\n"),
    T("          -critical     :A component has failed, but the system has not lost data.\n"),
    T("          -fatal        :A component has failed, and data loss has occurred or will occur.\n"),
};

// ADPBBUCMD
constexpr HelpRow kHelpAdpBbuCmd[] = {
    Hdr("AdpBbuCmd ", 9),
    T("Syntax: %s -AdpBbuCmd -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -GetBbuStatus -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -GetBbuCapacityInfo -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -GetBbuDesignInfo -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -GetBbuProperties -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -BbuLearn -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -BbuMfgSleep -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -BbuMfgSeal -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -getBbumodes  -aN|-a0,1,2|-aALL  \n"),
    T("Syntax: %s -AdpBbuCmd -ScheduleLearn -Dsbl|-Info|[-SETSTARTTIME DDD hh] -aN|-a0,1,2|-aALL \n"),
    T("Syntax: %s -AdpBbuCmd -GetGGEEPData Offset [Hexaddress] NumBytes n -aN|-a0,1,2|-aALL \n"),
    T("Syntax: %s -AdpBbuCmd -SetBbuProperties -f <fileName> -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("\n       Command manages BBU on the selected adapter(s).\n\n"),
    T(kParametersLine),
    T("        AdpBbuCmd: Command displays complete information about the BBU\n"),
    T("                   such as : status, capacity, design information and properties\n"),
    T("        GetBbuStatus: Displays complete information about the BBU status.\n"),
    T("                             such as the temperature and voltage.\n"),
    T("        GetBbuCapacityInfo: Command displays BBU capacity information. \n"),
    T("        GetBbuDesignInfo: Displays information about the BBU design parameters.\n"),
    T("        GetBbuProperties: Command displays current properties of the BBU. \n"),
    T("        BbuLearn: Command Starts the learning cycle on the BBU. \n"),
    T("        getBbumodes: Command display list of bbu mode .\n"),
    T("                such as:ID, service time, retention time etc. \n"),
    T("        BbuMfgSleep: Command Places the battery in Low-Power Storage mode. \n"),
    T("        GetGGEEPData: Returns the data of EEPROM starting from \"Offset\" \n"),
    T("              with n= number of bytes retrieved \n"),
    T("        ScheduleLearn: Scheduling of Battery Learn Cycle on selected Adapter.\n"),
    T("        \tDsbl: Disable the Battery learn cycle.\n"),
    T("        \tInfo: Display Scheduling information.\n"),
    T("        SetStartTime: Schedule and enable the Battery Learn Cycle \n"),
    T("                Accepting Format :- 'DDD hh'.\n"),
    T("               'DDD' is day of the week(SUN,MON...SAT). And 'hh' is 0-23 hour.\n"),
    T("        SetBbuProperties: Sets the BBU properties on the selected adapter(s) \n"),
    T("\t            after reading from the ini file. \n"),
    T("        The ini file contains the information in the following formats:\n"),
    T("        \tlearnDelayInterval = X\n"),
    T("               # X: Time in hours Not greater than 7 days or 168 hours.\n"),
    T("        \tautoLearnMode = Y\n"),
    T("               # Y: 0 - Enabled, 1 - Disabled, 2 - WarnViaEvent.\n"),
    T("        \tbbuMode = Z\n"),
    T(" # Z: 1 to 255. For gets all supported bbu modes fire 'Adpbbucmd getBbumodes' command.\n"),
    T(kConventionHeading),
    T(kAdapterLine),
    T("          -a0,1,2     Specifies the command is for adapters 0, 1, and 2. \n"),
    T("                        More than one adapter can be selected.\n"),
    T("          -aALL       Specifies the command is for all adapters.\n"),
};

// ADPFACDEFSET
constexpr HelpRow kHelpAdpFacDefSet[] = {
    Hdr("AdpFacDefSet", 12), T("Syntax: %s -AdpFacDefSet -aN\n"),
    T(kDescriptionHeading),  T("        Command sets the factory defaults on the selected adapter(s).\n"),
    T(kConventionHeading),   T(kAdapterLine),
};

// ADPGETCONNECTORMODE
constexpr HelpRow kHelpAdpGetConnectorMode[] = {
    Hdr("AdpGetConnectorMode", 19),
    T("Syntax: %s -AdpGetConnectorMode -ConnectorN|-Connector0,1|-ConnectorAll -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command display connector mode(Internal/External) on selected controllers.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// ADPSETCONNECTORMODE
constexpr HelpRow kHelpAdpSetConnectorMode[] = {
    Hdr("AdpSetConnectorMode", 19),
    T("Syntax: %s -AdpSetConnectorMode -Internal|-External|-Auto -ConnectorN|-Connector0,1|-ConnectorAll -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command sets connector mode on selected controllers.\n"),
    T(kParametersLine),
    T("        External: Set Multiplexer to select External port. e.g. scan external bus.\n"),
    T("        Internal: Set Multiplexer to select Internal port. e.g. scan SAS bus for connected devices.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// ADPINFOCOMPARE
constexpr HelpRow kHelpAdpInfoCompare[] = {
    Hdr("AdpInfoCompare", 14),
    T("Syntax: %s -AdpInfoCompare {-checkFw <string> | -checkID -hex | -checkBatt -val | -checkDimm -val} -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command compares firmware package Version, adapter sub-vendor device ID, battery status and memory check.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    T("        Note: Sub-Vendor Id shall be hex value.\n"),
};

// ADPALILOG
constexpr HelpRow kHelpAdpAlILog[] = {
    Hdr("AdpAlILog   ", 9),
    T("Syntax: %s -AdpAlILog -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command retrieve all RAID subsystem log for troubleshooting use. Combines all the INFO commands (adp, vd, pd, encl, bbu) and adds OS information, Memory size, driver version and so on..\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// ADPGETPCIINFO
constexpr HelpRow kHelpAdpGetPciInfo[] = {
    Hdr("AdpGetPciInfo   ", 9),
    T("Syntax: %s -AdpGetPciInfo -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command retrieve bus number, Device number and Functional number of the adapter \n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// SHOWSUMMARY
constexpr HelpRow kHelpShowSummary[] = {
    T("\n            ShowSummary   \n"),
    T("          ----------------\n\n"),
    T("Syntax: %s -ShowSummary [-f filename] -aN\n"),
    T(kDescriptionHeading),
    T("        Displays the summary of all the important information about the controller\n"),
    T(kConventionHeading),
    T(kAdapterLine),
};

// PERFMON
constexpr HelpRow kHelpPerfmon[] = {
    T("\n        \tPerfmon\n"),
    T("               ----------\n\n"),
    T("Syntax: %s -Perfmon {-start -interval <val>} | {stop} | {-getresults -f <Filename>} -aN \n"),
    T(kDescriptionHeading),
    T("        This command show the performance data.\n"),
    T("interval: Interval is in minuts. \n"),
    T(kAdapterLine),
};

// ADPFWFLASH
constexpr HelpRow kHelpAdpFwFlash[] = {
    Hdr("AdpFwFlash", 10),
    T("Syntax: %s -AdpFwFlash -f filename [-NoSigChk] [-NoVerChk] [-FWTYPE n]-aN| -a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Flashes the firmware with the ROM file specified at the command line.\n"),
    T(kParametersLine),
    T("        NoSigChk: option forces the application to flash the firmware even if the check word on the file does not match the required check word for the adapter. This option flashes the firmware only if the existing firmware version on the adapter is lower than the version on the ROM image.\n"),
    T("        NoVerChk: also, the application flashes the adapter firmware without checking the version of the firmware image. The version check applies only to the firmware (APP.ROM) version.\n"),
    T("        FwType: adapter firmware type. Give the value of Fw-type in number.  \n"),
    T("        n: 0:- App or defaut, 1:- QZVC\n"),
    T("        This command also supports the Mode 0 flash functionality. For Mode 0 flash, the adapter number is not valid. There are two possible methods:\n"),
    T("        - Select which adapter to flash after the adapters are detected.\n"),
    T("        - Flash the firmware on all present adapters.\n"),
    T("        XML output data is generated by this option.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// ADPM0FLASH
constexpr HelpRow kHelpAdpM0Flash[] = {
    Hdr("AdpM0Flash ", 10),
    T("Syntax: %s -AdpM0Flash -f filename\n"),
    T(kDescriptionHeading),
    T("        Flashes the firmware in Mode 0 with the ROM file listed on the command line. This option supports the Mode 0 flash functionality. For Mode 0 flash, the adapter number is not valid. \n"),
};

// ADPFWDUMP
constexpr HelpRow kHelpAdpFwDump[] = {
    Hdr("AdpFwDump ", 9),
    T("Syntax: %s -adpFwDump -f filename\n"),
    T(kDescriptionHeading),
    T("        This option will download the firmware dump to the file mentioned in the command.\n"),
};

// V
constexpr HelpRow kHelpV[] = {
    Hdr("Version ", 7),
    T("Syntax: %s -v\n"),
    T(kDescriptionHeading),
    T("        Command displays the version number of the Tarnix utility.\n"),
};

// HELP
constexpr HelpRow kHelpHelp[] = {
    Hdr("help", 4),
    T("Syntax: %s -help|-h|?\n"),
    T(kDescriptionHeading),
    T("        Displays help for the Tarnix utility.\n"),
};

// VERSION
constexpr HelpRow kHelpVersion[] = {
    T("\n            Version   \n"),
    T("          ------------------\n\n"),
    T("Syntax: %s -Version -Cli|-Ctrl|-Driver|-Pd -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("         Displays the version corresponding to tne option\n\n"),
    T("Note: -Driver option is not supported for TarnixKL application.\n"),
};


// ===== Security topics
// LDMAKESECURE
constexpr HelpRow kHelpLDMakeSecure[] = {
    Hdr("LDMakeSecure", 6),
    T("Syntax: %s -LDMakeSecure -Lx|-L0,1,2|-Lall -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        This operation will secure all the virtual drives that are a part of drive group.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
};

// PDINSTANTSECUREERASE
constexpr HelpRow kHelpPDInstantSecureErase[] = {
    Hdr("PDInstantSecureErase", 13),
    T("Syntax: %s - PDInstantSecureErase -PhysDrv[E0:S0,E1:S1,...] | [-Force] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Command erases specified drives security configuration, so that it can be used on given controller. This operation removes current data available on drive.   \n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
};

// The syntax line for ids other than 2, with the security key as the main value and the pass
// phrase as an optional one. The parameter rows and the notes further down follow the same split.
constexpr HelpRow kHelpCreateSecurityKey1Other[] = {
    T("Syntax: %s -CreateSecurityKey -SecurityKey sssssssssss | [-Passphrase sssssssssss] |[-KeyID kkkkkkkkkkk] -aN \n"),
};
// For OEM id 2 the passphrase takes the place of the security key as the main value, so there is
// no separate optional passphrase in the line.
constexpr HelpRow kHelpCreateSecurityKey1Oem2[] = {
    T("Syntax: %s -CreateSecurityKey -Passphrase sssssssssss [-KeyID kkkkkkkkkkk] -aN \n"),
};
// Two rows, one for each of the two values in the matching syntax line. The variant for OEM id 2
// has a single row, which a Text row with two wordings could not express; the choice between whole
// groups can.
constexpr HelpRow kHelpCreateSecurityKey2Other[] = {
    T("        SecurityKey: Security key will be used to generate lock key when drive security is enabled.\n"),
    T("        Passphrase: Pass phrase to provide additional security.\n"),
};
// A single row against two in the other variant. The flat row of the choice stores count 2 and
// oem2Count 1, and printRows uses the count that belongs to the branch it takes.
constexpr HelpRow kHelpCreateSecurityKey2Oem2[] = {
    T("        Passphrase: Passphrase will be used to generate lock key when drive security is enabled.\n"),
};
// Four note rows against three for OEM id 2. The doubled backslash in the last row is one
// character in the printed text; printRow gives meaning only to percent signs, so the backslash
// passes through unchanged.
constexpr HelpRow kHelpCreateSecurityKey3Other[] = {
    T("        -\tSecurity key is mandatory and pass phrase is optional.\n"),
    T("        -\tSecurity key and pass phrase have special requirements.\n"),
    T("        Security key & pass phrase should have 8 - 32 chars, case-sensitive; 1 number, 1 lowercase letter, 1 uppercase letter, 1 non-alphanumeric character (no spaces).\n"),
    T("       - In case of Unix based systems, if the character '!' is used as one of the input characters in the value of Security key or pass phrase, it must be preceded by a back slash character('\\'). \n"),
};
// Three rows. The first names the passphrase while the second still speaks of the security key;
// both are printed as written. A change to the stated length or character rules has to be repeated
// in the notes of ChangeSecurityKey, which has its own tables.
constexpr HelpRow kHelpCreateSecurityKey3Oem2[] = {
    T("        -\tPassphrase is mandatory and KeyID is optional.\n"),
    T("        Security key should have 8 - 32 chars, case-sensitive; 1 number, 1 lowercase letter, 1 uppercase letter, 1 non-alphanumeric character (no spaces).\n"),
    T("       - In case of Unix based systems, if the character '!' is used as one of the input characters in the value of  Passphrase , it must be preceded by a back slash character('\\'). \n"),
};
// CREATESECURITYKEY
constexpr HelpRow kHelpCreateSecurityKey[] = {
    Hdr("CreateSecurityKey", 17),
    Oem(kHelpCreateSecurityKey1Other, kHelpCreateSecurityKey1Oem2),
    T(kDescriptionHeading),
    T("        Command enables security feature on specified controller.\n"),
    T(kParametersLine),
    Oem(kHelpCreateSecurityKey2Other, kHelpCreateSecurityKey2Oem2),
    T("        KeyID: Security key Id.\n"),
    T(kConventionHeading),
    T(kAdapterLine),
    T("        Note: \n"),
    Oem(kHelpCreateSecurityKey3Other, kHelpCreateSecurityKey3Oem2),
};

// One long syntax line, while the full usage prints the same command over two rows. The two places
// are separate texts, so a change of syntax has to be made here and in kUsage.
constexpr HelpRow kHelpChangeSecurityKey1Other[] = {
    T("Syntax: %s -ChangeSecurityKey -OldSecurityKey sssssssssss | -SecurityKey sssssssssss| [-Passphrase sssssssssss] | [-KeyID kkkkkkkkkkk] -aN\n"),
};
// Besides the exchanged names, this line drops one option, since the passphrase is already the
// main value for OEM id 2.
constexpr HelpRow kHelpChangeSecurityKey1Oem2[] = {
    T("Syntax: %s -ChangeSecurityKey -OldPassphrase sssssssssss | -Passphrase sssssssssss | [-KeyID kkkkkkkkkkk] -aN\n"),
};
// Three rows, in the order in which the options appear in the matching syntax line. The KeyID row
// follows the choice in the main table because its wording is the same for every id.
constexpr HelpRow kHelpChangeSecurityKey2Other[] = {
    T("        OldSecurityKey: It is the old security key used to create security feature on specified controller. \n"),
    T("        SecurityKey: This security key will replace the old security.\n"),
    T("        Passphrase: This pass phrase will replace the old pass phrase.\n"),
};
// Two rows, one fewer than for the other ids, in step with the shorter syntax line above.
constexpr HelpRow kHelpChangeSecurityKey2Oem2[] = {
    T("        OldPassphrase: It is the old Passphrase key used to create security feature on specified controller. \n"),
    T("        Passphrase: This Passphrase will replace the old Passphrase.\n"),
};
// The same four texts as in kHelpCreateSecurityKey3Other, held in a separate table. They are
// therefore stored twice, and a change to the rules has to be made in both.
constexpr HelpRow kHelpChangeSecurityKey3Other[] = {
    T("        -\tSecurity key is mandatory and pass phrase is optional.\n"),
    T("        -\tSecurity key and pass phrase have special requirements.\n"),
    T("        Security key & pass phrase should have 8 - 32 chars, case-sensitive; 1 number, 1 lowercase letter, 1 uppercase letter, 1 non-alphanumeric character (no spaces).\n"),
    T("       - In case of Unix based systems, if the character '!' is used as one of the input characters in the value of Security key or pass phrase, it must be preceded by a back slash character('\\'). \n"),
};
// Starts with two tabs where the other notes start with eight blanks, and it has no row about
// which value is mandatory. It is not the same as the OEM id 2 notes of CreateSecurityKey, so the
// two tables cannot simply be merged.
constexpr HelpRow kHelpChangeSecurityKey3Oem2[] = {
    T("\t\tPassphrase should have 8 - 32 chars, case-sensitive; 1 number, 1 lowercase letter, 1 uppercase letter, 1 non-alphanumeric character (no spaces).\n"),
    T("       - In case of Unix based systems, if the character '!' is used as one of the input characters in the value of  Passphrase , it must be preceded by a back slash character('\\'). \n"),
};
// CHANGESECURITYKEY
constexpr HelpRow kHelpChangeSecurityKey[] = {
    Hdr("ChangeSecurityKey", 17),
    Oem(kHelpChangeSecurityKey1Other, kHelpChangeSecurityKey1Oem2),
    T(kDescriptionHeading),
    T("        Command changes security key on specified controller.\n"),
    T(kParametersLine),
    Oem(kHelpChangeSecurityKey2Other, kHelpChangeSecurityKey2Oem2),
    T("        KeyID: Security key Id of given controller.\n"),
    T(kConventionHeading),
    T(kAdapterLine),
    T("        Note: \n"),
    Oem(kHelpChangeSecurityKey3Other, kHelpChangeSecurityKey3Oem2),
};

// The title is part of the choice because the command itself has another name for OEM id 2. A
// Header row has one title for every id, so the title and its dashes are spelled out as text rows
// here.
constexpr HelpRow kHelpDestroySecurityKey1Other[] = {
    T("\n        \tDestroySecurityKey\n"),
    T("        \t------------------\n\n"),
    T("Syntax: %s -DestroySecurityKey | [-Force] -aN\n"),
};
// Indents the title with three tabs, which printHeader cannot produce. An OEM id 2 user who asks
// for DESTROYSECURITYKEY also gets this title, since both topic words lead to the same table and
// the wording depends on the id and not on the word.
constexpr HelpRow kHelpDestroySecurityKey1Oem2[] = {
    T("\n\t\t\tDeleteSecurityKey\n"),
    T("\t\t\t------------------\n\n"),
    T("Syntax: %s -DeleteSecurityKey | [-Force] -aN\n"),
};
// DESTROYSECURITYKEY / DELETESECURITYKEY
constexpr HelpRow kHelpDestroySecurityKey[] = {
    Oem(kHelpDestroySecurityKey1Other, kHelpDestroySecurityKey1Oem2),
    T(kDescriptionHeading),
    T("        Command destroys the key completely on specified controller.\n"),
    T(kConventionHeading),
    T(kAdapterLine),
    T("        Force:  This option will force the destroying of the security key otherwise the CLI will give a warning that destroying key will result in data corruption and quit.\n"),
};

// GETKEYID
constexpr HelpRow kHelpGetKeyID[] = {
    Hdr("GetKeyID", 8),     T("Syntax: %s -GetKeyID [-PhysDrv[E0:S0]] -aN\n"),
    T(kDescriptionHeading), T("        Gets the security key Id of specified physical disk drive on given adapter.\n"),
    T(kConventionHeading),  T(kAdapterLine),
    G(kDriveListPair),
};

// SETKEYID
constexpr HelpRow kHelpSetKeyID[] = {
    Hdr("SetKeyID", 8),
    T("Syntax: %s -SetKeyID -KeyID kkkkkkkkkkk -aN\n"),
    T(kDescriptionHeading),
    T("        Command sets the security key Id on given adapter.\n"),
    T("        The parameters are:\n"),
    T("        KeyID: Security key Id of given controller.\n"),
    T(kConventionHeading),
    T(kAdapterLine),
};

// First of three separate choices in this topic. They cannot be joined into one because rows
// common to both wordings, such as the description heading, are printed between them.
constexpr HelpRow kHelpVerifySecurityKey1Other[] = {
    T("Syntax: %s -VerifySecurityKey -SecurityKey sssssssssss -aN\n"),
};
// Changes the option name only; the rest of the line, with the single adapter form, is the same in
// both wordings.
constexpr HelpRow kHelpVerifySecurityKey1Oem2[] = {
    T("Syntax: %s -VerifySecurityKey -Passphrase sssssssssss -aN\n"),
};
// The one description row of the topic, chosen as a whole sentence because the changed word
// appears in it twice.
constexpr HelpRow kHelpVerifySecurityKey2Other[] = {
    T("        Command validates the given security key with the security key of given controller. \n"),
};
// Indented with two tabs and not with eight blanks, so on a terminal with eight-column tabs it
// starts at column 16 where the other wording starts at column 8.
constexpr HelpRow kHelpVerifySecurityKey2Oem2[] = {
    T("\t\tCommand validates the given Passphrase with the Passphrase of given controller. \n"),
};
// The parameter row, printed after a heading of its own that says "The parameters is:" and not
// after the shared kParametersLine.
constexpr HelpRow kHelpVerifySecurityKey3Other[] = {
    T("        SecurityKey: Security key need to be verified. \n"),
};
// Must name the same option as kHelpVerifySecurityKey1Oem2, which prints the syntax line for the
// same id.
constexpr HelpRow kHelpVerifySecurityKey3Oem2[] = {
    T("        Passphrase: Passphrase need to be verified. \n"),
};
// VERIFYSECURITYKEY
constexpr HelpRow kHelpVerifySecurityKey[] = {
    Hdr("VerifySecurityKey", 17),
    Oem(kHelpVerifySecurityKey1Other, kHelpVerifySecurityKey1Oem2),
    T(kDescriptionHeading),
    Oem(kHelpVerifySecurityKey2Other, kHelpVerifySecurityKey2Oem2),
    T("        The parameters is:\n"),
    Oem(kHelpVerifySecurityKey3Other, kHelpVerifySecurityKey3Oem2),
    T(kConventionHeading),
    T(kAdapterLine),
};

// SECUREERASE
constexpr HelpRow kHelpSecureErase[] = {
    Hdr("SecureErase", 11),
    T("Syntax: %s -SecureErase \n\tStart[\n\t\tSimple|\n\t\t"),
    T("[Normal   [ |ErasePattern ErasePatternA|ErasePattern ErasePatternA ErasePattern ErasePatternB]]|"),
    T("\n\t\t[Thorough [ |ErasePattern ErasePatternA|ErasePattern ErasePatternA ErasePattern ErasePatternB]]]"),
    T("\n\t| Stop\n\t| ShowProg\n\t| ProgDsply "),
    T("\n\t[-PhysDrv [E0:S0,E1:S1,...] | -Lx|-L0,1,2|-LALL] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Securely erases data on non-SEDs and unsecured VDs \n"),
    T(kParametersLine),
    T("        Start: Starts Secure Erase on the selected physical drive(s) or virtual drive(s).\n"),
    T("        Simple|Normal|Thorough:These are the erase types.\n"),
    T("        ErasePattern:The pattern for erasing\n"),
    T("        ErasePatternA|ErasePatternB:This is an 8-Bit binary pattern for erasing(Example:01001101)\n"),
    T("        Stop: Stops the ongoing Secure Erase on the selected physical drive(s) or virtual drive(s). \n"),
    T("        ShowProg: Displays the snapshot of ongoing SecureErase.\n"),
    T("        ProgDsply: Displays the ongoing SecureErase progress. This routine displays the SecureErase progress until at least one SecureErase is completed or a key is pressed.\n"),
    T(kConventionHeading),
    G(kAdapterTriple),
    G(kDriveListPair),
    T("          -Lx         x specifies the LD number.\n"),
    G(kAdapterTriple),
};


#ifdef TARNIX_WINDOWS_BUILD
// SNAPSHOT, block 1
constexpr HelpRow kHelpSnapshotEnbl[] = {
    Hdr("Snapshot Enbl    ", 16),
    T("Syntax: %s -Snapshot -Enbl -szXXX SnapshotRepositoryLD N [-AutoSnapshot] [AutoDeleteOldestSnapshot] -Lx -aN|-a0,1,2|-aALL   \n\n"),
    T(kDescriptionHeading),
    T("        Command enables the snapshot on the source VD for the corresponding \n"),
    T("        snapshot target VD.\n"),
    T(kConventionHeading),
    T("           szXXX      Specifies the size in MB on for the virtual disk,\n"),
    T("           where XXX is a decimal number of Mbytes.\n"),
    T("           SnapshotRepositoryLD N Specifies the repository LD number.\n"),
    T("          -AutoSnapshot     Optional parameter, if specified, enables the AutoSnapshot for the source VD.\n"),
    T("          -AutoDeleteOldestSnapshot  Optional parameter, if specified, enables the AutoDeletOldestSnapshot for the source VD.\n"),
    T("          -Lx         x specifies the Source LD number for the command.\n"),
    G(kAdapterTriple),
};

// SNAPSHOT, block 2
constexpr HelpRow kHelpSnapshotDsbl[] = {
    Hdr("Snapshot Dsbl    ", 14),
    T("Syntax: %s -Snapshot -Dsbl -Lx -aN|-a0,1,2|-aALL   \n"),
    T(kDescriptionHeading),
    T("        Command disables the snapshot on the source VD.\n"),
    T(kConventionHeading),
    T("          -Lx         x specifies the Source LD number, on which the snapshot has to be disabled.\n"),
    G(kAdapterTriple),
};

// SNAPSHOT, block 3
constexpr HelpRow kHelpTakeSnapshot[] = {
    Hdr("TakeSnapshot   ", 14),
    T("Syntax: %s -Snapshot -TakeSnapshot [-snapshotName name] [-CreateView [-ViewName view_name] [-RW|RO|Blocked] [-szXXX]] -LN|-L0,1,2 -aN|-a0,1,2|-aALL   \n"),
    T(kDescriptionHeading),
    T("        Command takes the snapshot on VD(s).\n"),
    T(kConventionHeading),
    T("          -snapshotName name    Optional Parameter, if specified, snapshot will be created with this name\n"),
    T("          -CreateView           Optional Parameter, if specified, view will be created for the snapshot\n"),
    T("          -ViewName view_name   Optional Parameter, view_name specifies the View name\n"),
    T("          -RW|RO|Blocked        Optional Parameter, specifies the access policy of the view\n"),
    T("          -szXXX                Specifies the size of the view in MB where XXX is a decimal number \n"),
    T("          -LN                   N specifies the Source LD number for the command.\n"),
    T("          -L0,1,2               Specifies the command is for LDs 0, 1, and 2. More than one LD can be selected.\n"),
    T("          -aN                   N specifies the adapter number for the command.\n"),
    T("          -a0,1,2               Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n"),
    T("          -aALL                 Specifies the command is for all adapters.\n"),
};

// SNAPSHOT, block 4
constexpr HelpRow kHelpSnapshotSetProp[] = {
    T("\n          SnapshotSetprop   \n"),
    T("          -----------------\n\n"),
    T("Syntax: %s -Snapshot -SetProp {-AutoSnapshot -val} | {-AutoDeleteOldestSnapshot -val} -Lx -aN|-a0,1,2|-aALL   \n"),
    T(kDescriptionHeading),
    T("        To set the Snapshot properties such as AutoSnapshot and AutoDeleteOldestSnapshot.\n"),
    T(kConventionHeading),
    T("          -AutoSnapshot -val    if val is 0, then disables AutoSnapshot feature on source VD\n"),
    T("                                if val is 1, then enables AutoSnapshot feature on source VD\n"),
    T("          -AutoDeleteOldestSnapshot -val  if val is 0, then disables AutoDeleteOldestSnapshot feature on source VD\n"),
    T("                                if val is 1, then enables AutoDeleteOldestSnapshot feature on source VD\n"),
    T("          -LN                   N specifies the Source LD number for the command.\n"),
    T("          -aN                   N specifies the adapter number for the command.\n"),
    T("          -a0,1,2               Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n"),
    T("          -aALL                 Specifies the command is for all adapters.\n"),
};

// SNAPSHOT, block 5
constexpr HelpRow kHelpDeleteSnapshot[] = {
    T("\n          Delete Snapshot   \n"),
    T("          -----------------\n\n"),
    T("Syntax: %s -Snapshot -DeleteSnapshot [SnapshotTime yyyymmdd hh:mm:ss | -all] [-force|-y] -LN| -L0,1,2 -aN|-a0,1,2|-aALL   \n"),
    T(kDescriptionHeading),
    T("        Deletes the Snapshot and associated view if -Force or -Y is specified.\n"),
    T(kConventionHeading),
    T("          -SnapshotTime yyyymmdd hh:mm:ss  optional parameter, if specified deletes the snapshot with the time stamp that is specified in command line, if it is the oldest PIT\n"),
    T("          -all                             optional parameter, if specified deletes all the snapshots\n"),
    T("          -Force                           if specified deletes the snapshot even if it has the view associated with it\n"),
    T("          -Y                               if specified deletes the snapshot even if it has the view associated with it\n"),
    T("          -LN                              N specifies the Source LD number for the command.\n"),
    T("          -L0,1,2                          Specifies the command is for LDs 0, 1, and 2. More than one LD can be selected.\n"),
    T("          -aN                              N specifies the adapter number for the command.\n"),
    T("          -a0,1,2                          Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n"),
    T("          -aALL                            Specifies the command is for all adapters.\n"),
};

// SNAPSHOT, block 6
constexpr HelpRow kHelpCreateView[] = {
    T("\n         Creates View   \n"),
    T("         ---------------\n\n"),
    T("Syntax: %s -Snapshot -CreateView -SnapshotTime yyyymmdd hh:mm:ss [-viewName NameString] [-RW|RO|Blocked] [-szXXX] -Lx -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Creates the View on a particular Snapshot.\n"),
    T(kConventionHeading),
    T("          -SnapshotTime yyyymmdd hh:mm:ss  Creates the View on the Snapshot with the time stamp yyyymmdd hh:mm:ss\n"),
    T("          -ViewName view_name              Optional Parameter, view_name specifies the View name\n"),
    T("          -RW|RO|Blocked                   Optional Parameter, specifies the access policy of the view\n"),
    T("          -szXXX                           Optional Parameter, Specifies the size of the view in MB where XXX is a decimal number \n"),
    T("          -Lx                              x specifies the Source LD number for the command.\n"),
    T("          -aN                              N specifies the adapter number for the command.\n"),
    T("          -a0,1,2                          Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n"),
    T("          -aALL                            Specifies the command is for all adapters.\n"),
};

// SNAPSHOT, block 7
constexpr HelpRow kHelpDeleteView[] = {
    T("\n          Deletes View   \n"),
    T("          ---------------\n\n"),
    T("Syntax: %s -Snapshot -DeleteView [-SnapshotTime yyyymmdd hh:mm:ss] -Lx -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Deletes the View .\n"),
    T(kConventionHeading),
    T("           -SnapshotTime yyyymmdd hh:mm:ss\t   Optional Parameter, if specified deletes the View on the Snapshot with the time stamp yyyymmdd hh:mm:ss\n"),
    T("          -Lx\t\t                           x specifies the Source LD number for the command.\n"),
    T("          -aN                                  N specifies the adapter number for the command.\n"),
    T("          -a0,1,2                              Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n"),
    T("          -aALL                                Specifies the command is for all adapters.\n"),
};

// SNAPSHOT, block 8
constexpr HelpRow kHelpRollback[] = {
    T("\n           Rollback    \n"),
    T("          -----------\n\n"),
    T("Syntax: %s -Snapshot -Rollback -SnapshotTime yyyymmdd hh:mm:ss [-Force|-Y] -Lx -aN|-a0,1,2|-aALL \n"),
    T(kDescriptionHeading),
    T("        Rollback to old Snapshot .\n"),
    T(kConventionHeading),
    T("          -SnapshotTime yyyymmdd hh:mm:ss  specifies the Snapshot with the time stamp yyyymmdd hh:mm:ss to which it has to Rollback\n"),
    T("          -Force                          if specified override the warning message and will rollback\n"),
    T("          -Y                              if specified override the warning message and will rollback\n"),
    T("          -Lx                             x specifies the Source LD number for the command.\n"),
    T("          -aN                             N specifies the adapter number for the command.\n"),
    T("          -a0,1,2                         Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n"),
    T("          -aALL                           Specifies the command is for all adapters.\n"),
};

// SNAPSHOT, block 9
constexpr HelpRow kHelpSnapshotInfo[] = {
    T("\n          Snapshot Info    \n"),
    T("         --------------\n\n"),
    T("Syntax: %s -Snapshot -Info [-SnapshotTime yyyymmdd hh:mm:ss | -ViewTime yyyymmdd hh:mm:ss] -Lx -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Displays Snapshot  and View information for source VD and if the VD is repository VD then displays the LD info,Number of source VDs mapped and their targetID and Number of holes .\n"),
    T(kConventionHeading),
    T("          -SnapshotTime yyyymmdd hh:mm:ss  optional parameter, if specified displays the Snapshot information for the snapshot with the time stamp yyyymmdd hh:mm:ss\n"),
    T("          -ViewTime yyyymmdd hh:mm:ss      optional parameter, if specified displays the View information for the View with the time stamp yyyymmdd hh:mm:ss and associated Snapshot information\n"),
    T("          -Lx                              x specifies the LD number for the command.\n"),
    T("          -aN                              N specifies the adapter number for the command.\n"),
    T("          -a0,1,2                          Specifies the command is for adapters 0, 1, and 2. More than one adapter can be selected.\n"),
    T("          -aALL                            Specifies the command is for all adapters.\n"),
};

// SNAPSHOT, block 10
constexpr HelpRow kHelpCleanSnapshot[] = {
    T("\n          Clean Snapshot   \n"),
    T("           ----------------\n\n"),
    T("Syntax: %s -Snapshot -Clean  -Lx -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Cleans the recoverable holes on the Snapshot repository VD.\n"),
    T(kConventionHeading),
    T("          -Lx         x specifies the LD number for the command and the LD has to be a repository.\n"),
    G(kAdapterTriple),
};

// SNAPSHOT, block 11
constexpr HelpRow kHelpGetViewInfo[] = {
    T("\n            GetViewInfo    \n"),
    T("          ----------------\n\n"),
    T("Syntax: %s -Snapshot -GetViewInfo [-ViewTargetId N ] -aN|-a0,1,2|-aALL\n"),
    T(kDescriptionHeading),
    T("        Displays the View information about a particular view if the View targetID is specified or else displays the information about all the views.\n"),
    T(kConventionHeading),
    T("          -ViewTargetId N optional parameter, if specified displays the information about the view with specified target ID.\n"),
    G(kAdapterTriple),
};

// SNAPSHOT prints all eleven blocks.
constexpr HelpRow kHelpSnapshot[] = {
    G(kHelpSnapshotEnbl),   G(kHelpSnapshotDsbl),  G(kHelpTakeSnapshot), G(kHelpSnapshotSetProp),
    G(kHelpDeleteSnapshot), G(kHelpCreateView),    G(kHelpDeleteView),   G(kHelpRollback),
    G(kHelpSnapshotInfo),   G(kHelpCleanSnapshot), G(kHelpGetViewInfo),
};
#endif  // TARNIX_WINDOWS_BUILD
// ===== Topic words, in comparison order

constexpr TopicSource kTopics[] = {
    {"ADPALLINFO", kHelpAdpAllInfo, countOf(kHelpAdpAllInfo), 0},
    {"ADPCOUNT", kHelpAdpCount, countOf(kHelpAdpCount), 0},
    {"ADPSETPROP", kHelpAdpSetProp, countOf(kHelpAdpSetProp), 0},
    {"ADPGETPROP", kHelpAdpGetProp, countOf(kHelpAdpGetProp), 0},
    {"ADPGETTIME", kHelpAdpGetTime, countOf(kHelpAdpGetTime), 0},
    {"ADPSETTIME", kHelpAdpSetTime, countOf(kHelpAdpSetTime), 0},
    {"ADPSETVERIFY", kHelpAdpSetVerify, countOf(kHelpAdpSetVerify), 0},
    {"ADPBIOS", kHelpAdpBIOS, countOf(kHelpAdpBIOS), 0},
    {"ADPBOOTDRIVE", kHelpAdpBootDrive, countOf(kHelpAdpBootDrive), 0},
    {"ADPAUTORBLD", kHelpAdpAutoRbld, countOf(kHelpAdpAutoRbld), 0},
    {"ADPCACHEFLUSH", kHelpAdpCacheFlush, countOf(kHelpAdpCacheFlush), 0},
    {"ADPPR", kHelpAdpPR, countOf(kHelpAdpPR), 0},
    {"ADPCCSCHED", kHelpAdpCcSched, countOf(kHelpAdpCcSched), 0},
    {"FWTERMLOG", kHelpFwTermLog, countOf(kHelpFwTermLog), 0},
    {"ADPDIAG", kHelpAdpDiag, countOf(kHelpAdpDiag), 0},
    {"ADPBATTEST", kHelpAdpBatTest, countOf(kHelpAdpBatTest), 0},
    {"ADPSHUTDOWN", kHelpAdpShutDown, countOf(kHelpAdpShutDown), 0},
    {"PDLIST", kHelpPDList, countOf(kHelpPDList), 0},
    {"PDGETNUM", kHelpPDGetNum, countOf(kHelpPDGetNum), 0},
    {"PDINFO", kHelpPdInfo, countOf(kHelpPdInfo), 0},
    {"PDONLINE", kHelpPDOnline, countOf(kHelpPDOnline), 0},
    {"PDOFFLINE", kHelpPDOffline, countOf(kHelpPDOffline), 0},
    {"PDMAKEGOOD", kHelpPDMakeGood, countOf(kHelpPDMakeGood), 0},
    {"PDMAKEJBOD", kHelpPDMakeJBOD, countOf(kHelpPDMakeJBOD), 0},
    {"PDHSP", kHelpPDHSP, countOf(kHelpPDHSP), 0},
    {"PDRBLD", kHelpPDRbld, countOf(kHelpPDRbld), 0},
    {"PDCLEAR", kHelpPDClear, countOf(kHelpPDClear), 0},
    {"PDLOCATE", kHelpPdLocate, countOf(kHelpPdLocate), 0},
    {"PDMARKMISSING", kHelpPdMarkMissing, countOf(kHelpPdMarkMissing), 0},
    {"PDGETMISSING", kHelpPdGetMissing, countOf(kHelpPdGetMissing), 0},
    {"PDREPLACEMISSING", kHelpPdReplaceMissing, countOf(kHelpPdReplaceMissing), 0},
    {"PDPRPRMV", kHelpPdPrpRmv, countOf(kHelpPdPrpRmv), 0},
    {"ENCINFO", kHelpEncInfo, countOf(kHelpEncInfo), 0},
    {"ENCSTATUS", kHelpEncStatus, countOf(kHelpEncStatus), 0},
    {"PHYINFO", kHelpPhyInfo, countOf(kHelpPhyInfo), 0},
    {"PHYSETLINKSPEED", kHelpPhySetLinkSpeed, countOf(kHelpPhySetLinkSpeed), 0},
    {"LDINFO", kHelpLDInfo, countOf(kHelpLDInfo), 0},
    {"GETLDEXPANSIONINFO", kHelpGetLdExpansionInfo, countOf(kHelpGetLdExpansionInfo), 0},
    {"LDEXPANSION", kHelpLdExpansion, countOf(kHelpLdExpansion), 0},
    {"LDSETPROP", kHelpLDSetProp, countOf(kHelpLDSetProp), 0},
    {"LDGETPROP", kHelpLDGetProp, countOf(kHelpLDGetProp), 0},
    {"LDINIT", kHelpLDInit, countOf(kHelpLDInit), 0},
    {"LDCC", kHelpLDCC, countOf(kHelpLDCC), 0},
    {"LDBI", kHelpLDBI, countOf(kHelpLDBI), 0},
    {"LDRECON", kHelpLDRecon, countOf(kHelpLDRecon), 0},
    {"LDPDINFO", kHelpLdPdInfo, countOf(kHelpLdPdInfo), 0},
    {"LDGETNUM", kHelpLDGetNum, countOf(kHelpLDGetNum), 0},
    {"LDBBMCLR", kHelpLDBBMClr, countOf(kHelpLDBBMClr), 0},
    {"CFGLDADD", kHelpCfgLdAdd, countOf(kHelpCfgLdAdd), 0},
    {"CFGLUMIDEXADD", kHelpCfgLumidexAdd, countOf(kHelpCfgLumidexAdd), 0},
    {"CFGEACHDSKRAID0", kHelpCfgEachDskRaid0, countOf(kHelpCfgEachDskRaid0), 0},
    {"CFGCLR", kHelpCfgClr, countOf(kHelpCfgClr), 0},
    {"CFGDSPLY", kHelpCfgDsply, countOf(kHelpCfgDsply), 0},
    {"CFGLUMIDEXDSPLY", kHelpCfgLumidexDsply, countOf(kHelpCfgLumidexDsply), 0},
    {"CFGLDDEL", kHelpCfgLdDel, countOf(kHelpCfgLdDel), 0},
    {"CFGLUMIDEXDEL", kHelpCfgLumidexDel, countOf(kHelpCfgLumidexDel), 0},
    {"CFGFREESPACEINFO", kHelpCfgFreeSpaceinfo, countOf(kHelpCfgFreeSpaceinfo), 0},
    {"CFGSPANADD", kHelpCfgSpanAdd, countOf(kHelpCfgSpanAdd), 0},
    {"CFGALLFREEDRV", kHelpCfgAllFreeDrv, countOf(kHelpCfgAllFreeDrv), 0},
    {"CFGSAVE", kHelpCfgSave, countOf(kHelpCfgSave), 0},
    {"CFGRESTORE", kHelpCfgRestore, countOf(kHelpCfgRestore), 0},
    {"CFGFOREIGN", kHelpCfgForeign, countOf(kHelpCfgForeign), 0},
    {"ADPEVENTLOG", kHelpAdpEventLog, countOf(kHelpAdpEventLog), 0},
    {"ADPBBUCMD", kHelpAdpBbuCmd, countOf(kHelpAdpBbuCmd), 0},
    {"ADPFACDEFSET", kHelpAdpFacDefSet, countOf(kHelpAdpFacDefSet), 0},
    {"ADPM0FLASH", kHelpAdpM0Flash, countOf(kHelpAdpM0Flash), 0},
    {"ADPGETCONNECTORMODE", kHelpAdpGetConnectorMode, countOf(kHelpAdpGetConnectorMode), 0},
    {"ADPSETCONNECTORMODE", kHelpAdpSetConnectorMode, countOf(kHelpAdpSetConnectorMode), 0},
    {"SHOWENCLLIST", kHelpShowEnclList, countOf(kHelpShowEnclList), 0},
    {"ENCLLOCATE", kHelpEnclLocate, countOf(kHelpEnclLocate), 0},
    {"PDFWDOWNLOAD", kHelpPdFwDownload, countOf(kHelpPdFwDownload), 0},
    {"PDCPYBK", kHelpPDCpyBk, countOf(kHelpPDCpyBk), 0},
    {"PDINSTANTSECUREERASE", kHelpPDInstantSecureErase, countOf(kHelpPDInstantSecureErase), 0},
    {"CREATESECURITYKEY", kHelpCreateSecurityKey, countOf(kHelpCreateSecurityKey), 0},
    {"CHANGESECURITYKEY", kHelpChangeSecurityKey, countOf(kHelpChangeSecurityKey), 0},
    {"DESTROYSECURITYKEY", kHelpDestroySecurityKey, countOf(kHelpDestroySecurityKey), 0},
    {"DELETESECURITYKEY", kHelpDestroySecurityKey, countOf(kHelpDestroySecurityKey), kTopicOem2Only},
    {"GETKEYID", kHelpGetKeyID, countOf(kHelpGetKeyID), 0},
    {"SETKEYID", kHelpSetKeyID, countOf(kHelpSetKeyID), 0},
    {"VERIFYSECURITYKEY", kHelpVerifySecurityKey, countOf(kHelpVerifySecurityKey), 0},
    {"ADPINFOCOMPARE", kHelpAdpInfoCompare, countOf(kHelpAdpInfoCompare), 0},
    {"ADPFWDUMP", kHelpAdpFwDump, countOf(kHelpAdpFwDump), 0},
    {"V", kHelpV, countOf(kHelpV), 0},
    {"HELP", kHelpHelp, countOf(kHelpHelp), 0},
    {"ADPFWFLASH", kHelpAdpFwFlash, countOf(kHelpAdpFwFlash), 0},
    {"ADPALILOG", kHelpAdpAlILog, countOf(kHelpAdpAlILog), 0},
    {"DIRECTPDMAPPING", kHelpDirectPdMapping, countOf(kHelpDirectPdMapping), 0},
    {"GETPRESERVEDCACHELIST", kHelpGetPreservedCacheList, countOf(kHelpGetPreservedCacheList), 0},
    {"DISCARDPRESERVEDCACHE", kHelpDiscardPreservedCache, countOf(kHelpDiscardPreservedCache), 0},
    {"PHYERRORCOUNTERS", kHelpPhyErrorCounters, countOf(kHelpPhyErrorCounters), 0},
    {"LDMAKESECURE", kHelpLDMakeSecure, countOf(kHelpLDMakeSecure), 0},
    {"VERSION", kHelpVersion, countOf(kHelpVersion), 0},
    {"PREVENTPIIMPORT", kHelpPreventPIImport, countOf(kHelpPreventPIImport), 0},
#ifdef TARNIX_WINDOWS_BUILD
    {"SNAPSHOT", kHelpSnapshot, countOf(kHelpSnapshot), 0},
#endif
    {"SHOWSUMMARY", kHelpShowSummary, countOf(kHelpShowSummary), 0},
    {"ADPGETPCIINFO", kHelpAdpGetPciInfo, countOf(kHelpAdpGetPciInfo), 0},
    {"LDVIEWMIRROR", kHelpLDViewMirror, countOf(kHelpLDViewMirror), 0},
    {"LDJOINMIRROR", kHelpLDJoinMirror, countOf(kHelpLDJoinMirror), 0},
    {"LDSETPOWERPOLICY", kHelpLDSetPowerPolicy, countOf(kHelpLDSetPowerPolicy), 0},
    {"SECUREERASE", kHelpSecureErase, countOf(kHelpSecureErase), 0},
    {"GETBBTENTRIES", kHelpGetBbtEntries, countOf(kHelpGetBbtEntries), 0},
    {"LUMIDEX", kHelpLumidex, countOf(kHelpLumidex), 0},
    {"PERFMON", kHelpPerfmon, countOf(kHelpPerfmon), 0},
    {"DPMSTAT", kHelpDpmStat, countOf(kHelpDpmStat), 0},
    {"DEFAULT", kUsage, countOf(kUsage), kTopicUsage},
};
// Counts bytes including the terminating zero, so at most 255 characters of a usage row are
// printed after the program name is filled in. The size applies to single rows, and a longer row
// would lose its tail together with its newline. It must not exceed kHelpLine, because the buffers
// in printRow and printHeader have that length.
const unsigned kUsageLine = 256;  // line buffer of the full usage
// Sets the real length of the local buffers as well as the limit used for topics, so no caller may
// pass a larger size to printRow or printHeader. A row may hold 511 characters after the program
// name is filled in; longer paragraphs have to be split over several rows, as the descriptions of
// the size option are.
const unsigned kHelpLine = 512;   // line buffer of the help blocks

// ===== The flattened tables

constexpr unsigned kTopicCount = sizeof kTopics / sizeof kTopics[0];
// Capacity of the list of tables already placed. Going past it does not corrupt anything at run
// time: the flattening is evaluated by the compiler, where a write beyond an array is an error, so
// the build stops and this number has to be raised.
constexpr unsigned kMaxTables = 512;
// Marks a flat row without a text. Zero cannot serve for this because it is a real offset, namely
// that of the first usage text. The value lies far beyond the end of the text block and must be
// tested before it is used as an index.
constexpr unsigned kNoText = 0xFFFFFFFFu;

// A HelpRow with its pointers replaced by positions. With common 64-bit layouts a HelpRow takes 64
// bytes and this takes 20. Flattener::place fills it with a brace list in member order, so
// reordering the members means changing that list too.
struct FlatRow {
    // Kept from the source row unchanged; printRows switches on it to learn which of the following
    // members to read.
    HelpRow::Kind kind;
    // The count of the source row. That is the dash count for a Header row and 0 for the other
    // kinds, whose table lengths are stored in count and oem2Count below.
    unsigned short dashes;
    // Set for Text and Header rows. Group and OemChoice rows have no text of their own and keep
    // the marker.
    unsigned text;  // offset in the text block, kNoText when unset
    // Offset of the second wording in the same text block, or kNoText when the ordinary text
    // serves every id. printRows tests it before choosing.
    unsigned oem2Text;
    // Position in the rows array of the whole FlatTables object and not relative to this row, so
    // printRows can pass it on directly. Both members are 0 for Text and Header rows, where they
    // are not read. Sixteen bits are enough because the total row count is checked below.
    unsigned short first, count;  // the group's rows
    // The rows for OEM id 2 of an OemChoice row. They stay 0 for a Group row, which has no second
    // table.
    unsigned short oem2First, oem2Count;
};

// Rows and text of every table reachable from the usage and the topics; the
// usage is placed first, so its rows start at 0.
template <unsigned Rows, unsigned Chars>
struct FlatTables {
    // The rows of one table lie side by side, but nested tables lie elsewhere and are reached
    // through first and count. Reading the array from start to end therefore does not give the
    // printing order; follow the groups for that.
    FlatRow rows[Rows];
    // All texts one after another, each closed by its own zero byte. Rows refer to them by offset,
    // and a reader may run from an offset to the next zero byte. Adding a text shifts the later
    // offsets, which is harmless because they are recomputed in every build.
    char text[Chars];
    // Index t belongs to entry t of kTopics, and listTopics relies on that. The row counts are not
    // repeated here since kTopics already has them.
    unsigned short topicFirst[kTopicCount];
};

// Places tables once each, in the order first met. With Fill false it only
// counts rows and text; with Fill true it writes them into `out`.
template <bool Fill, class Out>
struct Flattener {
    // The object to fill, or null while counting. It is touched only in branches under if
    // constexpr (Fill), which are dropped from the counting version, so the null pointer is not
    // followed.
    Out* out;
    // The next free row position, which is also the number of rows reserved so far. After placeAll
    // it is the total that sizes the rows array.
    unsigned rows = 0;
    // The next free offset in the text block. After placeAll it is the total number of bytes,
    // terminators included.
    unsigned chars = 0;
    // The number of valid entries in the two arrays below; entries from this index on are still
    // zero.
    unsigned tables = 0;
    // Addresses of the tables met so far, in that order. Tables are told apart by address and not
    // by content, so two tables with the same texts count as two.
    const HelpRow* tableRows[kMaxTables] = {};
    // The first row of the table with the same index in tableRows. The two arrays are written
    // together in place and must stay in step.
    unsigned short tableStart[kMaxTables] = {};

    // Reserves room for one text and returns where it starts. If the first text takes 3 bytes with
    // its terminator and the second takes 5, the results are 0 and 3 and chars ends at 8. Equal
    // texts are not merged; what avoids repetition is that place stores a shared table once.
    constexpr unsigned addText(const char* text) {
        // Remembered before chars moves on, since the caller needs the start of the text and not
        // its end.
        unsigned at = chars;
        // The filling run advances by what copyWithNul returns and the counting run by what
        // sizeWithNul returns. The two must give the same number for a text, covering its zero
        // byte, or the filled block would not match the size measured for it. With if constexpr
        // the unused branch is not instantiated, so the counting run needs no text array.
        if constexpr (Fill) chars += textpool::copyWithNul(out->text + at, text);
        else chars += textpool::sizeWithNul(text);
        // The offset is relative to the start of the whole text block and fits FlatRow::text
        // without narrowing.
        return at;
    }

    // Puts a table and everything nested in it into the flat array and returns the position of its
    // first row. The table reserves its own rows before it descends, so nested tables land behind
    // it and its rows stay adjacent. Example: with 100 rows in use, a table of 5 rows gets 100 to
    // 104, and a new group of 3 rows inside it gets 105 to 107. Both runs walk the tables in the
    // same order, which is what makes the measured sizes fit.
    constexpr unsigned short place(const HelpRow* table, unsigned count) {
        // A linear search by address, done by the compiler and not at start-up. A table found here
        // returns its old position at once, without adding rows or texts. The count is not
        // compared, so a table must be passed with the same count everywhere; deriving it from the
        // array type ensures that.
        for (unsigned i = 0; i < tables; ++i)
            if (tableRows[i] == table) return tableStart[i];
        // The row total stays in a 32-bit member and only the result is narrowed. If there were
        // too many rows this value would wrap, but the total would still be right, and the check
        // after measure would stop the build.
        unsigned short start = static_cast<unsigned short>(rows);
        // The table is entered in the list before its rows are visited. Nested calls append their
        // own entries behind it, so the index used here must not be read again after the
        // recursion; the local start keeps what is needed later.
        tableRows[tables] = table;
        // Stored at the same index as the address above. A later call for the same table returns
        // this number.
        tableStart[tables] = start;
        // Has to follow both assignments, which use the old value as their index, and precede the
        // row loop, so that nested calls take the next free entry.
        ++tables;
        // Reserves the whole run before any nested table is placed. Advancing row by row would let
        // a nested table land between two rows of this one, and printRows, which walks first to
        // first plus count, would then print the wrong rows.
        rows += count;
        // Texts and nested tables are added in row order. That order has no influence on the
        // output, because each row stores its own positions, but it has to be the same in both
        // runs.
        for (unsigned k = 0; k < count; ++k) {
            // Refers to the source row in the constant table; the loop reads it and writes only to
            // the flat copy.
            const HelpRow& row = table[k];
            // Starts with both texts marked absent and both groups empty, so each of the tests
            // below only has to fill in what the row really has. The cast of the dash count is
            // required, since a brace list rejects an implicit narrowing to 16 bits.
            FlatRow flat{row.kind, static_cast<unsigned short>(row.count), kNoText, kNoText, 0, 0, 0, 0};
            // The test also lets Group and OemChoice rows pass without a text. An empty string
            // would still count as a text, because the pointer is tested and not the content.
            if (row.text) flat.text = addText(row.text);
            // Only rows built with T2 reach the call. Their two texts end up next to each other in
            // the block, the ordinary wording first.
            if (row.oem2Text) flat.oem2Text = addText(row.oem2Text);
            // Both kinds use group, as the plain contents or as the rows for ids other than 2, so
            // they share this branch.
            if (row.kind == HelpRow::Group || row.kind == HelpRow::OemChoice) {
                // The recursion advances rows, chars and tables. The current row is safe from that
                // because flat, start and k are locals of this call, and the reserved positions of
                // this table lie before those the nested call hands out.
                flat.first = place(row.group.first, row.group.count);
                // Narrowed like the position. A single table cannot have more rows than the total,
                // so the check of the total covers this value as well.
                flat.count = static_cast<unsigned short>(row.group.count);
            }
            // A second test and not an else, because an OemChoice row needs both of its tables.
            // Both are stored in the image, and the choice between them is made at print time from
            // the OEM id.
            if (row.kind == HelpRow::OemChoice) {
                // Placed after the other variant, so when neither table was met before, the rows
                // for OEM id 2 directly follow those for the other ids.
                flat.oem2First = place(row.oem2Group.first, row.oem2Group.count);
                // Stored separately because the two variants may differ in length, as the notes of
                // CreateSecurityKey do with 4 rows against 3.
                flat.oem2Count = static_cast<unsigned short>(row.oem2Group.count);
            }
            // Written when the row is complete, at the position reserved for it. The nested tables
            // it refers to have already been filled in by now. The counting run compiles this line
            // away.
            if constexpr (Fill) out->rows[start + k] = flat;
        }
        // The local start and not rows, which by now points behind the nested tables too.
        return start;
    }

    // Places the usage and then each topic. Both the counting and the filling run go through this
    // one function, so they cannot differ in their order. The argument is null while counting and
    // is written only when filling.
    constexpr void placeAll(unsigned short* topicFirst) {
        // Must come first: printUsage starts at row 0 without looking the position up. The result
        // is ignored because it is 0 by construction.
        place(kUsage, countOf(kUsage));
        // Follows the order of kTopics, so index t means the same topic here, in topicFirst and in
        // the final topic list.
        for (unsigned t = 0; t < kTopicCount; ++t) {
            // A table that was already placed gives back its old position. The DEFAULT entry
            // points at the usage table and therefore yields 0, and DELETESECURITYKEY yields the
            // position stored for DESTROYSECURITYKEY.
            unsigned short first = place(kTopics[t].rows, kTopics[t].count);
            // Left out while counting, when there is no array to write to.
            if constexpr (Fill) topicFirst[t] = first;
        }
    }
};

// The two totals that turn the tables into an array type. They have to be known as constants
// before the type Flat can be named, which is why measuring and filling are separate runs.
struct FlatSize {
    // Each shared table is counted once, so this is smaller than the number of rows printed if all
    // the topics were listed one after another.
    unsigned rows;
    // Counts bytes and not visible characters: tabs, newlines, bytes above 127 and the terminators
    // are included.
    unsigned chars;
};

// The dry run. It does the same walk as flatten but stores no rows or texts, and it returns how
// much room they need.
constexpr FlatSize measure() {
    // FlatTables<1, 1> only supplies a type for the pointer, since the real one depends on the
    // result of this function. No object of it is created. The braces set out to null and leave
    // the counters at their default of zero.
    Flattener<false, FlatTables<1, 1>> f{nullptr};
    // A null array is acceptable because the assignment to it is compiled only into the filling
    // version.
    f.placeAll(nullptr);
    // The counters of the finished walk are the sizes needed; the list of placed tables is dropped
    // with the local object.
    return FlatSize{f.rows, f.chars};
}
// Declared constexpr, so the walk has to be completed by the compiler. A limit exceeded during the
// walk, such as kMaxTables, shows up as an error at this line.
constexpr FlatSize kFlatSize = measure();
// Positions are stored as unsigned short in FlatRow, in topicFirst and in the flattener, and the
// casts there would cut larger numbers without a message. With at most 65535 rows the highest
// position is 65534, so every cast keeps its value. Text offsets are 32 bits wide and are not
// affected.
static_assert(kFlatSize.rows <= 0xFFFF, "row positions are 16 bits");
using Flat = FlatTables<kFlatSize.rows, kFlatSize.chars>;

// The second run, which writes into an object of exactly the measured size. A difference between
// the two runs that needed more room would write past an array and fail to compile.
constexpr Flat flatten() {
    // Value-initialised because every element must have a value before the object can become a
    // constant. The walk then overwrites each row and each byte of text.
    Flat flat{};
    // Starts with fresh counters and an empty table list, so this run hands out the same positions
    // as the counting run did. The pointer to the local object is valid for as long as the
    // function runs.
    Flattener<true, Flat> f{&flat};
    // Rows and texts are reached through the pointer given above, while the topic positions are
    // passed separately. Both belong to the same object.
    f.placeAll(flat.topicFirst);
    // Returned by value. The object holds positions and no addresses into itself, so the copy
    // needs no adjustment.
    return flat;
}
// The rows and texts that exist at run time. Everything below reads this object, and the HelpRow
// tables are consulted only while it is being built. It is constant data, so the printing
// functions share it without any set-up or order of initialisation.
constexpr Flat kFlat = flatten();

// Wraps the array in a struct because a function cannot return a bare array.
struct TopicList {
    HelpTopic topics[kTopicCount];
};

// Joins the word, count and flags from kTopics with the row position from kFlat. It must come
// after kFlat, whose positions it reads.
constexpr TopicList listTopics() {
    // Value-initialised for the same reason as the flat tables; each entry is replaced in the
    // loop.
    TopicList list{};
    // Uses one index for both sources, which is valid because placeAll filled topicFirst in the
    // order of kTopics. The cast of the row count is needed in the brace list and keeps the value,
    // as the total number of rows fits 16 bits.
    for (unsigned t = 0; t < kTopicCount; ++t)
        list.topics[t] = HelpTopic{kTopics[t].word, kFlat.topicFirst[t], static_cast<unsigned short>(kTopics[t].count),
                                   kTopics[t].flags};
    // Entries keep the order of kTopics, so findTopic compares words in the order in which they
    // are written there.
    return list;
}
// Lives as long as the program. findTopic and topics hand out pointers into it, and callers may
// keep them but must neither free nor change what they point at.
constexpr TopicList kTopicList = listTopics();

// Formats one row into the line buffer, with the program name for "%s" and one
// percent sign for "%%", and prints it under message code 1.
void printRow(const char* text, const char* program, unsigned size) {
    // Sized for the larger of the two limits and local to the call, so printing keeps no state
    // between rows. The parameter size says how much of it may be used and must not be larger than
    // kHelpLine.
    char line[kHelpLine];
    // The number of characters written, and so the index of the next one. It stays below size all
    // the way through, which leaves a place for the terminator.
    unsigned n = 0;
    // The condition n + 1 < size keeps one byte free for the zero. With size 256 the loop stops at
    // n = 255, so 255 characters are kept and the rest of the row is dropped without a message. An
    // empty text leaves n at 0 and prints an empty line buffer.
    for (const char* p = text; *p != '\0' && n + 1 < size; ++p) {
        // Looking at p[1] is within bounds because p[0] is not the terminator; at the end of the
        // text p[1] is the zero byte and neither comparison matches.
        if (p[0] == '%' && p[1] == 's') {
            // Repeats the bound check, since one conversion can add several characters. The name
            // is copied as it is and not scanned for percent signs. Example: with a name of six
            // letters the row for -v, which is "%s -v " and a newline, becomes 6 + 5 = 11
            // characters.
            for (const char* s = program; *s != '\0' && n + 1 < size; ++s) line[n++] = *s;
            // Steps from the percent sign to the letter; the increment of the loop then steps past
            // the letter. Without it the letter would be copied after the name.
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            // One character is written for two that are read, so "-X%% " in the usage comes out as
            // "-X% ". The loop condition has already made sure there is room for it.
            line[n++] = '%';
            // Skips the first of the two signs and leaves the second to the loop increment, so the
            // second one cannot be taken for the start of another conversion.
            ++p;
        } else {
            // Takes everything else, including a percent sign followed by some other character or
            // by the end of the text. Bytes above 127 are copied unchanged.
            line[n++] = *p;
        }
    }
    // Always inside the buffer, because n is at most size - 1 here. This holds for a size of 1 or
    // more; the callers pass 256 or 512.
    line[n] = '\0';
    // One message per row, including rows that end without a newline. The text that continues such
    // a line is sent as the next message, so the order of the calls matters.
    printMessage(kMsgText, line);
}

// Prints a header as two messages: a blank line with the title, then the dashes and another blank
// line. For the title AdpCount with 8 dashes, both lines start with eight blanks and a tab, so the
// dashes lie under the title. The size must be between 12 and kHelpLine: nine characters of
// indentation, two newlines and the terminator are written in any case.
void printHeader(const char* title, unsigned dashes, unsigned size) {
    // Used twice, for the title line and then for the dash line, so the first must be sent before
    // the second is built.
    char line[kHelpLine];
    // The title is an argument and not part of the format, so its characters have no special
    // meaning to snprintf. Trailing blanks in a title are printed. A title that did not fit would
    // be cut to size - 1 characters, newline included.
    snprintf(line, size, "\n        \t%s\n", title);
    // Sent before the buffer is reused for the dashes below.
    printMessage(kMsgText, line);
    // The return value is the length of the indentation, 9 for eight blanks and a tab, and becomes
    // the position of the first dash.
    unsigned n = static_cast<unsigned>(snprintf(line, size, "        \t"));
    // Leaves three bytes for the two newlines and the terminator. With size 512 the dashes end
    // before position 509 at the latest, the newlines go to 509 and 510 and the zero to 511. A
    // count of 0 gives a line with the indentation alone.
    for (unsigned k = 0; k < dashes && n + 3 < size; ++k) line[n++] = '-';
    // Ends the dash line. The room for this byte and the two after it was kept free by the loop
    // condition.
    line[n++] = '\n';
    // Gives the blank line between the header and the syntax row that follows it in most topics.
    line[n++] = '\n';
    // Needed because the dashes and newlines have overwritten the terminator that snprintf put
    // behind the indentation.
    line[n] = '\0';
    // The second message of the header; the rows of the topic follow from printRows.
    printMessage(kMsgText, line);
}

// Walks a run of flat rows and prints them, calling itself for nested runs. The position and count
// come from the flattener, so there is no bounds check here. The deepest nesting is small: the
// Snapshot topic leads to its blocks and these to the adapter rows, which makes three levels. The
// OEM flag and the size are passed down unchanged, so a shared group adapts to the topic that
// includes it.
void printRows(unsigned first, unsigned count, const char* program, bool oem2, unsigned size) {
    // The end is exclusive and a count of 0 prints nothing. The variable k is a position in the
    // whole rows array and not an offset in the table.
    for (unsigned k = first; k < first + count; ++k) {
        // A reference into the constant data, which stays valid and unchanged during the recursive
        // calls below.
        const FlatRow& row = kFlat.rows[k];
        // Every kind has its case and there is no default, so a compiler that warns about
        // unhandled enumerators can point here when a kind is added.
        switch (row.kind) {
        // The one kind that goes through printRow, and so the only one in which the program name
        // and the doubled percent sign are replaced.
        case HelpRow::Text:
            // The conditional takes the whole test on its left, so the second wording is used only
            // if the id is 2 and such a wording exists. In the other cases the ordinary offset is
            // used, which a Text row always has. The resulting address points at a text closed by
            // a zero byte.
            printRow(&kFlat.text[oem2 && row.oem2Text != kNoText ? row.oem2Text : row.text], program, size);
            // Leaves the switch; the loop goes on with the next row of the same table.
            break;
        // Depends neither on the OEM id nor on the program name. The usage table contains no
        // Header rows, so in practice the size passed here is kHelpLine.
        case HelpRow::Header: printHeader(&kFlat.text[row.text], row.dashes, size); break;
        // Prints the shared rows in place and then returns to the row after the reference. The
        // positions in the row are absolute, so they are passed on as they are.
        case HelpRow::Group: printRows(row.first, row.count, program, oem2, size); break;
        // Exactly one of the two tables is printed. The flattener has filled both pairs of members
        // for this kind.
        case HelpRow::OemChoice:
            // Takes the position and the count from the same variant. Mixing them would print rows
            // of a neighbouring table whenever the variants differ in length.
            if (oem2) printRows(row.oem2First, row.oem2Count, program, oem2, size);
            else printRows(row.first, row.count, program, oem2, size);
            // Ends the case for both branches of the choice above.
            break;
        }
    }
}

}  // namespace

namespace helptext {

// The name that replaces the conversion in the help rows. It depends on id 8, whereas the second
// wordings depend on id 2, so no id gets both the other name and the other wordings. The result is
// a string literal: it stays valid and must not be freed. Unlike the banner, the choice does not
// depend on the platform.
const char* programName(unsigned char oemId) { return oemId == 8 ? "Pravik2" : "Tarnix"; }

// Prints the heading with the version text. The wording for OEM id 8 exists in Windows builds
// only; elsewhere the id is ignored here, although programName still uses it. The banner is
// separate from the usage and the topics, which do not print it themselves.
void printBanner(unsigned char oemId) {
    // Ample for both wordings: with the 19 characters of the version text the longer banner has 78
    // characters and the shorter one 65, plus the terminator. snprintf would cut a longer text and
    // not write past the end.
    char line[128];
#ifdef TARNIX_WINDOWS_BUILD
    // Any other id falls through to the common banner below.
    if (oemId == 8) {
        // Two lines, with the version on the second one behind two tabs, followed by a blank line.
        snprintf(line, sizeof line, "\n\tHalvern(R) RAID Command Line Utilities Version 2\n\t\tVer %s\n\n",
                 kVersionText);
        // Makes a temporary string from the buffer, which exists until the call is finished. The
        // banner goes through printString and not through printMessage, the path used by the help
        // rows.
        printString(string(line));
        // Without this return the common banner would be printed as well.
        return;
    }
#else
    (void)oemId;
#endif
    // Reached for every id in other builds and for ids other than 8 in Windows builds. The leading
    // and trailing newlines set the banner off from the output around it.
    snprintf(line, sizeof line, "\n      Tarnix SAS RAID Management Tool  Ver %s\n\n", kVersionText);
    // Same path as the other wording, so both banners reach the output in the same way.
    printString(string(line));
}

// Starts at row 0 because placeAll puts the usage table first; changing that order would break
// this call without an error. The rows use the 256-byte limit, so a usage row must be shorter than
// a topic row may be. Id 2 selects the second wordings.
void printUsage(unsigned char oemId) { printRows(0, countOf(kUsage), programName(oemId), oemId == 2, kUsageLine); }

// Finds the entry for a topic word, or null when the word is unknown or not offered for this OEM
// id. The comparison is exact, so the word must already be in upper case and without a leading
// dash, as it is in the table. The word must not be null. The result points into the constant
// topic list and can be passed to printTopic.
const HelpTopic* findTopic(const char* word, unsigned char oemId) {
    // Iterates by reference, which matters because the address of the element is returned. With a
    // copy the result would point at a local object that is gone after the return.
    for (const HelpTopic& topic : kTopicList.topics) {
        // Tested before the word is compared, so for other ids a restricted word behaves exactly
        // like an unknown one. Today this concerns DELETESECURITYKEY; its table can still be
        // reached by those ids through DESTROYSECURITYKEY, with the other wording.
        if ((topic.flags & kTopicOem2Only) && oemId != 2) continue;
        // Compares whole words, so abbreviations do not match: V and VERSION are two separate
        // topics. The first hit wins, which would make a second entry with the same word
        // unreachable.
        if (strcmp(topic.word, word) == 0) return &topic;
    }
    // Callers have to test for this before calling printTopic, which reads the entry without a
    // check.
    return nullptr;
}

// Prints one topic in the wording for the given id. The entry must not be null. It does not test
// kTopicOem2Only, because findTopic has filtered by id before; an entry picked from the array
// returned by topics has not been through that filter.
void printTopic(const HelpTopic* topic, unsigned char oemId) {
    // Set for the DEFAULT entry. Its first row and count would lead printRows to the same rows,
    // but with the limit for topics and not the shorter one for the usage.
    if (topic->flags & kTopicUsage) {
        // Keeps the output the same as when the usage is requested directly, including the line
        // limit.
        printUsage(oemId);
        // Keeps the usage from being printed a second time by the call below.
        return;
    }
    // The position and count were fixed at compile time by listTopics. The program name and the
    // OEM flag are worked out here once and handed down through all the nested rows.
    printRows(topic->first, topic->count, programName(oemId), oemId == 2, kHelpLine);
}

// Gives access to the complete topic list, for callers that want to go through the words. The
// count is written without a null check, so the pointer must be valid. The list also contains the
// entries with flags, so a caller that shows the words to a user has to consider kTopicOem2Only
// and kTopicUsage itself.
const HelpTopic* topics(size_t* count) {
    *count = kTopicCount;
    // The array belongs to the program and lives until it ends. Its order is that of kTopics and
    // is not alphabetical, so a binary search on it would fail.
    return kTopicList.topics;
}

}  // namespace helptext
