#!/usr/bin/env python3
"""The explorer's own test: broken states planted with quarnsim set are reported by
the invariant that names them, and the shrunk script still reproduces them.

Usage: planted_test.py BUILD-DIR
"""

import json
import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import explore  # noqa: E402

BUILD = None
INIT = ["quarnsim", "init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"]
INIT2 = INIT[:2] + ["--controllers", "2"] + INIT[2:]
NOISE = [["quarnsim", "clock", "+86400"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"],
         ["quarnsim", "drive", "predict", "252:6"]]
FOREIGN = ('{"guid":"9-9","config":{"arrays":[{"ref":0,"guid":"9-9","drives":[65535,8],"sizeBlocks":2344091648}],'
           '"spares":[],"virtualDrives":[]}}')
R1 = ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"]
JBOD = [["Tarnix", "-AdpSetProp", "-EnableJBOD", "1", "-a0"], ["Tarnix", "-PDMakeJBOD", "-PhysDrv[252:4]", "-a0"]]
# A mirror that lost 252:1, deleted while 252:0 was out: 252:0 brings it back degraded.
IMPORT_DEGRADED = [INIT, R1, ["quarnsim", "drive", "fail", "252:1"], ["quarnsim", "drive", "remove", "252:0"],
                   ["Tarnix", "-CfgLdDel", "-L0", "-a0"], ["quarnsim", "drive", "insert", "252:0"],
                   ["Tarnix", "-CfgForeign", "-Import", "-a0"]]
IMPORT_WITH_SPARE = IMPORT_DEGRADED[:-2] + [["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"]] + IMPORT_DEGRADED[-2:]
OP = '{"kind":"init","target":0,"startedAt":1767603600,"durationSec":600,"paused":false}'

# name, the lines that plant it (after INIT and NOISE), the invariant, words of its message
PLANTS = [
    ("a drive written into two rows",
     [["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"], ["Tarnix", "-CfgLdAdd", "-r1[252:2,252:3]", "-a0"],
      ["quarnsim", "set", "/controllers/0/config/arrays/1/drives/0", "8"]],
     1, "252:0 holds 2 roles"),
    ("a spare that is also a member",
     [["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"],
      ["quarnsim", "set", "/controllers/0/config/arrays/0/drives/1", "13"]],
     1, "252:5 holds 2 roles"),
    ("an initialisation left running beside a check",
     [["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"], ["Tarnix", "-LDCC", "-Start", "-force", "-L0", "-a0"],
      ["quarnsim", "set", "/controllers/0/backgroundOps/-", OP]],
     4, "cc and init run side by side on VD 0"),
    ("a virtual drive Optimal with a failed member",
     [["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"], ["quarnsim", "drive", "fail", "252:1"],
      ["quarnsim", "set", "/controllers/0/config/virtualDrives/0/state", "3"]],
     3, "is not in its spans' state"),
    ("a member smaller than its row",
     [["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"],
      ["quarnsim", "set", "/controllers/0/drives/1/coercedBlocks", "1000"]],
     2, "252:1 of array 0 is smaller than its row"),
    ("a drive's state changed with no event",
     [["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"], ["quarnsim", "set", "/controllers/0/drives/3/state", "1"]],
     5, "252:3 changed state with no event"),
    ("a foreign configuration holding a member",
     [["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"], ["quarnsim", "set", "/controllers/0/foreignConfigs/-", FOREIGN]],
     7, "foreign configuration 9-9 holds 252:0"),
    ("a drive erased and left in a foreign configuration",
     [["quarnsim", "set", "/controllers/0/foreignConfigs/-", FOREIGN.replace("[65535,8]", "[65535,12]")],
      ["Tarnix", "-SecureErase", "Start", "Simple", "-PhysDrv[252:4]", "-a0"], ["quarnsim", "clock", "+86400"]],
     7, "a cleared drive stays in a foreign configuration"),
    ("a SATA drive in a SAS array the mixing settings keep apart",
     [R1, ["quarnsim", "set", "/controllers/0/drives/1/interface", "SATA"]], 2, "array 0 mixes SAS and SATA HDD"),
    ("a locked member", [R1, ["quarnsim", "set", "/controllers/0/drives/1/security/locked", "true"]],
     2, "member 252:1 of array 0 is locked"),
    ("a member of a secure virtual drive that is not secured",
     [R1, ["quarnsim", "set", "/controllers/0/config/virtualDrives/0/encryption", "1"]],
     2, "member 252:0 of secure array 0 is not secured"),
    ("a locked hot spare", [["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"],
                            ["quarnsim", "set", "/controllers/0/drives/5/security/locked", "true"]],
     2, "locked drive 252:5 is a hot spare"),
    ("a spare dedicated to an array that is gone",
     [R1, ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"],
      ["quarnsim", "set", "/controllers/0/config/spares/0/dedicatedTo", "[4]"]],
     1, "hot spare 252:5 is dedicated to an array that is gone"),
    ("a check left running on a Degraded virtual drive",
     [R1, ["Tarnix", "-LDCC", "-Start", "-force", "-L0", "-a0"],
      ["quarnsim", "set", "/controllers/0/config/virtualDrives/0/state", "2"]],
     4, "cc runs on VD 0 in state Degraded"),
    ("a learn cycle left running on a failed battery",
     [["Tarnix", "-AdpBbuCmd", "-BbuLearn", "-a0"], ["quarnsim", "set", "/controllers/0/battery/failed", "true"]],
     4, "a learn cycle runs without a working battery"),
    ("a copyback from a drive no longer Online",
     [R1, ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[252:0,252:5]", "-a0"], ["quarnsim", "set", "/controllers/0/drives/0/state", "16"]],
     4, "a copyback from 252:0 runs"),
    ("a member spun down", [R1, ["quarnsim", "set", "/controllers/0/drives/1/spunUp", "false"]],
     4, "drive 252:1 is in use but spun down"),
    ("a hot spare idle beside a degraded mirror",
     [R1, ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a0"], ["quarnsim", "drive", "fail", "252:1"],
      ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"], ["quarnsim", "set", "/controllers/0/properties/autoRebuild", "true"]],
     15, "stays idle beside degraded array 0"),
    ("work that vanished with no end event",
     [R1, ["Tarnix", "-LDCC", "-Start", "-force", "-L0", "-a0"], ["quarnsim", "set", "/controllers/0/backgroundOps", "[]"]],
     5, "cc on 0 ended with no end event"),
    ("a virtual drive's state event that is not its state",
     [R1, ["quarnsim", "event", "81", "1", "State change on VD 0 to OFFLINE", "--locale", "1"]],
     5, "VD 0's last state event does not give its state"),
    ("a virtual drive's state changed with no event",
     [R1, ["quarnsim", "set", "/controllers/0/config/virtualDrives/0/state", "2"]], 5, "VD 0 changed state with no event"),
    ("a member brought back Online on data it missed",
     [R1, ["quarnsim", "drive", "fail", "252:1"], ["quarnsim", "clock", "+60"],
      ["quarnsim", "set", "/controllers/0/drives/1/state", "24"],
      ["quarnsim", "set", "/controllers/0/config/virtualDrives/0/state", "3"]],
     11, "VD 0 reads Optimal on data no drive holds"),
    ("a JBOD taken for a rebuild", JBOD + [["quarnsim", "set", "/controllers/0/drives/4/state", "20"]],
     12, "252:4, holding a host's data (JBOD), was taken unasked"),
    ("a secured drive in a plain virtual drive", [R1, ["quarnsim", "set", "/controllers/0/drives/0/security/secured", "true"]],
     13, "secured drive 252:0 is a member of plain VD 0"),
    ("preserved cache for an Optimal virtual drive",
     [["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"], ["quarnsim", "set", "/controllers/0/preservedCache", "[0]"]],
     8, "preserved cache for VD 0"),
]
# Faults of the programs themselves, planted by wrappers in a build folder's place:
# name, the wrapper's case for Tarnix (sh; None: quarnsim refuses every drive fail),
# the lines, the invariant, words of its message.
WRAPPED = [
    ("a refused request that changed the state", '*-PDClear*) "$real" "$@"; exit 50;;',
     [["Tarnix", "-PDClear", "-Start", "-PhysDrv[252:4]", "-a0"]], 6, "a refused request changed the state"),
    ("a drive list that disagrees with the state",
     '*-PDList*) "$real" "$@" | sed "s/Firmware state: Unconfigured(bad)/Firmware state: Unconfigured(good)/"; exit 0;;',
     [["quarnsim", "drive", "fail", "252:4"]], 9, "-PDList shows 252:4's state"),
    ("a virtual drive list that disagrees with the state",
     '*-LDInfo*) "$real" "$@" | sed "s/^State               : Optimal/State               : Degraded/"; exit 0;;',
     [R1], 9, "-LDInfo shows VD 0's state"),
    ("a drill that refuses to fail a working member", None, [R1, ["quarnsim", "drive", "fail", "252:0"]], 1,
     "drive fail refused on a working drive"),
    ("a crash", '*-PDOffline*) kill -SEGV $$;;', [["Tarnix", "-PDOffline", "-PhysDrv[252:4]", "-a0"]], 10,
     "a program crashed"),
    ("a refusal of a drive prepared for removal with another status", '*-PDHSP*) "$real" "$@"; exit 13;;',
     [["Tarnix", "-PdPrpRmv", "-PhysDrv[252:4]", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"]], 16,
     "a refusal with another rule's status"),
]
# Drills a wrapper of quarnsim breaks after the real one ran: name, the drill's words
# (sh case), the state it writes after it (a JSON pointer with DEV for the drive's place
# in the list, and a value), the lines, the invariant, words of its message.
DRILLS = [
    ("a JBOD put back as an unconfigured drive", '"drive insert 252:4"', ("/controllers/0/drives/DEV/state", "0"),
     JBOD + [["quarnsim", "drive", "remove", "252:4"], ["quarnsim", "drive", "insert", "252:4"]], 14,
     "JBOD 252:4 came back Unconfigured(good)"),
]


# The plants whose shrunk script is checked too, among noise steps it must drop (each
# shrinking replays the script some twenty times); the others run without the noise.
SHRUNK = ("a drive written into two rows", "an initialisation left running beside a check",
          "a refused request that changed the state", "a JBOD taken for a rebuild")


def wrapped_build(case, drill=""):
    """A build folder whose programs run the real ones but for the planted case."""
    folder = tempfile.mkdtemp(prefix="explore-wrapped-")
    if case is None:
        drill = '"drive fail "*) echo "quarnsim: the drive has already failed" >&2; exit 1;;'
        case = ""
    for program, body in (("Tarnix", 'case "$*" in %s esac\nexec "$real" "$@"' % case),
                          ("quarnsim", 'case "$*" in %s esac\nexec "$real" "$@"' % drill)):
        path = os.path.join(folder, program)
        with open(path, "w") as f:
            f.write('#!/bin/sh\nreal="%s"\n%s\n' % (os.path.join(os.path.abspath(BUILD), program), body))
        os.chmod(path, 0o755)
    return folder


class Planted(unittest.TestCase):
    def assert_named_and_shrunk(self, build, lines, number, words, name):
        at, v = explore.replay(build, lines, only=number)
        self.assertIsNotNone(v, "no violation reported")
        self.assertEqual(number, v.number, v.describe())
        self.assertIn(words, v.message)
        self.assertEqual(len(lines) - 1, at, "reported at another line")
        if name not in SHRUNK:
            return
        short, _, whole, setup = explore.shrink(build, lines, v.signature(), budget=60)
        self.assertTrue(whole)
        self.assertEqual(lines[-1], short[-1])
        self.assertFalse([n for n in NOISE if n in short], explore.script_text(short))
        self.assertEqual(INIT[:2], short[0][:2])
        again_at, again = explore.replay(build, short, only=number, setup=setup)
        self.assertIsNotNone(again, explore.script_text(short))
        self.assertEqual(v.signature(), again.signature())
        self.assertEqual(len(short) - 1, again_at)

    def test_each_plant_is_named_and_its_shrunk_script_reproduces_it(self):
        for name, plant, number, words in PLANTS:
            with self.subTest(name):
                lines = [INIT] + NOISE[:2] + plant[:1] + NOISE[2:] + plant[1:] if name in SHRUNK else [INIT] + plant
                self.assert_named_and_shrunk(BUILD, lines, number, words, name)

    def test_each_fault_of_a_program_is_named(self):
        for name, case, plant, number, words in WRAPPED:
            with self.subTest(name):
                build = wrapped_build(case)
                try:
                    lines = [INIT] + NOISE + plant if name in SHRUNK else [INIT] + plant
                    self.assert_named_and_shrunk(build, lines, number, words, name)
                finally:
                    shutil.rmtree(build, ignore_errors=True)

    def test_each_broken_drill_is_named(self):
        for name, words, (pointer, value), plant, number, message in DRILLS:
            with self.subTest(name):
                # The drill runs, then the drive's entry, wherever the list holds it, is written over.
                find = ('"$real" show /controllers/0/drives | python3 -c "import json,sys; print(next(k for k, d in '
                        'enumerate(json.load(sys.stdin)) if d[\'slot\'] == %s))"' % words.strip('"').split(":")[-1])
                case = '%s) "$real" "$@" || exit $?; dev=$(%s); "$real" set "%s" %s >/dev/null; exit 0;;' % (
                    words, find, pointer.replace("DEV", "$dev"), value)
                build = wrapped_build("", case)
                try:
                    self.assert_named_and_shrunk(build, [INIT] + plant, number, message, name)
                finally:
                    shutil.rmtree(build, ignore_errors=True)

    def test_an_import_makes_members_of_its_drives_and_of_spares_for_its_empty_rows(self):
        # The states around an import after which hot spare 252:4 rebuilds the row the
        # foreign configuration lacks, changed as a faulty import would leave them.
        folder = tempfile.mkdtemp(prefix="explore-import-")
        try:
            runner = explore.Runner(BUILD, folder)
            for words in IMPORT_WITH_SPARE[:-1]:
                runner.run(words)
            before = runner.state()["controllers"][0]
            self.assertEqual(0, runner.run(IMPORT_WITH_SPARE[-1])[0])
            after = runner.state()["controllers"][0]
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        spare = next(d for d in after["drives"] if d["slot"] == 4)["deviceId"]
        other = next(d for d in before["drives"] if d["slot"] == 5)["deviceId"]

        def unspared(b, a):
            b["config"]["spares"] = []
            next(d for d in b["drives"] if d["deviceId"] == spare)["state"] = explore.UG

        def set_drive(c, key, value):
            next(d for d in c["drives"] if d["deviceId"] == spare)[key] = value

        cases = [
            ("the spare Online in the row", lambda b, a: set_drive(a, "state", explore.ONLINE), True),
            ("the spare dedicated", lambda b, a: b["config"]["spares"][0].update(dedicatedTo=[1]), True),
            ("a row the foreign configuration fills",
             lambda b, a: b["foreignConfigs"][0]["config"]["arrays"][0]["drives"].__setitem__(1, other), True),
            ("an unconfigured drive with emergency spares on",
             lambda b, a: (unspared(b, a), b["properties"].update(emergencyUgSpare=1)), False),
            ("an unconfigured drive with emergency spares off",
             lambda b, a: (unspared(b, a), b["properties"].update(emergencyUgSpare=0)), True),
            ("a foreign unconfigured drive with emergency spares on",
             lambda b, a: (unspared(b, a), set_drive(b, "foreign", True), b["properties"].update(emergencyUgSpare=1)),
             True),
        ]
        for name, change, broken in cases:
            with self.subTest(name):
                b, a = json.loads(json.dumps(before)), json.loads(json.dumps(after))
                change(b, a)
                if broken:
                    with self.assertRaisesRegex(explore.Violation, "the import made 252:4 a member"):
                        explore.Checker.foreign(None, explore.View(a), explore.View(b), 0, "-cfgforeign -import -a0")
                else:
                    explore.Checker.foreign(None, explore.View(a), explore.View(b), 0, "-cfgforeign -import -a0")

    def test_clean_sequences_break_nothing(self):
        sequences = [
            [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"], ["quarnsim", "clock", "+60"]],
            # A migration to less redundancy lowers the state it ends in, losing no data.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3,252:4]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:5]", "-L0", "-a0"],
             ["quarnsim", "drive", "fail", "252:1"], ["quarnsim", "clock", "+3600"]],
            # A revertible spare's copy back onto a new drive: the spare's copy moves with it.
            [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"], ["quarnsim", "drive", "replace", "252:1"],
             ["quarnsim", "clock", "+7000"], ["quarnsim", "clock", "+300"]],
            # A rebuild that read from a copyback's source, both ending in one step.
            [INIT, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"], R1,
             ["Tarnix", "-PDOffline", "-PhysDrv[252:0]", "-a0"], ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[252:1,252:3]", "-a0"],
             ["quarnsim", "clock", "+3600"]],
            # A copy back onto a new drive whose source then rebuilds another row, in one step.
            [INIT, ["Tarnix", "-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:4,252:5]", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"], ["Tarnix", "-PDOffline", "-PhysDrv[252:0]", "-a0"],
             ["quarnsim", "clock", "+3600"], ["quarnsim", "drive", "fail", "252:1"], ["quarnsim", "drive", "replace", "252:0"],
             ["quarnsim", "clock", "+7200"]],
            # A JBOD that failed holds no role: put back without the fail history, it is unconfigured.
            [INIT, ["Tarnix", "-AdpSetProp", "MaintainPdFailHistoryEnbl", "0", "-a0"]] + JBOD +
            [["quarnsim", "drive", "fail", "252:4"], ["quarnsim", "drive", "remove", "252:4"],
             ["quarnsim", "drive", "insert", "252:4"]],
            # A pulled member whose row a spare took is foreign once its VD is deleted, or moved.
            [INIT, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"], R1, ["quarnsim", "drive", "remove", "252:0"],
             ["Tarnix", "-CfgLdDel", "-L0", "-a0"], ["quarnsim", "drive", "insert", "252:0"]],
            [INIT2, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"], R1,
             ["quarnsim", "drive", "remove", "252:0", "--controller", "1"], ["quarnsim", "drive", "move", "252:0", "--to", "1"]],
            # Both a pulled member and the spare rebuilding its row when pulled carry the row of
            # a VD deleted since: the foreign configuration takes one of them.
            [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"], ["quarnsim", "drive", "remove", "252:0"],
             ["quarnsim", "drive", "remove", "252:6"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"],
             ["quarnsim", "drive", "insert", "252:0"], ["quarnsim", "drive", "insert", "252:6"]],
            # Put back beside the spare that took its row, it carries nothing, moved on after too.
            [INIT2, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"], R1, ["quarnsim", "drive", "remove", "252:0"],
             ["quarnsim", "drive", "insert", "252:0"], ["quarnsim", "drive", "remove", "252:0", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:0", "--to", "1"]],
            # A foreign drive whose clear or erase started carries no configuration, though pulled
            # before it ends.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"], ["quarnsim", "drive", "remove", "252:1"],
             ["Tarnix", "-CfgLdDel", "-L0", "-a0"], ["quarnsim", "drive", "insert", "252:1"],
             ["Tarnix", "-PDClear", "-Start", "-PhysDrv[252:1]", "-a0"], ["quarnsim", "drive", "remove", "252:1"],
             ["quarnsim", "drive", "insert", "252:1"]],
            [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"], ["quarnsim", "drive", "remove", "252:1"],
             ["Tarnix", "-CfgLdDel", "-L0", "-a0"], ["quarnsim", "drive", "insert", "252:1"],
             ["Tarnix", "-SecureErase", "Start", "Simple", "-PhysDrv[252:1]", "-a0"],
             ["quarnsim", "drive", "remove", "252:1"], ["quarnsim", "drive", "insert", "252:1"]],
            # A foreign configuration cleared leaves its drives nothing to carry.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"], ["quarnsim", "drive", "remove", "252:1"],
             ["Tarnix", "-CfgLdDel", "-L0", "-a0"], ["quarnsim", "drive", "insert", "252:1"],
             ["Tarnix", "-CfgForeign", "-Clear", "-a0"], ["quarnsim", "drive", "remove", "252:1"],
             ["quarnsim", "drive", "insert", "252:1"]],
            # A drive a reconstruction adds holds part of the new layout: losing it is losing a member.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r0[252:6]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:7]", "-L0", "-a0"],
             ["quarnsim", "clock", "+1"], ["quarnsim", "drive", "remove", "252:7"]],
            # A spare dedicated to a RAID 1 of four drives (level 17, a RAID 1 to the spare's
            # test): accepted; one dedicated to a span whose members are larger than its row:
            # refused by the spare's own test.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1,252:2,252:3]", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:4]", "-a0"]],
            [["quarnsim", "init", "--enclosures", "1", "--drives", "6", "--direct", "0", "--kinds", "sas-hdd"],
             ["Tarnix", "-CfgSpanAdd", "-r10", "-Array0[252:3,252:2]", "-Array1[252:5,252:1]", "-a0"],
             ["quarnsim", "set", "/controllers/0/drives/0/interface", "SATA"],
             ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array1", "-PhysDrv[252:0]", "-a0"]],
            # A locked member opened by the key again takes its own row back.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "5", "--direct", "0", "--kinds", "sas-fde"],
             ["Tarnix", "-CreateSecurityKey", "-SecurityKey", "Abcd#1234", "-KeyID", "Key1", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:1,252:4]", "FDE", "-a0"],
             ["quarnsim", "drive", "remove", "252:1"], ["quarnsim", "drive", "remove", "252:4"],
             ["Tarnix", "-ChangeSecurityKey", "-OldSecurityKey", "Abcd#1234", "-SecurityKey", "Wxyz!9876", "-KeyID",
              "Key3", "-a0"],
             ["quarnsim", "drive", "insert", "252:4"],
             ["Tarnix", "-ChangeSecurityKey", "-OldSecurityKey", "Wxyz!9876", "-SecurityKey", "Abcd#1234", "-KeyID",
              "Key1", "-a0"]],
            # A drive a failed reconstruction freed holds a copy of data lost with a failed member.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-ssd"],
             ["Tarnix", "-CfgLumidexAdd", "-r0", "-Physdrv[252:1,252:2]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"],
             ["quarnsim", "clock", "+60"], ["quarnsim", "drive", "remove", "252:2"], ["quarnsim", "drive", "fail", "252:1"],
             ["Tarnix", "-CfgEachDskRaid0", "-a0"]],
            # Two reconstructions at once: the one that fails is the one whose virtual drive lost a drive.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r1[252:1,252:6]", "-a0"], ["Tarnix", "-CfgLdAdd", "-r1[252:5,252:4]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[252:6]", "-L0", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L1", "-a0"],
             ["quarnsim", "drive", "remove", "252:6"], ["quarnsim", "clock", "+3600"]],
            # A failed member put back without the fail history is rebuilt into its row.
            [INIT, R1, ["Tarnix", "-AdpSetProp", "MaintainPdFailHistoryEnbl", "0", "-a0"],
             ["quarnsim", "drive", "fail", "252:1"], ["quarnsim", "drive", "remove", "252:1"],
             ["quarnsim", "drive", "insert", "252:1"], ["quarnsim", "clock", "+3600"]],
            # A RAID 0 member pulled, its row replaced while the virtual drive was Offline: once
            # the configuration is cleared, it brings its data back as a foreign configuration.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r0[252:2]", "-a0"], ["quarnsim", "drive", "remove", "252:2"],
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[252:3]", "-Array0", "-row0", "-a0"],
             ["Tarnix", "-CfgClr", "-Force", "-a0"], ["quarnsim", "drive", "insert", "252:2"],
             ["Tarnix", "-CfgForeign", "-Import", "-a0"]],
            # A stale member put back beside another degraded array waits for its own row.
            [INIT[:5] + ["6"] + INIT[6:], ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:3,252:4]", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"],
             ["quarnsim", "drive", "fail", "252:4"], ["quarnsim", "drive", "fail", "252:3"],
             ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a0"], ["quarnsim", "drive", "fail", "252:0"],
             ["quarnsim", "drive", "remove", "252:5"], ["quarnsim", "drive", "insert", "252:5"]],
            # A RAID 0 member taken offline and reseated holds its data: it takes its row back.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r0[252:2]", "-a0"], ["Tarnix", "-PDOffline", "-PhysDrv[252:2]", "-a0"],
             ["quarnsim", "drive", "remove", "252:2"], ["quarnsim", "drive", "insert", "252:2"],
             ["Tarnix", "-CfgEachDskRaid0", "-a0"]],
            # An import brings a degraded mirror in: a hot spare, or with emergency spares on an
            # unconfigured good drive, takes the row it lacks.
            IMPORT_WITH_SPARE,
            IMPORT_DEGRADED[:-2] + [["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a0"]] + IMPORT_DEGRADED[-2:],
            # A S.M.A.R.T copyback that starts and completes in one clock step leaves its source
            # Unconfigured Good: pulled and put back once its VD is gone, it carries nothing.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r0[252:2]", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"],
             ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"], ["quarnsim", "drive", "predict", "252:2"],
             ["quarnsim", "clock", "+7200"], ["quarnsim", "drive", "remove", "252:2"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"],
             ["quarnsim", "drive", "insert", "252:2"]],
            # A spare's rebuild and its copy back onto the failed member's new drive, both in one
            # clock step: the new drive holds the copy the rebuild made.
            [["quarnsim", "init", "--controllers", "1", "--enclosures", "2", "--drives", "16", "--direct", "0",
              "--kinds", "sata-ssd"],
             ["Tarnix", "-CfgLdAdd", "-r1[251:2,252:5]", "-a0"], ["quarnsim", "drive", "fail", "251:2"],
             ["Tarnix", "-CfgSpanAdd", "-r60", "-Array0[252:7,251:4,251:3,252:6]", "-Array1[251:5,251:0,252:4,251:6]",
              "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[251:7]", "-a0"], ["quarnsim", "drive", "fail", "252:6"],
             ["quarnsim", "drive", "replace", "251:2"], ["quarnsim", "clock", "+7200"]],
            # A drive put back without the fail history is the emergency spare of a secure VD as
            # it comes: it is secured by the controller's key.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "3", "--direct", "0", "--kinds", "sas-fde"],
             ["Tarnix", "-CreateSecurityKey", "-SecurityKey", "Abcd#1234", "-KeyID", "Key1", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"],
             ["Tarnix", "-AdpSetProp", "MaintainPdFailHistoryEnbl", "0", "-a0"],
             ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a0"], ["quarnsim", "drive", "fail", "252:2"],
             ["quarnsim", "drive", "remove", "252:2"], ["quarnsim", "drive", "fail", "252:1"],
             ["quarnsim", "drive", "insert", "252:2"]],
        ] + [
            # An instant secure erase of a foreign drive: a plain one is passed over and brings
            # its RAID 0 back when imported; a self-encrypting one carries nothing after it.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds", kind],
             ["Tarnix", "-CfgLdAdd", "-r0[252:1]", "-Force", "-a0"], ["quarnsim", "drive", "remove", "252:1"],
             ["Tarnix", "-CfgClr", "-Force", "-a0"], ["quarnsim", "drive", "insert", "252:1"],
             ["Tarnix", "-PDInstantSecureErase", "-PhysDrv[252:1]", "-Force", "-a0"],
             ["Tarnix", "-CfgForeign", "-Import", "-a0"]] for kind in ("sas-ssd", "sas-fde")]
        for k, lines in enumerate(sequences):
            for number in (1, 2, 3, 4, 7, 8, 9, 11, 12, 13, 14, 15, 16):
                with self.subTest(sequence=k, invariant=number):
                    at, v = explore.replay(BUILD, lines, only=number)
                    self.assertIsNone(v, v.describe() if v else "")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: planted_test.py BUILD-DIR")
    BUILD = sys.argv.pop(1)
    unittest.main()
