#!/usr/bin/env python3
"""The explorer's own test: broken states planted with quarnsim set are reported by
the invariant that names them, and the shrunk script still reproduces them.

Usage: planted_test.py BUILD-DIR
"""

import copy as copy_module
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
# The invariants a clean sequence leaves unchecked: the events, a refusal's state, a crash
# (each named by its plants).
UNCHECKED = (5, 6, 10)
SSD4 = ["quarnsim", "init", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds", "sas-ssd"]
C2_8 = ["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "8", "--direct", "0", "--kinds", "sas-fde"]
C2_FDE = C2_8[:7] + ["12"] + C2_8[8:]
C2_11 = ["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "11", "--direct", "0", "--kinds",
         "sas-hdd"]
C2_SATA = ["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "12", "--direct", "0", "--kinds",
           "sata-hdd"]
# Clean sequences that a fault of the simulator still breaks: (the invariant it breaks, the
# lines). The others are checked with that one left out.
AWAITING = []
# Invariants a known fault of the simulator still breaks in clean sequences, left out of
# them until it is mended (-DTARNIX_EXPLORE_IGNORE's counterpart): none at present.
KNOWN_FAULTS = ()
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
    ("a drive erased at once and left in a foreign configuration",
     [["quarnsim", "set", "/controllers/0/foreignConfigs/-", FOREIGN.replace("[65535,8]", "[65535,12]")],
      ["quarnsim", "set", "/controllers/0/drives/4/security/fdeCapable", "true"],
      ["Tarnix", "-PDInstantSecureErase", "-PhysDrv[252:4]", "-Force", "-a0"]],
     7, "a cleared drive stays in a foreign configuration"),
    ("a SATA drive in a SAS array the mixing settings keep apart",
     [R1, ["quarnsim", "set", "/controllers/0/drives/1/interface", "SATA"]], 2, "array 0 mixes SAS and SATA HDD"),
    ("a locked member", [R1, ["quarnsim", "set", "/controllers/0/drives/1/security/locked", "true"]],
     2, "member 252:1 of array 0 is locked"),
    ("a member of a secure virtual drive that is not secured",
     [R1, ["quarnsim", "set", "/controllers/0/config/virtualDrives/0/encryption", "1"]],
     2, "member 252:0 of secure array 0 is not secured"),
    ("a member of a secure virtual drive that cannot encrypt",
     [R1, ["quarnsim", "set", "/controllers/0/drives/0/security/secured", "true"],
      ["quarnsim", "set", "/controllers/0/drives/1/security/secured", "true"],
      ["quarnsim", "set", "/controllers/0/config/virtualDrives/0/encryption", "1"]],
     2, "member 252:0 of secure array 0 cannot encrypt"),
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
    ("a request accepted that a rule refuses", '*-PDHSP*) "$real" "$@"; exit 0;;',
     [["Tarnix", "-PdPrpRmv", "-PhysDrv[252:4]", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"]], 16,
     "a request accepted that a rule refuses"),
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
            # A mirror's drives moved one at a time to another controller, a spare taking the row of
            # the first meanwhile: the first set aside there carries nothing once the configuration
            # the second offers is cleared.
            [["quarnsim", "init", "--controllers", "3", "--enclosures", "2", "--drives", "17", "--direct", "0", "--kinds",
              "sas-hdd"], ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:3]", "-a1"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[251:3]", "-a1"],
             ["quarnsim", "drive", "remove", "252:3", "--controller", "2"],
             ["quarnsim", "drive", "move", "252:3", "--to", "2", "--controller", "1"], ["quarnsim", "clock", "+60"],
             ["quarnsim", "drive", "remove", "252:0", "--controller", "2"],
             ["quarnsim", "drive", "move", "252:0", "--to", "2", "--controller", "1"], ["Tarnix", "-CfgForeign", "-Clear", "-a2"]],
            # Both a pulled member and the spare rebuilding its row when pulled carry the row of a VD
            # deleted since: the foreign configuration is built from the spare, written last.
            [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"], ["quarnsim", "drive", "remove", "252:0"],
             ["quarnsim", "drive", "remove", "252:6"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"],
             ["quarnsim", "drive", "insert", "252:0"], ["quarnsim", "drive", "insert", "252:6"]],
            [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"], ["quarnsim", "clock", "+60"]],
            # A migration to less redundancy lowers the state it ends in, losing no data.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3,252:4]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:5]", "-L0", "-a0"],
             ["quarnsim", "drive", "fail", "252:1"], ["quarnsim", "clock", "+3600"]],
            # A drive back whose row the spare that took it left empty, pulled since, is the
            # array's stale copy again: no emergency spare for another array.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "11", "--direct", "0",
              "--kinds", "sas-hdd"], ["quarnsim", "set", "/controllers/0/drives/9/coercedBlocks", "1171783680"],
             ["Tarnix", "-AdpSetProp", "-EnableJBOD", "1", "-a0"], ["Tarnix", "-PDMakeJBOD", "-PhysDrv[252:2]", "-a0"],
             ["quarnsim", "drive", "fail", "252:6"], ["quarnsim", "drive", "fail", "252:1"],
             ["quarnsim", "drive", "remove", "252:4"], ["quarnsim", "drive", "remove", "252:7", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:7", "--to", "1"], ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:10,252:8]", "-a0"], ["Tarnix", "-CfgLdAdd", "-r1[252:9,252:0]", "-a0"],
             ["quarnsim", "drive", "remove", "252:10"], ["Tarnix", "-PDOffline", "-PhysDrv[252:0]", "-a0"],
             ["quarnsim", "drive", "remove", "252:3"], ["quarnsim", "drive", "remove", "252:8"],
             ["quarnsim", "drive", "insert", "252:10"], ["quarnsim", "drive", "fail", "252:5"]],
            # Two checks at once on two VDs of the same drives: each refusal names its own VD.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-sz10240", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"], ["Tarnix", "-LDCC", "-Start", "-force", "-L1", "-a0"],
             ["Tarnix", "-LDCC", "-Start", "-force", "-L0", "-a0"]],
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
            # A mirror's member put back after its row went, while the mirror was Offline, to a
            # drive since pulled: nothing was written meanwhile, its copy is current.
            [["quarnsim", "init", "--enclosures", "2", "--drives", "15", "--direct", "0", "--kinds", "sas-fde"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:1,252:3]", "-a0"], ["quarnsim", "drive", "remove", "252:3"],
             ["quarnsim", "drive", "remove", "252:1"],
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[251:3]", "-Array0", "-row0", "-a0"],
             ["quarnsim", "drive", "remove", "251:3"], ["quarnsim", "drive", "insert", "252:1"]],
            # A RAID 0's drive moved to controller 1 and failed there comes back without the
            # configuration: reseated again, it carries nothing.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "4", "--direct", "0", "--kinds",
              "sas-hdd"], ["quarnsim", "drive", "remove", "251:0", "--controller", "1"], ["Tarnix", "-CfgEachDskRaid0", "-a0"],
             ["Tarnix", "-AdpSetProp", "MaintainPdFailHistoryEnbl", "0", "-a1"],
             ["quarnsim", "drive", "move", "251:0", "--to", "1"]]
            + [["quarnsim", "drive", k, "251:0", "--controller", "1"] for k in ("fail", "remove", "insert", "remove", "insert")],
            # A RAID 0's drive moved to controller 1 and back, not imported there: it is still
            # controller 0's, and takes its row back.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "10", "--direct", "0", "--kinds",
              "sata-ssd"], ["Tarnix", "-CfgEachDskRaid0", "-a0"], ["quarnsim", "drive", "remove", "252:8", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:8", "--to", "1"], ["quarnsim", "clock", "+600"],
             ["quarnsim", "drive", "move", "252:8", "--to", "0", "--controller", "1"], ["quarnsim", "clock", "+600"]],
            # A RAID 0 of controller 1 imported on controller 0 comes in under its own new identity.
            [C2_8, ["Tarnix", "-CfgEachDskRaid0", "-a1"], ["quarnsim", "drive", "remove", "251:3"],
             ["quarnsim", "drive", "move", "251:3", "--to", "0", "--controller", "1"],
             ["Tarnix", "-CfgForeign", "-Import", "-a0"]],
            # A mirror's half imported on controller 1 comes in under a new identity: the hot
            # spare there takes the row it lacks.
            [INIT2, ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:2]", "WT", "-a0"], ["quarnsim", "drive", "remove", "252:2"],
             ["quarnsim", "drive", "remove", "252:0", "--controller", "1"], ["quarnsim", "drive", "move", "252:0", "--to", "1"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a1"], ["Tarnix", "-CfgForeign", "-Import", "-a1"]],
            # A mirror imported on controller 1, one half brought back: foreign on controller 0,
            # imported there as controller 1's once more.
            [INIT2, R1] + [["quarnsim", "drive", k, "252:%d" % n] + x for n in (0, 1) for k, x in
                           (("remove", ["--controller", "1"]), ("move", ["--to", "1"]))]
            + [["Tarnix", "-CfgForeign", "-Import", "-a1"], ["quarnsim", "drive", "remove", "252:0"],
               ["quarnsim", "drive", "move", "252:0", "--to", "0", "--controller", "1"],
               ["Tarnix", "-CfgForeign", "-Import", "-a0"], ["quarnsim", "clock", "+3600"]],
            # A new VD on an array a reconstruction is changing keeps the size it was given.
            [SSD4[:5] + ["8"] + SSD4[6:], ["Tarnix", "-CfgLdAdd", "-r1[252:4,252:5]", "-sz10240", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[252:4]", "-L0", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:4,252:5]", "-a0"], ["quarnsim", "clock", "+3600"]],
            # A drive a reconstruction adds, pulled and put back, takes its row of the new layout back.
            [INIT[:5] + ["12"] + INIT[6:], ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:6]", "-L0", "-a0"],
             ["quarnsim", "clock", "+3300"], ["quarnsim", "drive", "remove", "252:6"], ["quarnsim", "clock", "+60"],
             ["quarnsim", "drive", "insert", "252:6"]],
            # A drive a reconstruction removes, replaced while it runs: the removal's operation
            # holds no list of added drives to write, and the state stays readable.
            [["quarnsim", "init", "--enclosures", "2", "--drives", "4", "--direct", "0", "--kinds", "sata-hdd"],
             ["Tarnix", "-CfgLdAdd", "-r5[251:0,251:1,252:0]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[251:0]", "-L0", "-a0"],
             ["quarnsim", "drive", "replace", "251:0"], ["quarnsim", "clock", "+3600"]],
            # A drive too small added by a reconstruction to a VD whose drive a copyback copies:
            # which of the two refusals comes first the pages leave open.
            [["quarnsim", "init", "--enclosures", "2", "--drives", "16", "--direct", "0", "--kinds", "mix"],
             ["Tarnix", "-CfgLdAdd", "-r0[251:1]", "-a0"], ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[251:1,252:5]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:2]", "-L0", "-a0"]],
            # A hot spare's making is logged as the drive's change of state.
            [INIT, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"]],
            # A drive a reconstruction adds, pulled, and put back once the configuration is cleared:
            # it carries its row of the new layout, as a member pulled does, and comes back foreign.
            [["quarnsim", "init", "--enclosures", "2", "--drives", "11", "--direct", "0", "--kinds", "sata-ssd"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:1,252:5,252:3,251:1]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4]", "-L0", "-a0"], ["quarnsim", "clock", "+1"],
             ["quarnsim", "drive", "remove", "252:4"], ["quarnsim", "clock", "+3600"],
             ["Tarnix", "-CfgClr", "-Force", "-a0"], ["quarnsim", "drive", "insert", "252:4"]],
            # A drive put into a lost row of a RAID 0 holds none of its data: pulled and put
            # back, or moved to the other controller and imported, it brings none back.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-fde"],
             ["Tarnix", "-CfgLdAdd", "-r0[252:6]", "-a0"], ["quarnsim", "drive", "remove", "252:6"],
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[252:5]", "-Array0", "-row0", "-a0"],
             ["quarnsim", "drive", "remove", "252:5"], ["quarnsim", "drive", "insert", "252:5"]],
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds",
              "sas-hdd"], ["Tarnix", "-CfgLdAdd", "-r0[252:2]", "-a1"],
             ["quarnsim", "drive", "remove", "252:2", "--controller", "1"],
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[252:3]", "-Array0", "-row0", "-a1"],
             ["quarnsim", "drive", "remove", "252:3"], ["quarnsim", "drive", "move", "252:3", "--to", "0", "--controller", "1"],
             ["Tarnix", "-CfgForeign", "-Import", "-a0"]],
            # A stale member waiting for its rebuild (beside a secure erase) holds no current copy
            # either, once its array is lost.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "7", "--direct", "0", "--kinds", "sas-ssd"],
             ["Tarnix", "-CfgLdAdd", "-r6[252:2,252:3,252:0,252:5]", "-a0"],
             ["Tarnix", "-SecureErase", "Start", "Simple", "-L0", "-a0"], ["quarnsim", "drive", "fail", "252:5"],
             ["quarnsim", "drive", "remove", "252:3"], ["quarnsim", "drive", "insert", "252:3"],
             ["quarnsim", "drive", "replace", "252:2"], ["quarnsim", "drive", "remove", "252:3"],
             ["quarnsim", "drive", "insert", "252:3"]],
            # A restore names a spare whose rebuild failed an offline member: nothing vouches for
            # its copy, and put back it waits for a rebuild.
            [["quarnsim", "init", "--enclosures", "2", "--drives", "15", "--direct", "0", "--kinds", "sas-hdd"],
             ["Tarnix", "-CfgLdAdd", "-r1[251:0,252:7,252:3,251:4]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[251:2]", "-L0", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"], ["quarnsim", "clock", "+3600"],
             ["quarnsim", "drive", "fail", "252:3"], ["Tarnix", "-PDOffline", "-PhysDrv[252:7]", "-a0"],
             ["Tarnix", "-CfgSave", "-f", "config0.bin", "-a0"], ["Tarnix", "-CfgClr", "-Force", "-a0"],
             ["Tarnix", "-CfgRestore", "-f", "config0.bin", "-a0"], ["quarnsim", "drive", "remove", "252:0"],
             ["quarnsim", "drive", "insert", "252:0"]],
            # A foreign drive that fails leaves its foreign configuration: made good and put back,
            # it carries none.
            [INIT[:5] + ["10"] + INIT[6:], ["Tarnix", "-CfgLdAdd", "-r1[252:9,252:4]", "-a0"],
             ["quarnsim", "drive", "remove", "252:4"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"],
             ["quarnsim", "drive", "insert", "252:4"], ["quarnsim", "drive", "fail", "252:4"],
             ["Tarnix", "-PDMakeGood", "-PhysDrv[252:4]", "-a0"], ["quarnsim", "drive", "remove", "252:4"],
             ["quarnsim", "drive", "insert", "252:4"]],
            # A revertible spare's copy back cut short as its virtual drive goes Offline: the spare
            # still holds the row, and the drive made good in the lost row's slot is given back.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "16", "--direct", "0", "--kinds",
              "sata-hdd"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a1"],
             ["Tarnix", "-CfgLdAdd", "-r5[251:6,252:0,252:3]", "-a1"], ["quarnsim", "drive", "fail", "252:3", "--controller", "1"],
             ["Tarnix", "-PDMakeGood", "-PhysDrv[252:3]", "-a1"], ["quarnsim", "clock", "+3600"],
             ["quarnsim", "drive", "remove", "252:0", "--controller", "1"],
             ["quarnsim", "drive", "remove", "251:6", "--controller", "1"]],
            # A S.M.A.R.T copyback that failed with its source: the spare given back rebuilds the
            # row, a member as any, which the deletion of its VD frees.
            [INIT, ["quarnsim", "drive", "predict", "252:1"], ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"], ["Tarnix", "-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0"],
             ["quarnsim", "clock", "+300"], ["quarnsim", "drive", "fail", "252:1"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"]],
            # A S.M.A.R.T copyback goes onto no flagged spare: the spares stay spares.
            [INIT, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r0[252:0]", "-a0"], ["quarnsim", "drive", "predict", "252:0"],
             ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"], ["quarnsim", "drive", "predict", "252:6"],
             ["quarnsim", "drive", "predict", "252:7"], ["quarnsim", "clock", "+43200"]],
            # A clear aborts a S.M.A.R.T copyback, and the spare it gives back goes with the clear.
            [INIT, ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"],
             R1, ["quarnsim", "drive", "predict", "252:0"], ["quarnsim", "clock", "+300"], ["Tarnix", "-CfgClr", "-Force", "-a0"]],
            # A reconstruction that moved data, failed as its members moved away: its data is
            # lost, and the drive it added holds nothing an emergency spare could write over.
            [INIT2[:7] + ["6"] + INIT2[8:], R1, ["quarnsim", "drive", "fail", "252:1"],
             ["Tarnix", "-CfgLdAdd", "-r5[252:2,252:3,252:4]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:5]", "-L1", "-a0"], ["quarnsim", "clock", "+60"]]
            + [["quarnsim", "drive", k, "252:%d" % n] + x for n in (2, 3, 4) for k, x in
               (("remove", ["--controller", "1"]), ("move", ["--to", "1"]))]
            + [["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a0"]],
            # A stale member with a S.M.A.R.T alert, put back while the controller did not
            # rebuild, gives its row to a clean spare once it does.
            [INIT, ["quarnsim", "drive", "predict", "252:0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"], R1,
             ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a0"], ["quarnsim", "drive", "remove", "252:0"],
             ["quarnsim", "drive", "insert", "252:0"], ["Tarnix", "-AdpAutoRbld", "-Enbl", "-a0"]],
            # The row a removal takes out goes whatever became of its drive: pulled and put back
            # unconfigured, it takes the mirror to no lower state than Degraded.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:2]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[252:0]", "-L0", "-a0"],
             ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a0"], ["quarnsim", "drive", "remove", "252:0"],
             ["quarnsim", "clock", "+1"], ["quarnsim", "drive", "insert", "252:0"]],
            # A member pulled during a removal takes its row, moved up, when put back after it.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3]", "-sz10240", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Rmv", "-PhysDrv[252:0]", "-L0", "-a0"],
             ["quarnsim", "clock", "+600"], ["quarnsim", "drive", "remove", "252:3"], ["quarnsim", "clock", "+4000"],
             ["quarnsim", "drive", "insert", "252:3"], CLOCK, CLOCK, CLOCK],
            # A drive a migration to RAID 0 adds, moved once data moved: its leaving fails the
            # reconstruction, and it carries the two layouts to controller 1, foreign there.
            [C2_SATA, ["Tarnix", "-CfgLdAdd", "-r1[251:0,252:0]", "-sz10240", "-a0"],
             ["quarnsim", "drive", "remove", "252:5", "--controller", "1"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:5]", "-L0", "-a0"],
             ["quarnsim", "clock", "+2700"], ["quarnsim", "drive", "move", "252:5", "--to", "1"]],
            # Moved before any data moved, it fails the reconstruction and carries nothing.
            [C2_SATA, ["Tarnix", "-CfgLdAdd", "-r1[251:0,252:0]", "-sz10240", "-a0"],
             ["quarnsim", "drive", "remove", "252:5", "--controller", "1"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:5]", "-L0", "-a0"],
             ["quarnsim", "drive", "move", "252:5", "--to", "1"]],
            # A new drive put back as a revertible spare's copy back of a secure mirror begins
            # onto it is secured for it.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "12", "--direct", "0",
              "--kinds", "sas-fde"],
             ["Tarnix", "-CreateSecurityKey", "-SecurityKey", "Wxyz!9876", "-KeyID", "Key1", "-a1"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:1,252:3]", "-a1"], ["Tarnix", "-LDMakeSecure", "-L0", "-a1"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a1"], ["quarnsim", "drive", "replace", "252:3", "--controller", "1"],
             ["Tarnix", "-PdPrpRmv", "-PhysDrv[252:3]", "-a1"], ["quarnsim", "clock", "+3600"],
             ["quarnsim", "drive", "remove", "252:3", "--controller", "1"],
             ["quarnsim", "drive", "insert", "252:3", "--controller", "1"]],
            # A foreign drive that fails carries its configuration no more.
            [INIT[:5] + ["10"] + INIT[6:], ["Tarnix", "-CfgLdAdd", "-r1[252:7,252:9]", "-a0"],
             ["quarnsim", "drive", "remove", "252:9"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"],
             ["quarnsim", "drive", "insert", "252:9"], ["quarnsim", "drive", "fail", "252:9"],
             ["Tarnix", "-PDMakeGood", "-PhysDrv[252:9]", "-a0"], ["quarnsim", "drive", "remove", "252:9"],
             ["quarnsim", "drive", "insert", "252:9"]],
            # A failed RAID 0 member, foreign on a controller without fail history, is its own
            # controller's stale member when brought back: no emergency spare.
            [C2_FDE, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a1"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:3,251:4]", "-sz1024", "-a1"],
             ["Tarnix", "-AdpSetProp", "MaintainPdFailHistoryEnbl", "0", "-a0"],
             ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a1"], ["quarnsim", "drive", "remove", "252:3", "--controller", "1"],
             ["Tarnix", "-CfgEachDskRaid0", "-a1"], ["quarnsim", "drive", "fail", "252:1", "--controller", "1"],
             ["quarnsim", "drive", "remove", "252:1"], ["Tarnix", "-AdpSetProp", "-EnableJBOD", "1", "-a0"],
             ["quarnsim", "drive", "move", "252:1", "--to", "0", "--controller", "1"], ["quarnsim", "drive", "remove", "252:2"],
             ["quarnsim", "drive", "move", "252:2", "--to", "0", "--controller", "1"], ["quarnsim", "drive", "remove", "251:3"],
             ["Tarnix", "-LDRecon", "-Start", "-r6", "-Add", "-PhysDrv[251:0]", "-L2", "-a1"],
             ["quarnsim", "drive", "move", "252:1", "--to", "1"]],
            # Two drives carry a mirror's row to controller 1: the second, written last, is the
            # foreign configuration's there, and takes its row back on controller 0.
            [INIT2, ["quarnsim", "drive", "remove", "252:2", "--controller", "1"],
             ["quarnsim", "drive", "remove", "252:3", "--controller", "1"], R1,
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"], ["Tarnix", "-PDOffline", "-PhysDrv[252:1]", "-a0"],
             ["quarnsim", "drive", "move", "252:2", "--to", "1"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"],
             ["quarnsim", "clock", "+20000"], ["quarnsim", "drive", "remove", "252:0"],
             ["quarnsim", "drive", "move", "252:3", "--to", "1"],
             ["quarnsim", "drive", "move", "252:3", "--to", "0", "--controller", "1"]],
            # A secure erase of the VD holds a new spare's rebuild of a pulled member's row back; as
            # it ends, the spare rebuilds the row and copies it on to the drive put in that slot,
            # all in one step: the copy is current.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "19", "--direct", "0",
              "--kinds", "sata-hdd"], ["Tarnix", "-CfgLdAdd", "-r6[252:6,252:2,251:8,252:1,252:0]", "-a1"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[251:0]", "-a1"], ["quarnsim", "drive", "fail", "252:0", "--controller", "1"],
             ["quarnsim", "drive", "remove", "252:6", "--controller", "1"], ["quarnsim", "drive", "move", "252:6", "--to", "1"],
             ["quarnsim", "clock", "+3600"], ["Tarnix", "-SecureErase", "Start", "Simple", "-L0", "-a1"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[251:2]", "-a1"], ["quarnsim", "clock", "+8000"]],
            # A mirror's pulled member back beside the drive put in its row, its other row empty: the
            # controller takes it for the old member it is and writes over it, so once the
            # configuration is cleared it carries nothing.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "15", "--direct", "0",
              "--kinds", "mix"], ["Tarnix", "-CfgLdAdd", "-r1[251:1,251:3]", "-a1"],
             ["quarnsim", "drive", "remove", "251:1", "--controller", "1"],
             ["quarnsim", "drive", "remove", "251:3", "--controller", "0"],
             ["quarnsim", "drive", "move", "251:3", "--to", "0", "--controller", "1"],
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row0", "-a1"],
             ["quarnsim", "drive", "insert", "251:1", "--controller", "1"],
             ["quarnsim", "drive", "remove", "251:1", "--controller", "1"], ["Tarnix", "-CfgClr", "-Force", "-a1"],
             ["quarnsim", "drive", "insert", "251:1", "--controller", "1"]],
            # A drive put into a mirror's lost row holds none of its data: moved and imported
            # on controller 1, it brings nothing back.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "7", "--direct", "0",
              "--kinds", "sas-hdd"], ["Tarnix", "-CfgLdAdd", "-r1[252:5,252:6]", "-a0"],
             ["quarnsim", "drive", "remove", "252:4", "--controller", "1"],
             ["quarnsim", "drive", "remove", "252:5", "--controller", "1"], ["quarnsim", "drive", "move", "252:5", "--to", "1"],
             ["quarnsim", "drive", "remove", "252:6", "--controller", "1"], ["quarnsim", "drive", "move", "252:6", "--to", "1"],
             ["Tarnix", "-CfgForeign", "-Import", "-a1"],
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row0", "-a0"],
             ["quarnsim", "drive", "move", "252:4", "--to", "1"], ["Tarnix", "-CfgForeign", "-Import", "-a1"]],
            # A S.M.A.R.T copy's destination given back takes the lost row and rebuilds it: a
            # member, freed with its deleted virtual drive.
            [INIT[:5] + ["9"] + INIT[6:], ["Tarnix", "-CfgLdAdd", "-r6[252:8,252:4,252:2,252:0]", "-sz10240", "-a0"],
             ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"], ["quarnsim", "drive", "predict", "252:0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"], ["quarnsim", "clock", "+300"],
             ["quarnsim", "drive", "remove", "252:0"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"]],
            # A spare moved away and back, its slot a lost row's: the copy back onto it fails as
            # the virtual drive goes Offline, and with nothing to rebuild from it stays unconfigured.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "2", "--drives", "23", "--direct", "0",
              "--kinds", "sas-ssd"],
             ["Tarnix", "-CfgSpanAdd", "-r10", "-Array0[251:1,252:1]", "-Array1[252:7,252:9]", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[251:6]", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array1", "-PhysDrv[252:0]", "-a0"],
             ["Tarnix", "-PDOffline", "-PhysDrv[252:7]", "-a0"], ["quarnsim", "drive", "remove", "252:1"],
             ["quarnsim", "drive", "remove", "251:6", "--controller", "1"], ["quarnsim", "drive", "move", "251:6", "--to", "1"],
             ["quarnsim", "drive", "move", "251:6", "--to", "0", "--controller", "1"], ["quarnsim", "clock", "+3600"],
             ["quarnsim", "drive", "fail", "252:0"], ["quarnsim", "drive", "fail", "252:9"]],
            # A drive placed to be rebuilt, pulled and put back, brings no data back.
            [INIT, ["Tarnix", "-CfgLdAdd", "-r0[252:0,252:4,252:5]", "-a0"], ["quarnsim", "drive", "remove", "252:5"],
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[252:1]", "-Array0", "-row2", "-a0"],
             ["quarnsim", "drive", "remove", "252:1"], ["quarnsim", "drive", "insert", "252:1"]],
            # A foreign drive that fails leaves its foreign configuration: made good and moved
            # back, it carries nothing.
            [INIT2, R1, ["quarnsim", "drive", "remove", "252:0", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:0", "--to", "1"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"],
             ["quarnsim", "drive", "fail", "252:0", "--controller", "1"], ["Tarnix", "-PDMakeGood", "-PhysDrv[252:0]", "-a1"],
             ["quarnsim", "drive", "move", "252:0", "--to", "0", "--controller", "1"]],
            # A drive a migration to RAID 0 adds, pulled once it moved data: the reconstruction
            # fails, and the drive carries its row, put back foreign after the deletion.
            [INIT, R1, ["Tarnix", "-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:2]", "-L0", "-a0"],
             ["quarnsim", "clock", "+60"], ["quarnsim", "drive", "remove", "252:2"], ["Tarnix", "-CfgLdDel", "-L0", "-a0"],
             ["quarnsim", "drive", "insert", "252:2"]],
            # A reconstruction that would grow a cache drive past the adapter's cache room is refused.
            [["quarnsim", "init", "--enclosures", "2", "--drives", "18", "--direct", "0", "--kinds", "sata-ssd"],
             ["Tarnix", "-CfgLumidexAdd", "-r0", "-Physdrv[251:8]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:8]", "-L0", "-a0"], ["quarnsim", "clock", "+3600"]],
            # A secure mirror's flagged spare rebuilds beside a clean one that cannot encrypt:
            # the clean one cannot serve the secure VD, so the flagged one rightly does.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-fde"],
             ["quarnsim", "set", "/controllers/0/drives/3/security/fdeCapable", "false"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"], ["quarnsim", "drive", "predict", "252:6"],
             ["Tarnix", "-CreateSecurityKey", "-SecurityKey", "Abcd#1234", "-KeyID", "Key1", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:1,252:5]", "FDE", "-a0"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"],
             ["quarnsim", "drive", "fail", "252:1"], ["quarnsim", "clock", "+600"]],
            # A copyback's destination takes its source's row and leaves the one it held: moved
            # away and back, it takes the row it was copied into.
            [C2_11, ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a1"], ["Tarnix", "-CfgLdAdd", "-r1[252:4,251:4]", "-a1"],
             ["quarnsim", "drive", "remove", "252:4"], ["quarnsim", "drive", "move", "252:4", "--to", "0", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:4", "--to", "1"],
             ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[251:4,252:4]", "-a1"], ["quarnsim", "clock", "+3600"],
             ["quarnsim", "drive", "move", "252:4", "--to", "0", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:4", "--to", "1"]],
            # A flagged member that missed writes rebuilds its own row: no spare was chosen, so
            # a clean emergency spare beside it is no better choice.
            [["quarnsim", "init", "--enclosures", "2", "--drives", "15", "--direct", "0", "--kinds", "mix"],
             ["quarnsim", "drive", "predict", "252:7"], ["Tarnix", "-CfgLumidexAdd", "-r0", "-Physdrv[252:1]", "-a0"],
             ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a0"], ["Tarnix", "-CfgLdAdd", "-r1[252:7,251:5]", "-a0"],
             ["quarnsim", "drive", "remove", "252:7"], ["quarnsim", "drive", "remove", "251:5"],
             ["quarnsim", "drive", "insert", "252:7"], ["quarnsim", "drive", "insert", "251:5"], ["quarnsim", "clock", "+3600"]],
            # A copy back stopped by a request that names its source, the spare, is decided for
            # the new drive too: it waits for no copy back.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"], ["quarnsim", "drive", "fail", "252:0"],
             ["quarnsim", "clock", "+8000"], ["quarnsim", "drive", "replace", "252:0"], ["quarnsim", "clock", "+60"],
             ["Tarnix", "-PDCpyBk", "-Stop", "-PhysDrv[252:2]", "-a0"], ["quarnsim", "clock", "+7200"]],
            # A failed reconstruction's added drive that stayed present was written to as no
            # member: pulled, and put back once the VD is deleted, it carries nothing.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"],
             ["Tarnix", "-CfgLdAdd", "-r0[252:0,252:1]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:2]", "-L0", "-a0"],
             ["quarnsim", "clock", "+1200"], ["Tarnix", "-PDOffline", "-PhysDrv[252:1]", "-a0"],
             ["quarnsim", "clock", "+60"], ["quarnsim", "drive", "remove", "252:2"],
             ["Tarnix", "-CfgLdDel", "-L0", "-a0"], ["quarnsim", "drive", "insert", "252:2"]],
            # A reconstruction that ends as a spare, one of its old rows, rebuilds a lost row of
            # the new layout: the spare holds that row once its rebuild ends.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"],
             ["Tarnix", "-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3,252:4]", "-a0"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Rmv", "-PhysDrv[252:2]", "-L0", "-a0"],
             ["quarnsim", "clock", "+600"], ["quarnsim", "drive", "fail", "252:3"],
             ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a0"], ["quarnsim", "drive", "remove", "252:2"],
             ["quarnsim", "drive", "insert", "252:2"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"],
             ["Tarnix", "-AdpAutoRbld", "-Enbl", "-a0"], ["quarnsim", "clock", "+7200"]],
            # A mirror's halves imported on controller 1, written there, and brought back to
            # controller 2: each brings the copy it carries, judged against the drives it went with;
            # the copy back controller 2's lost row owed ends once its spare joins the imported array.
            [["quarnsim", "init", "--controllers", "3", "--enclosures", "2", "--drives", "13", "--direct", "0", "--kinds",
             "sas-fde"],
             ["quarnsim", "set", "/controllers/0/battery/present", "false"],
             ["quarnsim", "set", "/controllers/1/battery/present", "false"],
             ["quarnsim", "set", "/controllers/2/battery/present", "false"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:3]", "-a1"],
             ["Tarnix", "-CfgLdAdd", "-r1[251:0,251:1]", "-a2"],
             ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:6]", "-a2"],
             ["quarnsim", "drive", "fail", "251:1", "--controller", "2"],
             ["quarnsim", "drive", "remove", "251:0", "--controller", "1"],
             ["quarnsim", "drive", "move", "251:0", "--to", "1", "--controller", "2"],
             ["quarnsim", "drive", "remove", "252:6", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:6", "--to", "1", "--controller", "2"],
             ["Tarnix", "-CfgForeign", "-Import", "-a1"], ["quarnsim", "clock", "+3600"],
             ["quarnsim", "drive", "move", "251:0", "--to", "2", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:6", "--to", "2", "--controller", "1"],
             ["Tarnix", "-PDOnline", "-PhysDrv[252:3]", "-a1"], ["Tarnix", "-CfgForeign", "-Import", "-a2"]],
            # A drive put back after its deleted array was imported back from its other member
            # is that array's stale member, not a foreign drive.
            [
             ["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "5", "--direct", "0", "--kinds", "sas-hdd"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:4,252:0]", "-a1"], ["Tarnix", "-CfgLdAdd", "-r1[252:2,252:3]", "-a1"],
             ["quarnsim", "drive", "remove", "252:3", "--controller", "1"],
             ["quarnsim", "drive", "remove", "252:2", "--controller", "1"], ["Tarnix", "-CfgLdDel", "-L1", "-a1"],
             ["quarnsim", "drive", "insert", "252:2", "--controller", "1"],
             ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a1"], ["Tarnix", "-CfgForeign", "-Import", "-a1"],
             ["quarnsim", "drive", "insert", "252:3", "--controller", "1"]],
            # A flagged drive rebuilding as the step brings the array's member back: a clean drive
            # of a kind that may not mix with that member is no better choice.
            [
             ["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "9", "--direct", "0", "--kinds", "mix"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:6,252:0]", "-a0"], ["Tarnix", "-PDOffline", "-PhysDrv[252:6]", "-a0"],
             ["quarnsim", "drive", "predict", "252:6"], ["quarnsim", "drive", "remove", "252:6"],
             ["Tarnix", "-CfgLdDel", "-L0", "-a0"], ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:4,252:0]", "-a0"], ["quarnsim", "drive", "fail", "252:0"],
             ["quarnsim", "drive", "insert", "252:6"], ["Tarnix", "-PDClear", "-Start", "-PhysDrv[252:6]", "-a0"],
             ["quarnsim", "drive", "remove", "252:4", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:4", "--to", "1"],
             ["quarnsim", "drive", "remove", "252:0", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:0", "--to", "1"],
             ["Tarnix", "-LDCC", "-Start", "-force", "-L6", "-a1"], ["quarnsim", "clock", "+86400"],
             ["Tarnix", "-PDRbld", "-Suspend", "-PhysDrv[252:5]", "-a0"],
             ["quarnsim", "drive", "move", "252:4", "--to", "0", "--controller", "1"]],
            # A spare rebuilt the row of failed 252:10, made good since and rebuilding its row as
            # the spare leaves for controller 0, then moved there itself: its record is the newer.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "11", "--direct", "0", "--kinds", "sas-ssd"],
             ["Tarnix", "-CfgLdAdd", "-r5[252:10,252:6,252:2]", "-a1"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a1"],
             ["quarnsim", "drive", "fail", "252:10", "--controller", "1"],
             ["quarnsim", "clock", "+4000"],
             ["Tarnix", "-PDMakeGood", "-PhysDrv[252:10]", "-a1"],
             ["quarnsim", "drive", "remove", "252:4", "--controller", "0"],
             ["quarnsim", "drive", "move", "252:4", "--to", "0", "--controller", "1"],
             ["quarnsim", "drive", "remove", "252:10", "--controller", "0"],
             ["quarnsim", "drive", "move", "252:10", "--to", "0", "--controller", "1"]],
            # A revertible spare's row lost as it leaves; the slot refilled by a drive set aside
            # beside a newer carrier of its configuration: it is given no role, the row waits.
            [["quarnsim", "init", "--controllers", "3", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-ssd"],
             ["Tarnix", "-CfgLdAdd", "-r0[252:3,252:5,252:1]", "-a1"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:4,252:6,252:2]", "-a1"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"],
             ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a1"],
             ["quarnsim", "drive", "remove", "252:4", "--controller", "1"],
             ["quarnsim", "drive", "insert", "252:4", "--controller", "1"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:7,252:3]", "-a0"],
             ["quarnsim", "drive", "remove", "252:7", "--controller", "0"],
             ["quarnsim", "drive", "move", "252:7", "--to", "0", "--controller", "1"],
             ["quarnsim", "drive", "remove", "252:2", "--controller", "0"],
             ["quarnsim", "drive", "move", "252:2", "--to", "0", "--controller", "1"],
             ["quarnsim", "clock", "+60"]],
            # A mirror's member pulled, its row's spare taken out by a reconstruction to a RAID 0; put
            # back while its VD is Offline it carries nothing, moved to another controller after.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "10", "--direct", "0", "--kinds", "sas-ssd"],
             ["Tarnix", "-CfgLdAdd", "-r0[252:1]", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:9,252:6]", "-a0"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:5,252:7]", "-a0"],
             ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array1,2", "-PhysDrv[252:8]", "-a0"],
             ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[252:6,252:4]", "-a0"],
             ["quarnsim", "drive", "remove", "252:9", "--controller", "0"],
             ["quarnsim", "clock", "+30000"],
             ["Tarnix", "-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[252:8]", "-L1", "-a0"],
             ["quarnsim", "clock", "+9000"],
             ["quarnsim", "drive", "remove", "252:4"],
             ["quarnsim", "drive", "insert", "252:9"],
             ["quarnsim", "drive", "remove", "252:9", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:9", "--to", "1"]],
            # A reconstruction's added drive copied onto a spare for its predicted failure, both ending
            # in one step: the copy's source holds nothing of the array after, on another controller too.
            [["quarnsim", "init", "--controllers", "3", "--enclosures", "2", "--drives", "19", "--direct", "0", "--kinds", "sas-hdd"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:7,251:2]", "-a2"],
             ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:2]", "-L0", "-a2"],
             ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a2"],
             ["quarnsim", "drive", "predict", "252:2", "--controller", "2"],
             ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[251:5]", "-a2"],
             ["quarnsim", "clock", "+50000"],
             ["quarnsim", "drive", "remove", "252:2", "--controller", "1"],
             ["quarnsim", "drive", "move", "252:2", "--to", "1", "--controller", "2"]],
            # A reconstruction's added drive that left after it began carries a newer record than a
            # member that left before: the foreign configuration is the added drive's, either order.
            [["quarnsim", "init", "--controllers", "2", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"],
             ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", "-a1"],
             ["quarnsim", "drive", "fail", "252:1", "--controller", "1"],
             ["Tarnix", "-CfgLdAdd", "-r1[252:6,252:7]", "-a1"],
             ["quarnsim", "drive", "remove", "252:6", "--controller", "0"],
             ["quarnsim", "drive", "move", "252:6", "--to", "0", "--controller", "1"],
             ["Tarnix", "-PDMakeGood", "-PhysDrv[252:1]", "-a1"],
             ["quarnsim", "clock", "+3600"],
             ["Tarnix", "-LDRecon", "-Start", "-r6", "-Add", "-PhysDrv[252:1]", "-L0", "-a1"],
             ["quarnsim", "clock", "+1"],
             ["quarnsim", "drive", "remove", "252:1", "--controller", "0"],
             ["quarnsim", "drive", "move", "252:1", "--to", "0", "--controller", "1"]],
        ] + [
            # An instant secure erase of a foreign drive: a plain one is passed over and brings
            # its RAID 0 back when imported; a self-encrypting one carries nothing after it.
            [["quarnsim", "init", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds", kind],
             ["Tarnix", "-CfgLdAdd", "-r0[252:1]", "-Force", "-a0"], ["quarnsim", "drive", "remove", "252:1"],
             ["Tarnix", "-CfgClr", "-Force", "-a0"], ["quarnsim", "drive", "insert", "252:1"],
             ["Tarnix", "-PDInstantSecureErase", "-PhysDrv[252:1]", "-Force", "-a0"],
             ["Tarnix", "-CfgForeign", "-Import", "-a0"]] for kind in ("sas-ssd", "sas-fde")]
        for k, lines in enumerate(sequences + [lines for _, lines in AWAITING]):
            with self.subTest(sequence=k):
                at, v = explore.replay(BUILD, lines, ignore=UNCHECKED + KNOWN_FAULTS
                                       + tuple(n for n, x in AWAITING if x is lines))
                self.assertIsNone(v, v.describe() if v else "")

    def test_sequences_the_simulator_breaks_break_nothing(self):
        # Each skips while the simulator's fault it awaits is still there.
        for k, (number, lines) in enumerate(AWAITING):
            with self.subTest(sequence=k, invariant=number):
                at, v = explore.replay(BUILD, lines, only=number)
                if v is not None:
                    self.skipTest("the simulator still breaks invariant %d at line %d: %s" % (number, at, v.message))


def run_script(test, lines):
    """The state after each line of a script, and a checker whose ledger took them in (it
    checks nothing itself): the fixture of a table test."""
    folder = tempfile.mkdtemp(prefix="explore-table-")
    test.addCleanup(shutil.rmtree, folder, True)
    runner = explore.Runner(BUILD, folder)
    checker = explore.Checker(runner, only=0)
    states, prev = [], None
    for k, words in enumerate(lines):
        rc = runner.run(words)[0]
        cur = runner.state()
        (checker.observe if k == 0 else checker.check)(prev, cur, words, rc)
        states.append(cur)
        prev = cur
    return checker, states


def view(state, i=0):
    v = explore.View(state["controllers"][i])
    v.serials = {d.get("serial"): dev for dev, d in v.drives.items()}
    return v


def slot(c, n):
    """The drive in slot n of a controller's state."""
    return next(d for d in c["drives"] if d["slot"] == n)


def copy(state):
    return json.loads(json.dumps(state))


def copy_ledger(checker):
    """A copy of the checker's ledger, to take in one altered step."""
    ledger = explore.Ledger(checker.runner)
    ledger.__dict__.update(copy_module.deepcopy({k: x for k, x in checker.ledger.__dict__.items() if k != "runner"}))
    return ledger


CLOCK = ["quarnsim", "clock", "+60"]


class Tables(unittest.TestCase):
    """Each new invariant over a real state and that state altered as a fault would leave it:
    (name, the alteration, whether the invariant breaks)."""

    def expect(self, broken, words, check):
        """The check reports a violation matching `words` exactly when the case is broken."""
        if broken:
            self.assertRaisesRegex(explore.Violation, words, check)
        else:
            check()

    def table(self, cases, check, words):
        for name, change, broken in cases:
            with self.subTest(name):
                if broken:
                    with self.assertRaisesRegex(explore.Violation, words):
                        check(change)
                else:
                    check(change)

    def test_4_a_forced_rebuild_only_where_redundancy_holds(self):
        # A mirror whose 252:1 was taken offline with automatic rebuild off.
        _, states = run_script(self, [INIT, R1, ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a0"],
                                      ["Tarnix", "-PDOffline", "-PhysDrv[252:1]", "-a0"]])
        state = states[-1]
        rebuild = ["Tarnix", "-PDRbld", "-Start", "-PhysDrv[252:1]", "-a0"]
        vd = lambda c: c["config"]["virtualDrives"][0]
        cases = [
            ("into a Degraded mirror", lambda c: None, rebuild, False),
            ("into an Offline VD", lambda c: vd(c).update(state=explore.VD_OFFLINE), rebuild, True),
            ("into a RAID 0", lambda c: vd(c).update(raidLevel=0), rebuild, True),
            ("another drive's rebuild", lambda c: vd(c).update(state=explore.VD_OFFLINE),
             ["Tarnix", "-PDRbld", "-Start", "-PhysDrv[252:5]", "-a0"], False),
            ("its stop", lambda c: vd(c).update(state=explore.VD_OFFLINE),
             ["Tarnix", "-PDRbld", "-Stop", "-PhysDrv[252:1]", "-a0"], False),
        ]
        for name, change, words, broken in cases:
            with self.subTest(name):
                s = copy(state)
                change(s["controllers"][0])
                check = lambda: explore.Checker.rebuild_accepted(view(s), 0, words)
                self.expect(broken, "a rebuild of 252:1 accepted into VD 0", check)

    def test_5_how_a_copyback_cut_short_ends(self):
        # A S.M.A.R.T copyback from 252:0 onto hot spare 252:4, then 252:0 fails.
        _, states = run_script(self, [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"],
                                      ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"],
                                      ["quarnsim", "drive", "predict", "252:0"], ["quarnsim", "clock", "+300"],
                                      ["quarnsim", "drive", "fail", "252:0"]])
        before, after = states[-2], states[-1]
        self.assertTrue(any(op["kind"] == "copyback" for op in before["controllers"][0]["backgroundOps"]))

        def ends(c, how):
            for e in c["events"]["log"]:
                if e["description"].startswith("Copyback ") and e["description"].endswith(" on PD 252:4"):
                    e["description"] = "Copyback %s on PD 252:4" % how

        def deleted(c, how):
            ends(c, how)
            c["config"]["virtualDrives"] = []
        fail = ["quarnsim", "drive", "fail", "252:0"]
        delete = ["Tarnix", "-CfgLdDel", "-L0", "-a0"]
        cases = [
            ("failed as its source fails", lambda c: ends(c, "failed"), fail, False),
            ("aborted as its source fails", lambda c: ends(c, "aborted"), fail, True),
            ("aborted as its source is pulled", lambda c: ends(c, "aborted"), ["quarnsim", "drive", "remove", "252:0"],
             True),
            ("aborted as another drive fails", lambda c: ends(c, "aborted"), ["quarnsim", "drive", "fail", "252:1"],
             False),
            ("aborted as its VD is deleted", lambda c: deleted(c, "aborted"), delete, False),
            ("failed as its VD is deleted", lambda c: deleted(c, "failed"), delete, True),
            ("failed as the configuration is cleared", lambda c: deleted(c, "failed"), ["Tarnix", "-CfgClr", "-a0"], True),
        ]
        for name, change, words, broken in cases:
            with self.subTest(name):
                a = copy(after)
                change(a["controllers"][0])
                check = lambda: explore.Checker.copyback_end(view(a), view(before), 0, words, 0)
                self.expect(broken, "the copyback onto 252:4 ended", check)

    def test_15_a_dedicated_spare_serves_its_arrays_alone(self):
        # Two mirrors; 252:5 dedicated to the second (array 1).
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-CfgLdAdd", "-r1[252:2,252:3]", "-a0"],
                                            ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array1", "-PhysDrv[252:5]",
                                             "-a0"]])
        before = states[-1]

        def rebuilds(c, ref):
            c["config"]["spares"] = []
            slot(c, 5)["state"] = explore.REBUILD
            c["config"]["arrays"][ref]["drives"][0] = slot(c, 5)["deviceId"]

        def copies(c, source):
            c["config"]["spares"] = []
            slot(c, 5)["state"] = explore.COPYBACK
            c["backgroundOps"] = [{"kind": "copyback", "target": slot(c, 5)["deviceId"],
                                   "source": slot(c, source)["deviceId"]}]
        fail = ["quarnsim", "drive", "fail", "252:0"]
        cases = [
            ("idle", lambda c: None, CLOCK, False),
            ("rebuilding its own array's row", lambda c: rebuilds(c, 1), fail, False),
            ("rebuilding another array's row", lambda c: rebuilds(c, 0), fail, True),
            ("the copy's destination from its own array", lambda c: copies(c, 2), CLOCK, False),
            ("the copy's destination from another array", lambda c: copies(c, 0), CLOCK, True),
            ("another array's row by a request naming it", lambda c: rebuilds(c, 0),
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[252:5]", "-Array0", "-row0", "-a0"], False),
            ("another array's row by a restore", lambda c: rebuilds(c, 0),
             ["Tarnix", "-CfgRestore", "-f", "config0.bin", "-a0"], False),
        ]
        for name, change, words, broken in cases:
            with self.subTest(name):
                s = copy(before)
                change(s["controllers"][0])
                check = lambda: checker.dedicated_fit(view(s), view(before), 0, words, 0)
                self.expect(broken, "252:5, dedicated to array 1, serves array 0", check)

    def test_15_the_spare_that_fits_best_takes_the_row(self):
        # A mirror, global spare 252:4, spare 252:6 dedicated to it; 252:0 fails.
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"],
                                            ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:6]",
                                             "-a0"], ["quarnsim", "drive", "fail", "252:0"]])
        before, after = states[-2], states[-1]
        self.assertEqual(explore.REBUILD, slot(after["controllers"][0], 6)["state"])

        def record(c, n):
            return next(x for x in c["config"]["spares"] if x["deviceId"] == slot(c, n)["deviceId"])

        def takes(b, c, n):
            other = 10 - n
            slot(c, n)["state"], slot(c, other)["state"] = explore.REBUILD, explore.HSP
            c["config"]["arrays"][0]["drives"][0] = slot(c, n)["deviceId"]
            c["config"]["spares"] = [dict(record(b, other))]
            c["backgroundOps"] = [{"kind": "rebuild", "target": slot(c, n)["deviceId"]}]

        def global_spares(b, c, larger):
            record(b, 6).pop("dedicatedTo", None)
            for x in (b, c):
                slot(x, larger)["coercedBlocks"] += 1 << 20
        fail = ["quarnsim", "drive", "fail", "252:0"]
        cases = [
            ("the dedicated spare takes it", lambda b, c: None, fail, False),
            ("the global spare takes it beside the dedicated one", lambda b, c: takes(b, c, 4), fail, True),
            ("the global spare beside one dedicated elsewhere",
             lambda b, c: (record(b, 6).update(dedicatedTo=[7]), takes(b, c, 4)), fail, False),
            ("the global spare beside a dedicated one with enclosure affinity",
             lambda b, c: (record(b, 6).update(affinity=True), takes(b, c, 4)), fail, False),
            ("the global spare beside a flagged dedicated one",
             lambda b, c: (slot(c, 6).update(predictiveFailures=1), takes(b, c, 4)), fail, False),
            ("the larger of two global spares", lambda b, c: (global_spares(b, c, 4), takes(b, c, 4)), fail, True),
            ("the smaller of two global spares", lambda b, c: (global_spares(b, c, 6), takes(b, c, 4)), fail, False),
            ("the larger, named by a request", lambda b, c: (global_spares(b, c, 4), takes(b, c, 4)),
             ["Tarnix", "-PDRbld", "-Start", "-PhysDrv[252:4]", "-a0"], False),
        ]
        for name, change, words, broken in cases:
            with self.subTest(name):
                b, a = copy(before), copy(after)
                change(b["controllers"][0], a["controllers"][0])
                check = lambda: checker.spare_choice(view(a), view(b), 0, words)
                self.expect(broken, "takes array 0's row beside", check)

    def test_12_a_stale_member_waiting_for_its_row(self):
        # A mirror's 252:0 put back with automatic rebuild off: it waits, unconfigured,
        # beside its empty row; a RAID 5 beside it.
        lines = [INIT, R1, ["Tarnix", "-CfgLdAdd", "-r5[252:2,252:3,252:4]", "-a0"],
                 ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a0"], ["quarnsim", "drive", "remove", "252:0"],
                 ["quarnsim", "drive", "insert", "252:0"]]
        checker, states = run_script(self, lines)
        before = states[-1]
        c0 = before["controllers"][0]
        self.assertEqual(explore.UG, slot(c0, 0)["state"])
        self.assertEqual(explore.MISSING, c0["config"]["arrays"][0]["drives"][0])
        serial = slot(c0, 0)["serial"]
        d0 = checker.ledger.drives[serial]
        delta = {"before": {serial: (d0.array, d0.current, d0.host, d0.key)}, "carried": {}}

        def rebuilds(c, ref, row):
            slot(c, 0)["state"] = explore.REBUILD
            c["config"]["arrays"][ref]["drives"][row] = slot(c, 0)["deviceId"]
        cases = [
            ("its own row", lambda c: rebuilds(c, 0, 0), CLOCK, False),
            ("another array's row", lambda c: rebuilds(c, 1, 2), CLOCK, True),
            ("another array's row by a request naming it", lambda c: rebuilds(c, 1, 2),
             ["Tarnix", "-PdReplaceMissing", "-PhysDrv[252:0]", "-Array1", "-row2", "-a0"], False),
            ("made a hot spare by a drill", lambda c: slot(c, 0).update(state=explore.HSP), CLOCK, True),
        ]
        for name, change, words, broken in cases:
            with self.subTest(name):
                s = copy(before)
                change(s["controllers"][0])
                check = lambda: checker.written_over(view(s), view(before), 0, words, 0, delta)
                self.expect(broken, "252:0, holding array 0's row, waiting as its stale member", check)

    def test_14_a_drive_comes_back_secured_only_for_a_secure_use(self):
        # Controller 1's secure mirror: the drive put back into 252:3's slot is the destination
        # of the revertible spare's copy back as it comes, and secured for it.
        lines = [C2_FDE, ["Tarnix", "-CreateSecurityKey", "-SecurityKey", "Wxyz!9876", "-a1"],
                 ["Tarnix", "-CfgLdAdd", "-r1[252:1,252:3]", "-a1"], ["Tarnix", "-LDMakeSecure", "-L0", "-a1"],
                 ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a1"], ["quarnsim", "drive", "replace", "252:3", "--controller", "1"],
                 ["Tarnix", "-PdPrpRmv", "-PhysDrv[252:3]", "-a1"], ["quarnsim", "clock", "+3600"],
                 ["quarnsim", "drive", "remove", "252:3", "--controller", "1"]]
        checker, states = run_script(self, lines)
        words = ["quarnsim", "drive", "insert", "252:3", "--controller", "1"]
        rc = checker.runner.run(words)[0]
        before, after = states[-1], checker.runner.state()
        self.assertEqual([explore.COPYBACK], [d["state"] for d in after["controllers"][1]["drives"]
                                              if (d["enclosureId"], d["slot"]) == (252, 3)])

        def plain(c):
            for vd in c["config"]["virtualDrives"]:
                vd["encryption"] = 0
        cases = [
            ("secured as a secure mirror's copy back begins onto it", lambda c: None, False),
            ("secured with no copy onto it", lambda c: c.update(backgroundOps=[]), True),
            ("secured for a plain mirror's copy", plain, True),
        ]
        for name, change, broken in cases:
            with self.subTest(name):
                a = copy(after)
                change(a["controllers"][1])
                delta = copy_ledger(checker).advance(before, a, words, rc)
                check = lambda: checker.carried(view(a, 1), view(before, 1), 1, words, delta)
                self.expect(broken, "252:3 came back secured", check)

    def test_17_a_role_still_fits(self):
        checker, states = run_script(self, [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"],
                                            ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]",
                                             "-a0"]])
        state = states[-1]

        def secured(c, *slots):
            for n in slots:
                slot(c, n)["security"]["secured"] = True

        def cache(c, gb):
            c["config"]["virtualDrives"][0].update(lumidex=True, blocksPerDrive=gb * 2 ** 30 // 512 // 2)

        adds = {"kind": "reconstruct", "target": 0, "addDrives": [slot(state["controllers"][0], 6)["deviceId"]]}
        cases = [
            ("as made", lambda c: None, False),
            ("the spare's array made RAID 0", lambda c: c["config"]["virtualDrives"][0].update(raidLevel=0), True),
            ("the spare smaller than the row", lambda c: slot(c, 5).update(coercedBlocks=1000), True),
            ("the spare smaller than every member, the row as large as it",
             lambda c: (c["config"]["arrays"][0].update(sizeBlocks=1000), slot(c, 5).update(coercedBlocks=1000)), True),
            ("the spare as large as the smallest member",
             lambda c: (c["config"]["arrays"][0].update(sizeBlocks=1000), slot(c, 5).update(coercedBlocks=2000),
                        slot(c, 1).update(coercedBlocks=2000)), False),
            ("the spare smaller than the members present, the smallest one's row empty",
             lambda c: (c["config"]["arrays"][0].update(sizeBlocks=1000), slot(c, 5).update(coercedBlocks=1000),
                        c["config"]["arrays"][0]["drives"].__setitem__(1, explore.MISSING)), False),
            ("the spare of a kind that may not mix", lambda c: slot(c, 5).update(interface="SATA"), True),
            ("a secure VD's members secured",
             lambda c: (c["config"]["virtualDrives"][0].update(encryption=1), secured(c, 0, 1, 2)), False),
            ("a secure VD's member plain",
             lambda c: (c["config"]["virtualDrives"][0].update(encryption=1), secured(c, 0, 1)), True),
            ("a plain drive a reconstruction adds to a secure VD",
             lambda c: (c["config"]["virtualDrives"][0].update(encryption=1), secured(c, 0, 1, 2),
                        c["backgroundOps"].append(adds)), True),
            ("a plain copy's destination from a secure VD",
             lambda c: (c["config"]["virtualDrives"][0].update(encryption=1), secured(c, 0, 1, 2), c["backgroundOps"].append(
                 {"kind": "copyback", "source": slot(c, 0)["deviceId"], "target": slot(c, 6)["deviceId"]})), True),
            ("a secured copy's destination from a secure VD",
             lambda c: (c["config"]["virtualDrives"][0].update(encryption=1), secured(c, 0, 1, 2, 6), c["backgroundOps"].append(
                 {"kind": "copyback", "source": slot(c, 0)["deviceId"], "target": slot(c, 6)["deviceId"]})), False),
            ("a secured drive a reconstruction adds to a secure VD",
             lambda c: (c["config"]["virtualDrives"][0].update(encryption=1), secured(c, 0, 1, 2, 6),
                        c["backgroundOps"].append(adds)), False),
            ("cache VDs within the room", lambda c: cache(c, 500), False),
            ("cache VDs over the room", lambda c: cache(c, 600), True),
        ]

        def check(change):
            s = copy(state)
            change(s["controllers"][0])
            checker.roles_fit(view(s), 0)
        self.table(cases, check, "stays dedicated|is not secured|larger than the adapter's room")

    def test_18_nothing_is_thrown_away(self):
        # A S.M.A.R.T copyback onto hot spare 252:4 part way; global spare 252:6 idle.
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"],
                                            ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"],
                                            ["quarnsim", "drive", "predict", "252:0"], ["quarnsim", "clock", "+300"],
                                            ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"],
                                            ["quarnsim", "clock", "+600"]])
        before, copying = states[4], states[-1]
        self.assertEqual(explore.COPYBACK, slot(copying["controllers"][0], 4)["state"])
        mem = {}
        checker.given_back(view(copying), view(before), 0, CLOCK, 0, mem)

        def ended(c, state):
            c["backgroundOps"] = [op for op in c["backgroundOps"] if op.get("kind") != "copyback"]
            slot(c, 4)["state"] = state

        def spare_again(c):
            ended(c, explore.HSP)
            c["config"]["spares"].append({"deviceId": slot(c, 4)["deviceId"]})

        def in_row(c):
            ended(c, explore.REBUILD)
            slot(c, 0)["state"] = explore.FAILED
            c["config"]["arrays"][0]["drives"][0] = slot(c, 4)["deviceId"]

        def spare_lost(c):
            slot(c, 6)["state"] = explore.UG
            c["config"]["spares"] = [x for x in c["config"]["spares"] if x["deviceId"] != slot(c, 6)["deviceId"]]

        def completed(c):
            ended(c, explore.UG)
            c["events"]["log"].append(dict(c["events"]["log"][-1], seq=c["events"]["log"][-1]["seq"] + 1,
                                           description="Copyback complete on PD 252:4"))
        fail = ["quarnsim", "drive", "fail", "252:0"]
        cases = [
            ("still copying", lambda c: None, fail, False),
            ("the destination Unconfigured Good as its source fails", lambda c: ended(c, explore.UG), fail, True),
            ("the destination a hot spare again", spare_again, fail, False),
            ("the destination rebuilding the lost row", in_row, fail, False),
            ("the destination failed too", lambda c: ended(c, explore.UB), fail, False),
            ("the copyback stopped by request", lambda c: ended(c, explore.UG),
             ["Tarnix", "-PDCpyBk", "-Stop", "-PhysDrv[252:0]", "-a0"], False),
            ("the copyback completed", completed, CLOCK, False),
            ("an idle hot spare Unconfigured Good unasked", spare_lost, CLOCK, True),
            ("an idle hot spare removed by request", spare_lost, ["Tarnix", "-PDHSP", "-Rmv", "-PhysDrv[252:6]", "-a0"],
             False),
        ]
        for name, change, words, broken in cases:
            with self.subTest(name):
                s = copy(copying)
                change(s["controllers"][0])
                check = lambda: checker.given_back(view(s), view(copying), 0, words, 0, copy(mem))
                self.expect(broken, "thrown away|a spare no more", check)
        # The destination that turned to rebuilding the lost row is a member: the deletion of
        # its virtual drive frees it.
        rebuilding, m = copy(copying), copy(mem)
        in_row(rebuilding["controllers"][0])
        checker.given_back(view(rebuilding), view(copying), 0, fail, 0, m)
        deleted = copy(rebuilding)
        c = deleted["controllers"][0]
        c["config"]["arrays"], c["config"]["virtualDrives"] = [], []
        for n in (1, 4):
            slot(c, n)["state"] = explore.UG
        checker.given_back(view(deleted), view(rebuilding), 0, ["Tarnix", "-CfgLdDel", "-L0", "-a0"], 0, m)

    def test_18_a_copy_back_cut_short(self):
        # Spare 252:4 rebuilt the row of failed 252:0 and copies it back onto 252:0, made good.
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"],
                                            ["quarnsim", "drive", "fail", "252:0"],
                                            ["Tarnix", "-PDMakeGood", "-PhysDrv[252:0]", "-a0"],
                                            ["quarnsim", "clock", "+3600"]])
        before, copying = states[-2], states[-1]
        self.assertEqual(explore.COPYBACK, slot(copying["controllers"][0], 0)["state"])
        mem = {}
        checker.given_back(view(copying), view(before), 0, CLOCK, 0, mem)

        def ended(c, source_state=explore.ONLINE):
            c["backgroundOps"] = [op for op in c["backgroundOps"] if op.get("kind") != "copyback"]
            slot(c, 0)["state"] = explore.UG
            slot(c, 4)["state"] = source_state

        def source_gone(c):
            ended(c)
            c["config"]["arrays"][0]["drives"][0] = explore.MISSING

        def in_row(c):
            source_gone(c)
            slot(c, 0)["state"] = explore.REBUILD
            c["config"]["arrays"][0]["drives"][0] = slot(c, 0)["deviceId"]
        cases = [
            ("still copying", lambda c: None, False),
            ("Unconfigured Good, the spare still holding the row", ended, False),
            ("Unconfigured Good, the spare failed in the row", lambda c: ended(c, explore.FAILED), True),
            ("Unconfigured Good, the spare gone from the row", source_gone, True),
            ("rebuilding the lost row", in_row, False),
        ]
        for name, change, broken in cases:
            with self.subTest(name):
                s = copy(copying)
                change(s["controllers"][0])
                check = lambda: checker.given_back(view(s), view(copying), 0, CLOCK, 0, copy(mem))
                self.expect(broken, "thrown away", check)

    def test_19_work_is_taken_up_again(self):
        # A mirror's rebuild that lost its source, the source put back: 252:0 waits in its row.
        checker, states = run_script(self, [INIT[:5] + ["4"] + INIT[6:], R1, ["quarnsim", "drive", "remove", "252:0"],
                                            ["quarnsim", "drive", "insert", "252:0"], ["quarnsim", "clock", "+600"],
                                            ["quarnsim", "drive", "remove", "252:1"],
                                            ["quarnsim", "drive", "insert", "252:1"]])
        state = states[-1]

        def waiting(c):
            c["backgroundOps"] = []
            c["config"]["virtualDrives"][0]["state"] = explore.VD_DEGRADED
            slot(c, 1)["state"] = explore.ONLINE
            slot(c, 0)["state"] = explore.OFFLINE
            c["config"]["arrays"][0]["drives"] = [slot(c, 0)["deviceId"], slot(c, 1)["deviceId"]]

        def unconfigured(c):
            waiting(c)
            slot(c, 0)["state"] = explore.UG
            c["config"]["arrays"][0]["drives"][0] = explore.MISSING
        offline = ["Tarnix", "-PDOffline", "-PhysDrv[252:0]", "-a0"]
        cases = [
            ("waiting in its row", waiting, 3, None, True),
            ("waiting, two clock steps", waiting, 2, None, False),
            ("waiting unconfigured beside its empty row", unconfigured, 3, None, True),
            ("rebuilding", lambda c: (waiting(c), slot(c, 0).update(state=explore.REBUILD)), 3, None, False),
            ("automatic rebuild off", lambda c: (waiting(c), c["properties"].update(autoRebuild=False)), 3, None, False),
            ("taken offline by a request", waiting, 3, offline, False),
            ("its VD Offline", lambda c: (waiting(c), c["config"]["virtualDrives"][0].update(state=explore.VD_OFFLINE)),
             3, None, False),
            ("its row another's", lambda c: (unconfigured(c), c["config"]["arrays"][0]["drives"].__setitem__(
                0, slot(c, 3)["deviceId"]), slot(c, 3).update(state=explore.REBUILD)), 3, None, False),
        ]
        for name, change, steps, asked, broken in cases:
            with self.subTest(name):
                s = copy(state)
                change(s["controllers"][0])
                mem = {}

                def check():
                    if asked:
                        checker.taken_up(view(s), view(s), 0, asked, 0, mem)
                    for _ in range(steps):
                        checker.taken_up(view(s), view(s), 0, CLOCK, 0, mem)
                self.expect(broken, "252:0 waits beside degraded VD 0", check)
        # Named once (a hot spare then), moved on by a drill since: it waits for no request.
        # A request (a restore) that puts it back where it was asked to be leaves it waiting.
        fail = ["quarnsim", "drive", "fail", "252:1"]
        restore = ["Tarnix", "-CfgRestore", "-f", "config0.bin", "-a0"]
        for name, moved, step, broken in [("a spare named once, then taken by a drill", True, fail, True),
                                          ("named and left as it was", False, fail, False),
                                          ("named once, then put back by a request", True, restore, False)]:
            with self.subTest(name):
                s = copy(state)
                waiting(s["controllers"][0])
                was = copy(s)
                if moved:
                    slot(was["controllers"][0], 0)["state"] = explore.HSP
                mem = {}

                def check():
                    checker.taken_up(view(was), view(was), 0, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"], 0, mem)
                    checker.taken_up(view(s), view(was), 0, step, 0, mem)
                    for _ in range(3):
                        checker.taken_up(view(s), view(s), 0, CLOCK, 0, mem)
                self.expect(broken, "252:0 waits beside degraded VD 0", check)

    def test_20_a_flagged_drive_is_the_last_choice(self):
        # A mirror, global spares 252:4 (flagged) and 252:6, and its member 252:0 failed.
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"],
                                            ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"],
                                            ["quarnsim", "drive", "predict", "252:4"],
                                            ["quarnsim", "drive", "fail", "252:0"]])
        before, after = states[-2], states[-1]

        def takes(c, n):
            c["backgroundOps"] = [{"kind": "rebuild", "target": slot(c, n)["deviceId"]}]
            for k in (4, 6):
                slot(c, k)["state"] = explore.REBUILD if k == n else explore.HSP
            c["config"]["arrays"][0]["drives"][0] = slot(c, n)["deviceId"]
            c["config"]["spares"] = [{"deviceId": slot(c, 10 - n)["deviceId"]}]

        def copies_back(c):
            slot(c, 4)["state"] = explore.COPYBACK
            c["backgroundOps"] = [{"kind": "copyback", "target": slot(c, 4)["deviceId"],
                                   "source": slot(c, 1)["deviceId"]}]
        cases = [
            ("the flagged spare rebuilds beside a clean one", lambda b, c: takes(c, 4), True),
            ("the clean spare rebuilds", lambda b, c: takes(c, 6), False),
            ("the flagged spare is the only one",
             lambda b, c: (takes(c, 4), b["config"]["spares"].pop(), slot(b, 6).update(state=explore.UG),
                           slot(c, 6).update(state=explore.UG)), False),
            ("the clean spare too small", lambda b, c: (takes(c, 4), slot(c, 6).update(coercedBlocks=1000)), False),
            ("the clean spare dedicated elsewhere",
             lambda b, c: (takes(c, 4), b["config"]["spares"][1].update(dedicatedTo=[7])), False),
            ("a copy back onto a flagged drive from a clean one",
             lambda b, c: (copies_back(c), slot(b, 4).update(state=explore.UG)), True),
        ]

        def check(change):
            b, a = copy(before), copy(after)
            change(b["controllers"][0], a["controllers"][0])
            checker.flagged_last(view(a), view(b), 0, CLOCK, 0)
        self.table(cases, check, "flagged 252:4 takes")

    def test_21_one_owner(self):
        # A mirror moved to controller 1 and imported there; 252:0 moved back to controller 0.
        lines = [INIT2, R1]
        for n in (0, 1):
            lines += [["quarnsim", "drive", "remove", "252:%d" % n, "--controller", "1"],
                      ["quarnsim", "drive", "move", "252:%d" % n, "--to", "1"]]
        lines += [["Tarnix", "-CfgForeign", "-Import", "-a1"], ["quarnsim", "drive", "remove", "252:0"]]
        checker, states = run_script(self, lines)
        before = states[-1]
        moved = copy(before)
        d = moved["controllers"][1]["drives"].pop(next(k for k, x in enumerate(moved["controllers"][1]["drives"])
                                                       if x["slot"] == 0))
        d["deviceId"] = 40
        moved["controllers"][0]["drives"].append(d)
        moved["controllers"][1]["config"]["arrays"][0]["guid"] = "9-9"
        lg = checker.ledger
        serial = d["serial"]
        theirs = lg.drives[serial].array
        ours = lg.arrays[(0, 0)].uid

        def member(c):
            c["controllers"][0]["config"]["arrays"][0]["drives"][0] = 40
            d.update(state=explore.ONLINE)
        cases = [
            ("back as a member of the first controller's mirror", member, theirs, True),
            ("back foreign", lambda c: d.update(foreign=True), theirs, False),
            ("back unimported elsewhere, in its row", member, ours, False),
            ("the mirror under one identity on both controllers",
             lambda c: c["controllers"][1]["config"]["arrays"][0].update(guid=c["controllers"][0]["config"]["arrays"][0]
                                                                          ["guid"]), theirs, True),
        ]
        for name, change, uid, broken in cases:
            with self.subTest(name):
                s = copy(moved)
                d = next(x for x in s["controllers"][0]["drives"] if x["deviceId"] == 40)
                change(s)
                delta = {"carried": {serial: (1, uid, True, False, None, None)}}
                check = lambda: checker.one_owner(view(s), view(before), 0, delta, s)
                self.expect(broken, "came back a member here|listed on two controllers", check)
                # What it carries: another controller's configuration comes back foreign.
                if name.startswith("back"):
                    carried = lambda: checker.carried(view(s), view(before), 0, CLOCK, delta)
                    self.expect(broken, "came back without the configuration", carried)

    def test_22_the_log_is_a_chain(self):
        checker, states = run_script(self, [INIT, R1, ["quarnsim", "drive", "fail", "252:1"]])
        before, after = states[-2], states[-1]

        def event(c, desc, klass):
            log = c["events"]["log"]
            log.append(dict(log[-1], seq=log[-1]["seq"] + 1, description=desc, **{"class": klass}))

        def pd_event(c, change):
            for e in c["events"]["log"]:
                if e["description"].startswith("State change on PD 252:1"):
                    change(e)
        cases = [
            ("as logged", lambda c: None, False),
            ("a change from a state the drive was not in",
             lambda c: pd_event(c, lambda e: e.update(description="State change on PD 252:1 from REBUILD to FAILED")), True),
            ("a change with no event",
             lambda c: c["events"]["log"].__setitem__(slice(None), [e for e in c["events"]["log"] if not e[
                 "description"].startswith("State change on PD")]), True),
            ("a redundant member's failure logged as a warning", lambda c: pd_event(c, lambda e: e.update(**{"class": 1})),
             True),
            ("a VD's loss logged as a warning", lambda c: event(c, "State change on VD 0 to OFFLINE", 1), True),
            ("a VD's loss logged critical", lambda c: event(c, "State change on VD 0 to OFFLINE", 2), False),
            ("a drive put in comes as it comes",
             lambda c: (event(c, "Inserted: PD 252:3", 0), slot(c, 3).update(state=explore.ONLINE)), False),
            ("a new drive in the slot", lambda c: slot(c, 3).update(serial="NEW", state=explore.JBOD), False),
            ("a missing mark logged after the change it brought", lambda c: event(c, "PD 252:1 marked missing", 1), True),
            ("a missing mark logged before it", lambda c: marked_first(c, "252:1"), False),
            ("another drive's mark", lambda c: event(c, "PD 252:3 marked missing", 1), False),
        ]

        def marked_first(c, name):
            log = c["events"]["log"]
            k = next(n for n, e in enumerate(log) if e["description"].startswith("State change on PD " + name))
            log.insert(k, dict(log[k], description="PD %s marked missing" % name))
            for n, e in enumerate(log):
                e["seq"] = log[0]["seq"] + n

        def check(change):
            s = copy(after)
            change(s["controllers"][0])
            mem = {}
            checker.chain(view(before), None, 0, mem)
            checker.chain(view(s), view(before), 0, mem)
        self.table(cases, check, "does not start where|does not name its state|not logged critical|logged after its state change")

    def test_23_nothing_due_waits(self):
        # A mirror whose 252:0 was pulled and put back with automatic rebuild off: its stale member,
        # waiting unconfigured beside its empty row.
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-AdpAutoRbld", "-Dsbl", "-a0"],
                                            ["quarnsim", "drive", "remove", "252:0"], ["quarnsim", "clock", "+60"],
                                            ["quarnsim", "drive", "insert", "252:0"]])
        stale = states[-1]
        self.assertEqual(explore.UG, slot(stale["controllers"][0], 0)["state"])

        def in_row(c):
            c["properties"]["autoRebuild"] = True
            c["config"]["arrays"][0]["drives"][0] = slot(c, 0)["deviceId"]
            slot(c, 0)["state"] = explore.OFFLINE
        look = ["Tarnix", "-AdpGetTime", "-a0"]
        offline = ["Tarnix", "-PDOffline", "-PhysDrv[252:0]", "-a0"]
        cc = '{"kind":"cc","target":0,"startedAt":1767603600,"durationSec":6000,"paused":false}'
        cases = [
            ("automatic rebuild on again", lambda c: c["properties"].update(autoRebuild=True), look, CLOCK, True),
            ("automatic rebuild off", lambda c: None, look, CLOCK, False),
            ("Offline in its row (an import's)", in_row, look, CLOCK, True),
            ("Offline in its row, its VD Offline",
             lambda c: (in_row(c), c["config"]["virtualDrives"][0].update(state=explore.VD_OFFLINE)), look, CLOCK, False),
            ("put to another use", lambda c: (c["properties"].update(autoRebuild=True), slot(c, 0).update(state=explore.HSP)),
             look, CLOCK, False),
            ("rebuilding", lambda c: (c["properties"].update(autoRebuild=True), slot(c, 0).update(state=explore.REBUILD)),
             look, CLOCK, False),
            ("taken offline by a request", lambda c: c["properties"].update(autoRebuild=True), offline, CLOCK, False),
            ("a clock step shorter than a minute", lambda c: c["properties"].update(autoRebuild=True), look,
             ["quarnsim", "clock", "+30"], False),
            ("its VD Offline", lambda c: (c["properties"].update(autoRebuild=True),
                                          c["config"]["virtualDrives"][0].update(state=explore.VD_OFFLINE)), look, CLOCK, False),
            ("a check on its VD", lambda c: (c["properties"].update(autoRebuild=True),
                                            c["backgroundOps"].append(json.loads(cc))), look, CLOCK, False),
        ]
        for name, change, first, then, broken in cases:
            with self.subTest(name):
                st = copy(stale)
                change(st["controllers"][0])
                mem = {}

                def check():
                    checker.nothing_waits(view(st), view(st), 0, first, mem)
                    checker.nothing_waits(view(st), view(st), 0, then, mem)
                self.expect(broken, "stale member 252:0 waits", check)

        # A revertible spare 252:2 rebuilds 252:0's row; 252:0 replaced: the copy back runs.
        lines = [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"], ["quarnsim", "drive", "fail", "252:0"],
                 ["quarnsim", "clock", "+4000"], ["quarnsim", "drive", "replace", "252:0"]]
        checker, states = run_script(self, lines)
        spared, taken, copying = states[2], states[3], states[-1]
        new = slot(copying["controllers"][0], 0)["deviceId"]
        self.assertTrue(any(op["kind"] == "copyback" and op["target"] == new
                            for op in copying["controllers"][0]["backgroundOps"]))

        def held(c):
            c["backgroundOps"] = [op for op in c["backgroundOps"] if op["kind"] != "copyback"]
            slot(c, 0)["state"] = explore.UG

        def flag(c):
            slot(c, 0)["predictiveFailures"] = 1
        cases = [
            ("copying back", lambda c: None, CLOCK, False),
            ("the copy back not started", held, CLOCK, True),
            ("not started, copyback disabled", lambda c: (held(c), c["properties"].update(copybackDisabled=True)), CLOCK,
             False),
            ("not started beside a check", lambda c: (held(c), c["backgroundOps"].append(json.loads(cc))), CLOCK, False),
            ("not started, a request between", held, look, False),
            ("the spare's row lost, the new drive idle",
             lambda c: (held(c), slot(c, 2).update(state=explore.OFFLINE),
                        c["config"]["virtualDrives"][0].update(state=explore.VD_DEGRADED)), CLOCK, True),
            ("the destination flagged since the copy began", flag, CLOCK, True),
            ("the source flagged too", lambda c: (flag(c), slot(c, 2).update(predictiveFailures=1)), CLOCK, False),
        ]
        for name, change, then, broken in cases:
            with self.subTest(name):
                st = copy(copying)
                change(st["controllers"][0])
                mem = {}

                def check():
                    checker.nothing_waits(view(taken), view(spared), 0, lines[3], mem)
                    checker.nothing_waits(view(copying), view(taken), 0, lines[-1], mem)
                    checker.nothing_waits(view(st), view(copying), 0, look, mem)
                    checker.nothing_waits(view(st), view(st), 0, then, mem)
                self.expect(broken, "copy back onto 252:0 waits|new drive 252:0 beside the lost row|onto flagged 252:0 waits",
                            check)
        with self.subTest("a copy of a secure VD onto a drive that cannot encrypt"):
            st = copy(copying)
            st["controllers"][0]["config"]["virtualDrives"][0]["encryption"] = 1
            self.assertRaisesRegex(explore.Violation, "cannot encrypt", checker.nothing_waits, view(st), view(copying), 0,
                                   look, {})
        with self.subTest("the copy ends at once onto a drive flagged since it began"):
            st = copy(copying)
            flag(st["controllers"][0])
            done = copy(st)
            held(done["controllers"][0])
            slot(done["controllers"][0], 0)["state"] = explore.ONLINE
            log = done["controllers"][0]["events"]["log"]
            log.append(dict(log[-1], seq=log[-1]["seq"] + 1, description="Copyback complete on PD 252:0"))
            mem = {}
            checker.nothing_waits(view(copying), view(taken), 0, lines[-1], mem)
            checker.nothing_waits(view(st), view(copying), 0, look, mem)
            self.assertRaisesRegex(explore.Violation, "onto flagged 252:0 waits", checker.nothing_waits, view(done), view(st),
                                   0, CLOCK, mem)

    def test_24_a_record_names_what_exists(self):
        # A revertible spare 252:2 holds 252:0's row; a dedicated spare 252:3; VD 0 excluded from the check schedule.
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"],
                                            ["Tarnix", "-AdpCcSched", "-ModeSeq", "-ExcludeLD", "-L0", "-a0"],
                                            ["quarnsim", "drive", "fail", "252:0"], ["quarnsim", "clock", "+4000"],
                                            ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:3]", "-a0"]])
        state = states[-1]
        c0 = state["controllers"][0]
        # The copy back lives with 252:0's row; the checker reads it on the spare that holds the row.
        owed = c0["config"]["arrays"][0]["revertTo"][0]
        self.assertEqual(0, owed["row"])
        slot(c0, 2)["revertTo"] = {"array": 0, "enclosureId": owed["enclosureId"], "slot": owed["slot"]}
        self.assertEqual([0], c0["ccSchedule"]["excluded"])
        gone = lambda c: c["config"].update(arrays=[], virtualDrives=[])
        # No copy back owed: neither on the spare nor with the row.
        unowed = lambda c: (slot(c, 2).pop("revertTo"), c["config"]["arrays"][0].pop("revertTo"))

        def carrying(g, state_=explore.UG):
            def change(c):
                slot(c, 5).update(onDisk={"array": 0, "arrayGuid": g, "row": 0, "current": False}, state=state_)
            return change

        def second(c):
            c["config"]["arrays"].append(dict(c["config"]["arrays"][0], ref=1, guid="9-9", drives=[slot(c, 2)["deviceId"]]))
            c["config"]["arrays"][0]["drives"][0] = explore.MISSING
            c["config"]["virtualDrives"].append(dict(c["config"]["virtualDrives"][0], arrays=[1], targetId=1))
        cases = [
            ("as the controller keeps them", lambda c: None, False, "."),
            ("the spare's array gone", lambda c: (gone(c), c.update(ccSchedule=dict(c["ccSchedule"], excluded=[])),
                                                  c["config"].update(spares=[])), True, "copy back names array 0, gone"),
            ("the spare failed out of its row", lambda c: slot(c, 2).update(state=explore.UB), False, "."),
            ("the spare a member of another array", second, True, "while the drive is a member of array 1"),
            ("a dedication to an array that is gone",
             lambda c: c["config"]["spares"][0].update(dedicatedTo=[3]), True, "dedicated spare 252:3 names array 3"),
            ("a VD excluded that is gone", lambda c: c["ccSchedule"].update(excluded=[0, 4]), True, "excludes VD 4, gone"),
            ("a drive carrying an array here", lambda c: (c["config"]["arrays"][0].update(guid="5-5"), carrying("5-5")(c)),
             False, "."),
            ("a drive carrying an array here that has no more VDs", lambda c: (
                c["config"]["arrays"][0].update(guid="5-5"), carrying("5-5")(c), c["config"].update(virtualDrives=[]),
                unowed(c), c["config"].update(spares=[]), c["ccSchedule"].update(excluded=[])),
             True, "252:5 carries array 5-5"),
            ("a drive carrying an array neither here nor offered", carrying("7-7"), True, "252:5 carries array 7-7"),
            ("one it offers as foreign", lambda c: (carrying("7-7")(c), c["foreignConfigs"].append(
                {"guid": "7-7", "config": {"arrays": [{"ref": 0, "guid": "7-7", "drives": [slot(c, 5)["deviceId"]]}]}})),
             False, "."),
            ("a failed drive carrying one that is gone", carrying("7-7", explore.UB), False, "."),
        ]
        for name, change, broken, words in cases:
            with self.subTest(name):
                s = copy(state)
                change(s["controllers"][0])
                self.expect(broken, words, lambda: checker.records_exist(view(s), 0, {}))
        # The array number taken again by a new array: each record is the old one's.
        lg = checker.ledger
        for name, change, words in [
                ("the spare's copy back", lambda c: c["config"].update(spares=[]), "252:2's copy back names an array made since"),
                ("the dedicated spare", unowed, "dedicated spare 252:3 names an array made since"),
                ("the excluded VD", lambda c: (unowed(c), c["config"].update(spares=[])),
                 "excludes VD 0, made since")]:
            with self.subTest("an array made since: " + name):
                s = copy(state)
                change(s["controllers"][0])
                mem = {}
                checker.records_exist(view(s), 0, mem)
                uid = lg.arrays[(0, 0)].uid
                lg.arrays[(0, 0)].uid = uid + 1000
                try:
                    self.assertRaisesRegex(explore.Violation, words, checker.records_exist, view(s), 0, mem)
                finally:
                    lg.arrays[(0, 0)].uid = uid

    def test_25_the_clock_keeps_its_times(self):
        set_time = ["Tarnix", "-AdpSetTime", "20300228", "12:00:00", "-a0"]
        lines = [INIT, set_time, ["quarnsim", "clock", "+86400"], ["quarnsim", "drive", "predict", "252:3"]]
        checker, states = run_script(self, lines)
        at, stepped, logged = states[1], states[2], states[3]
        # Read back at once: a checker of the state right after the time was set.
        setter, _ = run_script(self, lines[:2])
        for name, words, rc, broken, message in [
                ("a time it keeps", set_time, 0, False, "."),
                ("a time it keeps, read back as another", set_time[:2] + ["20300301"] + set_time[3:], 0, True,
                 "does not read back"),
                ("a time before 2000 accepted", set_time[:2] + ["19991231", "23:59:59", "-a0"], 0, True, "cannot keep"),
                # The last second whose events it dates; from 0xFF000000 on a stamp is boot-relative.
                ("the last second it keeps", set_time[:2] + ["21350728", "02:07:59", "-a0"], 0, True, "does not read back"),
                ("a second past it accepted", set_time[:2] + ["21350728", "02:08:00", "-a0"], 0, True, "cannot keep"),
                ("the end of its 32 bits accepted", set_time[:2] + ["21360207", "06:28:15", "-a0"], 0, True, "cannot keep"),
                ("a time past it refused", set_time[:2] + ["22000101", "00:00:00", "-a0"], 3, False, "."),
                ("a day that is none accepted", set_time[:2] + ["21000229"] + set_time[3:], 0, True, "no date"),
                ("another adapter's", set_time[:-1] + ["-a1"], 0, False, ".")]:
            with self.subTest(name):
                self.expect(broken, message, lambda: setter.clock_kept(view(at), view(states[0]), 0, words, rc, {}, at))
        when = 1898510400  # 2030-02-28 12:00:00
        for name, told, broken in [("the stamp as set, a leap-free February", when, False),
                                   ("a stamp a day off", when - 86400, True),
                                   # From 0xFF000000 up a stamp is boot-relative: no date to read back.
                                   ("a day off where stamps are boot-relative", explore.FW_STAMPED - 86400, False)]:
            with self.subTest(name):
                mem = {"set": (told, at["clock"], False)}
                checker.clock_kept(view(stepped), view(at), 0, lines[2], 0, mem, stepped)
                self.expect(broken, "stamp does not read back",
                            lambda: checker.clock_kept(view(logged), view(stepped), 0, lines[3], 0, mem, logged))
        # A state no program reads after an accepted time is this invariant's, another's else.
        folder = tempfile.mkdtemp(prefix="explore-clock-")
        self.addCleanup(shutil.rmtree, folder, True)
        runner = explore.Runner(BUILD, folder)
        runner.run(INIT)
        with open(os.path.join(folder, "state.json")) as f:
            raw = json.load(f)
        raw["controllers"][0]["clockOffset"] = 1 << 40
        with open(os.path.join(folder, "state.json"), "w") as f:
            json.dump(raw, f)
        for after, number in [(None, 10), ("Tarnix -AdpSetTime 22000101 00:00:00 -a0", 25)]:
            with self.subTest(after=after):
                runner.time_set = after
                with self.assertRaises(explore.Violation) as caught:
                    runner.state()
                self.assertEqual(number, caught.exception.number)

    def test_every_invariant_runs_past_one_that_broke(self):
        # 252:1 fails in a step whose state also breaks invariant 1 (a member listed as a spare):
        # the invariants after it still take the step in, so the log's chain keeps up with it.
        lines = [INIT, R1, ["quarnsim", "drive", "fail", "252:1"], CLOCK]
        checker, states = run_script(self, lines)
        fresh = explore.Checker(checker.runner, ignore=UNCHECKED + (9,))
        fresh.observe(None, states[0], lines[0], 0)
        fresh.check(states[0], states[1], lines[1], 0)
        broken = copy(states[2])
        c = broken["controllers"][0]
        c["config"]["spares"].append({"deviceId": slot(c, 0)["deviceId"], "dedicatedTo": []})
        with self.assertRaises(explore.Violation) as caught:
            fresh.check(states[1], broken, lines[2], 0)
        self.assertEqual(1, caught.exception.number)
        fresh.ignore.add(1)
        fresh.check(broken, states[3], lines[3], 0)

    def test_26_the_newer_copy_is_the_arrays(self):
        # A mirror's spare rebuilt the row of 252:0, pulled before; the spare, then 252:1, then
        # 252:0 moved to controller 1: the foreign configuration there is the spare's and 252:1's.
        lines = [INIT2, ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-Hsp[252:2]", "-a0"], ["quarnsim", "drive", "remove", "252:0"],
                 ["quarnsim", "clock", "+100000"]]
        lines += [["quarnsim", "drive", "remove", x, "--controller", "1"] for x in ("252:0", "252:1", "252:2")]
        lines += [["quarnsim", "drive", "move", x, "--to", "1"] for x in ("252:2", "252:1", "252:0")]
        checker, states = run_script(self, lines)
        state = states[-1]
        c = state["controllers"][1]
        dev = {n: slot(c, n)["deviceId"] for n in (0, 1, 2)}
        rows = c["foreignConfigs"][0]["config"]["arrays"][0]["drives"]
        self.assertEqual([dev[2], dev[1]], rows)

        def rows_now(*devs):
            return lambda c: c["foreignConfigs"][0]["config"]["arrays"][0].update(drives=list(devs))
        cases = [
            ("built from the newest drives", lambda c: None, False, "."),
            ("the row's older copy beside its newer", rows_now(dev[0], dev[1]), True, "takes 252:0's older copy of row 0"),
            ("none offered", lambda c: c.update(foreignConfigs=[]), True, "carries array 0's configuration, offered in no"),
            ("the newest record left out", rows_now(dev[2], explore.MISSING), True, "leaves out 252:1, the newest record"),
            ("the older left out, its row empty", rows_now(explore.MISSING, dev[1]), False, "."),
            ("the newest record locked", lambda c: (c.update(foreignConfigs=[]), [slot(c, n)["security"].update(locked=True)
                                                                                    for n in (0, 1, 2)]), False, "."),
        ]
        for name, change, broken, words in cases:
            with self.subTest(name):
                st = copy(state)
                change(st["controllers"][1])
                self.expect(broken, words, lambda: checker.newer_wins(view(st, 1), 1))

    def test_27_a_stale_drive_stays_stale(self):
        # 252:1 pulled from a mirror in use and put back: it rebuilds its row.
        lines = [INIT, R1, ["quarnsim", "drive", "remove", "252:1"], ["quarnsim", "clock", "+600"],
                 ["quarnsim", "drive", "insert", "252:1"]]
        checker, states = run_script(self, lines)
        before, after = states[-2], states[-1]
        self.assertEqual(explore.REBUILD, slot(after["controllers"][0], 1)["state"])
        serial = slot(after["controllers"][0], 1)["serial"]
        ours = checker.ledger.arrays[(0, 0)].uid
        online = lambda c: slot(c, 1).update(state=explore.ONLINE)
        cases = [
            ("put back rebuilding", lambda c: None, (ours, False), before, False),
            ("put back Online on the writes it missed", online, (ours, False), before, True),
            ("put back Online, nothing written since it left", online, (ours, True), before, False),
            ("put back Online carrying another array", online, (ours + 1000, False), before, False),
            ("there all along", online, (ours, False), after, False),
        ]
        for name, change, held, prev, broken in cases:
            with self.subTest(name):
                st = copy(after)
                change(st["controllers"][0])
                delta = {"before": {serial: held + (False, None)}}
                self.expect(broken, "252:1 came back Online in array 0 on data it missed",
                            lambda: checker.stale_stays(view(st), view(prev), 0, lines[-1], delta))

    def test_28_what_a_row_owes_outlives_the_spares_trips(self):
        # The revertible spare 252:2 rebuilt the row of failed 252:0, was pulled and put back
        # (rebuilding the row again), and holds it Online; 252:0 is then replaced.
        lines = [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"], ["quarnsim", "drive", "fail", "252:0"],
                 ["quarnsim", "clock", "+4000"], ["quarnsim", "drive", "remove", "252:2"],
                 ["quarnsim", "drive", "insert", "252:2"], ["quarnsim", "clock", "+100000"]]
        checker, states = run_script(self, lines)
        checker.only = None
        last = states[-1]
        self.assertEqual(explore.ONLINE, slot(last["controllers"][0], 2)["state"])
        good = copy(last)
        slot(good["controllers"][0], 0).update(state=explore.UG, serial="NEW0")
        make_good = ["quarnsim", "drive", "replace", "252:0"]
        later = ["quarnsim", "clock", "+600"]
        src, dst = slot(good["controllers"][0], 2)["deviceId"], slot(good["controllers"][0], 0)["deviceId"]
        copying = '{"kind":"copyback","source":%d,"target":%d,"startedAt":1767603600,"durationSec":6000,"paused":false}' % (
            src, dst)

        def spare_gone(c):
            c["drives"] = [d for d in c["drives"] if d["slot"] != 2]
            c["config"]["arrays"][0]["drives"][c["config"]["arrays"][0]["drives"].index(src)] = explore.MISSING
            c["config"]["virtualDrives"][0]["state"] = explore.VD_DEGRADED
        cases = [
            ("the copy back never asked", lambda c: None, lambda c: None, True, 28),
            ("the copy back under way", lambda c: None,
             lambda c: (slot(c, 0).update(state=explore.COPYBACK), c["backgroundOps"].append(json.loads(copying))), False, 28),
            ("the spare gone, the slot's drive left idle", spare_gone, spare_gone, True, 28),
            ("the spare gone, the slot's drive rebuilding the row", spare_gone,
             lambda c: (spare_gone(c), slot(c, 0).update(state=explore.REBUILD),
                        c["config"]["arrays"][0]["drives"].__setitem__(0, dst)), False, 28),
            ("no trip: the same wait is invariant 23's", lambda c: None, lambda c: None, True, 23),
        ]
        for name, first, then, broken, number in cases:
            with self.subTest(name):
                mem = {}
                for prev, cur, words in zip(states[1:], states[2:], lines[2:]):
                    checker.nothing_waits(view(cur), view(prev), 0, words, mem)
                if number == 23:
                    mem["reverts"] = {k: x[:4] + (False,) + x[5:] for k, x in mem["reverts"].items()}
                a, b = copy(good), copy(good)
                first(a["controllers"][0])
                then(b["controllers"][0])
                checker.nothing_waits(view(a), view(last), 0, make_good, mem)
                check = lambda: checker.nothing_waits(view(b), view(a), 0, later, mem)
                if broken:
                    with self.assertRaises(explore.Violation) as caught:
                        check()
                    self.assertEqual(number, caught.exception.number, caught.exception.describe())
                else:
                    check()

    def test_4_work_starts_only_where_it_may(self):
        # A mirror and a RAID 0 beside it, both Optimal.
        _, states = run_script(self, [INIT, R1, ["Tarnix", "-CfgLdAdd", "-r0[252:2]", "-a0"]])
        state = states[-1]
        vd = lambda c, t: c["config"]["virtualDrives"][t]

        def ask(*words):
            return ["Tarnix"] + list(words) + ["-a0"]

        def lost(c):
            for x in c["config"]["virtualDrives"]:
                x["state"] = explore.VD_DEGRADED
        cc = ask("-LDCC", "-Start", "-force", "-L0")
        cases = [
            ("a reconstruction of an Optimal VD", lambda c: None, ask("-LDRecon", "-Start", "-r0", "-L0"), False),
            ("a reconstruction of a Degraded VD", lambda c: vd(c, 0).update(state=explore.VD_DEGRADED),
             ask("-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4]", "-L0"), True),
            ("an initialisation of a Degraded VD", lambda c: vd(c, 0).update(state=explore.VD_DEGRADED),
             ask("-LDInit", "-Start", "-L0"), False),
            ("an initialisation of an Offline VD", lambda c: vd(c, 1).update(state=explore.VD_OFFLINE),
             ask("-LDInit", "-Start", "-full", "-L1"), True),
            ("a check of an Optimal mirror", lambda c: None, cc, False),
            ("a check of a Degraded mirror", lambda c: vd(c, 0).update(state=explore.VD_DEGRADED), cc, True),
            ("a check of a RAID 0", lambda c: None, ask("-LDCC", "-Start", "-force", "-L1"), True),
            ("a check asked of another adapter", lambda c: vd(c, 0).update(state=explore.VD_DEGRADED),
             ["Tarnix", "-LDCC", "-Start", "-force", "-L0", "-a1"], False),
            ("a patrol read with drives to read", lambda c: None, ask("-AdpPR", "-Start"), False),
            ("a patrol read with no VD Optimal", lost, ask("-AdpPR", "-Start"), True),
            ("a patrol read beside checks of every VD",
             lambda c: c.update(backgroundOps=[{"kind": "cc", "target": 0}, {"kind": "init", "target": 1}]),
             ask("-AdpPR", "-Start"), True),
            ("a patrol read of solid-state drives alone, off for them",
             lambda c: [d.update(media="SSD") for d in c["drives"]], ask("-AdpPR", "-Start"), True),
            ("a patrol read of solid-state drives alone, on for them",
             lambda c: ([d.update(media="SSD") for d in c["drives"]], c.update(patrolRead={"onSsd": 1})),
             ask("-AdpPR", "-Start"), False),
            ("a patrol read already running", lambda c: (lost(c), c.update(backgroundOps=[{"kind": "patrol"}])),
             ask("-AdpPR", "-Start"), False),
        ]
        for name, change, words, broken in cases:
            with self.subTest(name):
                s = copy(state)
                change(s["controllers"][0])
                self.expect(broken, "accepted", lambda: explore.Checker.start_accepted(view(s), 0, words))

    def test_4_no_copy_starts_unasked_while_copyback_is_disabled(self):
        # The revertible spare 252:2 rebuilt failed 252:0's row; 252:0 replaced, copyback disabled:
        # the copy back waits (a copy back running is planted).
        lines = [INIT, R1, ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"],
                 ["Tarnix", "-AdpSetProp", "CopyBackDsbl", "1", "-a0"], ["quarnsim", "drive", "fail", "252:0"],
                 ["quarnsim", "clock", "+7000"], ["quarnsim", "drive", "replace", "252:0"]]
        _, states = run_script(self, lines)
        before, after = states[-2], states[-1]
        c0 = after["controllers"][0]
        self.assertTrue(c0["properties"].get("copybackDisabled"))
        self.assertFalse([op for op in c0.get("backgroundOps", []) if op["kind"] == "copyback"])
        copying = lambda c: (slot(c, 0).update(state=explore.COPYBACK), c.setdefault("backgroundOps", []).append(
            {"kind": "copyback", "source": slot(c, 2)["deviceId"], "target": slot(c, 0)["deviceId"]}))
        replace = lines[-1]
        cases = [
            ("as it stands", lambda b, c: None, replace, False),
            ("a copy back started", lambda b, c: copying(c), replace, True),
            ("a copy back started with copyback enabled again",
             lambda b, c: (copying(c), c["properties"].update(copybackDisabled=False)), replace, False),
            ("a copy asked for", lambda b, c: copying(c), ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[252:2,252:0]", "-a0"],
             False),
            ("a copy running before", lambda b, c: (copying(c), b.clear(), b.update(copy(c))), replace, False),
        ]
        for name, change, words, broken in cases:
            with self.subTest(name):
                b, a = copy(before), copy(after)
                change(b["controllers"][0], a["controllers"][0])
                self.expect(broken, "started with copyback disabled",
                            lambda: explore.Checker.copied_unasked(view(a), view(b), 0, words))

    def test_4_a_copyback_beside_a_background_initialisation(self):
        _, states = run_script(self, [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"]])
        state = states[-1]
        copyback = lambda c: {"kind": "copyback", "source": slot(c, 0)["deviceId"], "target": slot(c, 5)["deviceId"]}
        cases = [
            ("a background initialisation alone", lambda c: c.update(backgroundOps=[{"kind": "bgi", "target": 0}]), False),
            ("a copyback beside it", lambda c: (slot(c, 5).update(state=explore.COPYBACK), c.update(
                backgroundOps=[{"kind": "bgi", "target": 0}, copyback(c)])), True),
            ("a copyback alone", lambda c: (slot(c, 5).update(state=explore.COPYBACK), c.update(
                backgroundOps=[copyback(c)])), False),
        ]

        def check(change):
            s = copy(state)
            change(s["controllers"][0])
            Checker_work(view(s))
        Checker_work = lambda v: explore.Checker.work(None, v, 0)
        self.table(cases, check, "bgi and copyback run side by side|copyback and bgi run side by side")

    def test_7_no_virtual_drive_is_imported_offline(self):
        # A mirror that lost 252:1, deleted while 252:0 was out: 252:0 brings it back degraded.
        _, states = run_script(self, IMPORT_DEGRADED)
        before, after = states[-2], states[-1]
        self.assertEqual(explore.VD_DEGRADED, after["controllers"][0]["config"]["virtualDrives"][0]["state"])
        imported = lambda c: c["config"]["virtualDrives"][0].update(state=explore.VD_OFFLINE)
        cases = [
            ("imported Degraded", lambda b, c: None, "-cfgforeign -import -a0", False),
            ("imported Offline", lambda b, c: imported(c), "-cfgforeign -import -a0", True),
            ("an Offline VD there before", lambda b, c: (imported(c), b["config"].update(
                virtualDrives=copy(c["config"]["virtualDrives"]), arrays=copy(c["config"]["arrays"]))),
             "-cfgforeign -import -a0", False),
            ("Offline after another step", lambda b, c: imported(c), "quarnsim drive fail 252:0", False),
        ]
        for name, change, text, broken in cases:
            with self.subTest(name):
                b, a = copy(before), copy(after)
                change(b["controllers"][0], a["controllers"][0])
                self.expect(broken, "the import brought VD 0 in Offline",
                            lambda: explore.Checker.foreign(None, view(a), view(b), 0, text))

    def test_22_a_reconstructions_added_drive_fails_critical(self):
        # A mirror grown to a RAID 5 by 252:2; 252:2 fails part way.
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:2]",
                                                       "-L0", "-a0"], ["quarnsim", "clock", "+60"]])
        before = states[-1]
        self.assertTrue(any(op["kind"] == "reconstruct" for op in before["controllers"][0]["backgroundOps"]))

        def failed(c, klass):
            slot(c, 2)["state"] = explore.FAILED
            log = c["events"]["log"]
            log.append(dict(log[-1], seq=log[-1]["seq"] + 1, description="State change on PD 252:2 from ONLINE to FAILED",
                            **{"class": klass}))
        cases = [
            ("logged critical", lambda b, c: failed(c, 2), False),
            ("logged as a warning", lambda b, c: failed(c, 1), True),
            ("logged as a warning, the reconstruction of a RAID 0",
             lambda b, c: (b["config"]["virtualDrives"][0].update(raidLevel=0), failed(c, 1)), False),
        ]
        for name, change, broken in cases:
            with self.subTest(name):
                b, a = copy(before), copy(before)
                change(b["controllers"][0], a["controllers"][0])
                mem = {}

                def check():
                    checker.chain(view(b), None, 0, mem)
                    checker.chain(view(a), view(b), 0, mem)
                self.expect(broken, "a failed member of a redundant VD is not logged critical", check)

    def test_11_a_reconstruction_that_failed_part_way_lost_its_data(self):
        # A RAID 5 grown by 252:3, part way.
        checker, states = run_script(self, [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"],
                                            ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"],
                                            ["quarnsim", "clock", "+60"]])
        state = states[-1]
        cases = [
            ("running", {"lost": False}, explore.VD_OPTIMAL, False),
            ("failed part way, Offline", {"lost": True, "running": False}, explore.VD_OFFLINE, False),
            ("failed part way, Optimal again", {"lost": True, "running": False}, explore.VD_OPTIMAL, True),
            ("failed part way, Degraded", {"lost": True, "running": False}, explore.VD_DEGRADED, True),
        ]
        for name, recon, vd_state, broken in cases:
            with self.subTest(name):
                s = copy(state)
                s["controllers"][0]["config"]["virtualDrives"][0]["state"] = vd_state
                c = copy_ledger(checker)
                c.arrays[(0, 0)].recon.update(recon)
                probe = explore.Checker(checker.runner, only=0)
                probe.ledger = c
                self.expect(broken, "after its reconstruction failed part way", lambda: probe.from_nowhere(view(s), 0))

    def test_14_a_pulled_spare_comes_back_one_only_where_spares_are_restored(self):
        # Hot spare 252:4 pulled and put back, hot spares restored on insertion or not.
        for restore in (0, 1):
            lines = [INIT, ["Tarnix", "-AdpSetProp", "RstrHotSpareOnInsert", str(restore), "-a0"],
                     ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"], ["quarnsim", "drive", "remove", "252:4"],
                     ["quarnsim", "drive", "insert", "252:4"]]
            checker, states = run_script(self, lines)
            before, after = states[-2], states[-1]
            self.assertEqual(explore.HSP if restore else explore.UG, slot(after["controllers"][0], 4)["state"])
            serial = slot(after["controllers"][0], 4)["serial"]
            spare = lambda c: (slot(c, 4).update(state=explore.HSP), c["config"].update(
                spares=[{"deviceId": slot(c, 4)["deviceId"]}]))
            plain = lambda c: (slot(c, 4).update(state=explore.UG), c["config"].update(spares=[]))
            for name, change, broken in [("as it came", lambda c: None, False),
                                         ("a spare again", spare, not restore), ("unconfigured", plain, False)]:
                with self.subTest(name, restore=restore):
                    s = copy(after)
                    change(s["controllers"][0])
                    delta = {"carried": {serial: (0, None, False, False, None, None)}, "before": {}}
                    self.expect(broken, "252:4 came back a hot spare",
                                lambda: checker.carried(view(s), view(before), 0, lines[-1], delta))

    def test_16_work_is_refused_with_the_status_of_what_runs_beside_it(self):
        # A mirror whose 252:0 is copied by hand onto 252:4, or checked.
        checker, states = run_script(self, [INIT, R1, ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[252:0,252:4]", "-a0"]])
        copying = states[-1]
        self.assertTrue(any(op["kind"] == "copyback" for op in copying["controllers"][0]["backgroundOps"]))
        checking = copy(copying)
        c = checking["controllers"][0]
        c["backgroundOps"] = [{"kind": "cc", "target": 0}]
        slot(c, 4)["state"] = explore.UG
        init = ["Tarnix", "-LDInit", "-Start", "-L0", "-a0"]
        cc = ["Tarnix", "-LDCC", "-Start", "-force", "-L0", "-a0"]
        cases = [
            ("an initialisation beside the copy refused 0x3F", copying, init, 0x3F, False),
            ("an initialisation beside the copy refused 0x18", copying, init, 0x18, True),
            ("an initialisation beside the copy accepted", copying, init, 0, True),
            ("a check beside the copy refused 0x3F", copying, cc, 0x3F, False),
            ("a check beside the copy refused 0x17", copying, cc, 0x17, True),
            ("an initialisation beside the check refused 0x17", checking, init, 0x17, False),
            ("an initialisation beside the check refused 0x3F", checking, init, 0x3F, True),
            ("the tool's own refusal", copying, init, 1, False),
        ]
        for name, state, words, rc, broken in cases:
            with self.subTest(name):
                self.expect(broken, "a refusal with another rule's status|a request accepted that a rule refuses",
                            lambda: checker.refusal_rule(view(state), view(state), 0, words, rc))

    def test_9_a_class_filter_over_adapters_answers_for_all(self):
        three = ["quarnsim", "init", "--controllers", "3", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds",
                 "sas-hdd"]
        _, states = run_script(self, [three, ["Tarnix", "-CfgLdAdd", "-r1[252:0,252:1]", "-a1"],
                                      ["quarnsim", "drive", "fail", "252:0", "--controller", "1"]])
        state = states[-1]
        ask = lambda *w: ["Tarnix", "-AdpEventLog", "-GetEvents"] + list(w)
        cases = [
            ("-aALL, a critical event on one", ask("-critical", "-aALL"), 0, False),
            ("-aALL answering none", ask("-critical", "-aALL"), 1, True),
            ("-a0,2, none there", ask("-critical", "-a0,2"), 1, False),
            ("-a0,2 answering one", ask("-critical", "-a0,2"), 0, True),
            ("-a0,1 with two classes", ask("-fatal", "-critical", "-a0,1"), 0, False),
            ("one adapter is the tool's own rule", ask("-critical", "-a0"), 0, False),
            ("written to a file", ask("-critical", "-f", "x.txt", "-aALL"), 0, False),
        ]
        for name, words, rc, broken in cases:
            with self.subTest(name):
                self.expect(broken, "a class filter over adapters", lambda: explore.Checker.log_status(state, words, rc))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: planted_test.py BUILD-DIR")
    BUILD = sys.argv.pop(1)
    unittest.main()
