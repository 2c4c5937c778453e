/*
 * Holds the texts of quarnsim's help as constant tables and prints the short usage from them.
 * printHelp walks the command table once for each group, then three lists of names and texts; fill
 * wraps the words at a fixed width and listing places the names. The long introductions, the
 * fourth text of each command, the files and the examples are data that printHelp leaves out,
 * ending with a pointer to the manual page instead. No state is kept between calls, and each count
 * follows its table, so a new row in a printed table shows up in the help by itself.
 */
#include "sim/tool/QuarnsimUsage.h"

#include <cstring>
#include <string>

#ifndef QUARNSIM_VERSION
// Used when the build defines no version of its own. A definition from the build must carry its
// quotation marks, because the macro initialises the character array below: a bare 1.0 would be a
// number there and would not compile.
#define QUARNSIM_VERSION "1.0"
#endif

namespace quarnsim {

// A const at namespace scope is private to its source file unless an earlier declaration makes it
// extern. The header therefore has to come before these definitions: without its declarations in
// view, the names could not be linked to from elsewhere.
const char kVersion[] = QUARNSIM_VERSION;

// A phrase, not a sentence: printHelp sets it between "quarnsim: " and " (libquarnlib.so)." on one
// line, so it has neither a capital nor a full stop. That line is not wrapped, so a longer purpose
// makes a longer line.
const char kPurpose[] = "set up, inspect and drill the controller simulator";

// The compiler joins the neighbouring literals into one text without adding anything between them,
// so each piece has to bring its own blank at the end: "answers the " and "tool's requests" would
// otherwise run together. The same holds for all the long texts below. The two \n make an empty
// line between the paragraphs. Such a text cannot go through fill as it stands, since fill parts
// words at blanks alone and would count a newline as a character of a word.
const char kDescription[] =
    "quarnsim manages the state of the controller simulator, libquarnlib.so, which answers the "
    "tool's requests in place of a controller and its firmware. The state is one JSON file: "
    "controllers, enclosures, drives, the configuration, the event log, the battery, background "
    "operations and a virtual clock. A missing state file stands for the built-in default system: "
    "one controller with two enclosures and a mix of SAS and SATA drives.\n"
    "\n"
    "Every command reads the state, changes it and writes it back whole, under the lock every "
    "user of the state holds, whatever name it reaches the state by (the state file itself is "
    "locked too), so quarnsim may run while the tool does. A state that no name leads to any more "
    "(reached through a bind mount of the file, once a save through its other name replaced it) "
    "is refused (\"the state file was replaced through another name\"): nothing saved there would "
    "stay. A save replaces the file at once with "
    "a complete new copy, except for a state with more than one name or with extended attributes "
    "of its own, which is written in place: its older text is kept on disk until the new one is "
    "whole, where a program reaching the state through any of its names finds it and puts it back "
    "after a kill, and a save whose older text cannot be kept so (a full file system, a folder that "
    "takes no new file, a file system without extended attributes for a state of more names) is "
    "refused, the state as it was.";

// Two paragraphs, parted by the pair of \n. Refusal statuses stand in hexadecimal beside their
// conditions, and the details in kCommands repeat some of them (0x32 for a foreign drive that is
// to be given a role, for example), so a changed status has to be followed through both. The
// sentence on spun-down drives has its counterpart in spinDownIdle in sim/spin_down.cpp: it wakes
// a drive whose state is 20, 24, 32 or 64, while for a spun-down drive under a clear or an erase
// it just drops the idle mark.
const char kDrillsIntro[] =
    "Drills make things happen to the simulated hardware as they happen to a controller: the "
    "simulator's firmware changes the drive and array states, starts the hot-spare rebuilds and "
    "logs the events its firmware logs, so failures can be rehearsed with the tool's displays, "
    "event log and exit codes. ENCL:SLOT names a drive as the tool does: the enclosure's device "
    "id and the slot number, or :SLOT for a drive outside any enclosure. --controller N picks the "
    "controller by its place in the state (default 0).\n"
    "\n"
    "A drive takes an array's row (a hot spare's rebuild, an emergency spare's, -PdReplaceMissing, "
    "-PDRbld -Start, a drive -LDRecon -Add adds, a new virtual drive, the destination of a "
    "copyback by -PDCpyBk or on a S.M.A.R.T alert, an import) only as a firmware lets it: a hot "
    "spare that may not stays a spare, and a request is refused with the firmware's status, 0x0D "
    "when the drive is smaller than the array's drives, 0x50 when a virtual drive there is secure "
    "and the drive cannot encrypt, 0x03 when its kind (SAS or SATA, hard disk or solid-state) may "
    "not mix with those of the virtual drive as the controller's mixing settings say, 0x25 "
    "while the drive is cleared, 0x32 while it is securely erased or prepared for removal or "
    "while it is foreign (its foreign configuration imported or cleared first), and 0x4E while "
    "it is locked. A drive becomes a hot spare (-PDHSP -Set, -CfgLdAdd ... -Hsp) or a JBOD "
    "(-PDMakeJBOD, whose refusals the tool reports as 0x01) on the same terms of work, foreign "
    "configuration and lock, and a locked drive is not cleared either (0x4E). A global hot spare "
    "asks no more: it serves whichever arrays it fits when a row is lost. A spare dedicated to "
    "arrays is made only for arrays it could serve: each must bear a loss (its first virtual "
    "drive RAID 1, 5 or 6; else 0x03) and the drive must pass the row rule for it, 0x0D when it "
    "is smaller than the array's drives, 0x03 when its kind may not mix with theirs. It serves an "
    "array only while it could: one an array's change leaves unable to serve it (a migration to "
    "RAID 0, a member removed that was smaller than it, -LDMakeSecure when it cannot encrypt) "
    "loses that array, and with none left it is a global spare. A drive with a standing "
    "S.M.A.R.T alert is the last choice for an array's data: a spare's or an emergency spare's "
    "rebuild takes a drive without one first, and a stale member put back with one gives its row "
    "to such a spare; it serves only where it is the only one (its alert still standing), and "
    "neither a S.M.A.R.T copyback nor a revertible spare copies anything onto it. "
    "A drive that joins "
    "a secure virtual drive, however it joins, is secured with the controller's key; a secured "
    "drive that joins a group which is not secure (a plain virtual drive's row, however it "
    "joins, or a JBOD), or that becomes a hot spare while a key the controller does not hold "
    "secures it (one let go, or another since), is repurposed: its security, and with it its "
    "data, is erased (Instant secure erase done on PD logged, before Hot spare created), as "
    "-Force agrees to. The key stays while drives need it: "
    "-DestroySecurityKey is refused with 0x4B while a secure virtual drive exists, of the "
    "configuration or of a foreign one, and with 0x32 while a hot spare or another drive the key "
    "secured holds a role. A spun-down "
    "drive taken into use (a member, a copyback's destination, a JBOD) or put to work (a clear, "
    "a secure erase) spins up first, its Drive spun up logged before its work starts. "
    "-LDRecon -Rmv takes one drive out at a time when the data fits on the drives that stay, "
    "each of them then holding more of it as far as the array reaches, else it is refused with "
    "0x0D. While a reconstruction or an expansion runs, no new virtual drive joins its array "
    "(0x1D), and -LDMakeSecure secures the drives -LDRecon -Add adds with the members (0x32 when "
    "one of them cannot encrypt).";

// The dates here are worked out from the seconds beside them, so neither can change alone. Counted
// from 2000-01-01, 0xFF000000 is 4278190080 seconds, or 49516 days and 7680 seconds, which gives
// 2135-07-28 02:08:00. The last 32-bit value, 4294967295, is 49710 days and 23295 seconds, which
// gives 2136-02-07 06:28:15. The passage on spin-down describes spinDownIdle in sim/spin_down.cpp,
// where the spin-down time is a number of minutes and hot spares have a setting of their own that
// excludes them.
const char kClockIntro[] =
    "Background operations (rebuilds, copybacks, clears, initialisations, consistency checks, "
    "reconstructions, patrol reads, learn cycles) run on a virtual clock kept in the state, a "
    "32-bit count of seconds. It stands still until it is moved: by a number of seconds at once, "
    "as tests do, or by the wall clock while it runs. A controller reads it as its own clock, "
    "moved to the time -AdpSetTime set: its time reads, event stamps and schedules (the start "
    "times they show and when they run) all go by that time. The controller keeps 32-bit seconds since "
    "2000-01-01 and stamps an event from 0xFF000000 on as seconds since its reboot: -AdpSetTime "
    "refuses (0x03) a time before 2000 or from 2135-07-28 02:08:00 on, whose events it could not "
    "date. A controller clock that runs on to the end of its 32 bits (2136-02-07 06:28:15) stays "
    "there, where a schedule comes no more; a schedule held there takes its next time from the "
    "clock again when the time is set: the patrol read's a delay on in Auto mode, the scheduled "
    "check's its delay on (an hour when continuous), the learn's a learn period on; a time still "
    "ahead stays. "
    "What the settings schedule runs on it too: "
    "the patrol read in Auto mode (first a delay after the clock first moves); each due "
    "scheduled consistency check, which checks its virtual drives and logs their events (the "
    "schedule counts as completed only the checks that complete, not one stopped or one of a "
    "virtual drive deleted meanwhile; a virtual drive deleted or cleared is excluded no more, "
    "and a run leaves it unchecked, so a later one with its target id is neither excluded nor "
    "checked unasked); the battery's learn cycle with Auto Learn Mode enabled, "
    "which starts the learn delay after its scheduled time (the Next Learn time) and moves that "
    "time on by the learn period, skipping a learn the pack cannot take; and the copyback of a "
    "drive's S.M.A.R.T alert (see drive predict); with spin-down of unconfigured drives on, each "
    "unconfigured good drive and hot spare (unless their spin-down is disabled) that stays idle for "
    "the spin-down time spins down, logged, and spins up again once it is taken into use. A move "
    "costs what happens in it, not its length: the runs of a patrol read that repeats alone are "
    "counted at once. One table of the firmware says what each operation needs and what it may "
    "not run beside, and every start passes it, the controller's own (a spare's rebuild, a drive "
    "put back that rebuilds, a S.M.A.R.T copyback, a background initialisation, a learn) as well "
    "as the tool's: a start the table forbids is refused with the firmware's status (0x3F beside "
    "a copyback, 0x1D beside a reconstruction, 0x17 beside a check, 0x18 beside an "
    "initialisation or a background initialisation, 0x25 onto a drive being cleared, 50 where a "
    "state does not allow it or beside a virtual drive's secure erase; a reconstruction only of "
    "an Optimal virtual drive, and no deletion or clear of the configuration under one), and the "
    "controller's own work waits until the table lets it start (a spare's rebuild or a drive put "
    "back waits for a reconstruction to end, a S.M.A.R.T copyback for a check). A copyback and a "
    "background initialisation do not run together, whichever came first. The patrol read reads "
    "only the drives of Optimal virtual drives under no check or initialisation, passes over "
    "virtual drives of solid-state drives alone while Patrol Read on SSD Devices is Disabled, "
    "and does not start (0x58) when no drive is left to read. After every change (a request, a drill, a clock "
    "step) what may no longer run ends with its event, after the change that ended it: failed "
    "where what it ran on lost its data (an initialisation, a reconstruction or a copyback of an "
    "Offline virtual drive, a copyback whose source fails or is pulled, a clear of a drive that "
    "fails, a reconstruction that moved no data yet whose added drive fails or is pulled or whose "
    "new level could not bear the members lost: a migration to a level of less redundancy then "
    "leaves the virtual drive as it was, Degraded), aborted where it cannot go on (a check or a "
    "background initialisation of a Degraded drive, the work on a virtual drive deleted or "
    "cleared, logged before the deletion). Once a reconstruction has moved data, a loss is judged "
    "by the layout of each part of its virtual drive, the part already rewritten by the new "
    "layout and the rest by the old, and the virtual drive takes the worse state of the two: "
    "where both bear the loss the reconstruction goes on degraded (a drive it adds holds its row "
    "of the new layout as a member does: one that fails is Failed in it, for a spare once the "
    "reconstruction completes; one pulled leaves it empty and, put back, takes it again Offline "
    "and rebuilds once the reconstruction completes, waiting there as the row's stale member "
    "while automatic rebuild is off); where one cannot, it "
    "fails and the virtual drive is Offline for good, its data lost: no spare, drive put back or "
    "-PDOnline brings it back, and it can only be deleted. A drive that leaves a virtual drive "
    "whose reconstruction has moved data carries that state: the foreign configuration it offers "
    "is Offline and not imported (0x3B). A reconstruction's removal keeps the virtual drive's size, and a drive "
    "it takes out that failed meanwhile stays Unconfigured Bad. The row it takes out goes, whatever becomes of "
    "its drive meanwhile (failed, pulled, put back, marked missing), and the rows after it move up: a member "
    "pulled meanwhile takes its row of the new layout when put back, and the drive taken out is no member any "
    "more. A copyback's target shows state "
    "32, Copyback, and is handed to no other use; a copyback that fails or is aborted gives it "
    "back as it was, the hot spare it was (global or dedicated) or, for a revertible spare's "
    "copy back, the new drive in the lost row's slot, which takes that row and rebuilds it "
    "(one stopped by -PDCpyBk -Stop leaves it Unconfigured Good). Whenever a degraded array and a hot spare it may use "
    "meet (a spare set, a spare put back, one a copyback frees, a degraded array imported, automatic "
    "rebuild turned on), the "
    "spare takes the lost row (a failed, missing or -PDOffline member's, the row lost first "
    "first, in the order the rows were lost; not that of a drive -PdReplaceMissing placed for "
    "-PDRbld) and rebuilds, while the controller rebuilds automatically. Of the spares that may "
    "take a row, the one that fits it best takes it: a spare dedicated to its array before a "
    "global one, then one with enclosure affinity (-PDHSP -Set -EnclAffinity) in the lost "
    "drive's enclosure, then the smallest, so that the larger ones are left for the rows that "
    "need them. With emergency spares of unconfigured good drives on (-AdpSetProp ENABLEEUG 1), "
    "the smallest unconfigured good drive that may take the row serves when no hot spare does. "
    "The other two emergency spare settings, ENABLEESMARTER (an emergency spare for a "
    "S.M.A.R.T alert) and ENABLEEGHSP (global hot spares as emergency spares), are kept and "
    "shown but change nothing here. No spare goes to a virtual drive that lost its data in any of its "
    "spans, and a rebuild or copyback there ends failed. A new "
    "RAID 5 of five drives a span or more (RAID 6: seven) starts a background initialisation by "
    "itself; it stops on a Degraded drive and starts again once the drive is Optimal, and "
    "-LDBI -Abort, or an initialisation, ends it for good.";

// One row for each form of a command: its group, the synopsis, a short summary and a longer
// detail, which is an empty string for a few. printHelp prints the synopsis and the summary, rows
// of one group in table order. The limits on direct drives in the init detail follow from its PHY
// rule: there are eight PHYs, the first two enclosures take four each, and the last attached one
// can give up three of its four. No enclosure leaves 8, one leaves 4 + 3 = 7, and two or more
// leave 0 + 3 = 3.
const CommandUsage kCommands[] = {
    {Group::kSetup,
     "init [--controllers N] [--enclosures E] [--drives M] [--direct D] "
     "[--kinds mix|sas-hdd|sas-ssd|sata-hdd|sata-ssd|sas-fde] [--size BLOCKS|NG|NT]",
     "replace the state with a new system",
     "Writes a new system: N controllers (default 1), each with E enclosures (default 2) and M "
     "drives (default 8), D of them outside any enclosure (default 1), of the kinds given (default "
     "a mix of SAS and SATA hard disks and solid-state drives; sas-fde gives self-encrypting SAS "
     "hard disks, FDE capable, which the mix leaves out), each of its model's size or of the "
     "size given in 512-byte blocks or in decimal gigabytes (G) or terabytes (T). The first two "
     "enclosures are attached through four of the controller's eight PHYs each, the others behind "
     "them; each drive outside the enclosures takes a PHY of its own, past the enclosures' or the "
     "last ones, of which the last attached enclosure gives up all but one: at most 8 such drives "
     "with no enclosure, 7 with one, 3 with more. Each controller has the SSD cache feature (the "
     "cache byte of its OEM record), so -CfgLumidexAdd makes cache drives of solid-state drives, "
     "together no larger than the room the adapter reports (Max Configurable Lumidex Size, 512 "
     "GB; Current Size of Lumidex is what they take): a cache drive that would be larger takes "
     "what room is left; an import whose cache drives do not fit that room beside the controller's "
     "own is refused whole (0x03), and so is a reconstruction that would grow a cache drive past it. quarnsim set /controllers/N/oem/lumidex 0 takes the feature "
     "away: the adapter then reports no room for them (Max Configurable Lumidex Size: 0 GB), the "
     "tool refuses them and an import of one is refused (0x02)."},
    {Group::kSetup, "fault TARGET STATUS [COUNT|always] [--controller N]",
     "make the next COUNT requests to TARGET fail with STATUS",
     "TARGET is a direct-command opcode (such as 0x01010000), ctrlinfo, ctrllist, init, pd (every "
     "pass-through) or pd:SCSIOPCODE. COUNT defaults to 1; always fails every such request. "
     "--controller N limits the fault to controller N."},
    {Group::kSetup, "fault clear", "remove every fault", ""},
    {Group::kSetup, "set JSON-POINTER JSON-VALUE", "write a value into the state",
     "Writes the value (a bare word is a text) at the place the JSON pointer names, for what the "
     "other commands do not reach. The state changes as written and no event is logged: the "
     "drills make things happen as the firmware would. A value of a kind or range the simulator "
     "cannot read there is refused, and so are an object with a repeated key and a value that "
     "would nest the state deeper than 64 levels; the file is then left as it was. A change of "
     "the controller properties or of a virtual drive, through whatever pointer, advances its "
     "sequence number, as a change by the firmware does, so that a write built on an earlier read "
     "is refused. A sequence number never moves back: a newer one the value gives (less than half "
     "the numbers ahead) is taken, an older or equal one is not, and an edit that would change "
     "nothing but to an older number is refused. Nor does an event log's counter, the next "
     "sequence number it gives (events/nextSeq): an edit that would lower it, through whatever "
     "pointer, is refused, so that no number is given twice; and a counter an edit sets leaves "
     "room for a full log (its capacity, 4096 events unless events/capacity says otherwise) below "
     "4294967295. The log never starts its numbers again at 0: at its last number, 4294967294, "
     "the counter holds, and each later event takes that number in the place of the one before it."},
    {Group::kSetup, "show [JSON-POINTER]", "show the system, or the state at JSON-POINTER as JSON",
     "Without a pointer: the clock, and for each controller its drives, virtual drives, background "
     "operations with their progress and its battery, states by name beside their numbers. With a "
     "pointer: the JSON value there, for scripts; the empty pointer \"\" gives the whole state."},
    {Group::kSetup, "event CODE CLASS DESCRIPTION [--locale L] [--type T] [--args HEX] [--controller N]",
     "log an event and print its sequence number",
     "Appends an event to the controller's log, stamped as the controller's own are: by the "
     "virtual clock, moved to the controller's time once -AdpSetTime set it. CLASS is 0 "
     "information, 1 warning, 2 critical or 3 fatal (128 to 255 for the negative classes); "
     "--locale gives the locale bits (default 0x20, controller), --type the argument type and "
     "--args its argument bytes in hexadecimal (at most 96)."},
    {Group::kDrill, "drive fail ENCL:SLOT [--controller N]",
     "the drive fails; its array degrades and a hot spare starts rebuilding",
     "An array member fails: its virtual drive goes Degraded (or Offline), a hot spare that may "
     "take the member's row, dedicated to the array first, else a global one, takes the member's "
     "place and starts rebuilding, and the "
     "failed drive becomes Unconfigured Bad. Without a spare the drive stays in the array as "
     "Failed until one comes. A hot spare or an unconfigured drive that fails becomes Unconfigured "
     "Bad, and a foreign drive that fails leaves its foreign configuration. Redundancy is judged "
     "per span and a virtual drive takes its worst span's state: a "
     "mirror set (RAID 1, a mirror of four, each span of a RAID 10) loses its data only with both "
     "drives of a pair, a RAID 5 span with two drives, a RAID 6 span with three (one lost is "
     "Partially Degraded), a RAID 0 with one. A span with no redundancy left stays lost: its "
     "rebuilds fail, their drives go Offline, and nothing rebuilds it (no spare, no drive put into "
     "its slot, no -PDRbld) until a member is forced online with -PDOnline or comes back; a drive "
     "whose rebuild failed so waits Offline in its row and, while the controller rebuilds "
     "automatically, rebuilds once its span can be rebuilt again. The work on the drive "
     "ends with it (a rebuild, a copyback to or from it, a clear), logged as failed. A write-back "
     "virtual drive that goes Offline keeps the data "
     "of its cache as preserved cache (-GetPreservedCacheList, -DiscardPreservedCache) until it "
     "comes back, the cache is discarded, or the drive is deleted or the configuration cleared; "
     "while the controller keeps any, -AdpAllInfo says Any Offline VD Cache Preserved: Yes and no new "
     "configuration is made: a new virtual drive (-CfgLdAdd, -CfgAllFreeDrv) and a foreign import "
     "are refused with 0x54. A failed drive stays Unconfigured Bad when its array "
     "goes (-CfgLdDel, -CfgClr) and, while the controller keeps the drives' fail history (Maintain "
     "PD Fail History, on by default), when it is pulled and put back."},
    {Group::kDrill, "drive remove ENCL:SLOT [--controller N]", "pull the drive from its slot",
     "The drive leaves the controller's drive list. An array member goes missing: a hot spare "
     "takes its place and rebuilds, else its array row stays empty (until a spare comes) and its virtual drive "
     "degrades, and the drive carries its configuration away (its array, row and virtual "
     "drives, and the array's sequence number it was last written with: the controller raises "
     "an array's number at each change its members present take, a virtual drive on it coming "
     "into use or changing in use, a member lost in its row while it stays in use, a row "
     "taken by a drive (a spare, a drive made good, a member back) while it is in use, and "
     "writes it to them; a drive that leaves while a virtual drive on its array stays in use, "
     "or that was placed in the row to be rebuilt and holds none of its data, carries none as "
     "its data's, but its record still tells the number it was written with, and names the "
     "drive in each row). A hot "
     "spare pulled from its slot is a spare "
     "no longer; a JBOD carries its JBOD state away. The work on the drive ends with it, logged as failed."},
    {Group::kDrill, "drive insert ENCL:SLOT [--controller N]", "put a pulled drive back into its slot",
     "The drive last pulled from the slot comes back as its configuration and data allow. A member whose array row is still "
     "empty takes it back: Online when its data is current, which is when it carries the "
     "array's number, wherever it has been meanwhile (a RAID 0 member pulled, or taken offline, "
     "and put back, the last drive out of a RAID 1; a drive -PdReplaceMissing placed in the row "
     "holds none until it is rebuilt); the event log says what happened, never whether a drive "
     "is current. "
     "else, when its virtual drive is not Offline and the controller rebuilds automatically (its "
     "auto rebuild setting, on by default), it rebuilds; otherwise it waits, Unconfigured Good, "
     "as its array's stale member and rebuilds into its row once the array can be rebuilt (the "
     "first drive out of a RAID 1 put back before the other) while the controller rebuilds "
     "automatically, unless it is put to another use first or a spare took its row. A "
     "member whose array the controller no longer has (its virtual drives deleted, the "
     "configuration cleared while it was out) is Unconfigured Good and Foreign; a stale member "
     "present at the deletion or the clear carries nothing, as the controller writes its "
     "configuration to the drives present, and nor does one put back into an array whose row "
     "a reconstruction took out meanwhile, which offers the array as it was as foreign once the "
     "controller no longer has it. A configuration belongs to the "
     "controller that last wrote it: a drive whose configuration another controller wrote (made "
     "there, or imported there, which writes it to the drives as that controller's own) is "
     "Foreign here too, never a member, and this controller's virtual drives stay as they were, "
     "their preserved cache kept until it is discarded. A drive moved to another controller and "
     "back with nothing written there (it was not imported, given a role, cleared or erased there) is still "
     "this controller's: it takes its row back as a drive put back does (a reconstruction's "
     "added drive its row of the new layout), and a hot spare is the spare it was when the "
     "controller restores hot spares on insertion (a dedicated one while an array it served is "
     "still there); one whose foreign configuration was cleared there carries nothing. "
     "The drives of one configuration form a foreign configuration, which -CfgForeign "
     "scans, previews, imports or clears. It is built from the newest record its drives carry "
     "(the one written with the highest number), whichever came first, and of two drives "
     "carrying one row the newer is its member, even one that was still rebuilding it (the "
     "first there at a tie); a drive whose row the newest "
     "record gives another drive is no member either. The other is set aside, keeps what it "
     "carries and is the member once the row's holder is "
     "gone; like a member it is given no role meanwhile (0x32, as below), and an import or a "
     "clear leaves a drive set aside carrying nothing. Its virtual drives "
     "take the states their members give them (a drive older than the newest of its array's, "
     "or carrying no number, missed writes: it counts as lost and rebuilds after the import); one left "
     "Offline is not imported (0x3B). A foreign drive is a member of its foreign configuration "
     "only while the configuration is on it: failed, cleared or securely erased it carries none "
     "any more, and it becomes no hot spare, JBOD, copyback destination or member of another "
     "array (0x32) until the configuration is imported or cleared. Foreign configurations carry "
     "no spares: a dedicated spare moved with its array comes up Unconfigured Good, and so does "
     "a dedicated spare put back whose arrays the controller no longer has. A failed drive stays Unconfigured Bad while the controller "
     "keeps the fail history; a pulled hot spare is one again when the controller restores hot "
     "spares on insertion. A JBOD is a JBOD again (on another controller too): no emergency "
     "spare takes the host's disk. A drive that drive security secured lost its power: it comes back "
     "locked, and the controller opens it when it holds the key that secured it (a key change "
     "moves the secured drives to the new key). Else it stays Secured and Locked, by a foreign "
     "key, and keeps what it carries hidden: it takes back neither its row nor its place as a "
     "spare, offers no foreign configuration and joins no new virtual drive. Once a key opens it "
     "(the controller's key created or changed back to the one that secured it, or that key "
     "given with -CfgForeign ... -SecurityKey) it is Unlocked where it stands and takes back its "
     "row or its spare's place, or offers its configuration, as if it had been put in now; an "
     "instant secure erase (-PDInstantSecureErase) frees it instead, erasing what it carries."},
    {Group::kDrill, "drive replace ENCL:SLOT [--controller N]", "swap the drive for a new one of the same model",
     "The drive in the slot, or the one last pulled from it, gives way to a new drive of the same "
     "model with a serial number (which carries the controller's place, so that no other "
     "controller's new drive has it) and WWN of its own, no errors and no configuration. It comes up "
     "Unconfigured Good, or rebuilding into the array row its slot left empty. When a "
     "revertible hot spare rebuilt the row of the failed drive in that slot and copyback is "
     "enabled (the controller property copybackDisabled off, as by default), the spare copies "
     "its data back onto the new drive once its rebuild is done: the copyback runs on the virtual "
     "clock with its events, then the new drive takes the row and the spare is the hot spare it "
     "was, dedicated to those of its arrays that still stand (one left with none is Unconfigured "
     "Good). A copyback cut short (its target failed or pulled) is tried again once a good drive "
     "is back in the slot. The row owes the copy back for as long as it stands, whatever becomes "
     "of the spare: pulled and put back, moved to another controller and back, or taken offline "
     "and online again, it copies its data back once it holds the row online again; gone from the "
     "row (failed, offline, pulled or moved away), the new drive in the slot takes the row and "
     "rebuilds it, as a failed drive made good there (-PDMakeGood) does. The debt ends with the "
     "row (its virtual drives deleted, the configuration cleared, ...): no drive later made on "
     "the spare is copied anywhere, and a configuration restored from a file (-CfgRestore) "
     "brings back the arrays, virtual drives and spares the file holds but no copy back, which "
     "it does not hold: the spare restored in the failed drive's row stays a member."},
    {Group::kDrill, "drive move ENCL:SLOT --to M [--controller N]", "move the drive to the same slot of controller M",
     "The drive in the slot, or the one last pulled from it, is pulled (as drive remove does) and put "
     "into the same slot of controller M, which must be empty (drive remove --controller M "
     "empties it), under a device id that controller does not use. A member comes up there "
     "Foreign with its configuration (a spare that took its row there as it left writes nothing "
     "on it), judged by the number it carries, as on the first controller: moving every drive "
     "of a virtual drive makes a foreign configuration of it, and a drive moved away and back "
     "after its array took writes without it is stale. "
     "A drive whose configuration is controller M's own (it came from M and was not imported "
     "elsewhere) takes its row back there instead, as drive insert tells; one imported "
     "elsewhere carries the importing controller's configuration and is foreign on M. A "
     "moved drive lost its power as a pulled one does: a drive that drive security secured comes "
     "up locked unless the controller holds the key that secured it, and the configuration a "
     "locked drive carries stays hidden there (-CfgForeign -Scan does not find it) until a key "
     "opens the drive: the controller's own, or the key that secured it given with -CfgForeign "
     "... -SecurityKey, after which the configuration is offered as foreign. A secure foreign "
     "configuration is imported only onto a controller that holds a key (else 0x4F, which the "
     "tool reports as FW does not have Security key), and its drives are then kept under that "
     "key. An instant secure erase frees a locked drive."},
    {Group::kDrill, "drive predict ENCL:SLOT [--controller N]",
     "the drive reports a predictive failure (a S.M.A.R.T alert)",
     "The drive's predictive-failure count goes up by one, which the tool shows as a S.M.A.R.T "
     "alert, and the event is logged; its sequence number becomes the drive's last "
     "predictive-failure event. When the drive is an online array member and copyback on "
     "S.M.A.R.T error is on (SMARTCpyBkEnbl, or SSDSMARTCpyBkEnbl for a solid-state drive, and "
     "copyback not disabled), the controller's next poll of the drives (its predictive fail poll "
     "interval later, or as soon as a hot spare comes) copies the drive onto a hot spare: one dedicated to its array, "
     "else a global one, that may take the member's row (its size, its security, its kind) and "
     "has no S.M.A.R.T alert of its own, which leaves the spares. The "
     "copyback runs on the virtual clock with its events; then the spare takes the member's row "
     "online and the member is Unconfigured Good, its alert still shown. The alert stands: raised "
     "while the drive rebuilds, while copyback on S.M.A.R.T error is off or while the table keeps "
     "the copyback from starting (beside a check, an initialisation or a reconstruction), it is "
     "acted on at the first poll that finds the member online, the setting on and such a spare. It "
     "stands until it is served, by a copyback that completes or one a request stops: a copyback "
     "that fails (its destination pulled or failed) leaves the member with its alert, and the next "
     "poll copies it onto another spare. A copyback stopped is not started again, and its target "
     "is the hot spare it was, dedicated to those of its arrays that still stand (one left with "
     "none is Unconfigured Good)."},
    {Group::kDrill, "battery fail [--controller N]", "the battery fails",
     "The battery stays present but reports the status of a dead pack, which the tool shows as "
     "Non Operational: it needs replacing, its capacity is low and its charge gone; a learn cycle "
     "in progress ends failed (Battery relearn failed, and the status shows Learn Cycle Status "
     "Failed), and until the pack is replaced none starts: -BbuLearn is refused "
     "(status 0x32) and the learn schedule skips its learns. Write-back virtual drives write through until the battery is replaced "
     "(as they do during a learn cycle), unless their policy keeps the write cache with a bad one."},
    {Group::kDrill, "battery replace [--controller N]", "a new, charged battery takes the old one's place",
     "The new pack is operational and fully charged, made on the virtual clock's date, with its "
     "next learn cycle (the Next Learn time) one learn period away."},
    {Group::kClock, "clock +SECONDS", "move the virtual clock forward",
     "Background operations that end within the time complete, as they would have on the "
     "controller: one after another in the order they end, what each end changes and the "
     "events it logs carrying the moment it ended. A running clock goes on from the new time."},
    {Group::kClock, "clock run [--speed FACTOR]", "let the virtual clock follow the wall clock, FACTOR times as fast",
     "From then on every request the tool sends, and every quarnsim command, first moves the "
     "virtual clock by the wall time passed since, times FACTOR (default 1, at most 1000000, "
     "fractions allowed). No program runs in between: a rebuild, an initialisation or a learn "
     "cycle moves on while the tool's progress display is watched."},
    {Group::kClock, "clock stop", "freeze the virtual clock where it stands", ""},
};
// Taken from the table itself, so adding or removing a row needs no second edit. The division
// works just where the whole array is in view, as here; code that knows the table by a declaration
// without a size cannot do it and needs this constant. The value is fixed at compile time, so it
// does not depend on the order in which static objects are initialised. The other counts below
// work the same way.
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

// The name holds all spellings of an option in one string, as listing prints it unchanged and
// measures it as a whole. "-h, --help" and "--version" are both short enough to share a line with
// their texts at the indent printHelp passes.
const NamedText kOptions[] = {
    {"-h, --help", "print the usage and exit (also after a command)"},
    {"--version", "print the version and exit"},
};
const size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The codes are strings because the table shares its type, and so its printing, with the other
// lists. The text of 1 also makes a promise, that nothing changed: a command that ends with it
// must have left the state as it was.
const NamedText kExitStatus[] = {
    {"0", "success"},
    {"1",
     "the simulated system refuses: no such controller or drive, or a drive or battery in a "
     "state the event cannot happen to; nothing changed"},
    {"2", "a wrong command or argument, or a state file that cannot be read or written"},
};
const size_t kExitStatusCount = sizeof kExitStatus / sizeof kExitStatus[0];

// The default state file named in the first row is named again in kFiles, so the two have to
// change together. The same goes for the range and default of the lock wait, which are written out
// as words here and are not taken from any constant. These texts are printed through fill, which
// wraps them anew, so where a literal is split in the source has no effect on the lines the user
// sees. A row must not contain a newline.
const NamedText kEnvironment[] = {
    {"QUARNLIB_SIM_STATE",
     "the state file (default: quarnlib-sim.json in the current folder), the user's own regular "
     "file. The state holds key digests and stays private: a save leaves it readable by its "
     "owner alone, and a state that others may use and that cannot be made private is not written. "
     "Anything else at the path is refused before the lock is taken, by every command and by the "
     "tool's requests: a symbolic link (\"a symbolic link\"), which is not followed, a FIFO, a "
     "device or a folder (\"not a regular file\"), and another user's file (\"owned by another "
     "user\"), into which no other user's state goes"},
    {"QUARNLIB_SIM_TRACE",
     "a file to which the simulator appends one line per request: opcode, mailbox, length, "
     "direction and status"},
    {"QUARNLIB_SIM_TRACE_DATA",
     "when set, trace lines also show the data sent to the controller in hexadecimal, each byte "
     "of a key or pass phrase as **"},
    {"QUARNLIB_SIM_LOCK_WAIT",
     "seconds to wait for the state file's lock, a whole number from 0 to 3600 (default 30); any "
     "other value is refused. A program waits that long once: after a wait ran out, its later "
     "requests try the lock once each until they have it. A state with more than one name is "
     "written in place, and its save waits as long for another program's lock of the file, then "
     "fails with the state as it was; that wait too comes once a program, whose later saves then "
     "try once each until one goes through. A change that cannot be saved fails as the firmware "
     "refused it, and the program says why once on standard error"},
    {"QUARNLIB_SIM_FOLLOW_CLOCK",
     "when set, the simulator's virtual clock moves with the clock of a program that hands it "
     "its own (the Windows programs' simulated clock)"},
};
const size_t kEnvironmentCount = sizeof kEnvironment / sizeof kEnvironment[0];

// These rows are not part of what printHelp prints. The library's name is written out here, in
// kDescription and in the second line of printHelp's output, so a rename touches all three. STATE
// and <triplet> are placeholders to be read as such, not literal names.
const NamedText kFiles[] = {
    {"quarnlib-sim.json", "the state file in the current folder, when QUARNLIB_SIM_STATE names none"},
    {"STATE.lock",
     "the lock beside the state file, held by every program while it reads or changes the state, "
     "and private to its user like the state; another user's lock, or anything but a regular file "
     "there, is refused. Where it cannot be opened or made (a folder that is not writable), the "
     "state can be read but not saved, and a save says which of the two it was"},
    {"libquarnlib.so",
     "the simulator, in the tool's private library folder (/usr/lib/<triplet>/tarnix/ in the packages, "
     "lib/tarnix/ under another prefix; beside the tool in the build folder). The tool looks for the "
     "library in its own folder, then in that private folder, then through the system's search "
     "(LD_LIBRARY_PATH, the folders ldconfig knows), never in the working folder"},
};
const size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

// The rows form one session, each building on those before it. The init makes four drives, none of
// them direct, so they fill slots 0 to 3 of enclosure 252; slots 0, 1 and 2 become the RAID 5 and
// slot 3 its spare. The clock is set running before drive 252:1 fails, so that the rebuild moves
// on while it is watched, and the progress is asked of 252:3, the spare, not of the failed drive.
// A change of a slot, of the drive count or of the order has to be carried through the later rows.
const NamedText kExamples[] = {
    {"quarnsim init --enclosures 1 --direct 0 --drives 4 --kinds sas-hdd",
     "a controller with four SAS disks in slots 0 to 3 of enclosure 252"},
    {"Tarnix -CfgLdAdd '-r5[252:0,252:1,252:2]' -a0", "a RAID 5 of three of them"},
    {"Tarnix -PDHSP -Set -Dedicated -Array0 '-PhysDrv[252:3]' -a0", "the fourth as its dedicated hot spare"},
    {"quarnsim clock run --speed 60", "a minute of controller time per second"},
    {"quarnsim drive fail 252:1", "a member fails; the spare starts rebuilding"},
    {"Tarnix -PDRbld -ShowProg '-PhysDrv[252:3]' -a0", "the rebuild's progress, as often as wanted"},
    {"Tarnix -AdpEventLog -GetEvents -f events.txt -a0", "the events the failure logged"},
    {"quarnsim show", "every state at a glance"},
};
const size_t kExampleCount = sizeof kExamples / sizeof kExamples[0];

// Gives the heading for a group's section of the help, without the colon, which printHelp adds.
// The result points to a string literal, so it stays valid for the whole run and is not to be
// freed.
const char* groupTitle(Group g) {
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a group is added. Such a group also needs its place in the list inside printHelp.
    switch (g) {
    case Group::kSetup: return "Commands";
    case Group::kDrill: return "Drills";
    case Group::kClock: return "Clock";
    }
    // Reached just by a value that matches none of the cases above. The caller gets an empty text
    // instead of a null pointer, so it can hand the result to a %s as it is.
    return "";
}

namespace {

// The most columns a wrapped line may fill, indentation included. A full line thus stops one short
// of the usual 80 columns, so a terminal of that width does not wrap it once more.
constexpr size_t kWidth = 79;

// The short form of what kDrillsIntro says about ENCL:SLOT and --controller, for the help alone. A
// change of that notation or of the default controller has to be made in both. It goes through
// fill and so holds no newline.
const char kDrillsNote[] =
    "ENCL:SLOT is a drive's enclosure device id and slot number (:SLOT outside any enclosure); "
    "--controller N the controller's place in the state (default 0).";

// Writes `text` filled to the width, each line after `indent` blanks; with
// `first` columns already written the first line goes on from there.
void fill(FILE* out, const char* text, size_t indent, size_t first) {
    // Counts the columns already filled on the current line, which is also the position, from 0,
    // where the next character goes. It is kept by hand from the lengths written, one byte taken
    // as one column. That holds for plain ASCII texts; a character of several bytes would be
    // counted too wide and its line broken too early.
    size_t column = first;
    const char* p = text;
    // Says that fill has put no word on the line yet, whatever the column: indentation or a name
    // written by the caller may already take up part of it. The first word then goes exactly where
    // the column stands, with no blank added before it.
    bool lineEmpty = true;
    // A `first` of 0 means a fresh line, which gets its indentation here. Any other value means
    // the caller has already brought the line to that column: 2 for a synopsis, whose further
    // lines then hang at 6, or the indent itself for a list text that starts beside its name.
    if (column == 0) {
        fprintf(out, "%*s", static_cast<int>(indent - column), "");
        column = indent;
    }
    // Each round handles one part of the text: skip the blanks, measure the part, break the line
    // if it does not fit, write it. Runs of blanks in the text therefore shrink to one, and the
    // line breaks depend on the width alone.
    while (*p) {
        while (*p == ' ') ++p;
        // Blanks at the end of the text leave nothing to write, and stopping here keeps them from
        // becoming a separator. Past this point the part begins with a character other than a
        // blank, so its length is at least 1 and every round moves forward.
        if (!*p) break;
        // An optional part "[--kinds A|B]" stays on one line.
        size_t len = 0;
        // Measures up to the next blank outside brackets; the depth goes up at [ and down at ], so
        // nested brackets work too. In "[COUNT|always] [--controller N]" the first part closes at
        // its 14th character, and the blank after it, at depth 0, ends it. In the second part the
        // blank before N stands at depth 1 and is passed over, which gives one part of 16
        // characters. A [ that is not closed makes the whole rest of the text a single part, so
        // the brackets in a synopsis have to balance.
        for (int depth = 0; p[len] && (depth > 0 || p[len] != ' '); ++len)
            depth += p[len] == '[' ? 1 : p[len] == ']' ? -1 : 0;
        // The 1 is the blank that would part the word from the one before it. At column 70 a word
        // of 8 characters gives 79 and stays, while one of 9 gives 80 and moves to the next line.
        // A line without a word takes whatever comes, however long: another break could not make
        // it fit, so an overlong part runs past the width.
        if (!lineEmpty && column + 1 + len > kWidth) {
            fprintf(out, "\n%*s", static_cast<int>(indent), "");
            // Follows the blanks just written. If the old value stayed, the next words would still
            // be measured from the end of the previous line, and the text would break again after
            // nearly every word.
            column = indent;
            lineEmpty = true;
        }
        // The separator is written once the word is known to stay on this line, not right after
        // the word before it. A line that is broken therefore ends in a word, without a trailing
        // blank.
        if (!lineEmpty) {
            fputc(' ', out);
            ++column;
        }
        // Written by length, since the part usually ends in the middle of the text with no null
        // character after it. No format string is involved, so a percent sign in one of the tables
        // would come out as it is.
        fwrite(p, 1, len, out);
        column += len;
        lineEmpty = false;
        // Leaves the pointer on the blank that ended the part, or on the text's closing null
        // character, which ends the loop.
        p += len;
    }
    // Closes the last line, even for an empty text. Callers rely on it: whatever they print next
    // starts at column 0, which is why they can pass 0 as `first`, and a further newline of theirs
    // makes an empty line.
    fputc('\n', out);
}

// A titled list: each name, then its text from column `indent` (on a line
// of its own when the name reaches that far).
void listing(FILE* out, const char* title, const NamedText* list, size_t n, size_t indent) {
    // The leading newline leaves an empty line before the title, because the section above has
    // already ended its own last line.
    fprintf(out, "\n%s:\n", title);
    for (size_t i = 0; i < n; ++i) {
        // fprintf returns the number of characters it wrote, here the two leading blanks and the
        // name, which is just the column reached. For "-h, --help" that is 2 + 10 = 12.
        size_t column = static_cast<size_t>(fprintf(out, "  %s", list[i].name));
        // Name and text have to stay at least two blanks apart. At an indent of 16, "-h, --help"
        // reaches 12, and 12 + 2 = 14 fits. At 5, the exit status "0" reaches 3, and 3 + 2 = 5
        // fits exactly. At 8, QUARNLIB_SIM_STATE reaches 20, so its text moves to the line below.
        if (column + 2 > indent) {
            fputc('\n', out);
            // Tells fill that the line is fresh, so that it writes the indentation itself. Padding
            // here as well would indent the text twice.
            column = 0;
        } else {
            // An empty string printed in a field of a given width yields that many blanks. The
            // test above has made sure that `column` is at least 2 below `indent`, so the unsigned
            // subtraction cannot wrap round: after "-h, --help" it is 16 - 12, four blanks.
            fprintf(out, "%*s", static_cast<int>(indent - column), "");
            column = indent;
        }
        // The column is either 0 or `indent` by now, so in both cases the text begins at `indent`,
        // and its further lines line up under the first.
        fill(out, list[i].text, indent, column);
    }
}

}  // namespace

// Writes the short usage: the call forms, the purpose, the commands group by group, the three
// lists and the pointer to the manual. The caller chooses the stream and keeps it, as it is
// neither flushed nor closed here. Nothing but the stream is changed, so the function can be
// called again and gives the same text.
void printHelp(FILE* out) {
    // Laid out by hand and written as it stands. Sent through fill, the blanks that line up the
    // second form under the first would shrink to one.
    fputs(
        "Usage: quarnsim COMMAND [ARGUMENTS]\n"
        "       quarnsim --help | --version\n",
        out);
    fprintf(out, "quarnsim: %s (libquarnlib.so).\n", kPurpose);
    // Fixes both the order of the sections and which groups appear. A group missing from this list
    // would have its commands left out of the help without any message, even if groupTitle knows a
    // title for it.
    const Group groups[] = {Group::kSetup, Group::kDrill, Group::kClock};
    for (Group g : groups) {
        // Built like the heading in listing, an empty line, then the title with a colon, so the
        // command sections and the lists look alike. The two formats are separate and have to be
        // changed together.
        fprintf(out, "\n%s:\n", groupTitle(g));
        // The drill synopses use ENCL:SLOT and --controller without explaining them, so the note
        // comes before the first of them. With an indent of 2 and nothing written yet, it forms a
        // block that starts at the same column as the synopses below it.
        if (g == Group::kDrill) fill(out, kDrillsNote, 2, 0);
        // The whole table is gone through again for each group, so rows of different groups may be
        // mixed in it; just the order within a group shows in the output. With three groups and a
        // table this small, no sorting or index is needed.
        for (size_t i = 0; i < kCommandCount; ++i) {
            if (kCommands[i].group != g) continue;
            // These two blanks are what the 2 passed as `first` in the next call reports. The
            // numbers have to agree, because fill cannot see what was written before and bases its
            // line breaks on the column it is told.
            fputs("  ", out);
            // Starts at column 2 and hangs further lines at 6. For init, the name and the first
            // four options end at columns 6, 24, 41, 54 and 67. The --kinds part is 55 long, and
            // 67 + 1 + 55 is more than 79, so it opens a second line and ends at 61. The --size
            // part needs 61 + 1 + 21 = 83 and opens a third. Brackets kept whole are what prevents
            // a break between an option and its value.
            fill(out, kCommands[i].synopsis, 6, 2);
            // Begins on a line of its own, as fill has ended the synopsis with a newline. Its
            // column, 8, lies past the 6 of a continued synopsis, so the two can be told apart.
            // The row's fourth text is not used here; it is far too long for a short usage.
            fill(out, kCommands[i].summary, 8, 0);
        }
    }
    // The last argument is the column where the texts start. At 16, names of up to 12 characters
    // keep their text beside them, since 2 + 12 + 2 = 16. A longer option would have its text on
    // the line below, with the other rows unchanged.
    listing(out, "Options", kOptions, kOptionCount, 16);
    // No name here fits before column 8, the shortest having 18 characters, so each stands on a
    // line of its own. The texts below them then get 79 - 8 = 71 columns, where an indent wide
    // enough for the longest name would squeeze these long paragraphs into a narrow strip.
    listing(out, "Environment", kEnvironment, kEnvironmentCount, 8);
    // An indent of 5 is made for codes of one character: two blanks, the digit, two blanks. A code
    // of two characters would reach column 4, and 4 + 2 is more than 5, so its text would drop to
    // the next line.
    listing(out, "Exit status", kExitStatus, kExitStatusCount, 5);
    // Stands for all that is left out above: the introductions, the commands' details, the files
    // and the examples. Like the opening lines it is written as it stands, so it has to stay
    // within the width by its own length.
    fputs("\nThe manual page quarnsim(1) tells more, with examples.\n", out);
}

}  // namespace quarnsim
