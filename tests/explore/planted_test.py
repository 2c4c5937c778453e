#!/usr/bin/env python3
"""The explorer's own test: broken states planted with quarnsim set are reported by
the invariant that names them, and the shrunk script still reproduces them.

Usage: planted_test.py BUILD-DIR
"""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import explore  # noqa: E402

BUILD = None
INIT = ["quarnsim", "init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"]
NOISE = [["quarnsim", "clock", "+86400"], ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"],
         ["quarnsim", "drive", "predict", "252:6"]]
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
]


class Planted(unittest.TestCase):
    def test_each_plant_is_named_and_its_shrunk_script_reproduces_it(self):
        for name, plant, number, words in PLANTS:
            with self.subTest(name):
                lines = [INIT] + NOISE[:2] + plant[:1] + NOISE[2:] + plant[1:]
                at, v = explore.replay(BUILD, lines, only=number)
                self.assertIsNotNone(v, "no violation reported")
                self.assertEqual(number, v.number, v.describe())
                self.assertIn(words, v.message)
                self.assertEqual(len(lines) - 1, at, "reported at another line")
                short, _, whole = explore.shrink(BUILD, lines, v.signature(), budget=60)
                self.assertTrue(whole)
                self.assertEqual(plant[-1], short[-1])
                self.assertFalse([n for n in NOISE if n in short], explore.script_text(short))
                self.assertEqual(INIT[:2], short[0][:2])
                again_at, again = explore.replay(BUILD, short, only=number)
                self.assertIsNotNone(again, explore.script_text(short))
                self.assertEqual(v.signature(), again.signature())
                self.assertEqual(len(short) - 1, again_at)

    def test_a_clean_sequence_breaks_nothing(self):
        lines = [INIT, ["Tarnix", "-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"],
                 ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"], ["quarnsim", "clock", "+60"]]
        for number in (1, 2, 3, 4, 7, 8, 9):
            with self.subTest(invariant=number):
                at, v = explore.replay(BUILD, lines, only=number)
                self.assertIsNone(v, v.describe() if v else "")

    def test_a_crash_is_reported(self):
        # A program that dies by a signal in the build folder's place of quarnsim.
        import tempfile
        folder = tempfile.mkdtemp(prefix="explore-crash-")
        try:
            for program in ("Tarnix", "quarnsim"):
                path = os.path.join(folder, program)
                target = os.path.join(os.path.abspath(BUILD), program)
                with open(path, "w") as f:
                    if program == "Tarnix":
                        f.write('#!/bin/sh\ncase "$*" in *-PDHSP*) kill -SEGV $$;; esac\nexec "%s" "$@"\n' % target)
                    else:
                        f.write('#!/bin/sh\nexec "%s" "$@"\n' % target)
                os.chmod(path, 0o755)
            at, v = explore.replay(folder, [INIT, NOISE[1]])
            self.assertIsNotNone(v)
            self.assertEqual(10, v.number)
            self.assertIn("signal 11", v.found)
        finally:
            import shutil
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: planted_test.py BUILD-DIR")
    BUILD = sys.argv.pop(1)
    unittest.main()
