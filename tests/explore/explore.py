#!/usr/bin/env python3
"""The drill explorer: seeded random sequences of documented Tarnix commands and
quarnsim drills on a scratch practice controller, with firmware invariants checked
after every step. On the first violation it prints the seed, the step, the invariant
with both sides, and the shortest script it finds that still breaks it.

The invariants read only the state (quarnsim show "") and the tool's reports; they
are written from what a firmware guarantees, not from the simulator's code.
"""

import argparse
import calendar
import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

STEP_TIMEOUT = 60  # seconds a single command may take
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ERROR: UndefinedBehaviorSanitizer")

# Firmware drive states.
UG, UB, HSP, OFFLINE, FAILED, REBUILD, ONLINE, COPYBACK, JBOD = 0x00, 0x01, 0x02, 0x10, 0x11, 0x14, 0x18, 0x20, 0x40
MEMBER_STATES = {OFFLINE, FAILED, REBUILD, ONLINE}
PD_EVENT_NAMES = {UG: "UNCONFIGURED_GOOD", UB: "UNCONFIGURED_BAD", HSP: "HOT_SPARE", OFFLINE: "OFFLINE",
                  FAILED: "FAILED", REBUILD: "REBUILD", ONLINE: "ONLINE", COPYBACK: "COPYBACK", JBOD: "JBOD"}
PD_TOOL_NAMES = {UG: "Unconfigured(good)", UB: "Unconfigured(bad)", HSP: "Hotspare", OFFLINE: "Offline",
                 FAILED: "Failed", REBUILD: "Rebuild", ONLINE: "Online", COPYBACK: "Copyback", JBOD: "JBOD"}
# Virtual drive states, and their order from worst to best (Partially Degraded: a
# RAID 6 span that lost one drive, better than Degraded).
VD_OFFLINE, VD_PARTIAL, VD_DEGRADED, VD_OPTIMAL = 0, 1, 2, 3
VD_RANK = {VD_OFFLINE: 0, VD_DEGRADED: 1, VD_PARTIAL: 2, VD_OPTIMAL: 3}
VD_EVENT_NAMES = {0: "OFFLINE", 1: "PARTIALLY_DEGRADED", 2: "DEGRADED", 3: "OPTIMAL"}
VD_TOOL_NAMES = {0: "Offline", 1: "Partially Degraded", 2: "Degraded", 3: "Optimal"}
MISSING = 65535

INVARIANTS = {
    1: "one role per drive",
    2: "members fit their rows",
    3: "a virtual drive's state from its spans",
    4: "work runs only where and beside what it may",
    5: "events",
    6: "a refused request changes nothing",
    7: "foreign configurations",
    8: "preserved cache",
    9: "the tool and the state agree",
    10: "no crash, no sanitizer report, no step over its time",
    11: "no data from nowhere",
    12: "nothing written over unasked",
    13: "keys",
    14: "what a drive carries survives power",
    15: "spares serve",
    16: "a refusal names its rule",
    17: "a role still fits",
    18: "nothing is thrown away",
    19: "work is taken up again",
    20: "a flagged drive is the last choice",
    21: "one owner",
    22: "the log is a chain",
    23: "nothing due waits",
    24: "a record names what exists",
    25: "the clock keeps its times",
    26: "the newer copy is the array's",
    27: "a stale drive stays stale",
    28: "what a row owes outlives the spare's trips",
}
# The firmware's time: 32-bit seconds since 2000-01-01 (an event's stamp, the schedule's start).
FW_EPOCH = 946684800
FW_END = FW_EPOCH + 0xFFFFFFFF  # 2136-02-07 06:28:15, where a running clock stays
# An event's stamp from 0xFF000000 up (2135-07-28 02:08:00 on) is boot-relative by the log's
# format: a time set there is one whose events the firmware could not date, so it refuses it;
# a clock that runs on still gets there.
FW_STAMPED = FW_EPOCH + 0xFF000000
# The classes an event log filter names.
EVENT_CLASSES = {"-info": 0, "-warning": 1, "-critical": 2, "-fatal": 3}
# Clock steps a degraded array may wait with a drive that can rebuild its lost row (19).
TAKE_UP_STEPS = 2

# Operations that may not run side by side on a common virtual drive or drive, each
# pair once: what the documented refusals name (0x3F beside a copyback, 0x1D beside a
# reconstruction, 0x17 beside a check, 0x18 beside an initialisation), a background
# initialisation that gives way to an initialisation and a reconstruction, a virtual
# drive's erase beside an initialisation or a reconstruction, and a copyback beside a
# background initialisation, whichever came first. Pairs no page settles (a check, a
# background init, a copyback or a rebuild beside a virtual drive's erase; a rebuild
# beside an initialisation) are left out; a check and a background init need the redundancy a
# rebuild means is missing (see work()).
CLASHES = {
    frozenset(p) for p in [
        ("reconstruct", "cc"), ("reconstruct", "init"), ("reconstruct", "rebuild"), ("reconstruct", "copyback"),
        ("reconstruct", "bgi"), ("reconstruct", "vdErase"), ("reconstruct", "reconstruct"),
        ("cc", "init"), ("cc", "copyback"), ("cc", "cc"),
        ("init", "copyback"), ("init", "bgi"), ("init", "vdErase"), ("init", "init"),
        ("vdErase", "vdErase"), ("bgi", "bgi"), ("clear", "erase"), ("bgi", "copyback"),
    ]
}
# Two of one kind on one drive (two rebuilds of one array may run at once).
SAME_DRIVE = {"rebuild", "copyback", "clear", "erase"}
VD_KINDS = {"cc", "init", "bgi", "reconstruct", "vdErase"}
# Work on one virtual drive alone; a reconstruction lays its whole array out anew.
VD_LOCAL = VD_KINDS - {"reconstruct"}
DRIVE_KINDS = {"rebuild", "copyback", "clear", "erase"}
# An operation's end events ({pd}: its drive, {vd}: its virtual drive, where they name it).
END_EVENTS = {
    "rebuild": r"Rebuild (complete|aborted|failed|stopped) on PD {pd}",
    "copyback": r"Copyback (complete|aborted|failed|stopped) on PD {pd}",
    "clear": r"Clear (complete|aborted|failed|stopped) on PD {pd}",
    "erase": r"Secure erase (completed?|aborted|failed|stopped) on PD",
    "vdErase": r"Secure erase (completed?|aborted|failed|stopped) on VD",
    "cc": r"VD {vd} consistency check (complete|aborted|failed|stopped)",
    "init": r"VD {vd} initialization (complete|aborted|failed|stopped)",
    "bgi": r"VD {vd} background initialization (complete|aborted|failed|stopped)",
    "reconstruct": r"Reconstruction (complete|aborted|failed|stopped)",
    "patrol": r"Patrol Read (complete|stopped|aborted|failed)",
    "learn": r"(?i)learn.*(complete|abort|fail|stop|end)",
}
# The events that tell the state changes of the drives that join or leave a virtual
# drive's array with them.
CONFIG_EVENTS = ("Created VD", "Deleted VD", "Configuration cleared", "Reconstruction started",
                 "Reconstruction complete", "Reconstruction failed")
# The events of a drive's own that tell its change of role.
TOLD_BY_DRIVE_EVENT = ("Hot spare created", "Hot spare removed")
END_HINTS = {
    "rebuild": "Rebuild complete|aborted|failed|stopped on PD {pd}",
    "copyback": "Copyback complete|aborted|failed|stopped on PD {pd}",
    "clear": "Clear complete|aborted|failed on PD {pd}",
    "erase": "Secure erase completed|aborted on PD",
    "vdErase": "Secure erase completed|aborted on VD",
    "cc": "VD {vd} consistency check complete|aborted|failed",
    "init": "VD {vd} initialization complete|aborted|failed",
    "bgi": "VD {vd} background initialization complete|aborted|failed",
    "reconstruct": "Reconstruction complete|failed",
    "patrol": "Patrol Read complete|stopped",
    "learn": "a learn cycle's end (Battery relearn complete, or its failure)",
}
# Tarnix commands that only read (any exit code: some report a count).
READ_ONLY = ("-pdlist", "-ldinfo", "-adpallinfo", "-cfgforeign -scan", "-cfgforeign -preview", "-cfgforeign -dsply",
             "-adpeventlog", "-showprog", "-getkeyid", "-adpgetprop", "-pdinfo", "-adpbbucmd -getbbustatus")
# Requests after which an Offline virtual drive may come back.
RECOVERIES = ("-pdonline", "-cfgforeign -import", "-cfgrestore")
KEYS = ["Abcd#1234", "Efgh#5678", "Wxyz!9876"]


class Violation(Exception):
    def __init__(self, number, message, expected, found):
        super().__init__(message)
        self.number, self.message, self.expected, self.found = number, message, expected, found

    def __reduce__(self):
        return Violation, (self.number, self.message, self.expected, self.found)

    def signature(self):
        """What a shrunk script must still break: the invariant and its message but for numbers and names."""
        return self.number, re.sub(r"[0-9]+", "#", self.message)

    def describe(self):
        return ("invariant %d (%s): %s\n  expected: %s\n  found:    %s"
                % (self.number, INVARIANTS[self.number], self.message, self.expected, self.found))


def pd_name(drive):
    enc = drive.get("enclosureId", MISSING)
    return "%s:%d" % ("" if enc == MISSING else enc, drive["slot"])


def role_in_config(view, dev):
    """The array a drive is a member of, or is added to by a reconstruction (None: neither)."""
    ref = view.array_of_drive(dev)
    if ref is None and dev in view.reconstruct_adds():
        return "added"
    return ref


def event_device(event):
    """The device id of a drive event's argument area (its first two bytes)."""
    if event.get("argType") in (10, 15, 22) and len(event.get("args", "")) >= 4:
        return int(event["args"][2:4] + event["args"][0:2], 16)
    return None


def reseated_current(v, p, words, i, vd):
    """A drive put back whose data is current takes its row back Online (a documented recovery); so
    does one moved back from another controller that wrote nothing on it."""
    if not (words[:3] == ["quarnsim", "drive", "insert"] and drill_controller(words) == i
            or words[:3] == ["quarnsim", "drive", "move"] and int(words[words.index("--to") + 1]) == i):
        return False
    for ref in vd.get("arrays", []):
        for dev in v.arrays.get(ref, {}).get("drives", []):
            if dev in v.drives and pd_name(v.drives[dev]) == words[3] and dev not in p.drives:
                return v.drives[dev]["state"] == ONLINE
    return False


def opened_by_key(v, p, vd):
    """A locked member opened by a key takes its row back Online (a documented recovery)."""
    for ref in vd.get("arrays", []):
        for dev in v.arrays.get(ref, {}).get("drives", []):
            was = p.drives.get(dev)
            if was is not None and was.get("security", {}).get("locked") and row_good(v, dev):
                return True
    return False


def drill_controller_of_request(req):
    """The adapter a Tarnix request names (-aN; 0 when it names none)."""
    for w in req:
        m = re.match(r"-a(\d+)$", w)
        if m:
            return int(m.group(1))
    return 0


def drill_controller(words):
    return int(words[words.index("--controller") + 1]) if "--controller" in words else 0


def seed_of(rng):
    """A seed for a draw of its own, taken from the generator's state without drawing from it."""
    return hash(rng.getstate()[1][:8]) & 0xFFFFFFFF


def line_text(words):
    return " ".join(shlex.quote(w) for w in words)


# ---------------------------------------------------------------- running

class Runner:
    """Runs the built programs on a scratch state in a folder of its own."""

    def __init__(self, build, folder):
        self.build = os.path.abspath(build)
        self.folder = folder
        self.env = dict(os.environ)
        self.env["QUARNLIB_SIM_STATE"] = os.path.join(folder, "state.json")
        self.env.pop("QUARNLIB_SIM_TRACE", None)
        self.env.pop("QUARNLIB_SIM_FOLLOW_CLOCK", None)
        self.time_set = None  # the last accepted -AdpSetTime (a step over its time after it is invariant 25's)

    def run(self, words):
        program = os.path.join(self.build, words[0])
        try:
            done = subprocess.run([program] + list(words[1:]), cwd=self.folder, env=self.env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            if self.time_set:
                raise Violation(25, "a step ran over its time after a time was set", "at most %d s" % STEP_TIMEOUT,
                                "%s still running after %s" % (line_text(words), self.time_set))
            raise Violation(10, "a step ran over its time", "at most %d s" % STEP_TIMEOUT,
                            "%s still running" % line_text(words))
        out = done.stdout.decode("utf-8", "replace")
        err = done.stderr.decode("utf-8", "replace")
        if words[:2] == ["Tarnix", "-AdpSetTime"] and done.returncode == 0:
            self.time_set = line_text(words)
        if done.returncode < 0:
            raise Violation(10, "a program crashed", "an exit code", "signal %d from %s" % (-done.returncode,
                                                                                         line_text(words)))
        for mark in SANITIZER_MARKS:
            if mark in err:
                first = next(l for l in err.splitlines() if mark in l)
                raise Violation(10, "a sanitizer report", "none", first.strip())
        return done.returncode, out, err

    def state(self):
        rc, out, err = self.run(["quarnsim", "show", ""])
        if rc != 0 and self.time_set:
            raise Violation(25, "no program reads the state after a time was set", "a state its library reads",
                            "quarnsim show: exit %d: %s (after %s)" % (rc, err.strip(), self.time_set))
        if rc != 0:
            raise Violation(10, "quarnsim show failed", "exit 0", "exit %d: %s" % (rc, err.strip()))
        return json.loads(out)


# ---------------------------------------------------------------- reading the state

class View:
    """One controller of a state, indexed."""

    def __init__(self, c):
        self.c = c
        self.drives = {d["deviceId"]: d for d in c.get("drives", [])}
        cfg = c.get("config", {})
        self.arrays = {a["ref"]: a for a in cfg.get("arrays", [])}
        self.vds = {v["targetId"]: v for v in cfg.get("virtualDrives", [])}
        self.spares = cfg.get("spares", [])
        self.ops = c.get("backgroundOps", [])
        self.events = c.get("events", {}).get("log", [])
        self.foreign = c.get("foreignConfigs", [])

    def vds_of_array(self, ref):
        return [v for v in self.vds.values() if ref in v.get("arrays", [])]

    def array_of_drive(self, dev):
        for ref, a in self.arrays.items():
            if dev in a.get("drives", []):
                return ref
        return None

    def vds_of_drive(self, dev):
        ref = self.array_of_drive(dev)
        return [] if ref is None else self.vds_of_array(ref)

    def pd(self, dev):
        d = self.drives.get(dev)
        return pd_name(d) if d else "device %d" % dev

    def reconstruct_adds(self):
        adds = {}
        for op in self.ops:
            if op.get("kind") == "reconstruct":
                for dev in op.get("addDrives", []):
                    adds.setdefault(dev, []).append(op["target"])
        return adds


def covers(vds):
    """Whether an array may have a dedicated spare: its first virtual drive is RAID 1, 5 or 6
    (a RAID 1 of more than two drives, level 17, is read as a RAID 1)."""
    return not vds or vds[0].get("raidLevel") in (1, 17, 5, 6)


def span_state(level, states):
    """A span's state from its rows' states (True: the row's drive is Online)."""
    lost = sum(1 for good in states if not good)
    if level == 0:
        return VD_OFFLINE if lost else VD_OPTIMAL
    if level == 1:
        pairs = [states[i:i + 2] for i in range(0, len(states), 2)]
        if any(not any(p) for p in pairs):
            return VD_OFFLINE
        return VD_DEGRADED if lost else VD_OPTIMAL
    if level == 5:
        return [VD_OPTIMAL, VD_DEGRADED][lost] if lost < 2 else VD_OFFLINE
    if level == 6:
        return [VD_OPTIMAL, VD_PARTIAL, VD_DEGRADED][lost] if lost < 3 else VD_OFFLINE
    return None


def new_events(v, p):
    """The events a step logged on a controller."""
    last = p.events[-1]["seq"] if p is not None and p.events else -1
    return [e for e in v.events if e["seq"] > last]


def critical(event):
    """Whether an event is logged critical or worse (classes 128 to 255 are the negative ones)."""
    return 2 <= event.get("class", 0) < 128


def in_foreign(view, dev):
    return any(dev in fa.get("drives", []) for fc in view.foreign for fa in fc.get("config", {}).get("arrays", []))


def row_good(view, dev):
    return dev != MISSING and dev in view.drives and view.drives[dev]["state"] == ONLINE


def expected_vd_state(view, vd):
    # A VD whose reconstruction failed after it had moved data lost it: Offline for good.
    if vd.get("dataLost"):
        return VD_OFFLINE
    worst = VD_OPTIMAL
    for ref in vd.get("arrays", []):
        a = view.arrays.get(ref)
        if a is None:
            return None
        s = span_state(vd.get("raidLevel"), [row_good(view, dev) for dev in a.get("drives", [])])
        if s is None:
            return None
        worst = min(worst, s, key=VD_RANK.get)
    return worst


def patrol_readable(view):
    """Whether a patrol read has a drive to read: an Online member of Optimal virtual drives
    under no check or initialisation (one of solid-state drives alone only with Patrol Read
    on SSD Devices on)."""
    held = {op.get("target") for op in view.ops if op.get("kind") in ("cc", "init", "bgi")}
    on_ssd = view.c.get("patrolRead", {}).get("onSsd", 0)
    for ref, a in view.arrays.items():
        vds = view.vds_of_array(ref)
        if not vds or any(x["state"] != VD_OPTIMAL or x["targetId"] in held for x in vds):
            continue
        spanned = {r for x in vds for r in x.get("arrays", [])}
        hdd = any(view.drives[dev].get("media") != "SSD" for r in spanned for dev in view.arrays.get(r, {}).get("drives", [])
                  if dev in view.drives)
        for dev in a.get("drives", []):
            d = view.drives.get(dev)
            if d is not None and d["state"] == ONLINE and (on_ssd or hdd or d.get("media") != "SSD"):
                return True
    return False


# ---------------------------------------------------------------- the ledger

def named_drives(words):
    """The drives a Tarnix request names (its -PhysDrv, -rN[...], -ArrayN[...], -Hsp[...] lists)."""
    if not words or words[0] != "Tarnix":
        return set()
    out = set()
    for w in words[1:]:
        m = re.search(r"\[([^\]]*)\]", w)
        if m and re.match(r"(?i)-(physdrv|r\d+|array\d+|hsp)\[", w):
            out.update(x.strip() for x in m.group(1).split(",") if x.strip())
    return out


def request(words):
    """A Tarnix request's words in lower case, for matching what it asks."""
    return [w.lower() for w in words] if words and words[0] == "Tarnix" else []


def has(req, *parts):
    return all(p in req for p in parts)


CREATES = ("-cfgldadd", "-cfgspanadd", "-cfgeachdskraid0", "-cfgallfreedrv")


class LDrive:
    """What one drive (by its serial number) holds by the ledger."""

    def __init__(self, serial):
        self.serial = serial
        self.array = None  # the ledger array whose data it holds (a configuration it carries)
        self.current = False  # whether that copy is current
        self.host = False  # a host's data (a JBOD)
        self.key = None  # the key that secured it (None: not secured)
        self.ctrl = None  # the controller it was last seen on
        self.last_state = UG  # its state when last seen
        self.failed_from = None  # the array it was a member of when it failed in its row
        # The count of its array's writing steps as of which its copy was last current: what an
        # import elsewhere judges it by against the other drives carrying that array.
        self.mark = None
        self.row = None  # the row of its array it held as of that mark
        self.seen = None  # the change of its array's configuration it was last written as a member


class LArray:
    """A drive group by the ledger: its rows (serial numbers) and, during or after a
    reconstruction that moved data, its two layouts."""
    count = 0

    def __init__(self, ctrl, ref, rows, trusted=True):
        LArray.count += 1
        self.uid = LArray.count
        self.ctrl, self.ref, self.rows, self.trusted = ctrl, ref, rows, trusted
        self.recon = None  # {"rows", "level", "old_level", "f", "tid"}: the new layout and the share laid out in it
        self.gone = False
        self.left = {}  # serial -> the row it held, current, when another took it while nothing was written
        self.writes = 0  # the steps in which its virtual drives were in use (each may write)
        self.origin = set()  # the arrays whose drives an import made it of
        self.gen, self.shape = 0, None  # its configuration's changes (writes, rows), and its rows as last seen
        self.dirty = False  # its rows changed since its last write was counted
        self.cut = set()  # drives away as a reconstruction took their rows out: put back, they carry nothing


class Ledger:
    """The explorer's own record of where each virtual drive's data lives, written from
    what each step means (the tool's and quarnsim's pages), never from the simulator's
    code: the state gives only what the tool also shows (which drive sits in which row,
    a drive's state and security, the events, the progress the tool reports)."""

    def __init__(self, runner):
        self.runner = runner
        self.drives = {}  # serial -> LDrive
        self.arrays = {}  # (ctrl, ref) -> LArray
        self.keys = {}  # ctrl -> the key it holds (None: none)
        self.gone_rows = {}  # uid -> the rows of an array as it went
        self.gone_arrays = {}  # uid -> the array that went
        self.started = False

    def drive(self, serial):
        if serial not in self.drives:
            self.drives[serial] = LDrive(serial)
        return self.drives[serial]

    def array_of(self, d):
        return self.arrays_by_uid().get(d.array) if d.array else None

    def arrays_by_uid(self):
        return {a.uid: a for a in self.arrays.values()}

    # The state of a ledger array under a level: each part judged by its layout.
    def parts(self, a, level):
        if a.recon is None:
            return [(a.rows, level)]
        out = []
        if a.recon["f"] > 0:
            out.append((a.recon["rows"], a.recon["level"]))
        if a.recon["f"] < 1:
            out.append((a.rows, a.recon["old_level"] if a.recon.get("old_level") is not None else level))
        return out

    def good(self, view, a, serial):
        """A row whose drive is here, Online, in the array and holds its current copy."""
        if serial is None:
            return False
        d = self.drives.get(serial)
        dev = view.serials.get(serial)
        if d is None or dev is None or d.array != a.uid or not d.current:
            return False
        return view.drives[dev]["state"] == ONLINE

    def state_of(self, view, a, level, but=None):
        worst = VD_OPTIMAL
        for rows, lv in self.parts(a, level):
            s = span_state(lv, [self.good(view, a, x) and x != but for x in rows])
            if s is None:
                return None
            worst = min(worst, s, key=VD_RANK.get)
        return worst

    def recoverable(self, a, level, serial):
        """Whether the array's data could still be read, `serial`'s copy and every other
        current copy (present or pulled) in place."""
        if level is None:
            return True
        if a.recon is not None and a.recon.get("lost"):
            return False
        for rows, lv in self.parts(a, level):
            held = [x is not None and (x == serial or x in self.drives and self.drives[x].array == a.uid
                                       and self.drives[x].current) for x in rows]
            if span_state(lv, held) == VD_OFFLINE:
                return False
        return True

    # ------------------------------------------------------------ one step
    def advance(self, prev, cur, words, rc):
        """Takes in one step; answers what the checks need of the ledger before it."""
        req = request(words)
        ok = rc == 0
        delta = {"carried": {}, "keys_before": dict(self.keys),
                 "before": {d.serial: (d.array, d.current, d.host, d.key) for d in self.drives.values()}}
        ctrls = cur.get("controllers", [])
        views = [View(c) for c in ctrls]
        pviews = [View(c) for c in prev.get("controllers", [])] if prev else [None] * len(views)
        for i, v in enumerate(views):
            v.serials = {d.get("serial"): dev for dev, d in v.drives.items()}
            p = pviews[i] if i < len(pviews) else None
            if p is not None:
                p.serials = {d.get("serial"): dev for dev, d in p.drives.items()}
        if not self.started:
            self.started = True
            for i, v in enumerate(views):
                self.keys[i] = None if not v.c.get("security", {}).get("keyAssigned") else "?"
                self.learn_all(i, v, trusted=False)
            return delta
        target = int(re.sub(r"\D", "", next((w for w in req if re.match(r"-a\d+$", w)), "-a0")) or 0)
        # What the drives that appear in this step carried as they left.
        for i, v in enumerate(views):
            p = pviews[i]
            for serial, dev in v.serials.items():
                if p is not None and serial not in p.serials and serial in self.drives:
                    d = self.drives[serial]
                    if d.last_state in (UB, FAILED):
                        delta.setdefault("failed", set()).add(serial)
                    # A drive a reconstruction adds, taken away before any data moved, fails the
                    # reconstruction and leaves the virtual drive as it was: it carries none of it.
                    a = self.array_of(d)
                    unmoved = a is not None and a.recon is not None and a.recon.get("running") and a.recon["f"] <= 0 \
                        and serial in a.recon["rows"] and serial not in a.rows
                    delta["carried"][serial] = (d.ctrl, d.array if d.last_state not in (UB, FAILED) and not unmoved
                                                else None, d.current, d.host, d.key, self.row_of(d))
        # Keys, from the requests that change them.
        if ok and "-createsecuritykey" in req:
            self.keys[target] = words[words.index("-SecurityKey") + 1] if "-SecurityKey" in words else "?"
        if ok and "-changesecuritykey" in req and "-SecurityKey" in words:
            old = self.keys.get(target)
            new = words[words.index("-SecurityKey") + 1]
            for d in self.drives.values():
                if d.ctrl == target and d.key == old and d.serial in views[target].serials:
                    d.key = new
            self.keys[target] = new
        if ok and "-destroysecuritykey" in req:
            self.keys[target] = None
        for i, v in enumerate(views):
            self.advance_one(i, v, pviews[i], words, req, ok, target)
            # Put back into its array whose row a reconstruction took out meanwhile: it carries nothing.
            for a in [x for x in self.arrays.values() if x.ctrl == i]:
                for serial in sorted(a.cut):
                    dev = v.serials.get(serial)
                    if dev is None or pviews[i] is None or serial in pviews[i].serials:
                        continue
                    a.cut.discard(serial)
                    d = self.drives[serial]
                    if not a.gone and a.ref in v.arrays and d.array == a.uid \
                            and v.array_of_drive(dev) is None and not in_foreign(v, dev):
                        d.array, d.current = None, False
            # A drive that failed may come back with what it carried or without: one that
            # came back plain carries nothing from then on.
            for serial in delta.get("failed", ()):
                dev = v.serials.get(serial)
                if dev is not None and pviews[i] is not None and serial not in pviews[i].serials \
                        and not v.drives[dev].get("foreign") and not in_foreign(v, dev) \
                        and v.array_of_drive(dev) is None and dev not in v.reconstruct_adds():
                    self.drives[serial].array, self.drives[serial].current = None, False
        return delta

    def row_of(self, d):
        a = self.array_of(d)
        if a is None or a.gone or d.serial not in a.rows:
            return None
        return a.ref, a.rows.index(d.serial)

    def learn_all(self, i, v, trusted):
        for ref, arr in v.arrays.items():
            rows = [v.drives[dev].get("serial") if dev in v.drives else None for dev in arr.get("drives", [])]
            la = LArray(i, ref, rows, trusted)
            self.arrays[(i, ref)] = la
            for x in rows:
                if x is not None:
                    d = self.drive(x)
                    d.array, d.current = la.uid, True
        for dev, dd in v.drives.items():
            d = self.drive(dd.get("serial"))
            d.ctrl = i
            d.host = dd["state"] == JBOD
            d.key = self.keys.get(i) if dd.get("security", {}).get("secured") else None

    def advance_one(self, i, v, p, words, req, ok, target):
        new = [e for e in v.events if p is None or not p.events or e["seq"] > p.events[-1]["seq"]]
        descs = [e["description"] for e in new]
        here = words[0] == "Tarnix" and target == i or words[0] == "quarnsim" and drill_controller(words) == i
        for serial, dev in v.serials.items():
            self.drive(serial).ctrl = i
            self.drive(serial).last_state = v.drives[dev]["state"]
        by_name = {pd_name(dd): dd.get("serial") for dd in v.drives.values()}
        pby_name = {pd_name(dd): dd.get("serial") for dd in p.drives.values()} if p else {}
        # Arrays gone: the drives here no longer carry them; those out carry them away.
        for key in [k for k in self.arrays if k[0] == i]:
            a = self.arrays[key]
            if key[1] not in v.arrays or not v.vds_of_array(key[1]):
                a.gone = True
                self.gone_rows[a.uid] = list(a.rows)
                self.gone_arrays[a.uid] = a
                del self.arrays[key]
                # (so do those set aside beside an import that made it: the controller's write of the
                # deletion or clear reaches them too)
                for d in self.drives.values():
                    if (d.array == a.uid or d.array in a.origin) and d.serial in v.serials:
                        d.array, d.current = None, False
        # Clears and erases (from their start: they write over what the drive carries) leave
        # no data; an instant secure erase no security either.
        for e in new:
            # A secure erase's events name their drive by its device id alone.
            m = re.match(r"(?:Clear|Secure erase) (?:started|completed?) on PD ?(\S*)$", e["description"])
            serial = (by_name.get(m.group(1)) if m.group(1) else v.drives.get(event_device(e), {}).get("serial")) \
                if m else None
            if serial is not None:
                d = self.drive(serial)
                d.array, d.current, d.host, d.failed_from = None, False, False, None
        # A foreign configuration cleared (the one numbered, or all): its drives carry nothing.
        if here and ok and has(req, "-cfgforeign", "-clear") and p is not None:
            after = req[req.index("-clear") + 1:]
            which = int(after[0]) if after and after[0].isdigit() else None
            gone = set()
            for fc in p.foreign if which is None else p.foreign[which:which + 1]:
                for fa in fc.get("config", {}).get("arrays", []):
                    for dev in fa.get("drives", []):
                        serial = p.drives.get(dev, {}).get("serial")
                        if serial in self.drives:
                            gone.add(self.drives[serial].array)
                            self.drives[serial].array, self.drives[serial].current = None, False
            # So does a drive set aside beside them (another drive carried its row).
            for serial, dev in v.serials.items():
                d = self.drives.get(serial)
                if d is not None and d.array in gone - {None} and v.array_of_drive(dev) is None:
                    d.array, d.current = None, False
        # Only a drive that can be erased at once (or one locked by a foreign key, which is
        # reprovisioned) is erased; the tool passes over any other, which keeps what it carries.
        if here and ok and "-pdinstantsecureerase" in req:
            for name in named_drives(words):
                pdev = next((k for k, x in p.drives.items() if pd_name(x) == name), None) if p else None
                was = p.drives[pdev].get("security", {}) if pdev is not None else {}
                erasable = was.get("fdeCapable") or (was.get("foreignKey") and was.get("locked"))
                if name in by_name and pdev is not None and erasable and p.drives[pdev]["state"] in (UG, UB) \
                        and p.array_of_drive(pdev) is None:
                    d = self.drive(by_name[name])
                    d.array, d.current, d.host, d.key = None, False, False, None
        # JBOD: made by request, left by request (a drive made good, a new use asked).
        for dev, dd in v.drives.items():
            d = self.drive(dd.get("serial"))
            was = p.drives.get(p.serials.get(d.serial)) if p else None
            if dd["state"] == JBOD:
                d.host = True
            elif dd["state"] in (UB, FAILED):
                d.host = False  # a failed drive holds no role, a host's disk neither
            elif was is not None and was["state"] == JBOD and pd_name(dd) in named_drives(words):
                d.host = False
            # Security: a drive secured here is secured by the key the controller holds.
            sec = dd.get("security", {})
            if sec.get("secured") and (was is None or not was.get("security", {}).get("secured")) and d.key is None:
                d.key = self.keys.get(i)
            if not sec.get("secured") and not sec.get("locked") and (was is not None and was.get("security", {}).get("secured")):
                d.key = None
        # New arrays: a new virtual drive's members are current; an import brings each
        # member with the copy it holds; a restore is a recovery the user asked for, but
        # nothing vouches for the copy of a member it names offline.
        created = here and ok and any(c in req for c in CREATES)
        imported = here and ok and has(req, "-cfgforeign", "-import")
        restored = here and ok and "-cfgrestore" in req
        for ref, arr in v.arrays.items():
            if (i, ref) in self.arrays or not v.vds_of_array(ref):
                continue
            rows = [v.drives[dev].get("serial") if dev in v.drives else None for dev in arr.get("drives", [])]
            newest = {}
            for x in rows:
                d = self.drives.get(x)
                if d is not None and d.array is not None and d.mark is not None:
                    newest[d.array] = max(newest.get(d.array, d.mark), d.mark)
            la = LArray(i, ref, rows, trusted=created or imported or restored)
            la.origin = set(newest) if imported else set()
            self.arrays[(i, ref)] = la
            for x in rows:
                if x is None:
                    continue
                d = self.drive(x)
                if imported:
                    # Each drive brings the copy it carries as it left its array's controller, however
                    # that array was written since; of two carrying one array the newer is current.
                    d.current = d.array is not None and (d.current or d.mark is not None and d.mark == newest.get(d.array))
                else:
                    d.current = not restored or v.drives[v.serials[x]]["state"] != OFFLINE
                d.array = la.uid
            # An array of this controller's imported back from some of its drives: those still out
            # that carry it are its members again, stale where the drives imported are newer.
            for u in la.origin:
                ga = self.gone_arrays.get(u)
                if ga is None or ga.ctrl != i:
                    continue
                for k, x in enumerate(self.gone_rows.get(u, [])):
                    d = self.drives.get(x)
                    if d is not None and x not in v.serials and d.array == u and k < len(la.rows) and la.rows[k] is None:
                        la.rows[k] = x
                        d.array, d.current = la.uid, d.mark is not None and d.mark == newest.get(u)
        # Rows that changed hands, and the work that completes.
        held = {d.serial: (d.array, d.current) for d in self.drives.values()}  # as the step began
        took = {}  # serial -> the drive whose row it took in this step
        for (ci, ref), a in list(self.arrays.items()):
            if ci != i or ref not in v.arrays:
                continue
            rows = [v.drives[dev].get("serial") if dev in v.drives else None for dev in v.arrays[ref].get("drives", [])]
            # A reconstruction's end event names no virtual drive: the end is that of the
            # reconstruction of this array's virtual drive that no longer runs.
            tids = [x["targetId"] for x in v.vds_of_array(ref)]
            ended = any(op.get("kind") == "reconstruct" and op.get("target") in tids for op in (p.ops if p else [])) \
                and not any(op.get("kind") == "reconstruct" and op.get("target") in tids for op in v.ops)
            recon_done = "Reconstruction complete" in descs and ended
            recon_failed = "Reconstruction failed" in descs and a.recon is not None and a.recon.get("running") and ended
            if recon_done and a.recon is not None:
                # A member pulled meanwhile keeps its row of the new layout, as one of the old does.
                if len(rows) == len(a.recon["rows"]):
                    rows = [x if x is not None else a.recon["rows"][k] for k, x in enumerate(rows)]
                # A drive of either layout out of the array as it ends (a copy's source) holds none of it.
                for x in a.rows + a.recon["rows"]:
                    if x is not None and x not in rows and self.drive(x).array == a.uid:
                        self.drive(x).array, self.drive(x).current = None, False
                a.cut |= {d.serial for d in self.drives.values() if d.array == a.uid and d.serial not in rows
                          and d.serial not in v.serials}
                # A drive new to the layout (one of the old rows back as a spare among them) holds
                # nothing of it until its rebuild ends.
                for x in rows:
                    if x is not None and x not in a.recon["rows"] and (x not in a.rows or self.drive(x).array != a.uid):
                        self.drive(x).array, self.drive(x).current = a.uid, False
                a.rows, a.recon = rows, None
                continue
            if recon_failed:
                a.recon["running"] = False
                # Failed once it moved data: the virtual drive is Offline for good, its data lost.
                a.recon["lost"] = a.recon["f"] > 0
                if a.recon["f"] <= 0:
                    for x in a.recon["rows"]:
                        if x not in a.rows and x is not None and self.drive(x).array == a.uid:
                            self.drive(x).array, self.drive(x).current = None, False
                    a.recon = None
            # A failed reconstruction's added drive present on its controller is written to
            # as no member: it carries nothing from then on.
            if a.recon is not None and not a.recon.get("running"):
                for x in a.recon["rows"]:
                    if x is not None and x not in a.rows and x in v.serials and self.drive(x).array == a.uid:
                        self.drive(x).array, self.drive(x).current = None, False
            if len(rows) != len(a.rows):
                if a.recon is None:
                    a.rows = rows
                continue
            for k, x in enumerate(rows):
                old = a.rows[k]
                if x is None:
                    continue
                d = self.drive(x)
                if x == old:
                    # Back in its row holding nothing of it (it failed): a stale copy to rebuild.
                    if d.array is None:
                        d.array, d.current = a.uid, False
                    continue
                # Back in the row it left while nothing could be written: its copy is current.
                d.current = a.left.pop(x, None) == k and d.array == a.uid and d.current
                d.array = a.uid
                # A pulled drive whose row another took takes it back no more; nothing writes
                # the configuration it carries (another controller finds it foreign), and its
                # copy stays current where nothing could be written to the array since (its
                # virtual drives Offline).
                vds = v.vds_of_array(ref)
                if old is not None and old not in v.serials and self.drive(old).array == a.uid:
                    if vds and all(x["state"] == VD_OFFLINE for x in vds):
                        a.left[old] = k
                    else:
                        self.drive(old).current = False
                if a.recon is not None and old in a.recon["rows"]:
                    a.recon["rows"][a.recon["rows"].index(old)] = x
                took[x] = old
                # A drive that takes another row (a copyback's destination) leaves the one it held.
                a.rows = [None if y == x else y for y in a.rows]
                a.rows[k] = x
        # A drive back on its array's controller whose row another holds carries nothing: the
        # controller takes its configuration for the old one it is.
        for serial in v.serials:
            d = self.drives.get(serial)
            a = self.array_of(d) if d is not None and p is not None and serial not in p.serials else None
            # A row left empty by the one that took it (pulled since) is its stale copy's again: the
            # drive's own row (another row of the array empty does not make it one).
            empty = [k for k, dev in enumerate(v.arrays.get(a.ref, {}).get("drives", []))
                     if dev == MISSING and k < len(a.rows) and a.rows[k] not in v.serials
                     and (d.row is None or k == d.row)] if a is not None else []
            if a is not None and not a.gone and a.ctrl == i and serial not in a.rows and not (
                    a.recon and serial in a.recon["rows"]) and not empty:
                d.array, d.current = None, False
        # Work that completed, judged before its drives are put to other uses (a copyback's
        # source goes back to being a spare as it ends). Works that end in one step may
        # rest on each other in either order (a rebuild read from a copyback's source, a
        # copyback from a drive just rebuilt): judged twice, a copy once current stays so.
        freed = []
        rebuilt = {by_name.get(m.group(1)) for m in (re.match(r"Rebuild complete on PD (\S+)$", x) for x in descs) if m}
        # A spare that took a row, rebuilt it and copied it on within this step (its rebuild held
        # back until then by other work) is a spare again, holding no row the ledger saw it take.
        handed = {x for x in rebuilt if x in v.serials and v.drives[v.serials[x]]["state"] == HSP}
        for _ in range(2):
            for desc in descs:
                m = re.match(r"(Rebuild|Copyback) complete on PD (\S+)$", desc)
                if not m or m.group(2) not in by_name:
                    continue
                serial = by_name[m.group(2)]
                d = self.drive(serial)
                a = self.array_of(d)
                if a is None or a.gone:
                    continue
                if m.group(1) == "Copyback":
                    src = next((op.get("source") for op in (p.ops if p else []) if op.get("kind") == "copyback"
                                and p.drives.get(op.get("target"), {}).get("serial") == serial), None)
                    # One that started and ended in this step copied the drive whose row it took.
                    s = self.drives.get(p.drives[src].get("serial") if p and src in p.drives else took.get(serial))
                    # The source's copy as the step began (it may take another row as the
                    # copyback ends) or as a rebuild ending in this step left it.
                    # One that started in this step copied a source a rebuild of this step made current.
                    d.current = d.current or s is None or (s.current and s.array == a.uid) or held.get(
                        s.serial) == (a.uid, True) or (not (p and src in p.drives) and s.serial in rebuilt)
                    # Copied from such a spare: as good as that rebuild, from the array's other rows.
                    if not d.current and not (p and src in p.drives) and handed:
                        lv = self.level_of(v, a)
                        d.current = lv is not None and self.state_of(v, a, lv, but=serial) != VD_OFFLINE
                    if s is not None and s.serial not in a.rows:
                        freed.append((s, a.uid))
                    continue
                lv = self.level_of(v, a)
                d.current = d.current or lv is not None and self.state_of(v, a, lv, but=serial) != VD_OFFLINE
        for s, uid in freed:
            if s.array == uid:
                s.array, s.current = None, False
        # A drive put to another use, or failed out of its array, no longer holds its copy.
        uids = self.arrays_by_uid()
        for dev, dd in v.drives.items():
            d = self.drive(dd.get("serial"))
            a = uids.get(d.array) if d.array else None
            if a is None or a.ctrl != i or a.ref not in v.arrays:
                # Failed, a drive carries no configuration any more: a gone array's, another controller's.
                if dd["state"] in (UB, FAILED):
                    d.array, d.current = None, False
                continue
            inside = dev in v.arrays[a.ref].get("drives", []) or any(
                dev in op.get("addDrives", []) for op in v.ops if op.get("kind") == "reconstruct")
            if dd["state"] in (UB, FAILED) or not inside and (dd["state"] in (HSP, JBOD, COPYBACK)
                                                               or v.array_of_drive(dev) is not None):
                if dd["state"] == FAILED and inside:
                    d.failed_from = d.array
                d.array, d.current = None, False
        # A request that forces a member online makes its data the current copy.
        if here and ok and "-pdonline" in req:
            for name in named_drives(words):
                dev = next((k for k, x in v.drives.items() if pd_name(x) == name), None)
                ref = v.array_of_drive(dev) if dev is not None else None
                if ref is not None and (i, ref) in self.arrays:
                    d = self.drive(by_name[name])
                    d.array, d.current = self.arrays[(i, ref)].uid, True
        # A reconstruction: its new layout and the share of the data laid out in it.
        if here and ok and has(req, "-ldrecon", "-start"):
            tid = int(next(w[2:] for w in req if re.match(r"-l\d+$", w))) if any(re.match(r"-l\d+$", w) for w in req) else None
            vd = v.vds.get(tid) if tid is not None else None
            if vd is not None and len(vd.get("arrays", [])) == 1 and (i, vd["arrays"][0]) in self.arrays:
                a = self.arrays[(i, vd["arrays"][0])]
                level = int(next(w[2:] for w in req if re.match(r"-r\d+$", w)))
                rows = list(a.rows)
                listed = [by_name.get(n) for n in sorted(named_drives(words))]
                if "-add" in req:
                    rows += [x for x in listed if x is not None]
                    for x in listed:
                        if x is not None:
                            self.drive(x).array, self.drive(x).current = a.uid, True
                elif "-rmv" in req:
                    rows = [x for x in rows if x not in listed]
                old_level = p.vds.get(tid, {}).get("raidLevel") if p else vd.get("raidLevel")
                a.recon = {"rows": rows, "level": level, "old_level": old_level, "f": 0.0, "tid": tid, "running": True}
        for a in self.arrays.values():
            if a.ctrl == i and a.recon is not None and a.recon.get("running") and (
                    words[:2] == ["quarnsim", "clock"] or not self.progress_known(a)):
                f = self.progress(i, a.recon["tid"])
                if f is not None:
                    a.recon["f"] = f
        # Staleness: a copy that is not Online in its row while its virtual drives are in
        # use (not all Offline) stops being current.
        for a in self.arrays.values():
            if a.ctrl != i or a.ref not in v.arrays:
                continue
            vds = v.vds_of_array(a.ref)
            # The configuration is written at each change of its rows (a member lost, back, a row
            # taken) and at the first write after a member left, to the members present that it
            # still writes to (Online or rebuilding; a lost member keeps what it had).
            rows_now = v.arrays[a.ref].get("drives", [])
            shape = (tuple(rows_now), tuple(v.drives[x]["state"] for x in rows_now if x in v.drives))
            if shape != a.shape:
                a.shape, a.gen, a.dirty = shape, a.gen + 1, True
            elif a.dirty and vds and not all(x["state"] == VD_OFFLINE for x in vds) and not all(
                    x in v.drives and v.drives[x]["state"] == ONLINE for x in rows_now):
                a.gen, a.dirty = a.gen + 1, False
            # A reconstruction's added drives are written with the rows.
            targets = {x["targetId"] for x in vds}
            added = [dev for op in v.ops if op.get("kind") == "reconstruct" and op.get("target") in targets
                     for dev in op.get("addDrives", [])]
            for dev in list(rows_now) + added:
                d = self.drives.get(v.drives[dev].get("serial")) if dev in v.drives else None
                if d is not None and d.array == a.uid and v.drives[dev]["state"] in (ONLINE, REBUILD):
                    d.seen = a.gen
            if vds and not all(x["state"] == VD_OFFLINE for x in vds):
                a.writes += 1
                devs = set(v.arrays[a.ref].get("drives", [])) | {dev for op in v.ops if op.get("kind") == "reconstruct"
                                                                 for dev in op.get("addDrives", [])}
                for x in set(a.rows) | set(a.recon["rows"] if a.recon else []):
                    d = self.drives.get(x)
                    if d is None or d.array != a.uid or not d.current:
                        continue
                    dev = v.serials.get(x)
                    if dev is None or dev not in devs or v.drives[dev]["state"] != ONLINE:
                        d.current = False
        uids = {a.uid: a for a in self.arrays.values() if a.ctrl == i}
        for d in self.drives.values():
            if d.current and d.array in uids:
                a = uids[d.array]
                d.mark = a.writes
                d.row = a.rows.index(d.serial) if d.serial in a.rows else d.row

    def progress_known(self, a):
        return "read" in a.recon

    def progress(self, i, tid):
        a = next((x for x in self.arrays.values() if x.ctrl == i and x.recon and x.recon["tid"] == tid), None)
        rc, out, _ = self.runner.run(["Tarnix", "-LDRecon", "-ShowProg", "-L%d" % tid, "-a%d" % i, "-NoLog"])
        if a is not None:
            a.recon["read"] = True
        m = re.search(r"Completed (\d+)%", out)
        return int(m.group(1)) / 100.0 if m else None

    @staticmethod
    def level_of(v, a):
        vds = v.vds_of_array(a.ref)
        return vds[0].get("raidLevel") if vds else None


# ---------------------------------------------------------------- the invariants

class Checker:
    """The invariants, checked after each step against the state before it."""

    def __init__(self, runner, only=None, ignore=()):
        self.runner = runner
        self.only = only  # check only this invariant (while shrinking)
        self.ignore = set(ignore)
        self.counts = {n: 0 for n in INVARIANTS}
        self.mixing = {}
        self.room = {}
        self.ledger = Ledger(runner)
        self.memory = {}  # controller -> what the invariants of several steps remember

    def observe(self, prev, cur, words, rc):
        """Takes a step into the ledger without checking it (the system's setup)."""
        return self.ledger.advance(prev, cur, words, rc)

    def wants(self, n):
        if n not in self.ignore and (self.only is None or self.only == n):
            self.counts[n] += 1
            return True
        return False

    def check(self, prev, cur, words, rc):
        """Checks every invariant of the step, the others too once one broke (so that what
        they remember keeps up with the state); raises the first violation."""
        self.broken = None
        text = line_text(words).lower()
        delta = self.ledger.advance(prev, cur, words, rc)
        self.wants(10)
        for i, c in enumerate(cur.get("controllers", [])):
            v = View(c)
            p = View(prev["controllers"][i]) if prev and i < len(prev.get("controllers", [])) else None
            self.guard(1, lambda: self.roles(v, i, words, rc, p))
            self.guard(2, lambda: self.fit(v, i))
            self.guard(3, lambda: self.vd_states(v, p, i, text, words))
            self.guard(4, lambda: (self.work(v, i), p is not None and rc == 0 and (
                self.rebuild_accepted(p, i, words), self.start_accepted(p, i, words)), p is not None and
                self.copied_unasked(v, p, i, words)))
            if p is not None:
                self.guard(5, lambda: (self.events(v, p, i, text), self.copyback_end(v, p, i, words, rc)))
            self.guard(7, lambda: self.foreign(v, p, i, text))
            self.guard(8, lambda: self.preserved(v, p, i))
        if prev is not None and rc != 0 and self.refusal(words):
            self.guard(6, lambda: self.unchanged(prev, cur, words, rc))
        # The tool's lists of a state unchanged since they were read agree as they did.
        if prev is None or cur != prev:
            self.guard(9, lambda: self.tool_agrees(cur))
        self.ledger_checks(prev, cur, words, rc, delta)
        if self.broken is not None:
            raise self.broken

    def guard(self, n, check):
        """Runs invariant n's check when it is wanted, keeping its violation if it is the step's first."""
        if not self.wants(n):
            return
        try:
            check()
        except Violation as v:
            if self.broken is None:
                self.broken = v

    @staticmethod
    def copyback_end(v, p, i, words, rc):
        """A copyback whose source a drill fails or pulls ends failed; one whose virtual
        drive a request deletes or clears, aborted (quarnsim(1))."""
        req = request(words)
        lost = words[:3] in (["quarnsim", "drive", "fail"], ["quarnsim", "drive", "remove"]) and "--to" not in words \
            and drill_controller(words) == i
        gone = words[0] == "Tarnix" and rc == 0 and drill_controller_of_request(req) == i and (
            "-cfglddel" in req or "-cfgclr" in req)
        if not lost and not gone:
            return
        new = [e["description"] for e in new_events(v, p)]
        for op in p.ops:
            if op.get("kind") != "copyback" or op.get("source") not in p.drives or op.get("target") not in p.drives:
                continue
            source, target = p.drives[op["source"]], p.pd(op["target"])
            if lost and pd_name(source) == words[3]:
                want = "failed"
            elif gone and not any(x.get("targetId") in v.vds for x in p.vds_of_drive(op["source"])):
                want = "aborted"
            else:
                continue
            ends = [m.group(1) for d in new for m in [re.match(r"Copyback (\w+) on PD (\S+)$", d)]
                    if m and m.group(2) == target and m.group(1) in ("complete", "aborted", "failed", "stopped")]
            if ends and ends[-1] != want:
                raise Violation(5, "controller %d: the copyback onto %s ended %s" % (i, target, ends[-1]),
                                "Copyback %s on PD %s" % (want, target), "after %s" % line_text(words))

    # 1. Every drive present holds exactly one role.
    def roles(self, v, i, words, rc, p):
        where = {}
        for ref, a in v.arrays.items():
            for row, dev in enumerate(a.get("drives", [])):
                if dev == MISSING:
                    continue
                where.setdefault(dev, []).append("row %d of array %d" % (row, ref))
        for s in v.spares:
            where.setdefault(s["deviceId"], []).append("a hot spare")
        for dev, targets in v.reconstruct_adds().items():
            where.setdefault(dev, []).append("a drive a reconstruction of VD %s adds" % targets[0])
        for op in v.ops:
            if op.get("kind") == "copyback":
                where.setdefault(op["target"], []).append("a copyback's target")
        for fc in v.foreign:
            for a in fc.get("config", {}).get("arrays", []):
                for dev in a.get("drives", []):
                    if dev != MISSING:
                        where.setdefault(dev, []).append("a member of foreign configuration %s" % fc.get("guid"))
        for dev, roles in sorted(where.items()):
            if dev not in v.drives:
                if any(r.startswith("row") or r == "a hot spare" for r in roles):
                    raise Violation(1, "controller %d: a role names a drive that is not present" % i,
                                    "device %d in no row and no spare list" % dev, ", ".join(roles))
                continue
            if len(roles) > 1:
                raise Violation(1, "controller %d: drive %s holds %d roles" % (i, v.pd(dev), len(roles)),
                                "one role", ", ".join(roles))
        for dev, d in sorted(v.drives.items()):
            st, roles = d["state"], where.get(dev, [])
            local = [r for r in roles if not r.startswith("a member of foreign")]
            role = local[0] if local else None
            want = None
            if role is None:
                if st not in (UG, UB, JBOD):
                    want = "Unconfigured Good or Bad or JBOD for a drive of no row and no spare"
            elif role.startswith("row") or role.startswith("a drive a reconstruction"):
                if st not in MEMBER_STATES:
                    want = "a member's state (Online, Rebuild, Offline, Failed) in %s" % role
            elif role == "a hot spare":
                if st != HSP:
                    want = "Hot Spare for a drive in the spare list"
            elif role == "a copyback's target":
                if st != COPYBACK:
                    want = "Copyback for a copyback's target"
            if want:
                raise Violation(1, "controller %d: drive %s's state does not match its role" % (i, v.pd(dev)),
                                want, "state 0x%02x, %s" % (st, role or "no role"))
        for sp in v.spares:
            gone = [ref for ref in sp.get("dedicatedTo", []) if ref not in v.arrays]
            if gone:
                raise Violation(1, "controller %d: hot spare %s is dedicated to an array that is gone" % (i, v.pd(sp["deviceId"])),
                                "a dedicated spare of existing arrays", "array(s) %s" % gone)
        # A drill fails or pulls any drive a firmware could lose.
        if (len(words) > 3 and words[0] == "quarnsim" and words[1] == "drive" and words[2] == "fail"
                and rc == 1 and p is not None and drill_controller(words) == i):
            for dev, d in p.drives.items():
                if pd_name(d) == words[3] and d["state"] not in (UB, FAILED):
                    raise Violation(1, "controller %d: drive fail refused on a working drive" % i,
                                    "the drive fails", "refused while it was state 0x%02x" % d["state"])

    # 2. Every member fits its row; a locked drive joins nothing; a secured one is no JBOD
    # (a secured member of a plain virtual drive is invariant 13's).
    def fit(self, v, i):
        mixing = self.mixing_of(i)
        key = v.c.get("security", {}).get("keyDigest", "")
        for ref, a in sorted(v.arrays.items()):
            members = [v.drives[dev] for dev in a.get("drives", []) if dev != MISSING and dev in v.drives]
            size = a.get("sizeBlocks", 0)
            for d in members:
                if d.get("coercedBlocks", 0) < size:
                    raise Violation(2, "controller %d: member %s of array %d is smaller than its row" % (i, pd_name(d), ref),
                                    "coerced size >= %d blocks" % size, "%d blocks" % d.get("coercedBlocks", 0))
                if d.get("security", {}).get("locked"):
                    raise Violation(2, "controller %d: member %s of array %d is locked" % (i, pd_name(d), ref),
                                    "an unlocked drive", "Locked")
            kinds = {(d.get("interface"), d.get("media")) for d in members}
            for media in ("HDD", "SSD"):
                faces = {f for f, m in kinds if m == media}
                if len(faces) > 1 and not mixing.get(media + " SAS/SATA", True):
                    raise Violation(2, "controller %d: array %d mixes SAS and SATA %s" % (i, ref, media),
                                    "one interface (Allow %s SAS/SATA Mix in VD: No)" % media, sorted(kinds))
            if len({m for _, m in kinds}) > 1 and not mixing.get("HDD/SSD", True):
                raise Violation(2, "controller %d: array %d mixes hard disks and solid-state drives" % (i, ref),
                                "one medium (Allow HDD/SSD Mix in VD: No)", sorted(kinds))
            if any(vd.get("encryption") for vd in v.vds_of_array(ref)):
                for d in members:
                    sec = d.get("security", {})
                    if not sec.get("secured") or (key and sec.get("keyDigest", key) != key):
                        raise Violation(2, "controller %d: member %s of secure array %d is not secured under the key"
                                        % (i, pd_name(d), ref), "Secured by the controller's key",
                                        "secured %s, key %s" % (sec.get("secured"), "ours" if sec.get("keyDigest") == key else "another"))
                    if not sec.get("fdeCapable"):
                        raise Violation(2, "controller %d: member %s of secure array %d cannot encrypt" % (i, pd_name(d), ref),
                                        "a drive that can encrypt (else 0x50)", "not FDE capable")
        for s in v.spares:
            d = v.drives.get(s["deviceId"])
            if d and d.get("security", {}).get("locked"):
                raise Violation(2, "controller %d: locked drive %s is a hot spare" % (i, pd_name(d)),
                                "a locked drive joins nothing", "Hot Spare, Locked")
        for d in v.drives.values():
            if d["state"] == JBOD and d.get("security", {}).get("locked"):
                raise Violation(2, "controller %d: locked drive %s is a JBOD" % (i, pd_name(d)),
                                "a locked drive joins nothing", "JBOD, Locked")
            if d["state"] == JBOD and d.get("security", {}).get("secured"):
                raise Violation(2, "controller %d: JBOD %s is secured" % (i, pd_name(d)),
                                "repurposed as it joined (security erased)", "JBOD, Secured")

    def room_of(self, i):
        """The room for cache VDs the adapter reports, in bytes (None: not reported)."""
        self.mixing_of(i)
        return self.room.get(i)

    def mixing_of(self, i):
        if i not in self.mixing:
            rc, out, _ = self.runner.run(["Tarnix", "-AdpAllInfo", "-a%d" % i, "-NoLog"])
            room = re.search(r"Max Configurable Lumidex Size\s*:\s*(\d+) GB", out)
            self.room[i] = int(room.group(1)) * 2 ** 30 if room else None
            m = {}
            for name, key in (("HDD SAS/SATA", "Allow HDD SAS/SATA Mix in VD"),
                              ("SSD SAS/SATA", "Allow SSD SAS/SATA Mix in VD"), ("HDD/SSD", "Allow HDD/SSD Mix in VD")):
                found = re.search(re.escape(key) + r"\s*:\s*(\w+)", out)
                m[name] = found is None or found.group(1) == "Yes"
            self.mixing[i] = m
        return self.mixing[i]

    # 3. A VD's state is the worst of its spans; an Offline VD comes back only by a recovery.
    def vd_states(self, v, p, i, text, words):
        reconstructing = {op["target"] for op in v.ops if op.get("kind") == "reconstruct"}
        for tid, vd in sorted(v.vds.items()):
            want = expected_vd_state(v, vd)
            if want is not None and tid not in reconstructing and vd["state"] != want:
                raise Violation(3, "controller %d: VD %d (RAID %d, %d span(s)) is not in its spans' state"
                                % (i, tid, vd["raidLevel"], len(vd["arrays"])), VD_TOOL_NAMES[want],
                                VD_TOOL_NAMES.get(vd["state"], vd["state"]))
            if p is None or tid not in p.vds:
                continue
            before = p.vds[tid]
            if (before["state"] == VD_OFFLINE and vd["state"] != VD_OFFLINE and not any(r in text for r in RECOVERIES)
                    and not reseated_current(v, p, words, i, vd) and not opened_by_key(v, p, vd)):
                raise Violation(3, "controller %d: Offline VD %d came back without a recovery" % (i, tid),
                                "Offline until -PDOnline, an import or a restore", VD_TOOL_NAMES.get(vd["state"]))
            if VD_RANK.get(vd["state"], 3) < VD_RANK.get(before["state"], 3):
                lost = False
                for ref in set(before.get("arrays", [])) | set(vd.get("arrays", [])):
                    rows_before = p.arrays.get(ref, {}).get("drives", [])
                    rows_now = v.arrays.get(ref, {}).get("drives", [])
                    for k in range(max(len(rows_before), len(rows_now))):
                        was = row_good(p, rows_before[k]) if k < len(rows_before) else False
                        now = row_good(v, rows_now[k]) if k < len(rows_now) else False
                        if was and not now:
                            lost = True
                # A drive a reconstruction adds holds part of the new layout: it is a member lost too.
                for op in p.ops:
                    if op.get("kind") == "reconstruct" and op.get("target") == tid:
                        lost = lost or any(row_good(p, dev) and not row_good(v, dev) for dev in op.get("addDrives", []))
                # A migration to a level of less redundancy lowers it, but loses no data.
                migrated = any(op.get("kind") == "reconstruct" and op.get("target") == tid for op in p.ops)
                if not lost and not (migrated and vd["state"] != VD_OFFLINE):
                    raise Violation(3, "controller %d: VD %d lost redundancy with no member lost" % (i, tid),
                                    "%s as before (no member lost in the step)" % VD_TOOL_NAMES[before["state"]],
                                    VD_TOOL_NAMES.get(vd["state"]))

    # 4. Work runs only where it may, and not beside what it may not.
    def work(self, v, i):
        subjects = []
        for op in v.ops:
            kind, target = op.get("kind"), op.get("target")
            vds, drives = set(), set()
            if kind in VD_KINDS:
                vds.add(target)
                if target not in v.vds:
                    raise Violation(4, "controller %d: %s runs on VD %s, which does not exist" % (i, kind, target),
                                    "an existing VD", "none")
                vd = v.vds[target]
                for ref in vd.get("arrays", []):
                    drives.update(dev for dev in v.arrays.get(ref, {}).get("drives", []) if dev != MISSING)
                st = vd["state"]
                if kind in ("cc", "bgi") and st in (VD_DEGRADED, VD_OFFLINE):
                    raise Violation(4, "controller %d: %s runs on VD %d in state %s" % (i, kind, target, VD_TOOL_NAMES[st]),
                                    "a check or background init only of a VD with its redundancy", VD_TOOL_NAMES[st])
                if kind in ("cc", "bgi") and vd.get("raidLevel") == 0:
                    raise Violation(4, "controller %d: %s runs on RAID 0 VD %d" % (i, kind, target),
                                    "only on a VD with redundancy", "RAID 0")
                if kind in ("init", "reconstruct") and st == VD_OFFLINE:
                    raise Violation(4, "controller %d: %s runs on Offline VD %d" % (i, kind, target),
                                    "not on an Offline VD", "Offline")
            elif kind in DRIVE_KINDS:
                devs = [target] + ([op["source"]] if "source" in op else [])
                drives.update(devs)
                for dev in devs:
                    if dev not in v.drives:
                        raise Violation(4, "controller %d: %s runs on device %s, which is not present" % (i, kind, dev),
                                        "a present drive", "none")
                    ref = v.array_of_drive(dev)
                    if ref is not None:
                        for vd in v.vds_of_array(ref):
                            vds.add(vd["targetId"])
                d = v.drives[target]
                if kind == "rebuild":
                    if d["state"] != REBUILD:
                        raise Violation(4, "controller %d: a rebuild runs on %s" % (i, pd_name(d)),
                                        "its drive in state Rebuild", "state 0x%02x" % d["state"])
                    for tid in vds:
                        if v.vds[tid]["state"] == VD_OFFLINE:
                            raise Violation(4, "controller %d: %s rebuilds into Offline VD %d" % (i, pd_name(d), tid),
                                            "no rebuild into a VD that lost its data", "Offline")
                if kind == "copyback":
                    for tid in vds:
                        if v.vds[tid]["state"] == VD_OFFLINE:
                            raise Violation(4, "controller %d: a copyback onto %s runs in Offline VD %d" % (i, pd_name(d), tid),
                                            "no copyback in a VD that lost its data", "Offline")
                    src = v.drives.get(op.get("source"))
                    if src is not None and src["state"] != ONLINE:
                        raise Violation(4, "controller %d: a copyback from %s runs" % (i, pd_name(src)),
                                        "an Online source", "state 0x%02x" % src["state"])
                if kind in ("clear", "erase") and (d["state"] not in (UG, UB) or v.array_of_drive(target) is not None):
                    raise Violation(4, "controller %d: %s runs on %s" % (i, kind, pd_name(d)),
                                    "an unconfigured drive", "state 0x%02x" % d["state"])
            elif kind == "learn":
                bat = v.c.get("battery", {})
                if not bat.get("present", False) or bat.get("failed", False):
                    raise Violation(4, "controller %d: a learn cycle runs without a working battery" % i,
                                    "a learn only on a present pack that has not failed",
                                    "present %s, failed %s" % (bat.get("present", False), bat.get("failed", False)))
            subjects.append((kind, target, vds, drives))
        # Drives spin down only while unconfigured or spares; one taken into use spins up.
        busy = {dev for _, _, _, drives in subjects for dev in drives}
        for dev, d in sorted(v.drives.items()):
            if d.get("spunUp", True) is False and (d["state"] in (ONLINE, REBUILD, COPYBACK, JBOD) or dev in busy):
                raise Violation(4, "controller %d: drive %s is in use but spun down" % (i, pd_name(d)),
                                "spun up once taken into use", "state 0x%02x, spun down" % d["state"])
        for a in range(len(subjects)):
            for b in range(a + 1, len(subjects)):
                ka, ta, va, da = subjects[a]
                kb, tb, vb, db = subjects[b]
                if ka == kb and ka in SAME_DRIVE:
                    common = ["device %d" % t for t in sorted(da & db)]
                elif frozenset((ka, kb)) in CLASHES:
                    common = ["VD %d" % t for t in sorted(va & vb)]
                    # A check's or an initialisation's refusal names the virtual drive asked:
                    # two of them on two VDs of the same drives may run at once.
                    if not (ka in VD_LOCAL and kb in VD_LOCAL):
                        common += ["device %d" % t for t in sorted(da & db)]
                else:
                    continue
                if common:
                    raise Violation(4, "controller %d: %s and %s run side by side on %s" % (i, ka, kb, common[0]),
                                    "%s not beside %s" % (ka, kb), "%s on %s, %s on %s" % (ka, ta, kb, tb))

    def spares_serve(self, v, i):
        """Where a degraded array waits (a failed or missing row) and the controller
        rebuilds automatically, an idle hot spare that plainly fits (global or dedicated
        to it, of its members' kind, at least their size, unlocked, at no work) takes the
        row; with emergency spares on, so does such an unconfigured good drive. Arrays of
        a secure virtual drive, or with work on them, are left out."""
        props = v.c.get("properties", {})
        if not props.get("autoRebuild", True):
            return
        busy, worked = set(), set()
        for op in v.ops:
            kind, target = op.get("kind"), op.get("target")
            if kind in VD_KINDS and target in v.vds:
                worked.add(target)
                for ref in v.vds[target].get("arrays", []):
                    busy.update(v.arrays.get(ref, {}).get("drives", []))
            elif kind in DRIVE_KINDS:
                for dev in [target] + ([op["source"]] if "source" in op else []):
                    busy.add(dev)
                    worked.update(vd["targetId"] for vd in v.vds_of_drive(dev))
        for ref, a in sorted(v.arrays.items()):
            vds = v.vds_of_array(ref)
            if not vds or any(vd["state"] in (VD_OFFLINE, VD_OPTIMAL) or vd.get("encryption") for vd in vds):
                continue
            if any(vd["targetId"] in worked for vd in vds):
                continue
            rows = a.get("drives", [])
            members = [v.drives[d] for d in rows if d != MISSING and d in v.drives]
            waiting = [k for k, d in enumerate(rows) if d == MISSING or (d in v.drives and v.drives[d]["state"] == FAILED)]
            if not waiting or not members:
                continue
            kinds = {(m.get("interface"), m.get("media")) for m in members}
            if len(kinds) != 1:
                continue

            def fits(d):
                sec = d.get("security", {})
                return ((d.get("interface"), d.get("media")) in kinds and d.get("coercedBlocks", 0) >= a.get("sizeBlocks", 0)
                        and not sec.get("locked") and not d.get("foreign") and not d.get("preparedForRemoval")
                        and d["deviceId"] not in busy)
            for sp in v.spares:
                d = v.drives.get(sp["deviceId"])
                if d is None or d["state"] != HSP or sp.get("affinity") or not fits(d):
                    continue
                if sp.get("dedicatedTo") and ref not in sp["dedicatedTo"]:
                    continue
                raise Violation(15, "controller %d: hot spare %s stays idle beside degraded array %d" % (i, pd_name(d), ref),
                                "the spare takes row %d and rebuilds" % waiting[0], "a hot spare, idle")
            if props.get("emergencyUgSpare"):
                for d in v.drives.values():
                    if d["state"] == UG and fits(d) and not self.keeps(i, d) and not any(dev == d["deviceId"] for fc in v.foreign
                                                                 for fa in fc.get("config", {}).get("arrays", [])
                                                                 for dev in fa.get("drives", [])):
                        raise Violation(15, "controller %d: emergency spare %s stays idle beside degraded array %d"
                                        % (i, pd_name(d), ref), "with emergency spares on, it takes row %d" % waiting[0],
                                        "unconfigured good, idle")

    def spare_choice(self, v, p, i, words):
        """Of the idle hot spares that may take a lost row, a spare dedicated to its array
        takes it before a global one, and of two of one kind the smaller (quarnsim(1)).
        Spares with enclosure affinity, flagged or at work are left out, as is a spare a
        request names."""
        req = request(words)
        named = named_drives(words) if words[0] == "Tarnix" and drill_controller_of_request(req) == i else set()
        record = {x["deviceId"]: x for x in p.spares}
        busy = {x for op in v.ops for x in (op.get("target"), op.get("source"))}

        def fits(c, ref, members, secure):
            sec = c.get("security", {})
            return not (c.get("predictiveFailures") or c.get("foreign") or c.get("preparedForRemoval")
                        or sec.get("locked") or (secure and not sec.get("fdeCapable"))
                        or c.get("coercedBlocks", 0) < p.arrays[ref].get("sizeBlocks", 0)
                        or members and not self.mixes(i, c, members))
        for dev, d in sorted(v.drives.items()):
            pdev = p.serials.get(d.get("serial"))
            was, sp = p.drives.get(pdev), record.get(pdev)
            ref = v.array_of_drive(dev)
            if was is None or sp is None or was["state"] != HSP or d["state"] != REBUILD or ref is None \
                    or ref not in p.arrays or pd_name(d) in named or sp.get("affinity") or d.get("predictiveFailures"):
                continue
            members = [p.drives[x] for x in p.arrays[ref].get("drives", []) if x in p.drives]
            secure = any(x.get("encryption") for x in p.vds_of_array(ref))
            mine = bool(sp.get("dedicatedTo"))
            for cdev, c in sorted(v.drives.items()):
                pc = p.serials.get(c.get("serial"))
                other = record.get(pc)
                if cdev == dev or other is None or other.get("affinity") or c["state"] != HSP or cdev in busy \
                        or p.drives[pc]["state"] != HSP or not fits(c, ref, members, secure):
                    continue
                theirs = other.get("dedicatedTo")
                if theirs and ref not in theirs:
                    continue
                if theirs and not mine:
                    raise Violation(15, "controller %d: global spare %s takes array %d's row beside %s, dedicated to it"
                                    % (i, pd_name(d), ref, pd_name(c)), "the dedicated spare takes it",
                                    "state 0x%02x" % d["state"])
                if bool(theirs) == mine and c.get("coercedBlocks", 0) < d.get("coercedBlocks", 0):
                    raise Violation(15, "controller %d: %s takes array %d's row beside smaller %s"
                                    % (i, pd_name(d), ref, pd_name(c)), "the smallest spare that fits takes it",
                                    "%d blocks against %d" % (d.get("coercedBlocks", 0), c.get("coercedBlocks", 0)))

    def keeps(self, i, d):
        """An unconfigured drive that keeps what it carries: its array's stale member here, or one
        set aside beside another drive carrying its configuration (a second drive for a row
        already held keeps what it carries, quarnsim(1)): no emergency spare either."""
        ld = self.ledger.drives.get(d.get("serial"))
        return self.stale_member(i, d) or ld is not None and ld.array is not None and not any(
            a.uid == ld.array and a.ctrl == i and not a.gone for a in self.ledger.arrays.values())

    def stale_member(self, i, d):
        """An unconfigured drive that carries a row of an array here, waiting to be rebuilt
        into it (whether it may serve as an emergency spare elsewhere the pages do not say)."""
        ld = self.ledger.drives.get(d.get("serial"))
        # One that failed in its row and came back unconfigured may still carry it: the pages
        # leave open whether a failed member's configuration survives (the simulator keeps it).
        uid = (ld.array or ld.failed_from) if ld is not None else None
        a = self.ledger.arrays_by_uid().get(uid) if uid else None
        return a is not None and not a.gone and a.ctrl == i

    # ------------------------------------------------------------ the ledger's invariants
    def ledger_checks(self, prev, cur, words, rc, delta):
        ctrls = cur.get("controllers", [])
        for i, c in enumerate(ctrls):
            v = View(c)
            v.serials = {d.get("serial"): dev for dev, d in v.drives.items()}
            p = View(prev["controllers"][i]) if prev and i < len(prev.get("controllers", [])) else None
            if p is not None:
                p.serials = {d.get("serial"): dev for dev, d in p.drives.items()}
            mem = self.memory.setdefault(i, {})
            have = p is not None
            self.guard(11, lambda: self.from_nowhere(v, i))
            if have:
                self.guard(12, lambda: self.written_over(v, p, i, words, rc, delta))
            self.guard(13, lambda: self.keys_held(v, p, i, words, rc, delta))
            if have:
                self.guard(14, lambda: self.carried(v, p, i, words, delta))
            self.guard(15, lambda: (self.spares_serve(v, i), have and (
                self.dedicated_fit(v, p, i, words, rc), self.spare_choice(v, p, i, words))))
            if have:
                self.guard(16, lambda: self.refusal_rule(v, p, i, words, rc))
            self.guard(17, lambda: self.roles_fit(v, i))
            if have:
                self.guard(18, lambda: self.given_back(v, p, i, words, rc, mem))
                self.guard(19, lambda: self.taken_up(v, p, i, words, rc, mem))
                self.guard(20, lambda: self.flagged_last(v, p, i, words, rc, delta))
                self.guard(21, lambda: self.one_owner(v, p, i, delta, cur))
            self.guard(22, lambda: self.chain(v, p, i, mem))
            if have:
                # Invariant 28 is the part of 23's check that a spare's trips reach.
                wanted = {n for n in (23, 28) if self.wants(n)}
                try:
                    if wanted:
                        self.nothing_waits(v, p, i, words, mem, wanted.__contains__)
                except Violation as x:
                    self.broken = self.broken or x
            self.guard(24, lambda: self.records_exist(v, i, mem))
            if have:
                self.guard(25, lambda: self.clock_kept(v, p, i, words, rc, mem, cur))
            self.guard(26, lambda: self.newer_wins(v, i))
            if have:
                self.guard(27, lambda: self.stale_stays(v, p, i, words, delta))
        if prev is not None:
            self.guard(9, lambda: self.log_status(cur, words, rc))

    # 26. Of two drives carrying one array the newer is the array's: no foreign configuration
    # takes a row's older copy beside its newer one, nor leaves out the newest record of the
    # configuration (one set aside while another drive offered it is offered once that one leaves).
    def newer_wins(self, v, i):
        lg = self.ledger
        uids = lg.arrays_by_uid()
        here = [a for (ci, _), a in lg.arrays.items() if ci == i and not a.gone]
        skip = {a.uid for a in here}.union(*[a.origin for a in here])
        carriers = []  # (dev, ledger drive, in a foreign configuration) of the unconfigured drives carrying an array
        for dev, d in sorted(v.drives.items()):
            ld = lg.drives.get(d.get("serial"))
            if ld is not None and ld.array is not None and ld.array not in skip and d["state"] == UG \
                    and not d.get("security", {}).get("locked") and v.array_of_drive(dev) is None:
                carriers.append((dev, ld, in_foreign(v, dev)))
        for dev, ld, offered in carriers:
            a = uids.get(ld.array)
            ref = a.ref if a is not None else "?"
            mine = [(x, y) for x, y, o in carriers if y.array == ld.array and o and x != dev]
            if offered:
                # Newer by the record each was last written as a member (a rebuild onto a drive
                # writes it one), then by the writes its copy holds.
                age = lambda y: (y.seen if y.seen is not None else -1, y.mark if y.mark is not None else -1)
                newer = [x for x, y, o in carriers if not o and y.array == ld.array and y.row == ld.row is not None
                         and ld.mark is not None and age(y) > age(ld)]
                if newer:
                    raise Violation(26, "controller %d: a foreign configuration takes %s's older copy of row %d of array %s"
                                    % (i, v.pd(dev), ld.row, ref), "%s's newer copy (the older set aside)" % v.pd(newer[0]),
                                    "%s offered, %s left out" % (v.pd(dev), v.pd(newer[0])))
                continue
            if ld.seen is None:
                continue
            if not mine:
                raise Violation(26, "controller %d: %s carries array %s's configuration, offered in no foreign configuration"
                                % (i, v.pd(dev), ref), "Foreign, its configuration offered", "unconfigured, none offered")
            best = max(y.seen if y.seen is not None else -1 for _, y in mine)
            if ld.seen > best:
                raise Violation(26, "controller %d: a foreign configuration leaves out %s, the newest record of array %s"
                                % (i, v.pd(dev), ref), "the configuration as %s carries it" % v.pd(dev),
                                "built from older drives (%s)" % ", ".join(v.pd(x) for x, _ in mine))

    # 27. A drive that missed writes to its virtual drives is stale wherever it went meanwhile:
    # put back or moved back, it does not take its row back Online.
    def stale_stays(self, v, p, i, words, delta):
        uids = {ref: a.uid for (ci, ref), a in self.ledger.arrays.items() if ci == i}
        for dev, d in sorted(v.drives.items()):
            s = d.get("serial")
            ref = v.array_of_drive(dev)
            b = delta["before"].get(s)
            if s in p.serials or d["state"] != ONLINE or ref is None or b is None or b[0] is None \
                    or b[0] != uids.get(ref) or b[1]:
                continue
            raise Violation(27, "controller %d: %s came back Online in array %d on data it missed" % (i, pd_name(d), ref),
                            "its array's stale member: it rebuilds its row, or waits to", "Online after %s" % line_text(words))

    # 11. A VD the tool shows with its data has enough current copies, by the ledger.
    def from_nowhere(self, v, i):
        lg = self.ledger
        for tid, vd in sorted(v.vds.items()):
            if vd["state"] == VD_OFFLINE:
                continue
            for ref in vd.get("arrays", []):
                a = lg.arrays.get((i, ref))
                if a is None or not a.trusted:
                    continue
                if a.recon is not None and a.recon.get("lost"):
                    raise Violation(11, "controller %d: VD %d reads %s after its reconstruction failed part way"
                                    % (i, tid, VD_TOOL_NAMES[vd["state"]]),
                                    "Offline for good (%d%% laid out as RAID %d when it failed)"
                                    % (round(a.recon["f"] * 100), a.recon["level"]), VD_TOOL_NAMES[vd["state"]])
                want = lg.state_of(v, a, vd.get("raidLevel"))
                if want is None or VD_RANK.get(vd["state"], 3) <= VD_RANK[want]:
                    continue
                stale = [v.pd(v.serials[x]) if x in v.serials else "a drive not present"
                         for rows, _ in lg.parts(a, vd.get("raidLevel")) for x in rows if not lg.good(v, a, x)]
                layout = "" if a.recon is None else " (%d%% laid out as RAID %d)" % (round(a.recon["f"] * 100), a.recon["level"])
                raise Violation(11, "controller %d: VD %d reads %s on data no drive holds" % (i, tid, VD_TOOL_NAMES[vd["state"]]),
                                "%s by the ledger%s: no current copy on %s" % (VD_TOOL_NAMES[want], layout,
                                                                              ", ".join(sorted(set(stale))) or "none"),
                                VD_TOOL_NAMES[vd["state"]])

    # 12. A drive holding what no other drive holds is written only by a request naming it.
    def written_over(self, v, p, i, words, rc, delta):
        req = request(words)
        named = named_drives(words) if rc == 0 or words[0] == "Tarnix" else set()
        if words[0] == "Tarnix" and drill_controller_of_request(req) != i:
            named = set()
        foreign_asked = has(req, "-cfgforeign") and ("-import" in req or "-clear" in req)

        def taken(dev, was):
            d = v.drives[dev]
            if d["state"] in (REBUILD, COPYBACK, HSP) and was["state"] != d["state"]:
                return "state 0x%02x" % d["state"]
            if v.array_of_drive(dev) is not None and p.array_of_drive(p.serials.get(d.get("serial"))) is None:
                return "a row of array %d" % v.array_of_drive(dev)
            if any(op.get("target") == dev and op.get("kind") in ("clear", "erase") for op in v.ops) and not any(
                    op.get("target") == p.serials.get(d.get("serial")) and op.get("kind") in ("clear", "erase") for op in p.ops):
                return "a clear or erase"
            return None

        for dev, d in sorted(v.drives.items()):
            serial = d.get("serial")
            pdev = p.serials.get(serial)
            name = pd_name(d)
            if pdev is None:
                # Put back: a host's data stays the host's.
                carried = delta["carried"].get(serial)
                if carried is not None and carried[3] and carried[0] == i and d["state"] != JBOD and (
                        d["state"] in (REBUILD, COPYBACK, HSP, ONLINE) or v.array_of_drive(dev) is not None):
                    raise Violation(12, "controller %d: JBOD %s was written over as it came back" % (i, name),
                                    "a host's disk used only by a request naming it", "state 0x%02x" % d["state"])
                continue
            was = p.drives[pdev]
            what = taken(dev, was)
            if what is None or name in named:
                continue
            holds = None
            if was["state"] == JBOD:
                holds = "a host's data (JBOD)"
            elif in_foreign(p, pdev):
                # An import takes a foreign configuration's drives with what they carry.
                holds = None if foreign_asked else "a foreign configuration"
            elif was.get("preparedForRemoval"):
                holds = "nothing, prepared for removal"
            elif words[0] == "quarnsim" and self.waits_for_row(p, i, was, delta) not in (None, v.array_of_drive(dev)):
                # A drive put back that waits, unconfigured, as its array's stale member
                # rebuilds into its own row: only a request puts it to another use.
                holds = "array %d's row, waiting as its stale member" % self.waits_for_row(p, i, was, delta)
            else:
                b = delta["before"].get(serial)
                if b is not None and b[0] is not None and b[1] and p.array_of_drive(pdev) is None:
                    a = self.ledger.arrays_by_uid().get(b[0])
                    # Taking back its own row is no writing over.
                    if a is not None and a.ctrl == i and a.ref == v.array_of_drive(dev):
                        a = None
                    # Nor a copy of data already lost for want of the other rows.
                    if a is not None and not self.ledger.recoverable(a, Ledger.level_of(p, a), serial):
                        a = None
                    if a is not None and not a.gone and not any(
                            self.ledger.drives.get(x) is not None and x != serial and self.ledger.drives[x].current
                            and x in p.serials and p.drives[p.serials[x]]["state"] == ONLINE for x in a.rows):
                        holds = "the only current copy of array %d's data" % a.ref
            if holds is not None:
                raise Violation(12, "controller %d: %s, holding %s, was taken unasked" % (i, name, holds),
                                "used only by a request that names it", "%s after %s" % (what, line_text(words)))

    def waits_for_row(self, p, i, d, delta):
        """The array here whose empty row the unconfigured drive `d` of the view `p` waits to
        be rebuilt into, by the ledger before the step, or None."""
        b = delta["before"].get(d.get("serial"))
        a = self.ledger.arrays_by_uid().get(b[0]) if b is not None and b[0] is not None else None
        if a is None or a.gone or a.ctrl != i or a.ref not in p.arrays or d.get("serial") not in a.rows \
                or d["state"] != UG or d.get("foreign") or d.get("security", {}).get("locked"):
            return None
        k = a.rows.index(d.get("serial"))
        rows = p.arrays[a.ref].get("drives", [])
        return a.ref if k < len(rows) and rows[k] == MISSING else None

    # 13. Keys and the drives that need them.
    def keys_held(self, v, p, i, words, rc, delta):
        key = self.ledger.keys.get(i)
        for tid, vd in sorted(v.vds.items()):
            if vd.get("encryption"):
                continue
            for ref in vd.get("arrays", []):
                for dev in v.arrays.get(ref, {}).get("drives", []):
                    d = v.drives.get(dev)
                    if d is not None and d.get("security", {}).get("secured"):
                        raise Violation(13, "controller %d: secured drive %s is a member of plain VD %d" % (i, pd_name(d), tid),
                                        "a secured drive joining a VD that is not secure has its security erased",
                                        "Secured, in a VD with Encryption Type: None")
        if key is None:
            roles = {}
            for ref, a in v.arrays.items():
                for dev in a.get("drives", []):
                    roles[dev] = "a member of array %d" % ref
            for s in v.spares:
                roles[s["deviceId"]] = "a hot spare"
            for fc in v.foreign:
                for fa in fc.get("config", {}).get("arrays", []):
                    for dev in fa.get("drives", []):
                        roles[dev] = "a member of foreign configuration %s" % fc.get("guid")
            for dev, d in sorted(v.drives.items()):
                sec = d.get("security", {})
                role = roles.get(dev) or ("a JBOD" if d["state"] == JBOD else None)
                if role and sec.get("secured") and not sec.get("locked"):
                    raise Violation(13, "controller %d: %s, %s, is secured by a key the controller let go" % (i, pd_name(d), role),
                                    "no drive a configuration needs left secured without its key",
                                    "Secured, the controller holding no key")
        req = request(words)
        if p is not None and rc == 0 and has(req, "-cfgforeign", "-import") and delta["keys_before"].get(i) is None:
            for tid, vd in sorted(v.vds.items()):
                if tid not in p.vds and vd.get("encryption"):
                    raise Violation(13, "controller %d: secure VD %d imported without a key" % (i, tid),
                                    "refused (0x4F) on a controller without a key", "imported, Encryption Type: FDE")

    # 14. What a drive carries comes back with it.
    def carried(self, v, p, i, words, delta):
        key = self.ledger.keys.get(i)
        for dev, d in sorted(v.drives.items()):
            serial = d.get("serial")
            if serial in p.serials or serial not in delta["carried"]:
                continue
            ctrl, uid, current, host, dkey, row = delta["carried"][serial]
            sec = d.get("security", {})
            name = pd_name(d)
            locked = dkey is not None and dkey != key
            if dkey is not None and bool(sec.get("locked")) != locked:
                raise Violation(14, "controller %d: %s came back %s" % (i, name, "unlocked" if sec.get("locked") is False else "locked"),
                                "Locked" if locked else "opened by the key the controller holds",
                                "Locked" if sec.get("locked") else "Unlocked")
            # One that joins a secure virtual drive's row as it comes (an emergency spare) is
            # secured by the controller's key.
            # So is one that comes back as a copyback's destination of a secure virtual drive.
            copied = [op["source"] for op in v.ops if op.get("kind") == "copyback" and op.get("target") == dev]
            joined = key is not None and sec.get("secured") and not sec.get("locked") and any(
                vd.get("encryption") for x in [dev] + copied for vd in v.vds_of_drive(x))
            if dkey is None and (sec.get("secured") or sec.get("locked")) and not joined:
                raise Violation(14, "controller %d: %s came back secured" % (i, name), "not secured, as it left",
                                "Secured%s" % (", Locked" if sec.get("locked") else ""))
            if sec.get("locked"):
                continue
            # A pulled hot spare is one again only where the controller restores hot spares on insertion.
            if d["state"] == HSP and not v.c.get("properties", {}).get("restoreHotSpareOnInsertion"):
                raise Violation(14, "controller %d: %s came back a hot spare" % (i, name),
                                "Unconfigured Good (Restore HotSpare on Insertion: Disabled)", "Hotspare")
            if host and ctrl == i and d["state"] != JBOD and d["state"] not in (UB, FAILED):
                raise Violation(14, "controller %d: JBOD %s came back %s" % (i, name, PD_TOOL_NAMES.get(d["state"], d["state"])),
                                "JBOD, as it left", "state 0x%02x" % d["state"])
            if uid is None or d["state"] in (UB, FAILED):
                continue
            a = self.ledger.arrays_by_uid().get(uid)
            in_fc = any(dev in fa.get("drives", []) for fc in v.foreign for fa in fc.get("config", {}).get("arrays", []))
            if a is None or a.gone or a.ctrl != i:
                # Two drives that carry one row (one whose row another took, and that one): which
                # of them the foreign configuration takes is open.
                rows = a.rows if a is not None and not a.gone else self.ledger.gone_rows.get(uid)
                held = self.rows_held(v, serial, uid)
                if rows is not None and held is not None and (
                        serial not in rows or rows.index(serial) < len(held) and held[rows.index(serial)] is not None):
                    continue
                # A configuration belongs to the controller that last wrote it: a drive of another
                # controller's comes back foreign, never a member here.
                theirs = a is not None and not a.gone
                if not in_fc and not d.get("foreign") and (theirs or v.array_of_drive(dev) is None):
                    raise Violation(14, "controller %d: %s came back without the configuration it carries" % (i, name),
                                    "Foreign, its configuration offered", "state 0x%02x, %s" % (
                                        d["state"], "no foreign configuration" if v.array_of_drive(dev) is None
                                        else "a member of array %d" % v.array_of_drive(dev)))
                continue
            # A drive a running reconstruction adds carries its row of the new layout, as a member does.
            if a.recon is not None and a.recon.get("running") and serial in a.recon["rows"] and serial not in a.rows \
                    and not (in_fc or d.get("foreign") or dev in v.reconstruct_adds() or v.array_of_drive(dev) is not None):
                raise Violation(14, "controller %d: %s came back without taking its row" % (i, name),
                                "its row of array %d's new layout back" % a.ref,
                                "state 0x%02x, out of the reconstruction" % d["state"])
            if current and row is not None and row[0] in p.arrays:
                rows = p.arrays[row[0]].get("drives", [])
                if row[1] < len(rows) and rows[row[1]] == MISSING and not (in_fc or d.get("foreign")):
                    now = v.arrays.get(row[0], {}).get("drives", [])
                    if not (row[1] < len(now) and now[row[1]] == dev):
                        raise Violation(14, "controller %d: %s came back without taking its row" % (i, name),
                                        "row %d of array %d back, its data current" % (row[1], row[0]),
                                        "state 0x%02x, the row still empty" % d["state"])

    def rows_held(self, v, serial, uid):
        """The rows (serial numbers, None where empty) of the foreign configuration's array that
        another drive carrying array `uid` is a member of here, or None."""
        for fc in v.foreign:
            for fa in fc.get("config", {}).get("arrays", []):
                rows = [v.drives[x].get("serial") if x in v.drives else None for x in fa.get("drives", [])]
                if any(x is not None and x != serial and self.ledger.drives.get(x) is not None
                       and self.ledger.drives[x].array == uid for x in rows):
                    return rows
        return None

    # 15. A dedicated spare is accepted only for an array it can serve.
    def dedicated_fit(self, v, p, i, words, rc):
        req = request(words)
        # A spare dedicated to arrays serves those alone (a restore decides every role).
        for sp in [] if "-cfgrestore" in req else p.spares:
            was = p.drives.get(sp["deviceId"])
            dev = v.serials.get(was.get("serial")) if was is not None else None
            ref = v.array_of_drive(dev) if dev is not None else None
            if ref is None and dev is not None and v.drives[dev]["state"] == COPYBACK:
                src = next((op.get("source") for op in v.ops if op.get("kind") == "copyback" and op.get("target") == dev), None)
                ref = v.array_of_drive(src) if src is not None else None
            # A spare whose arrays changed in the step may have been given back as a global one.
            kept = all(r in v.arrays and covers(v.vds_of_array(r)) and [(x.get("raidLevel"), x.get("encryption"))
                                                                         for x in v.vds_of_array(r)]
                       == [(x.get("raidLevel"), x.get("encryption")) for x in p.vds_of_array(r)]
                       for r in sp.get("dedicatedTo", []))
            if ref is not None and sp.get("dedicatedTo") and ref not in sp["dedicatedTo"] and ref in p.arrays \
                    and kept and pd_name(was) not in named_drives(words):
                raise Violation(15, "controller %d: %s, dedicated to array %s, serves array %d"
                                % (i, pd_name(was), ",".join(map(str, sp["dedicatedTo"])), ref),
                                "a spare of the arrays it is dedicated to alone", "state 0x%02x after %s"
                                % (v.drives[dev]["state"], line_text(words)))
        if rc != 0 or not has(req, "-pdhsp", "-set", "-dedicated") or drill_controller_of_request(req) != i:
            return
        refs = self.dedicated_refs(req, p)
        for name in named_drives(words):
            d = next((x for x in p.drives.values() if pd_name(x) == name), None)
            if d is None:
                continue
            for ref in refs:
                why = self.cannot_serve(p, i, d, ref)
                if why:
                    raise Violation(15, "controller %d: %s accepted as a spare dedicated to array %d" % (i, name, ref),
                                    "refused: %s" % why, "accepted")

    def cannot_serve(self, p, i, d, ref, statuses=False, least=None):
        """Why a spare cannot be dedicated to an array (None: it can): none smaller than the
        array's smallest member (`least`: than this many blocks)."""
        a = p.arrays.get(ref)
        if a is None:
            return None
        vds = p.vds_of_array(ref)
        members = [p.drives[x] for x in a.get("drives", []) if x in p.drives]
        if not covers(vds):
            return "an array without redundancy"
        if least is None and members:
            least = min(m.get("coercedBlocks", 0) for m in members)
        if members and d.get("coercedBlocks", 0) < least:
            return "smaller than the array's smallest member" if not statuses else 0x0D
        if members and not self.mixes(i, d, members):
            return "a kind that may not mix with the members" if not statuses else 0x03
        return None

    def mixes(self, i, d, members):
        mixing = self.mixing_of(i)
        kinds = {(m.get("interface"), m.get("media")) for m in members} | {(d.get("interface"), d.get("media"))}
        for media in ("HDD", "SSD"):
            if len({f for f, m in kinds if m == media}) > 1 and not mixing.get(media + " SAS/SATA", True):
                return False
        return not (len({m for _, m in kinds}) > 1 and not mixing.get("HDD/SSD", True))

    # 17. A role still fits what its array and drives became.
    def roles_fit(self, v, i):
        for sp in v.spares:
            d = v.drives.get(sp["deviceId"])
            for ref in sp.get("dedicatedTo", []) if d is not None else []:
                # None smaller than the array's drives, once every row is held (a pulled member's
                # row keeps the row's size); a drive a reconstruction takes out is no member.
                rows = v.arrays.get(ref, {}).get("drives", [])
                least = None if rows and all(x in v.drives for x in rows) else v.arrays.get(ref, {}).get("sizeBlocks", 0)
                why = self.cannot_serve(v, i, d, ref, least=least)
                if why:
                    raise Violation(17, "controller %d: hot spare %s stays dedicated to array %d" % (i, pd_name(d), ref),
                                    "a dedicated spare its arrays can use", why)
        for tid, vd in sorted(v.vds.items()):
            if not vd.get("encryption"):
                continue
            devs = [dev for ref in vd.get("arrays", []) for dev in v.arrays.get(ref, {}).get("drives", [])]
            devs += [dev for op in v.ops if op.get("kind") == "reconstruct" and op.get("target") == tid
                     for dev in op.get("addDrives", [])]
            # A copy's destination joins its source's VD as the copy starts.
            devs += [op.get("target") for op in v.ops if op.get("kind") == "copyback" and op.get("source") in devs]
            for dev in devs:
                d = v.drives.get(dev)
                if d is not None and d["state"] not in (UB, FAILED) and not d.get("security", {}).get("secured"):
                    raise Violation(17, "controller %d: drive %s of secure VD %d is not secured" % (i, pd_name(d), tid),
                                    "every member of a secure VD secured, a drive a reconstruction adds or a copy "
                                    "writes too", "Secured: Unsecured")
        room = self.room_of(i)
        cache = [vd for vd in v.vds.values() if vd.get("lumidex")]
        total = sum(vd_bytes(v, vd) or 0 for vd in cache)
        if room is not None and total > room + 2 ** 30:
            raise Violation(17, "controller %d: cache VDs larger than the adapter's room" % i,
                            "at most %d GB (Max Configurable Lumidex Size)" % (room // 2 ** 30),
                            "%d cache VD(s) of %.1f GB" % (len(cache), total / 2 ** 30))

    # 18. A spare, or a lost row's replacement, that work took and ended early is given back;
    # a hot spare stops being one only for a reason the step gives.
    def given_back(self, v, p, i, words, rc, mem):
        req = request(words)
        named = named_drives(words) if words[0] == "Tarnix" and drill_controller_of_request(req) == i else set()
        # A clear or restore of the configuration decides every role; a copyback stopped leaves
        # its target Unconfigured Good.
        decided = rc == 0 and words[0] == "Tarnix" and drill_controller_of_request(req) == i and (
            "-cfgclr" in req or "-cfgrestore" in req or has(req, "-pdcpybk", "-stop"))
        done = {m.group(1) for e in new_events(v, p)
                for m in [re.match(r"(?:Rebuild|Copyback) complete on PD (\S+)$", e["description"])] if m}
        dest = mem.setdefault("destinations", {})
        for dev, d in v.drives.items():
            s = d.get("serial")
            was = p.drives.get(p.serials.get(s))
            if was is None or d["state"] not in (COPYBACK, REBUILD) or was["state"] == d["state"] or s in dest \
                    or pd_name(d) in named:
                continue
            src = next((op.get("source") for op in v.ops if op.get("kind") == "copyback" and op.get("target") == dev), None)
            ref = v.array_of_drive(src if d["state"] == COPYBACK else dev)
            spare = next((x for x in p.spares if x["deviceId"] == was["deviceId"]), None)
            dest[s] = ("spare" if spare is not None else "row", ref, list(spare.get("dedicatedTo", [])) if spare else [],
                       d["state"], v.drives.get(src, {}).get("serial"))
        for s in list(dest):
            dev = v.serials.get(s)
            if dev is None:
                del dest[s]
                continue
            d = v.drives[dev]
            if d["state"] in (COPYBACK, REBUILD):
                # A copyback that ended gave the spare back, and it took a row to rebuild.
                if d["state"] != dest[s][3] and v.array_of_drive(dev) is not None:
                    origin, _, dedicated, _, source = dest[s]
                    dest[s] = (origin, v.array_of_drive(dev), dedicated, d["state"], source)
                continue
            origin, ref, dedicated, work, source = dest.pop(s)
            name = pd_name(d)
            # A drive rebuilding in its row is a member: deleting its virtual drive frees it.
            deleted = work == REBUILD and rc == 0 and "-cfglddel" in req and drill_controller_of_request(req) == i \
                and not v.vds_of_array(ref)
            if d["state"] in (UB, FAILED) or name in named or decided or deleted or name in done \
                    or v.array_of_drive(dev) is not None or d["state"] == HSP \
                    or dedicated and not any(r in v.arrays for r in dedicated):
                continue
            if origin == "row":
                # A lost row's drive that waits, unconfigured, as the array's stale member serves it;
                # one whose array lost its data has nothing to rebuild the row from.
                a = self.ledger.arrays.get((i, ref))
                ld = self.ledger.drives.get(s)
                if a is None or ref not in v.arrays or ld is not None and ld.array == a.uid or any(
                        x["state"] == VD_OFFLINE for x in v.vds_of_array(ref)):
                    continue
                # A copy back cut short while its source still holds the row: no row is lost
                # for it to take, and it is given back as it was.
                held = v.serials.get(source)
                if held in v.arrays[ref].get("drives", []) and v.drives[held]["state"] == ONLINE:
                    continue
            raise Violation(18, "controller %d: %s was thrown away as its work ended" % (i, name),
                            "the %s it was a moment before, or in the lost row" % ("hot spare" if origin == "spare"
                                                                                 else "lost row's drive"),
                            "state 0x%02x after %s" % (d["state"], line_text(words)))
        adds = v.reconstruct_adds()
        for pdev, was in sorted(p.drives.items()):
            dev = v.serials.get(was.get("serial"))
            if was["state"] != HSP or dev is None or decided:
                continue
            d = v.drives[dev]
            sp = next((x for x in p.spares if x["deviceId"] == pdev), {})
            ded = sp.get("dedicatedTo", [])
            if d["state"] in (HSP, COPYBACK, REBUILD, UB, FAILED) or v.array_of_drive(dev) is not None or dev in adds \
                    or pd_name(d) in named or ded and not any(r in v.arrays for r in ded) \
                    or d.get("security", {}).get("locked"):
                continue
            raise Violation(18, "controller %d: hot spare %s is a spare no more" % (i, pd_name(d)),
                            "a spare until a request names it or it takes a row", "state 0x%02x after %s"
                            % (d["state"], line_text(words)))

    # 19. A degraded array whose lost row a present drive can rebuild is rebuilding soon.
    def taken_up(self, v, p, i, words, rc, mem):
        req = request(words)
        named = named_drives(words) if words[0] == "Tarnix" and drill_controller_of_request(req) == i else set()
        # Drives a request put where they are (offline, marked missing, placed for -PDRbld,
        # prepared for removal) wait for a request; one put back comes as its data allows.
        asked = mem.setdefault("asked", set())
        for s, dev in v.serials.items():
            if pd_name(v.drives[dev]) in named:
                asked.add(s)
            elif s not in p.serials or words[0] == "quarnsim" and p.drives[p.serials[s]]["state"] != v.drives[dev]["state"]:
                asked.discard(s)  # gone, or moved on by a drill or the clock
        waits, now = mem.get("waits", {}), {}
        clocked = words[:2] == ["quarnsim", "clock"]
        if v.c.get("properties", {}).get("autoRebuild", True):
            for s, dev in sorted(v.serials.items(), key=lambda x: x[1]):
                d = v.drives[dev]
                if s in asked or d["state"] not in (UG, OFFLINE) or d.get("foreign") or d.get("preparedForRemoval") \
                        or d.get("security", {}).get("locked"):
                    continue
                ld = self.ledger.drives.get(s)
                a = self.ledger.array_of(ld) if ld is not None else None
                if a is None or a.gone or a.ctrl != i or a.ref not in v.arrays or a.recon is not None or s not in a.rows:
                    continue
                k = a.rows.index(s)
                rows = v.arrays[a.ref].get("drives", [])
                vds = v.vds_of_array(a.ref)
                if k >= len(rows) or rows[k] not in (MISSING, dev) or not vds or any(
                        x["state"] in (VD_OFFLINE, VD_OPTIMAL) for x in vds):
                    continue
                tids = {x["targetId"] for x in vds}
                if any(op.get("target") in tids if op.get("kind") in VD_KINDS else
                       op.get("target") in rows or op.get("source") in rows for op in v.ops):
                    continue
                now[s] = waits.get(s, 0) + clocked
                if now[s] > TAKE_UP_STEPS:
                    raise Violation(19, "controller %d: %s waits beside degraded VD %d" % (i, pd_name(d), min(tids)),
                                    "rebuilding row %d of array %d (automatic rebuild on)" % (k, a.ref),
                                    "state 0x%02x after %d clock steps" % (d["state"], now[s]))
        mem["waits"] = now

    # 20. A drive with a standing S.M.A.R.T alert is the destination of the VD's data only
    # where no clean drive that fits is there.
    def flagged_last(self, v, p, i, words, rc, delta=None):
        req = request(words)
        named = named_drives(words) if words[0] == "Tarnix" and drill_controller_of_request(req) == i else set()
        busy = {x for op in v.ops for x in (op.get("target"), op.get("source"))}
        for dev, d in sorted(v.drives.items()):
            was = p.drives.get(p.serials.get(d.get("serial")))
            if was is None or d["state"] not in (REBUILD, COPYBACK) or was["state"] not in (HSP, UG) \
                    or not d.get("predictiveFailures") or pd_name(d) in named:
                continue
            src = next((op.get("source") for op in v.ops if op.get("kind") == "copyback" and op.get("target") == dev), None)
            ref = v.array_of_drive(src if d["state"] == COPYBACK else dev)
            if ref is None or ref not in p.arrays:
                continue
            # The array's own stale member rebuilds its row: no choice of a drive was made.
            own = self.ledger.arrays.get((i, ref))
            if d["state"] == REBUILD and own is not None and delta is not None \
                    and delta["before"].get(d.get("serial"), (None,))[0] == own.uid:
                continue
            if src in v.drives and not v.drives[src].get("predictiveFailures") and was["state"] == UG:
                raise Violation(20, "controller %d: flagged %s takes a copy back from clean %s" % (i, pd_name(d),
                                                                                                   pd_name(v.drives[src])),
                                "the clean drive keeps serving", "a copyback onto a drive with a S.M.A.R.T alert")
            # The members as the step began and as it ended (it may bring them back).
            members = [p.drives[x] for x in p.arrays[ref].get("drives", []) if x in p.drives and x != src] + [
                v.drives[x] for x in v.arrays.get(ref, {}).get("drives", []) if x in v.drives and x not in (src, dev)]
            size = p.arrays[ref].get("sizeBlocks", 0)
            eug = p.c.get("properties", {}).get("emergencyUgSpare")
            # A secure VD's data goes only to a drive that can encrypt.
            secure = any(x.get("encryption") for x in p.vds_of_array(ref))
            for cdev, c in sorted(v.drives.items()):
                pc = p.drives.get(p.serials.get(c.get("serial")))
                spare = next((x for x in p.spares if pc is not None and x["deviceId"] == pc["deviceId"]), None)
                usable = spare is not None and not spare.get("affinity") and (
                    not spare.get("dedicatedTo") or ref in spare["dedicatedTo"]) and c["state"] == HSP
                usable = usable or was["state"] == UG and eug and c["state"] == UG and pc is not None \
                    and pc["state"] == UG and not self.keeps(i, c) and not in_foreign(v, cdev)
                sec = c.get("security", {})
                if cdev == dev or not usable or c.get("predictiveFailures") or cdev in busy or c.get("foreign") \
                        or c.get("preparedForRemoval") or sec.get("locked") or c.get("coercedBlocks", 0) < size \
                        or secure and not sec.get("fdeCapable") or members and not self.mixes(i, c, members):
                    continue
                raise Violation(20, "controller %d: flagged %s takes array %d's data beside clean %s"
                                % (i, pd_name(d), ref, pd_name(c)), "the clean drive that fits takes it",
                                "state 0x%02x on a drive with a S.M.A.R.T alert" % d["state"])

    # 21. A configuration lives on one controller.
    def one_owner(self, v, p, i, delta, cur):
        uids = self.ledger.arrays_by_uid()
        for dev, d in sorted(v.drives.items()):
            s = d.get("serial")
            if s in p.serials or s not in delta["carried"]:
                continue
            a = uids.get(delta["carried"][s][1])
            ref = v.array_of_drive(dev)
            if a is not None and not a.gone and a.ctrl != i and ref is not None:
                raise Violation(21, "controller %d: %s, of controller %d's configuration, came back a member here"
                                % (i, pd_name(d), a.ctrl), "Foreign (or kept out)", "a member of array %d" % ref)
        if i:
            return
        where = {}
        for k, c in enumerate(cur.get("controllers", [])):
            view = View(c)
            for ref, arr in view.arrays.items():
                if arr.get("guid") and view.vds_of_array(ref):
                    where.setdefault(arr["guid"], []).append("controller %d's array %d" % (k, ref))
        for guid, places in sorted(where.items()):
            if len(places) > 1:
                raise Violation(21, "configuration %s is listed on two controllers" % guid, "on one controller",
                                ", ".join(places))

    # 22. Each drive's state events follow on from each other to the state it is in.
    def chain(self, v, p, i, mem):
        chain = mem.get("chain")
        if chain is None:
            chain = mem["chain"] = {pd_name(d): (d.get("serial"), PD_EVENT_NAMES.get(d["state"]))
                                    for d in (p or v).drives.values()}
        if p is None:
            return
        serials = {pd_name(d): d.get("serial") for d in v.drives.values()}
        changed = set()
        for e in new_events(v, p):
            desc = e["description"]
            # A mark is logged as it is made, before the state change it brings.
            m = re.match(r"PD (\S+) marked missing$", desc)
            if m and m.group(1) in changed:
                raise Violation(22, "controller %d: %s's missing mark is logged after its state change" % (i, m.group(1)),
                                "PD %s marked missing, then its state change" % m.group(1), desc)
            m = re.match(r"(?:Inserted|Removed): PD (\S+)", desc)
            if m:
                chain.pop(m.group(1), None)  # a drive put in comes as its data allows
                continue
            m = re.match(r"State change on PD (\S+) from (\S+) to (\S+)$", desc)
            if m:
                name, frm, to = m.groups()
                last = chain.get(name)
                if last is not None and last[0] == serials.get(name, last[0]) and frm != last[1]:
                    raise Violation(22, "controller %d: %s's state change does not start where the last ended" % (i, name),
                                    "from %s" % last[1], desc)
                chain[name] = (serials.get(name), to)
                changed.add(name)
                pdev = next((k for k, x in p.drives.items() if pd_name(x) == name), -1)
                # A drive a reconstruction adds is a member of its VD, its new row's.
                held = [p.vds[t] for t in p.reconstruct_adds().get(pdev, []) if t in p.vds]
                if to == "FAILED" and frm == "ONLINE" and not critical(e) and any(
                        x.get("raidLevel") in (1, 5, 6, 10, 50, 60, 17) for x in p.vds_of_drive(pdev) + held):
                    raise Violation(22, "controller %d: a failed member of a redundant VD is not logged critical" % i,
                                    "class 2 or above", "class %d: %s" % (e.get("class", 0), desc))
            m = re.match(r"State change on VD (\d+) to OFFLINE$", desc)
            if m and not critical(e):
                raise Violation(22, "controller %d: VD %s going Offline is not logged critical" % (i, m.group(1)),
                                "class 2 or above", "class %d: %s" % (e.get("class", 0), desc))
        for name in [n for n in chain if n not in serials]:
            del chain[name]
        for d in sorted(v.drives.values(), key=pd_name):
            name, state = pd_name(d), PD_EVENT_NAMES.get(d["state"])
            last = chain.get(name)
            if last is None or last[0] != d.get("serial"):
                chain[name] = (d.get("serial"), state)
            elif last[1] != state:
                chain[name] = (d.get("serial"), state)
                raise Violation(22, "controller %d: %s's last state event does not name its state" % (i, name),
                                "a state change to %s logged" % state, "last logged: %s" % last[1])

    # 23. What is due is under way once the clock has run: a stale member in its row rebuilds
    # (automatic rebuild on, one an import brought in too), a revertible spare copies its
    # row back onto the new drive in the lost row's slot, and a copy whose destination no
    # longer fits (flagged since it began, or unable to encrypt a secure VD's data) ends.
    # Idle spares and emergency spares beside a lost row are invariant 15's.
    def nothing_waits(self, v, p, i, words, mem, allowed=lambda n: True):
        req = request(words)
        here = words[0] == "Tarnix" and drill_controller_of_request(req) == i
        named = named_drives(words) if here else set()
        clocked = words[:2] == ["quarnsim", "clock"]
        props = v.c.get("properties", {})
        busy = {x for op in v.ops for x in (op.get("target"), op.get("source"))} | {
            x for op in v.ops for x in op.get("addDrives", [])}
        worked = {op.get("target") for op in v.ops if op.get("kind") in VD_KINDS}
        due = {}
        # A request that names a drive, or puts members back by a restore, decides its row itself.
        kept = mem.setdefault("kept", {})
        # A copy stopped by a request naming either of its drives is decided for both.
        if has(req, "-pdcpybk", "-stop"):
            for op in p.ops:
                pair = [p.drives.get(op.get(x), {}) for x in ("source", "target")]
                if op.get("kind") == "copyback" and any(pd_name(x) in named for x in pair if x):
                    named = named | {pd_name(x) for x in pair if x}
        for s, dev in v.serials.items():
            state = v.drives[dev]["state"]
            if pd_name(v.drives[dev]) in named or here and "-cfgrestore" in req:
                kept[s] = state
            elif kept.get(s) != state:
                kept.pop(s, None)

        def quiet(ref):
            vds = v.vds_of_array(ref)
            rows = v.arrays[ref].get("drives", [])
            return vds and not any(x["targetId"] in worked for x in vds) and not any(d in busy for d in rows) \
                and not any(x["state"] in (VD_OFFLINE, VD_OPTIMAL) for x in vds)
        if props.get("autoRebuild", True):
            for ref, arr in sorted(v.arrays.items()):
                if not quiet(ref):
                    continue
                for k, dev in enumerate(arr.get("drives", [])):
                    d = v.drives.get(dev)
                    if d is None or d["state"] != OFFLINE or d.get("serial") in kept or d.get("preparedForRemoval") \
                            or d.get("security", {}).get("locked") or d.get("predictiveFailures"):
                        continue
                    due[("stale", d.get("serial"))] = ("stale member %s" % pd_name(d),
                                                       "row %d of array %d rebuilding (automatic rebuild on)" % (k, ref))
            # A stale member waiting unconfigured beside the row it held, still empty.
            for s, dev in sorted(v.serials.items(), key=lambda x: x[1]):
                d = v.drives[dev]
                ld = self.ledger.drives.get(s)
                a = self.ledger.array_of(ld) if ld is not None else None
                if d["state"] != UG or s in kept or d.get("foreign") or in_foreign(v, dev) or d.get("preparedForRemoval") \
                        or d.get("security", {}).get("locked") or d.get("predictiveFailures") or a is None or a.gone \
                        or a.ctrl != i or a.ref not in v.arrays or a.recon is not None or s not in a.rows \
                        or not quiet(a.ref):
                    continue
                k = a.rows.index(s)
                rows = v.arrays[a.ref].get("drives", [])
                if k < len(rows) and rows[k] == MISSING:
                    due[("stale", s)] = ("stale member %s" % pd_name(d),
                                         "row %d of array %d rebuilding (automatic rebuild on)" % (k, a.ref))
        # A revertible spare that rebuilt a lost row: remembered from its rebuild on, while it
        # holds that row of that array.
        reverts = mem.setdefault("reverts", {})
        record = {x["deviceId"]: x for x in p.spares}
        for dev, d in v.drives.items():
            pdev = p.serials.get(d.get("serial"))
            was = p.drives.get(pdev)
            ref = v.array_of_drive(dev)
            if was is None or was["state"] != HSP or d["state"] != REBUILD or ref is None or ref not in p.arrays \
                    or not record.get(pdev, {}).get("revertible", True):
                continue
            rows = v.arrays[ref].get("drives", [])
            k = rows.index(dev)
            prow = p.arrays[ref].get("drives", [])
            lost = self.ledger.arrays.get((i, ref))
            slot = None
            if k < len(prow) and prow[k] in p.drives:
                slot = pd_name(p.drives[prow[k]])
            elif lost is not None and k < len(lost.rows):
                gone = next((x for x in p.c.get("pulledDrives", []) if x.get("serial") == lost.rows[k]), None)
                slot = pd_name(gone) if gone is not None else None
            if slot is not None and lost is not None:
                old = reverts.get(d.get("serial"))
                trip = old is not None and old[:3] == (lost.uid, ref, k) and old[4]
                reverts[d.get("serial")] = (lost.uid, ref, k, slot, trip, (d.get("interface"), d.get("media")))
        copy_on = not props.get("copybackDisabled", False)
        # What the row owes lasts while the row stands, the spare pulled or moved away and back
        # meanwhile (a trip: what is then due is invariant 28's).
        owed = set()
        for s, (uid, ref, k, slot, trip, kind) in sorted(reverts.items()):
            dev = v.serials.get(s)
            a = self.ledger.arrays.get((i, ref))
            rows = v.arrays.get(ref, {}).get("drives", [])
            if a is None or a.uid != uid or k >= len(rows) or rows[k] not in (dev, MISSING):
                del reverts[s]
                continue
            if dev is None and not trip:
                trip = True
                reverts[s] = (uid, ref, k, slot, trip, kind)
            if trip:
                owed.add(("revert", s))
            new = next((x for x in v.drives.values() if pd_name(x) == slot), None)
            vds = v.vds_of_array(ref)
            spare = pd_name(v.drives[dev]) if dev is not None else "the spare gone"
            # The spare's row lost again (the spare offline or failed in it, or gone from it):
            # the new drive in the slot rebuilds it, as a replacement in an empty row does.
            lost = rows[k] == MISSING or v.drives[dev]["state"] in (OFFLINE, FAILED)
            if new is None or new["state"] != UG or new.get("foreign") or new.get("preparedForRemoval") \
                    or new.get("security", {}).get("locked") or new.get("predictiveFailures") \
                    or in_foreign(v, new["deviceId"]) or new["deviceId"] in busy or not vds \
                    or new.get("coercedBlocks", 0) < v.arrays[ref].get("sizeBlocks", 0) \
                    or any(x.get("encryption") for x in vds) and not new.get("security", {}).get("fdeCapable") \
                    or new.get("serial") in kept or self.keeps(i, new) or new.get("serial") == s \
                    or (new.get("interface"), new.get("media")) != kind:
                continue
            if lost:
                if props.get("autoRebuild", True) and quiet(ref):
                    due[("revert", s)] = ("the new drive %s beside the lost row of %s" % (slot, spare),
                                          "row %d of array %d rebuilding onto the new drive in its slot" % (k, ref))
                continue
            if not copy_on or v.drives[dev]["state"] != ONLINE or dev in busy \
                    or any(x["state"] != VD_OPTIMAL or x["targetId"] in worked for x in vds):
                continue
            due[("revert", s)] = ("revertible spare %s's copy back onto %s" % (spare, slot),
                                  "row %d of array %d copied back onto the new drive in its slot" % (k, ref))
        # Copies whose destination no longer fits.
        copies = mem.setdefault("copies", {})
        now = {}
        for op in v.ops:
            if op.get("kind") != "copyback" or op.get("target") not in v.drives or op.get("source") not in v.drives:
                continue
            t, src = v.drives[op["target"]], v.drives[op["source"]]
            key = (src.get("serial"), t.get("serial"))
            now[key] = copies.get(key, bool(t.get("predictiveFailures")) or pd_name(t) in named)
            vds = v.vds_of_drive(op["source"])
            if any(x.get("encryption") for x in vds) and not t.get("security", {}).get("fdeCapable") and allowed(23):
                raise Violation(23, "controller %d: a copy of secure VD %d runs onto %s, which cannot encrypt"
                                % (i, vds[0]["targetId"], pd_name(t)), "the copy ended (or the request refused)",
                                "a copyback from %s onto it" % pd_name(src))
            if t.get("predictiveFailures") and not now[key] and not src.get("predictiveFailures"):
                due[("flagged", key)] = ("the end of the copy onto flagged %s" % pd_name(t),
                                         "the copy from %s ended, its data kept where it is" % pd_name(src))
        mem["copies"] = now
        was = mem.get("due", {})
        if clocked and words[2].startswith("+") and int(words[2][1:]) >= 60:
            ended = {m.group(1) for m in (re.match(r"Copyback complete on PD (\S+)$", e["description"])
                                          for e in new_events(v, p)) if m}
            for key, (what, expected) in sorted(was.items()):
                number = 28 if key in mem.get("owed", ()) else 23
                if not allowed(number):
                    continue
                if key in due or key[0] == "flagged" and v.drives.get(v.serials.get(key[1][1]), {}).get("slot") is not None \
                        and pd_name(v.drives[v.serials[key[1][1]]]) in ended:
                    raise Violation(number, "controller %d: %s waits" % (i, what), expected,
                                    "as it was before %s" % line_text(words))
        mem["due"], mem["owed"] = due, owed

    # 24. A record that names an array, a VD or a row names one that exists here (the one it
    # was made for), or a foreign configuration the drive offers.
    def records_exist(self, v, i, mem):
        uid_of = {ref: a.uid for (ci, ref), a in self.ledger.arrays.items() if ci == i}
        made = mem.setdefault("records", {})
        seen = set()

        def same(key, uid, what, expected):
            seen.add(key)
            if made.setdefault(key, uid) != uid:
                raise Violation(24, "controller %d: %s names an array made since" % (i, what), expected,
                                "array number %d reused by a new array" % key[-1])
        # A copy back is kept on the spare (revertTo: its array) or on the row it is owed to (the
        # array's revertTo list: the row, the spare that holds it by serial).
        records = [(dev, d, d["revertTo"]) for dev, d in sorted(v.drives.items()) if d.get("revertTo") is not None]
        for ref, arr in sorted(v.arrays.items()):
            for owed in arr.get("revertTo", []) or []:
                dev = v.serials.get(owed.get("holder")) if hasattr(v, "serials") else None
                if dev is not None:
                    records.append((dev, v.drives[dev], dict(owed, array=ref)))
        for dev, d, rt in records:
            ref = rt.get("array")
            what = "%s's copy back" % pd_name(d)
            # Its drive out of the row (failed, taken offline and replaced) may keep it; a member
            # of another array may not.
            other = v.array_of_drive(dev)
            if ref not in v.arrays or not v.vds_of_array(ref) or other is not None and other != ref:
                raise Violation(24, "controller %d: %s names array %s, %s" % (
                    i, what, ref, "gone" if ref not in v.arrays or not v.vds_of_array(ref)
                    else "while the drive is a member of array %d" % other),
                    "the record ends with the VD the spare served", "revertTo %s" % json.dumps(rt, sort_keys=True))
            same(("revert", d.get("serial"), ref), uid_of.get(ref), what, "the record ends with the VD the spare served")
        for sp in v.spares:
            d = v.drives.get(sp["deviceId"])
            for ref in sp.get("dedicatedTo", []) or []:
                if ref not in v.arrays or not v.vds_of_array(ref):
                    raise Violation(24, "controller %d: dedicated spare %s names array %d, gone" % (
                        i, pd_name(d) if d else sp["deviceId"], ref), "a dedication ends with its array",
                        "dedicated to %s" % sp.get("dedicatedTo"))
                if d is not None:
                    same(("dedicated", d.get("serial"), ref), uid_of.get(ref), "dedicated spare %s" % pd_name(d),
                         "a dedication ends with its array")
        for tid in v.c.get("ccSchedule", {}).get("excluded", []) or []:
            vd = v.vds.get(tid)
            if vd is None:
                raise Violation(24, "controller %d: the check schedule excludes VD %d, gone" % (i, tid),
                                "a VD's exclusion ends with it", "excluded %s" % v.c["ccSchedule"]["excluded"])
            ref = (vd.get("arrays") or [None])[0]
            seen.add(("excluded", tid))
            if made.setdefault(("excluded", tid), uid_of.get(ref)) != uid_of.get(ref):
                raise Violation(24, "controller %d: the check schedule excludes VD %d, made since" % (i, tid),
                                "a VD's exclusion ends with it", "a new VD %d excluded unasked" % tid)
        for key in [k for k in made if k not in seen]:
            del made[key]
        guids = {arr.get("guid") for ref, arr in v.arrays.items() if v.vds_of_array(ref)}
        offered = {fc.get("guid") for fc in v.foreign} | {fa.get("guid") for fc in v.foreign
                                                         for fa in fc.get("config", {}).get("arrays", [])}
        for dev, d in sorted(v.drives.items()):
            disk = d.get("onDisk")
            g = disk.get("arrayGuid") if isinstance(disk, dict) else None
            if g is None or d["state"] in (UB, FAILED) or d.get("security", {}).get("locked") \
                    or v.array_of_drive(dev) is not None:
                continue
            if g not in guids and g not in offered:
                raise Violation(24, "controller %d: %s carries array %s, which is neither here nor offered" % (
                    i, pd_name(d), g), "a deletion or a clear writes to the drives present (or it is offered as foreign)",
                    "state 0x%02x, carrying array %d's row %s" % (d["state"], disk.get("array", -1), disk.get("row")))

    # 25. An accepted -AdpSetTime is a time the firmware keeps (32-bit seconds since 2000) and
    # reads back: the adapter's clock, and the stamps of the events logged after it.
    def clock_kept(self, v, p, i, words, rc, mem, cur):
        req = request(words)
        if words[:2] == ["Tarnix", "-AdpSetTime"] and rc == 0 and (
                drill_controller_of_request(req) == i or "-aall" in req):
            try:
                when = int(calendar.timegm(time.strptime(words[2] + " " + words[3], "%Y%m%d %H:%M:%S")))
            except (ValueError, IndexError):
                raise Violation(25, "controller %d: a time that is no date accepted" % i, "refused",
                                "exit 0 for %s" % line_text(words))
            if not FW_EPOCH <= when < FW_STAMPED:
                raise Violation(25, "controller %d: a time the firmware cannot keep accepted" % i,
                                "refused: 2000-01-01 00:00:00 to 2135-07-28 02:07:59",
                                "exit 0 for %s" % " ".join(words[2:4]))
            out = self.runner.run(["Tarnix", "-AdpGetTime", "-a%d" % i, "-NoLog"])[1]
            date = re.search(r"Date: (\d+)/(\d+)/(\d+)", out)
            hour = re.search(r"Time: (\d+):(\d+):(\d+)", out)
            shown = "%s %s" % (date.group(0) if date else "no date", hour.group(0) if hour else "no time")
            if not date or not hour or (int(date.group(3)), int(date.group(1)), int(date.group(2))) != tuple(
                    time.gmtime(when)[:3]) or abs(int(hour.group(1)) * 3600 + int(hour.group(2)) * 60
                                                  + int(hour.group(3)) - when % 86400) > 60:
                raise Violation(25, "controller %d: the time set does not read back" % i,
                                time.strftime("%m/%d/%Y %H:%M:%S", time.gmtime(when)), shown)
            mem["set"] = (when, cur.get("clock", 0), True)
            return
        had = mem.get("set")
        if had is None:
            return
        when, at, ask = had
        if words[:2] == ["quarnsim", "clock"]:
            mem["set"] = (when, at, True)
        new = new_events(v, p)
        if not new or not ask:
            return
        mem["set"] = (when, at, False)
        e = new[-1]
        expected = when + e.get("time", at) - at
        if not FW_EPOCH <= expected < FW_STAMPED:
            return
        path = os.path.join(self.runner.folder, "explore-events.txt")
        self.runner.run(["Tarnix", "-AdpEventLog", "-GetLatest", "1", "-f", path, "-a%d" % i, "-NoLog"])
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            os.remove(path)
        except OSError:
            text = ""
        m = re.search(r"seqNum: 0x([0-9a-fA-F]+)\s+(?:Time: (.*)|Seconds since last reboot: (\d+))", text)
        if m is None or int(m.group(1), 16) != e["seq"]:
            return
        want = time.strftime("%a %b %e %H:%M:%S %Y", time.gmtime(expected))
        if m.group(2) is None or " ".join(m.group(2).split()) != " ".join(want.split()):
            raise Violation(25, "controller %d: an event's stamp does not read back as the time set" % i,
                            "Time: %s" % want, m.group(0).split("\n", 1)[-1].strip())

    # 9. A class filter over several adapters answers for their logs together: 0 when any
    # of them holds an event of those classes, 1 when none does.
    @staticmethod
    def log_status(cur, words, rc):
        req = request(words)
        if not has(req, "-adpeventlog", "-getevents") or "-f" in req:
            return
        classes = {EVENT_CLASSES[w] for w in req if w in EVENT_CLASSES}
        target = next((w for w in req if re.match(r"-a(all|\d+(,\d+)+)$", w)), None)
        if not classes or target is None:
            return
        ctrls = cur.get("controllers", [])
        which = range(len(ctrls)) if target == "-aall" else [int(x) for x in target[2:].split(",")]
        if any(k >= len(ctrls) for k in which):
            return
        held = any(e.get("class") in classes and e["seq"] > ctrls[k].get("events", {}).get("clearedSeq", 0)
                   for k in which for e in ctrls[k].get("events", {}).get("log", []))
        if rc != (0 if held else 1):
            raise Violation(9, "a class filter over adapters %s answers %d" % (target[2:], rc),
                            "%d: %s of those classes in their logs" % (0 if held else 1, "an event" if held else "none"),
                            "exit %d" % rc)

    # 16. A refusal that the explorer's model can name has that rule's status.
    def refusal_rule(self, v, p, i, words, rc):
        req = request(words)
        # Exit 1 is the tool's own refusal, made before it asks the firmware.
        if not req or drill_controller_of_request(req) != i or rc == 1:
            return
        want, why = None, None
        names = sorted(named_drives(words))
        if has(req, "-pdhsp", "-set") and len(names) == 1:
            want, why = self.drive_rule(p, i, names[0], self.dedicated_refs(req, p))
        elif has(req, "-pdreplacemissing") and len(names) == 1:
            refs = self.dedicated_refs(req, p)
            rows = [int(m.group(1)) for w in req for m in [re.match(r"-row(\d+)$", w)] if m]
            if refs and rows and refs[0] in p.arrays and rows[0] < len(p.arrays[refs[0]].get("drives", [])) \
                    and p.arrays[refs[0]]["drives"][rows[0]] == MISSING:
                want, why = self.drive_rule(p, i, names[0], refs, grow=True)
        elif has(req, "-ldrecon", "-start", "-add") and len(names) == 1:
            tid = next((int(w[2:]) for w in req if re.match(r"-l\d+$", w)), None)
            vd = p.vds.get(tid)
            level = next((int(w[2:]) for w in req if re.match(r"-r\d+$", w)), None)
            # Beside work on the virtual drive or its drives (a copyback's too) which rule
            # answers first the pages do not say.
            members = {x for ref in (vd or {}).get("arrays", []) for x in p.arrays.get(ref, {}).get("drives", [])}
            busy = any(op.get("kind") == "reconstruct" or (op.get("kind") in VD_KINDS and op.get("target") == tid)
                       or (op.get("kind") not in VD_KINDS and {op.get("target"), op.get("source")} & members)
                       for op in p.ops)
            if vd is not None and vd["state"] == VD_OPTIMAL and len(vd.get("arrays", [])) == 1 and level == vd.get(
                    "raidLevel") and not busy:
                want, why = self.drive_rule(p, i, names[0], vd["arrays"], grow=True)
        elif has(req, "-pdclear", "-start") and len(names) == 1:
            d = next((x for x in p.drives.values() if pd_name(x) == names[0]), None)
            if d is not None and d["state"] in (UG, UB) and d.get("security", {}).get("locked") and not any(
                    op.get("target") == d["deviceId"] for op in p.ops):
                want, why = 0x4E, "a locked drive is freed by an instant secure erase alone"
        elif has(req, "-ldcc", "-start") or has(req, "-ldinit", "-start") or has(req, "-ldrecon", "-start"):
            want, why = self.work_rule(p, req)
        if want is not None and rc == 0:
            raise Violation(16, "controller %d: a request accepted that a rule refuses" % i,
                            "status 0x%02X (%s)" % (want, why), "exit 0 from %s" % line_text(words))
        if want is not None and rc != want:
            raise Violation(16, "controller %d: a refusal with another rule's status" % i,
                            "status 0x%02X (%s)" % (want, why), "exit %d (0x%02X) from %s" % (rc, rc, line_text(words)))

    @staticmethod
    def dedicated_refs(req, view):
        """The arrays -ArrayN (or -ArrayN,M,...) names: N counts the arrays in the configuration's
        order (-1: none such)."""
        order = list(view.arrays)
        return [order[n] if n < len(order) else -1
                for w in req for m in [re.match(r"-array(\d+(?:,\d+)*)$", w)] if m for n in map(int, m.group(1).split(","))]

    def drive_rule(self, p, i, name, refs, grow=False):
        """The first rule a drive breaks to take a row or a spare's place, in the order the
        pages give: its state, its work, its lock, its size, its security, its kind."""
        d = next((x for x in p.drives.values() if pd_name(x) == name), None)
        if d is None or d["state"] != UG:
            return None, None
        dev = d["deviceId"]
        if any(ref not in p.arrays for ref in refs):
            return None, None
        if any(op.get("target") == dev and op.get("kind") == "clear" for op in p.ops):
            return 0x25, "the drive is being cleared"
        if any(op.get("target") == dev for op in p.ops):
            return (0x32, "the drive is at work") if any(op.get("kind") == "erase" and op.get("target") == dev
                                                         for op in p.ops) else (None, None)
        if d.get("preparedForRemoval"):
            return 0x32, "the drive is prepared for removal"
        if d.get("foreign") or any(dev in fa.get("drives", []) for fc in p.foreign for fa in fc.get("config", {}).get("arrays", [])):
            return 0x32, "the drive is foreign"
        if d.get("security", {}).get("locked"):
            return 0x4E, "the drive is locked"
        for ref in refs:
            if ref not in p.arrays:
                return None, None
            vds = p.vds_of_array(ref)
            if not grow and not covers(vds):
                return None, None
            members = [p.drives[x] for x in p.arrays[ref].get("drives", []) if x in p.drives]
            # A row needs the row's size; a dedicated spare the smallest member's.
            least = p.arrays[ref].get("sizeBlocks", 0) if grow else min(
                (m.get("coercedBlocks", 0) for m in members), default=0)
            if members and d.get("coercedBlocks", 0) < least:
                return 0x0D, "smaller than the array's drives"
            if any(vd.get("encryption") for vd in vds) and not d.get("security", {}).get("fdeCapable"):
                return 0x50, "a secure VD and a drive that cannot encrypt"
            if members and not self.mixes(i, d, members):
                return 0x03, "a kind that may not mix with the members"
        return None, None

    @staticmethod
    def work_rule(p, req):
        """The table's status for work asked beside the one other work on its virtual drive."""
        tid = next((int(w[2:]) for w in req if re.match(r"-l\d+$", w)), None)
        vd = p.vds.get(tid)
        if vd is None or vd["state"] != VD_OPTIMAL or vd.get("raidLevel") == 0 and "-ldinit" not in req:
            return None, None
        mine = set(vd.get("arrays", []))
        # A copyback runs on its source's array (its destination is no member yet).
        beside = [op for op in p.ops if op.get("target") == tid and op.get("kind") in VD_KINDS
                  or op.get("kind") in DRIVE_KINDS and p.array_of_drive(
                      op.get("source") if op.get("kind") == "copyback" else op.get("target")) in mine]
        if len(beside) != 1:
            return None, None
        kind = beside[0].get("kind")
        asked = "cc" if "-ldcc" in req else "init" if "-ldinit" in req else "reconstruct"
        if frozenset((asked, kind)) not in CLASHES or (asked, kind) in (("init", "bgi"), ("reconstruct", "bgi")):
            return None, None
        status = {"copyback": 0x3F, "reconstruct": 0x1D, "cc": 0x17, "init": 0x18, "bgi": 0x18}.get(kind)
        return status, "beside %s" % kind

    @staticmethod
    def rebuild_accepted(p, i, words):
        """-PDRbld -Start rebuilds only an offline member of an array that still holds
        redundancy: none into a virtual drive Offline or without redundancy."""
        req = request(words)
        if not has(req, "-pdrbld", "-start") or drill_controller_of_request(req) != i:
            return
        for name in named_drives(words):
            dev = next((k for k, x in p.drives.items() if pd_name(x) == name), None)
            ref = p.array_of_drive(dev) if dev is not None else None
            lost = [vd["targetId"] for vd in p.vds_of_array(ref) if vd["state"] == VD_OFFLINE
                    or vd.get("raidLevel") == 0] if ref is not None else []
            if lost:
                raise Violation(4, "controller %d: a rebuild of %s accepted into VD %d" % (i, name, lost[0]),
                                "refused: the array holds no redundancy to rebuild from",
                                "exit 0 from %s" % line_text(words))

    @staticmethod
    def start_accepted(p, i, words):
        """Work starts only where the pages let it: a reconstruction only of an Optimal virtual
        drive, an initialisation of none Offline, a check only of an Optimal redundant one, a
        patrol read only with a drive left to read (else 0x58)."""
        req = request(words)
        if drill_controller_of_request(req) != i or words[0] != "Tarnix":
            return
        tid = next((int(w[2:]) for w in req if re.match(r"-l\d+$", w)), None)
        vd = p.vds.get(tid)
        why = None
        if has(req, "-ldrecon", "-start") and vd is not None and vd["state"] != VD_OPTIMAL:
            why = "a reconstruction of VD %d, %s" % (tid, VD_TOOL_NAMES.get(vd["state"]))
        elif has(req, "-ldinit", "-start") and vd is not None and vd["state"] == VD_OFFLINE:
            why = "an initialisation of Offline VD %d" % tid
        elif has(req, "-ldcc", "-start") and vd is not None and (vd["state"] != VD_OPTIMAL or vd.get("raidLevel") == 0):
            why = "a check of VD %d, RAID %d %s" % (tid, vd.get("raidLevel"), VD_TOOL_NAMES.get(vd["state"]))
        elif has(req, "-adppr", "-start") and not any(op.get("kind") == "patrol" for op in p.ops) \
                and not patrol_readable(p):
            why = "a patrol read with no drive to read (0x58)"
        if why:
            raise Violation(4, "controller %d: %s accepted" % (i, why), "refused: the pages let it start only where it may run",
                            "exit 0 from %s" % line_text(words))

    @staticmethod
    def copied_unasked(v, p, i, words):
        """With copyback disabled no copy starts but one a request asks for (-PDCpyBk -Start): no
        revertible spare's copy back, no S.M.A.R.T copyback."""
        if not v.c.get("properties", {}).get("copybackDisabled") or not p.c.get("properties", {}).get("copybackDisabled"):
            return
        req = request(words)
        asked = has(req, "-pdcpybk", "-start") and drill_controller_of_request(req) == i
        before = {(p.drives.get(op.get("source"), {}).get("serial"), p.drives.get(op.get("target"), {}).get("serial"))
                  for op in p.ops if op.get("kind") == "copyback"}
        for op in v.ops:
            if op.get("kind") != "copyback" or asked:
                continue
            pair = (v.drives.get(op.get("source"), {}).get("serial"), v.drives.get(op.get("target"), {}).get("serial"))
            if pair not in before:
                raise Violation(4, "controller %d: a copy onto %s started with copyback disabled" % (i, v.pd(op["target"])),
                                "no copy back or S.M.A.R.T copyback while copyback is disabled",
                                "a copyback from %s after %s" % (v.pd(op.get("source", -1)), line_text(words)))

    # 5. Events.
    def events(self, v, p, i, text):
        log = v.events
        last = p.events[-1]["seq"] if p.events else -1
        for a, b in zip(log, log[1:]):
            if b["seq"] != a["seq"] + 1:
                raise Violation(5, "controller %d: sequence numbers do not rise by one" % i,
                                "%d after %d" % (a["seq"] + 1, a["seq"]), "%d" % b["seq"])
            if b["seq"] <= last:
                continue
            if b["time"] < a["time"]:
                raise Violation(5, "controller %d: an event's time goes back" % i,
                                "at or after %d (event %d)" % (a["time"], a["seq"]), "%d (event %d)" % (b["time"], b["seq"]))
            if "stamp" in a and "stamp" in b and b["stamp"] < a["stamp"] and "-adpsettime" not in text:
                raise Violation(5, "controller %d: an event's controller time goes back" % i,
                                "at or after %d" % a["stamp"], "%d (event %d)" % (b["stamp"], b["seq"]))
        nxt = v.c.get("events", {}).get("nextSeq")
        if log and nxt is not None and nxt != log[-1]["seq"] + 1:
            raise Violation(5, "controller %d: the next sequence number" % i, log[-1]["seq"] + 1, nxt)
        new = [e for e in log if e["seq"] > last]
        # Drive state changes have their events, in order.
        configured = any(e["description"] in CONFIG_EVENTS for e in new)
        inserted = {m.group(1) for e in new for m in [re.match(r"(?:Inserted|Removed): PD (\S+)", e["description"])] if m}
        for dev, d in v.drives.items():
            old = p.drives.get(dev)
            name = pd_name(d)
            if old is None or old.get("serial") != d.get("serial") or name in inserted or pd_name(old) != name:
                continue
            chain = [m.groups() for e in new
                     for m in [re.match(r"State change on PD (\S+) from (\S+) to (\S+)$", e["description"])]
                     if m and m.group(1) == name]
            if old["state"] == d["state"] and not chain:
                continue
            states = [PD_EVENT_NAMES.get(old["state"], old["state"])] + [c[2] for c in chain]
            froms = [c[1] for c in chain]
            # An event of the drive's own that tells its change of role (a spare made
            # or removed, a row marked missing or replaced), or of the configuration
            # it joined or left (created, deleted, cleared, restored, reconstructed),
            # accounts for the change, or for the first change of its chain.
            told = any(event_device(e) == dev and e["description"].startswith(TOLD_BY_DRIVE_EVENT) for e in new)
            told = told or any(re.match(r"PD %s (marked missing|replaced a missing drive)$" % re.escape(name),
                                        e["description"]) for e in new)
            told = told or (configured and (role_in_config(p, dev) != role_in_config(v, dev)))
            if told:
                if not chain:
                    continue
                states[0] = froms[0]
            if not chain:
                raise Violation(5, "controller %d: %s changed state with no event" % (i, name),
                                "State change on PD %s from %s to %s" % (name, states[0], PD_EVENT_NAMES.get(d["state"])),
                                "no such event")
            for k, f in enumerate(froms):
                if f != states[k]:
                    raise Violation(5, "controller %d: %s's state events are not in order" % (i, name),
                                    "from %s" % states[k], "from %s" % f)
            if states[-1] != PD_EVENT_NAMES.get(d["state"]):
                raise Violation(5, "controller %d: %s's last state event does not give its state" % (i, name),
                                PD_EVENT_NAMES.get(d["state"]), states[-1])
        created = any(e["description"].startswith(("Created VD", "Deleted VD", "Configuration cleared",
                                                     "Foreign configuration imported")) for e in new)
        for tid, vd in v.vds.items():
            old = p.vds.get(tid)
            if old is None or created:
                continue
            chain = [m.group(2) for e in new for m in [re.match(r"State change on VD (\d+) to (\S+)$", e["description"])]
                     if m and int(m.group(1)) == tid]
            if old["state"] != vd["state"] and not chain:
                raise Violation(5, "controller %d: VD %d changed state with no event" % (i, tid),
                                "State change on VD %d to %s" % (tid, VD_EVENT_NAMES.get(vd["state"])), "no such event")
            if chain and chain[-1] != VD_EVENT_NAMES.get(vd["state"]):
                raise Violation(5, "controller %d: VD %d's last state event does not give its state" % (i, tid),
                                VD_EVENT_NAMES.get(vd["state"]), chain[-1])
        # Work that ends has its end event.
        # A paused operation's start moves with the clock (its progress stands still): it is
        # the same work while its kind and subject still run.
        now = {(op.get("kind"), op.get("target"), op.get("startedAt")) for op in v.ops}
        running = {(op.get("kind"), op.get("target")) for op in v.ops}
        for op in p.ops:
            key = (op.get("kind"), op.get("target"), op.get("startedAt"))
            if key in now or (op.get("paused") and key[:2] in running) or op.get("kind") not in END_EVENTS:
                continue
            pattern = END_EVENTS[op["kind"]]
            names = []
            if "{pd}" in pattern:
                names = [p.pd(op["target"])] + ([p.pd(op["source"])] if "source" in op else [])
                regs = [re.compile(pattern.replace("{pd}", re.escape(n)) + "$") for n in names]
            elif "{vd}" in pattern:
                regs = [re.compile(pattern.replace("{vd}", str(op["target"])))]
            else:
                regs = [re.compile(pattern)]
            if not any(r.search(e["description"]) for r in regs for e in new):
                raise Violation(5, "controller %d: %s on %s ended with no end event" % (i, op["kind"], names[0] if names
                                                                                       else op.get("target")),
                                "an end event: %s" % END_HINTS[op["kind"]].format(pd=names[0] if names else "",
                                                                                 vd=op.get("target")),
                                "none among %d new events" % len(new))
        # Work reported complete only while its needs held.
        vd_state = {tid: vd["state"] for tid, vd in p.vds.items()}
        for e in new:
            desc = e["description"]
            m = re.match(r"State change on VD (\d+) to (\S+)$", desc)
            if m:
                names = {n: k for k, n in VD_EVENT_NAMES.items()}
                if m.group(2) in names:
                    vd_state[int(m.group(1))] = names[m.group(2)]
                continue
            m = re.match(r"(Rebuild|Copyback) complete on PD (\S+)$", desc)
            if m:
                dev = next((k for k, d in v.drives.items() if pd_name(d) == m.group(2)), None)
                if dev is None:
                    dev = next((k for k, d in p.drives.items() if pd_name(d) == m.group(2)), None)
                for view in (v, p):
                    for vd in view.vds_of_drive(dev) if dev is not None else []:
                        if vd_state.get(vd["targetId"], -1) == VD_OFFLINE:
                            raise Violation(5, "controller %d: %s complete into Offline VD %d" % (i, m.group(1), vd["targetId"]),
                                            "no %s completes into a VD that lost its data" % m.group(1).lower(), desc)
                continue
            m = re.match(r"VD (\d+) (consistency check|background initialization) complete$", desc)
            if m and vd_state.get(int(m.group(1)), VD_OPTIMAL) in (VD_DEGRADED, VD_OFFLINE):
                raise Violation(5, "controller %d: %s complete on a VD without redundancy" % (i, m.group(2)),
                                "a complete check only of a VD with its redundancy",
                                "%s while VD %s was %s" % (desc, m.group(1), VD_TOOL_NAMES[vd_state[int(m.group(1))]]))
            if desc == "Reconstruction complete":
                for op in p.ops:
                    if op.get("kind") == "reconstruct" and vd_state.get(op["target"]) == VD_OFFLINE:
                        raise Violation(5, "controller %d: reconstruction complete of Offline VD %d" % (i, op["target"]),
                                        "no reconstruction completes on a VD that lost its data", desc)

    # 6. A refused request changes nothing but the event log and the clock.
    @staticmethod
    def refusal(words):
        text = line_text(words).lower()
        if words[0] == "quarnsim":
            return words[1] in ("drive", "battery")
        # -Hsp and several sizes are requests of their own after the creation, and
        # -CfgEachDskRaid0 one request for each drive.
        if any(w.startswith("-Hsp[") for w in words) or sum(w.startswith("-sz") for w in words) > 1 \
                or "-cfgeachdskraid0" in text:
            return False
        return not any(r in text for r in READ_ONLY)

    def unchanged(self, prev, cur, words, rc):
        a, b = strip_log(prev), strip_log(cur)
        if a != b:
            where = first_difference(a, b)
            raise Violation(6, "a refused request changed the state (exit %d)" % rc, "the state as before at " + where[0],
                            "%s -> %s" % (where[1], where[2]))

    # 7. A foreign configuration holds only drives not configured here.
    def foreign(self, v, p, i, text):
        local = set()
        for a in v.arrays.values():
            local.update(dev for dev in a.get("drives", []) if dev != MISSING)
        local.update(s["deviceId"] for s in v.spares)
        for fc in v.foreign:
            for a in fc.get("config", {}).get("arrays", []):
                for dev in a.get("drives", []):
                    if dev == MISSING or dev not in v.drives:
                        continue
                    d = v.drives[dev]
                    if dev in local or d["state"] not in (UG,):
                        raise Violation(7, "controller %d: foreign configuration %s holds %s" % (i, fc.get("guid"), pd_name(d)),
                                        "only unconfigured good drives not configured here",
                                        "state 0x%02x%s" % (d["state"], ", configured here" if dev in local else ""))
        if p is None:
            return
        # A secure erase's events name their drive by its device id alone.
        cleared = set()
        for e in v.events:
            m = re.match(r"(?:Clear complete on|Secure erase completed on|Instant secure erase done on) PD ?(\S*)",
                         e["description"])
            if m and e["seq"] > (p.events[-1]["seq"] if p.events else -1):
                cleared.add(m.group(1) or event_device(e))
        for fc in v.foreign:
            for a in fc.get("config", {}).get("arrays", []):
                for dev in a.get("drives", []):
                    if dev in v.drives and (pd_name(v.drives[dev]) in cleared or dev in cleared):
                        raise Violation(7, "controller %d: a cleared drive stays in a foreign configuration" % i,
                                        "a clear erases the configuration data", pd_name(v.drives[dev]))
        if "-cfgforeign" in text and "-import" in text:
            # A virtual drive whose members no longer hold its data is not imported (0x3B).
            for tid, vd in sorted(v.vds.items()):
                if tid not in p.vds and vd["state"] == VD_OFFLINE:
                    raise Violation(7, "controller %d: the import brought VD %d in Offline" % (i, tid),
                                    "refused (0x3B): a foreign VD left Offline is not imported", "Offline")
            before = set()
            for a in p.arrays.values():
                before.update(dev for dev in a.get("drives", []) if dev != MISSING)
            # The rows a foreign configuration brings in empty, by the drives present in it (an
            # import by another controller than the one that wrote it gives the array a new
            # identity): the degraded array meets the spares as it comes in, and a hot spare
            # (or, with emergency spares on, an unconfigured good drive of no foreign
            # configuration) takes them to rebuild.
            brought = [({dev for dev in fa.get("drives", []) if dev in p.drives},
                        {k for k, dev in enumerate(fa.get("drives", [])) if dev not in p.drives})
                       for fc in p.foreign for fa in fc.get("config", {}).get("arrays", [])]

            def empty_rows(a):
                devs = set(a.get("drives", []))
                return next((rows for present, rows in brought if present and present <= devs), set())
            eug = p.c.get("properties", {}).get("emergencyUgSpare")
            for ref, a in v.arrays.items():
                for row, dev in enumerate(a.get("drives", [])):
                    if dev == MISSING or dev in before:
                        continue
                    old = p.drives.get(dev)
                    if old is None:
                        continue
                    infc = any(dev in fa.get("drives", []) for fc in p.foreign
                               for fa in fc.get("config", {}).get("arrays", []))
                    spare = next((s for s in p.spares if s["deviceId"] == dev), None)
                    if (row in empty_rows(a) and v.drives[dev]["state"] == REBUILD
                            and ((spare is not None and not spare.get("dedicatedTo"))
                                 or (eug and old["state"] == UG and not old.get("foreign")))):
                        continue
                    if old["state"] != UG or not infc or spare is not None:
                        raise Violation(7, "controller %d: the import made %s a member" % (i, pd_name(old)),
                                        "only unconfigured good drives of the foreign configuration",
                                        "it was state 0x%02x%s" % (old["state"], "" if infc else ", in no foreign configuration"))

    # 8. Preserved cache.
    def preserved(self, v, p, i):
        held = v.c.get("preservedCache", [])
        for tid in held:
            vd = v.vds.get(tid)
            if vd is not None and vd["state"] != VD_OFFLINE:
                raise Violation(8, "controller %d: preserved cache for VD %d" % (i, tid),
                                "only for an Offline or missing VD", VD_TOOL_NAMES.get(vd["state"]))
        if p is not None and p.c.get("preservedCache"):
            new = set(v.vds) - set(p.vds)
            if new:
                raise Violation(8, "controller %d: a new configuration while preserved cache is held" % i,
                                "no new VD while VD(s) %s keep preserved cache" % p.c["preservedCache"],
                                "new VD(s) %s" % sorted(new))

    # 9. The tool's reports show what the state holds.
    def tool_agrees(self, cur):
        rc, out, _ = self.runner.run(["Tarnix", "-PDList", "-aALL", "-NoLog"])
        shown = parse_pdlist(out)
        rc, out2, _ = self.runner.run(["Tarnix", "-LDInfo", "-LAll", "-aALL", "-NoLog"])
        vds = parse_ldinfo(out2)
        for i, c in enumerate(cur.get("controllers", [])):
            v = View(c)
            mine = shown.get(i, {})
            if len(mine) != len(v.drives):
                raise Violation(9, "adapter %d: -PDList shows a drive count other than the state's" % i,
                                len(v.drives), len(mine))
            for d in v.drives.values():
                name = pd_name(d)
                got = mine.get(name)
                if got is None:
                    raise Violation(9, "adapter %d: -PDList does not show %s" % (i, name), name, sorted(mine))
                want = PD_TOOL_NAMES.get(d["state"])
                if want and not got["state"].startswith(want):
                    raise Violation(9, "adapter %d: -PDList shows %s's state other than the state's" % (i, name),
                                    want, got["state"])
                if got.get("coerced") is not None and got["coerced"] != d.get("coercedBlocks"):
                    raise Violation(9, "adapter %d: -PDList shows %s's coerced size other than the state's" % (i, name),
                                    d.get("coercedBlocks"), got["coerced"])
            if any(vd.get("lumidex") for c2 in cur.get("controllers", []) for vd in c2.get("config", {}).get("virtualDrives", [])):
                continue  # -LDInfo shows no cache drive, and shows the others beside them under headings of its own
            lds = vds.get(i, {})
            plain = {tid: vd for tid, vd in v.vds.items() if not vd.get("lumidex")}  # -LDInfo leaves out cache drives
            if len(lds) != len(plain):
                raise Violation(9, "adapter %d: -LDInfo shows a VD count other than the state's" % i, len(plain), len(lds))
            for tid, vd in plain.items():
                got = lds.get(tid)
                if got is None:
                    raise Violation(9, "adapter %d: -LDInfo does not show VD %d" % (i, tid), tid, sorted(lds))
                if got["state"] != VD_TOOL_NAMES.get(vd["state"]):
                    raise Violation(9, "adapter %d: -LDInfo shows VD %d's state other than the state's" % (i, tid),
                                    VD_TOOL_NAMES.get(vd["state"]), got["state"])
                count = sum(len([x for x in v.arrays.get(ref, {}).get("drives", [])]) for ref in vd.get("arrays", []))
                if got.get("drives") is not None and got["drives"] != count:
                    raise Violation(9, "adapter %d: -LDInfo shows VD %d's drive count other than the state's" % (i, tid),
                                    count, got["drives"])
                want = vd_bytes(v, vd)
                if want and got.get("bytes") and abs(got["bytes"] - want) > want * 0.01 + 2 ** 20:
                    raise Violation(9, "adapter %d: -LDInfo shows VD %d's size other than the state's" % (i, tid),
                                    "%d bytes" % want, "%s (%d bytes)" % (got["size"], got["bytes"]))


def vd_bytes(v, vd):
    per = vd.get("blocksPerDrive")
    if not per:
        return None
    level, total = vd.get("raidLevel"), 0
    for ref in vd.get("arrays", []):
        n = len(v.arrays.get(ref, {}).get("drives", []))
        data = {0: n, 1: n // 2 if n > 1 else 1, 5: n - 1, 6: n - 2}.get(level)
        if data is None:
            return None
        total += data
    return total * per * 512


def strip_log(state):
    s = json.loads(json.dumps(state))
    s.pop("clock", None)
    for c in s.get("controllers", []):
        ev = c.get("events")
        if isinstance(ev, dict):
            ev.pop("log", None)
            ev.pop("nextSeq", None)
    return s


def first_difference(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            if a.get(k, "<absent>") != b.get(k, "<absent>"):
                return first_difference(a.get(k, "<absent>"), b.get(k, "<absent>"), path + "/" + str(k))
    if isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for k, (x, y) in enumerate(zip(a, b)):
            if x != y:
                return first_difference(x, y, path + "/" + str(k))
    return path or "/", json.dumps(a)[:200], json.dumps(b)[:200]


def report_lines(out, adapter_line, adapters):
    """Each line of a report as (its adapter's entries, key, value, line), the
    adapters' entries kept in `adapters` by adapter number."""
    cur = None
    for line in out.splitlines():
        m = re.match(adapter_line, line)
        if m:
            cur = adapters.setdefault(int(m.group(1)), {})
            continue
        key, _, value = line.partition(":")
        yield cur, key.strip(), value.strip(), line


def parse_pdlist(out):
    adapters, drive = {}, None
    for cur, key, value, _ in report_lines(out, r"Adapter #(\d+)", adapters):
        if key == "Enclosure Device ID":
            drive = {"encl": value}
        elif key == "Slot Number" and drive is not None and cur is not None:
            name = "%s:%s" % ("" if drive["encl"] == "N/A" else drive["encl"], value)
            cur[name] = drive
        elif key == "Firmware state" and drive is not None:
            drive["state"] = value
        elif key == "Coerced Size" and drive is not None:
            m = re.search(r"\[0x([0-9a-fA-F]+) Sectors\]", value)
            drive["coerced"] = int(m.group(1), 16) if m else None
    return adapters


UNITS = {"KB": 2 ** 10, "MB": 2 ** 20, "GB": 2 ** 30, "TB": 2 ** 40, "PB": 2 ** 50}


def parse_ldinfo(out):
    adapters, vd = {}, None
    for cur, key, value, line in report_lines(out, r"Adapter (\d+) -- Virtual Drive Information", adapters):
        m = re.match(r"Virtual Drive: (\d+) \(Target Id: (\d+)\)", line)
        if m and cur is not None:
            vd = cur.setdefault(int(m.group(2)), {})
            continue
        if vd is None:
            continue
        if key == "State":
            vd["state"] = value
        elif key == "Number Of Drives" or key == "Number Of Drives per span":
            vd["drives"] = int(value) * (vd.get("spans", 1) if key.endswith("span") else 1)
            vd["perSpan"] = key.endswith("span")
        elif key == "Span Depth":
            vd["spans"] = int(value)
            if vd.get("perSpan"):
                vd["drives"] *= int(value)
        elif key == "Size":
            vd["size"] = value
            m = re.match(r"([\d.]+) ([KMGTP]B)", value)
            vd["bytes"] = float(m.group(1)) * UNITS[m.group(2)] if m else None
    return adapters


# ---------------------------------------------------------------- drawing steps

class Generator:
    """Draws a system and steps from the seed and the state as it stands."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.plan = []  # the rest of a chain: (controller, a function of the drive pools, the chain's name)
        self.kind = None  # the name of the chain the last step drawn is of (None: a step alone)
        self.keys = {}  # controller -> the security key last set there, as far as the steps tell
        self.again = None  # (controller, chain) drawn next: one that first cleared the drives it needs

    def note(self, words, rc):
        """Keeps the key an accepted -CreateSecurityKey or -ChangeSecurityKey set."""
        if rc == 0 and words[0] == "Tarnix" and words[1] in ("-CreateSecurityKey", "-ChangeSecurityKey"):
            self.keys[drill_controller_of_request(request(words))] = words[words.index("-SecurityKey") + 1]

    @staticmethod
    def pools(c):
        """The drives of a controller by what they are, for a chain's later steps."""
        v = View(c)
        drives = sorted(v.drives.values(), key=lambda d: (d.get("enclosureId", 0), d["slot"]))
        copying = [pd_name(v.drives[op["target"]]) for op in v.ops if op.get("kind") == "copyback" and op["target"] in v.drives]
        sources = [pd_name(v.drives[op["source"]]) for op in v.ops if op.get("kind") == "copyback"
                   and op.get("source") in v.drives]
        vd_of = {pd_name(v.drives[dev]): t for t, x in v.vds.items() for ref in x.get("arrays", [])
                 for dev in v.arrays.get(ref, {}).get("drives", []) if dev in v.drives}
        return {"sources": sources, "vd_of": vd_of, "ub": [pd_name(d) for d in drives if d["state"] in (UB, JBOD)],
                "names": [pd_name(d) for d in drives], "good": [pd_name(d) for d in drives if d["state"] == UG],
                "members": [pd_name(d) for d in drives if d["state"] in MEMBER_STATES],
                "bad": [pd_name(d) for d in drives if d["state"] in (UB, FAILED)], "copying": copying,
                "spares": [pd_name(v.drives[s["deviceId"]]) for s in v.spares if s["deviceId"] in v.drives],
                "vds": sorted(v.vds), "offline": sorted(t for t, x in v.vds.items() if x["state"] == VD_OFFLINE),
                "gaps": [(k, row) for k, ref in enumerate(v.arrays) for row, dev in enumerate(v.arrays[ref].get("drives", []))
                         if dev == MISSING],
                "array_of": {pd_name(v.drives[dev]): k for k, ref in enumerate(v.arrays)
                             for dev in v.arrays[ref].get("drives", []) if dev in v.drives}}

    def system(self):
        r = self.rng
        ctrls = r.choice([1, 2, 2, 3])
        encls = r.choice([1, 2])
        drives = r.randint(4, 24 if encls == 2 else 12)
        kinds = r.choice(["sas-hdd", "sas-hdd", "mix", "sas-fde", "sas-fde", "sas-ssd", "sata-hdd", "sata-ssd"])
        lines = [["quarnsim", "init", "--controllers", str(ctrls), "--enclosures", str(encls), "--drives", str(drives),
                  "--direct", "0", "--kinds", kinds]]
        if r.random() < 0.2:
            for i in range(ctrls):
                lines.append(["quarnsim", "set", "/controllers/%d/battery/present" % i, "false"])
        # Self-encrypting drives of two sizes in most such systems (and SAS disks in some):
        # a third of each controller's are half as large, so that a locked drive can be too
        # small for a row, and an emergency spare smaller than the array.
        if kinds == "sas-fde" and r.random() < 0.8 or kinds == "sas-hdd" and r.random() < 0.3:
            raw = 1172123568
            sizes = {"rawBlocks": raw, "nonCoercedBlocks": raw - 2048, "coercedBlocks": (raw - 2048) & ~0x7FFFF}
            for i in range(ctrls):
                for k in range(drives - drives // 3, drives):
                    for key, blocks in sizes.items():
                        lines.append(["quarnsim", "set", "/controllers/%d/drives/%d/%s" % (i, k, key), str(blocks)])
        # In half of them every fourth drive cannot encrypt, to be offered to a secure array.
        if kinds == "sas-fde" and r.random() < 0.5:
            for i in range(ctrls):
                for k in range(3, drives, 4):
                    lines.append(["quarnsim", "set", "/controllers/%d/drives/%d/security/fdeCapable" % (i, k), "false"])
        # A third size in some, every third drive from the second (the sizes mixed within the
        # arrays and spares drawn), and in some a SATA drive among SAS ones, every fifth, of a
        # kind the mixing settings keep apart.
        extra = random.Random(seed_of(r)).random
        if extra() < 0.4:
            raw = 1758185472
            sizes = {"rawBlocks": raw, "nonCoercedBlocks": raw - 2048, "coercedBlocks": (raw - 2048) & ~0x7FFFF}
            for i in range(ctrls):
                for k in range(1, drives, 3):
                    for key, blocks in sizes.items():
                        lines.append(["quarnsim", "set", "/controllers/%d/drives/%d/%s" % (i, k, key), str(blocks)])
        if kinds.startswith("sas") and extra() < 0.3:
            for i in range(ctrls):
                for k in range(4, drives, 5):
                    lines.append(["quarnsim", "set", "/controllers/%d/drives/%d/interface" % (i, k), "SATA"])
        return lines

    def step(self, state):
        r = self.rng
        ctrls = state["controllers"]
        while self.plan and r.random() < 0.85:
            ci, fn, self.kind = self.plan.pop(0)
            if ci < len(ctrls):
                words = fn(self.pools(ctrls[ci]))
                if words:
                    return words
        self.kind = None
        ci = r.randrange(len(ctrls))
        # Another controller, for moves (the next one round).
        elsewhere = (ci + r.randrange(1, len(ctrls))) % len(ctrls) if len(ctrls) > 1 else ci
        v = View(ctrls[ci])
        a = "-a%d" % ci
        ctl = [] if ci == 0 else ["--controller", str(ci)]
        drives = sorted(v.drives.values(), key=lambda d: (d.get("enclosureId", 0), d["slot"]))
        names = [pd_name(d) for d in drives]
        pulled = [pd_name(d) for d in v.c.get("pulledDrives", [])]
        slots = names + pulled
        good = [pd_name(d) for d in drives if d["state"] == UG]
        members = [pd_name(d) for d in drives if d["state"] in MEMBER_STATES]
        spares = [pd_name(v.drives[s["deviceId"]]) for s in v.spares if s["deviceId"] in v.drives]
        vds = sorted(v.vds)
        arrays = sorted(v.arrays)

        def some(pool, fallback=None):
            pool = pool if pool and r.random() < 0.85 else (fallback or names)
            return r.choice(pool) if pool else "252:0"

        def pick(pool, n):
            pool = list(pool) if len(pool) >= n and r.random() < 0.85 else list(names)
            r.shuffle(pool)
            return pool[:n]

        def vd():
            return str(r.choice(vds)) if vds and r.random() < 0.9 else str(r.randint(0, 3))

        choices = []

        def add(weight, fn):
            choices.append((weight, fn))

        def create():
            level, n = r.choice([(0, r.randint(1, 3)), (1, 2), (1, 4), (5, r.randint(3, 5)), (6, r.randint(4, 6))])
            words = ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % (level, ",".join(pick(good, n)))]
            if r.random() < 0.3:
                words.append(r.choice(["WB", "WT"]))
            if r.random() < 0.3:
                words.append("-sz%d" % r.choice([1024, 10240, 102400, 512000]))
            if r.random() < 0.2:
                words.append("FDE")
            if r.random() < 0.15 and len(good) > n:
                words.append("-Hsp[%s]" % r.choice(good))
            return words + [a]

        def span():
            level, per = r.choice([(10, 2), (50, 3), (60, 4)])
            spans = r.choice([2, 2, 3])
            chosen = pick(good, per * spans)
            if len(chosen) < per * spans:
                chosen = (chosen * (per * spans))[:per * spans]
            words = ["Tarnix", "-CfgSpanAdd", "-r%d" % level]
            for s in range(spans):
                words.append("-Array%d[%s]" % (s, ",".join(chosen[s * per:(s + 1) * per])))
            return words + [a]

        add(10, create)
        add(3, span)
        add(3, lambda: ["Tarnix", "-CfgLdDel", "-L" + vd(), a])
        add(5, lambda: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(good), a])
        add(3, lambda: ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array%d" % (r.choice(arrays) if arrays else 0),
                        "-PhysDrv[%s]" % some(good), a])
        add(2, lambda: ["Tarnix", "-PDHSP", "-Rmv", "-PhysDrv[%s]" % some(spares), a])
        add(2, lambda: ["Tarnix", "-AdpSetProp", "-EnableJBOD", str(r.randint(0, 1)), a])
        add(2, lambda: ["Tarnix", "-PDMakeJBOD", "-PhysDrv[%s]" % some(good), a])
        add(2, lambda: ["Tarnix", "-PDMakeGood", "-PhysDrv[%s]" % some(
            [pd_name(d) for d in drives if d["state"] in (UB, JBOD)], names), a])
        # The drives at some work or in some place, where a request about it is drawn.
        clearing = [pd_name(v.drives[op["target"]]) for op in v.ops if op.get("kind") == "clear" and op.get("target") in v.drives]
        sources = [pd_name(v.drives[op["source"]]) for op in v.ops if op.get("kind") == "copyback"
                   and op.get("source") in v.drives]
        prepared = [pd_name(d) for d in drives if d.get("preparedForRemoval")]
        gaps = [(k, row) for k, ref in enumerate(v.arrays) for row, dev in enumerate(v.arrays[ref].get("drives", []))
                if dev == MISSING]
        checkable = [str(t) for t, x in v.vds.items() if x["state"] == VD_OPTIMAL and x.get("raidLevel") != 0
                     and not any(op.get("target") == t for op in v.ops if op.get("kind") in VD_KINDS)]

        def clear():
            act = r.choice(["-Start", "-Start", "-Stop"])
            return ["Tarnix", "-PDClear", act, "-PhysDrv[%s]" % some(clearing if act == "-Stop" else good, good), a]

        def replace_missing():
            k, row = r.choice(gaps) if gaps and r.random() < 0.85 else (r.randrange(len(arrays)) if arrays else 0,
                                                                         r.randint(0, 3))
            return ["Tarnix", "-PdReplaceMissing", "-PhysDrv[%s]" % some(good), "-Array%d" % k, "-row%d" % row, a]

        add(3, clear)
        add(2, lambda: ["Tarnix", "-SecureErase", "Start", "Simple", "-PhysDrv[%s]" % some(good), a])
        add(1, lambda: ["Tarnix", "-SecureErase", "Start", "Simple", "-L" + vd(), a])
        add(1, lambda: ["Tarnix", "-SecureErase", "Stop", "-PhysDrv[%s]" % some(good), a])
        add(2, lambda: ["Tarnix", "-PDInstantSecureErase", "-PhysDrv[%s]" % some(names), "-Force", a])
        add(2, lambda: (["Tarnix", "-PdPrpRmv", "-UnDo", "-PhysDrv[%s]" % some(prepared)] if r.random() < 0.4 else
                        ["Tarnix", "-PdPrpRmv", "-PhysDrv[%s]" % some(names)]) + [a])
        add(2, lambda: ["Tarnix", "-PdMarkMissing", "-PhysDrv[%s]" % some(members), a])
        add(2, replace_missing)
        def rebuild():
            # A start where a drive waits offline in its row, the others where a rebuild runs.
            act = r.choice(["-Start", "-Stop", "-Suspend", "-Resume"])
            at = OFFLINE if act == "-Start" else REBUILD
            pool = [x for x, d in zip(names, drives) if d["state"] == at]
            # None such: a member of an optimal redundant array (a new mirror where none is)
            # is taken offline, rebuilt by hand, and its rebuild stopped part way.
            whole = [pd_name(v.drives[dev]) for ref, arr in v.arrays.items() if v.vds_of_array(ref) and all(
                x["state"] == VD_OPTIMAL and x.get("raidLevel") in (1, 5, 6) for x in v.vds_of_array(ref))
                for dev in arr.get("drives", []) if dev in v.drives]
            idle = [pd_name(d) for d in drives if d["state"] == UG and not d.get("foreign") and not d.get(
                "preparedForRemoval") and not d.get("security", {}).get("locked") and not any(
                op.get("target") == d["deviceId"] for op in v.ops)]
            if not pool and act in ("-Start", "-Stop") and (whole or len(idle) >= 2):
                pair = [] if whole else pick(idle, 2)
                x = r.choice(whole or pair)
                later(*([lambda pools: ["Tarnix", "-PDOffline", "-PhysDrv[%s]" % x, a]] if pair else []),
                      lambda pools: ["Tarnix", "-PDRbld", "-Start", "-PhysDrv[%s]" % x, a], clock(30, 60, 300),
                      lambda pools: ["Tarnix", "-PDRbld", r.choice(["-Stop", "-Stop", "-Suspend"]), "-PhysDrv[%s]" % x, a],
                      clock(60, 600))
                if pair:
                    return ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pair), a]
                return ["Tarnix", "-PDOffline", "-PhysDrv[%s]" % x, a]
            return ["Tarnix", "-PDRbld", act, "-PhysDrv[%s]" % some(pool or members), a]

        add(3, rebuild)
        # A copyback by hand, mostly from an idle optimal array's member onto a drive that fits it.
        idle_vds = [t for t, x in v.vds.items() if x["state"] == VD_OPTIMAL and not any(
            op.get("target") == t for op in v.ops if op.get("kind") in VD_KINDS)]
        whole = [pd_name(v.drives[dev]) for t in idle_vds for ref in v.vds[t].get("arrays", [])
                 for dev in v.arrays.get(ref, {}).get("drives", []) if dev in v.drives
                 and not any(dev in (op.get("target"), op.get("source")) for op in v.ops)]

        def copyback():
            src = some(whole, members)
            d = next((x for x in drives if pd_name(x) == src), {})
            fit = [pd_name(x) for x in drives if x["state"] in (UG, HSP) and x.get("coercedBlocks", 0) >= d.get(
                "coercedBlocks", 0) and (x.get("interface"), x.get("media")) == (d.get("interface"), d.get("media"))
                and not x.get("foreign") and not x.get("security", {}).get("locked")]
            return ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[%s,%s]" % (src, some(fit, good + spares)), a]
        add(3, copyback)
        # A copyback's -Stop, -Suspend or -Resume, mostly while one runs.
        add(4 if sources else 0.3, lambda: ["Tarnix", "-PDCpyBk", r.choice(["-Stop", "-Suspend", "-Resume"]),
                                            "-PhysDrv[%s]" % some(sources), a])
        add(2, lambda: ["Tarnix", "-PDOnline", "-PhysDrv[%s]" % some(members), a])
        add(2, lambda: ["Tarnix", "-PDOffline", "-PhysDrv[%s]" % some(members), a])
        # A check without -force is the tool's own refusal on a virtual drive not initialised.
        add(3, lambda: ["Tarnix", "-LDCC", "-Start"] + (["-force"] if r.random() < 0.8 else []) + [
            "-L" + (r.choice(checkable) if checkable and r.random() < 0.85 else vd()), a])
        checking = [str(op["target"]) for op in v.ops if op.get("kind") == "cc"]
        add(1, lambda: ["Tarnix", "-LDCC", r.choice(["-Abort", "-Suspend", "-Resume"]),
                        "-L" + (r.choice(checking) if checking and r.random() < 0.8 else vd()), a])
        add(2, lambda: ["Tarnix", "-LDInit", "-Start"] + (["-full"] if r.random() < 0.5 else []) + ["-L" + vd(), a])
        add(1, lambda: ["Tarnix", "-LDInit", "-Abort", "-L" + vd(), a])
        add(1, lambda: ["Tarnix", "-LDBI", r.choice(["-Abort", "-Suspend", "-Resume"]), "-L" + vd(), a])
        add(3, lambda: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([0, 1, 5, 6]), "-Add",
                        "-PhysDrv[%s]" % some(good), "-L" + vd(), a])
        # A drive's removal, mostly from an optimal virtual drive alone on its array, to a
        # level whose drives left hold as much data (RAID 0 from 1, 5 or 6; RAID 5 from 6).
        shrinkable = [(t, [pd_name(v.drives[dev]) for dev in v.arrays[x["arrays"][0]].get("drives", []) if dev in v.drives])
                      for t, x in v.vds.items() if x["state"] == VD_OPTIMAL and len(x.get("arrays", [])) == 1
                      and x["arrays"][0] in v.arrays and len(v.vds_of_array(x["arrays"][0])) == 1]
        shrinkable = [(t, rows) for t, rows in shrinkable if len(rows) > 1]

        def remove_drive():
            # None such: a new mirror, then one of its drives removed.
            if not shrinkable and len(good) >= 2 and r.random() < 0.6:
                pair = pick(good, 2)
                later(lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[%s]" % r.choice(pair),
                                     "-L%d" % max(pools["vds"] or [0]), a])
                return ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pair), a]
            if not shrinkable or r.random() < 0.15:
                return ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([0, 5]), "-Rmv",
                        "-PhysDrv[%s]" % some(members), "-L" + vd(), a]
            t, rows = r.choice(shrinkable)
            was = v.vds[t].get("raidLevel")
            level = r.choice([0] + ([5] if was == 6 and len(rows) > 3 else [])) if was in (1, 5, 6) \
                else r.choice([0, 5])
            return ["Tarnix", "-LDRecon", "-Start", "-r%d" % level, "-Rmv", "-PhysDrv[%s]" % r.choice(rows), "-L%d" % t, a]

        add(2 if shrinkable else 1, remove_drive)
        add(1, lambda: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([0, 1, 5]), "-L" + vd(), a])
        add(2, lambda: ["Tarnix", "-AdpPR", r.choice(["-Start", "-Stop", "-Suspend", "-Resume", "-EnblAuto", "-Dsbl"]), a])
        add(1, lambda: ["Tarnix", "-CfgSave", "-f", "config%d.bin" % ci, a])
        add(1, lambda: ["Tarnix", "-CfgClr", "-Force", a])
        # A restore is refused while a configuration stands: drawn mostly on a cleared one.
        add(2 if not v.vds else 0.1, lambda: ["Tarnix", "-CfgRestore", "-f", "config%d.bin" % ci, a])

        def restore():
            # A configuration saved, cleared (drives pulled or failed meanwhile) and restored.
            later(*([lambda pools: lose(pools, pools["members"])] if r.random() < 0.4 else []),
                  lambda pools: ["Tarnix", "-CfgClr", "-Force", a],
                  *([lambda pools: ["Tarnix", "-CfgLdAdd", "-r0[%s]" % some(pools["good"]), a]] if r.random() < 0.2 else []),
                  lambda pools: ["Tarnix", "-CfgRestore", "-f", "config%d.bin" % ci, a], clock(60, 3600))
            return ["Tarnix", "-CfgSave", "-f", "config%d.bin" % ci, a]
        add(3, lambda: ["Tarnix", "-CfgForeign", r.choice(["-Scan", "-Preview", "-Import", "-Import", "-Clear"]), a])
        add(1, lambda: ["Tarnix", "-CreateSecurityKey", "-SecurityKey", r.choice(KEYS), "-KeyID", "Key%d" % r.randint(1, 3), a])
        add(1, lambda: ["Tarnix", "-ChangeSecurityKey", "-OldSecurityKey", r.choice(KEYS), "-SecurityKey", r.choice(KEYS),
                        "-KeyID", "Key%d" % r.randint(1, 3), a])
        add(1, lambda: ["Tarnix", "-SetKeyID", "-KeyID", "Key%d" % r.randint(1, 3), a])
        add(1, lambda: ["Tarnix", "-AdpBbuCmd", "-BbuLearn", a])
        add(1, lambda: ["Tarnix", "-AdpAutoRbld", r.choice(["-Enbl", "-Dsbl"]), a])
        add(3, lambda: ["Tarnix", "-AdpSetProp", r.choice(["CopyBackDsbl", "SMARTCpyBkEnbl", "ENABLEEGHSP", "ENABLEEUG",
                                                           "EnblSpinDownUnConfigDrvs", "MaintainPdFailHistoryEnbl",
                                                           "RstrHotSpareOnInsert"]), str(r.randint(0, 1)), a])
        add(1, lambda: ["Tarnix", "-AdpSetTime", time.strftime(
            "%Y%m%d", time.gmtime(state.get("clock", 1767603600) + 86400 * r.randint(1, 400))), "12:00:00", a])
        add(6, lambda: ["quarnsim", "drive", "fail", some(members)] + ctl)
        add(3, lambda: ["quarnsim", "drive", "remove", some(names)] + ctl)
        add(3, lambda: ["quarnsim", "drive", "insert", some(pulled, slots)] + ctl)
        add(2, lambda: ["quarnsim", "drive", "replace", some(names + pulled)] + ctl)
        add(2, lambda: ["quarnsim", "drive", "predict", some(members)] + ctl)
        if len(ctrls) > 1:
            add(2, lambda: ["quarnsim", "drive", "move", some(pulled + names), "--to", str(elsewhere)] + ctl)
        add(1, lambda: ["quarnsim", "battery", r.choice(["fail", "replace"])] + ctl)
        add(8, lambda: ["quarnsim", "clock", "+%d" % r.choice([60, 300, 600, 1800, 3600, 7200, 86400])])
        # Chains: a few steps drawn together so that what they reach is common in a run
        # (a reconstruction part way, a key let go, a JBOD reseated, a copy's destination
        # lost, a revertible spare's copy back); their later steps are drawn as they come.
        if len(ctrls) > 1:
            others = [pd_name(d) for d in View(ctrls[elsewhere]).c.get("pulledDrives", [])]
        else:
            others = []

        def later(*fns):
            """The chain's next steps: functions of the drive pools of this controller, or
            (controller, function) for another's."""
            self.plan[:0] = [fn + (self.kind,) if isinstance(fn, tuple) else (ci, fn, self.kind) for fn in fns]

        def clock(*choices_):
            return lambda pools: ["quarnsim", "clock", "+%d" % r.choice(choices_ or (300, 600, 900, 1200, 1800))]

        def lose(pools, among, lost=None):
            pool = [x for x in among if x in pools["names"]] or among or pools["members"]
            x = some(pool)
            if lost is not None:
                lost.append(x)
            kinds = ["fail", "fail", "remove"] + (["move"] if len(ctrls) > 1 else []) + ["offline"]
            k = r.choice(kinds)
            if k == "offline":
                return ["Tarnix", "-PDOffline", "-PhysDrv[%s]" % x, a]
            if k == "move":
                return ["quarnsim", "drive", "move", x, "--to", str(elsewhere)] + ctl
            return ["quarnsim", "drive", k, x] + ctl

        def recon():
            optimal = [t for t, x in v.vds.items() if x["state"] == VD_OPTIMAL and len(x.get("arrays", [])) == 1]
            if not optimal:
                return create()
            t = r.choice(optimal)
            rows = [pd_name(v.drives[dev]) for dev in v.arrays.get(v.vds[t]["arrays"][0], {}).get("drives", [])
                    if dev in v.drives]
            form = r.choice(["add", "add", "rmv", "migrate"])
            words = ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([0, 1, 5, 6, 5])]
            lost = []
            if form == "add":
                extra = some(good)
                words += ["-Add", "-PhysDrv[%s]" % extra]
                rows = rows + [extra] * len(rows)  # the drive it adds lost as often as the rest
            elif form == "rmv" and rows:
                lv = v.vds[t].get("raidLevel")
                down = {1: 0, 5: 0 if len(rows) <= 3 else r.choice([0, 5]), 6: r.choice([0, 5, 6])}.get(lv)
                if down is not None and r.random() < 0.8:
                    words[3] = "-r%d" % down
                words += ["-Rmv", "-PhysDrv[%s]" % r.choice(rows)]
            # The drive lost put back at times (one the reconstruction adds waits in its new row).
            back = [lambda pools: ["quarnsim", "drive", "insert", lost[0]] + ctl if lost else None, clock()] \
                if r.random() < 0.5 else []
            later(*([clock()] * r.randint(1, 3) + [lambda pools: lose(pools, rows, lost), clock()] + back
                    + ([lambda pools: lose(pools, rows)] if r.random() < 0.4 else []) + [clock(600, 3600)]))
            return words + ["-L%d" % t, a]

        def keys():
            fde = [n for n in good if v.drives[next(k for k, d in v.drives.items() if pd_name(d) == n)]
                   .get("security", {}).get("fdeCapable")]
            pair = (pick(fde, 2) + ["252:0", "252:1"])[:2]
            plain = [n for n, d in zip(names, drives) if d["state"] == UG and not d.get("security", {}).get("fdeCapable")]
            old, new = r.sample(KEYS, 2)
            first = (["Tarnix", "-CreateSecurityKey", "-SecurityKey", old, "-KeyID", "Key1", a]
                     if not v.c.get("security", {}).get("keyAssigned") else
                     ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pair), "FDE", a])
            mid = r.choice([
                [lambda pools: ["quarnsim", "drive", "remove", pair[0]] + ctl,
                 lambda pools: ["quarnsim", "drive", "remove", pair[1]] + ctl,
                 lambda pools: ["Tarnix", "-ChangeSecurityKey", "-OldSecurityKey", r.choice(KEYS), "-SecurityKey",
                                r.choice(KEYS), "-KeyID", "Key%d" % r.randint(1, 3), a],
                 lambda pools: ["quarnsim", "drive", "insert", pair[0]] + ctl,
                 lambda pools: ["quarnsim", "drive", "insert", pair[1]] + ctl,
                 # The drives may be locked now: offered to a spare's place (one dedicated to an
                 # array of other drives, larger perhaps), a missing row, a JBOD.
                 lambda pools: ["Tarnix", "-PDHSP", "-Set"] + (["-Dedicated", "-Array%d" % r.randint(0, 2)]
                                                               if r.random() < 0.5 else []) + ["-PhysDrv[%s]" % pair[0], a],
                 lambda pools: ["Tarnix", "-PdReplaceMissing", "-PhysDrv[%s]" % pair[1], "-Array%d" % r.randint(0, 1),
                                "-row%d" % r.randint(0, 1), a],
                 lambda pools: ["Tarnix", "-PDMakeJBOD", "-PhysDrv[%s]" % pair[0], a]],
                [lambda pools: ["Tarnix", "-CfgLdDel", "-L" + str(max(pools["vds"] or [0])), a],
                 lambda pools: ["Tarnix", "-CfgLdAdd", "-r0[%s]" % pair[0], "-Force", a],
                 lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % pair[1], a]],
                [lambda pools: ["quarnsim", "drive", "remove", pair[0]] + ctl,
                 lambda pools: ["quarnsim", "drive", "remove", pair[1]] + ctl,
                 lambda pools: ["Tarnix", "-CfgLdDel", "-L" + str(max(pools["vds"] or [0])), a],
                 lambda pools: ["quarnsim", "drive", "insert", pair[0]] + ctl,
                 lambda pools: ["quarnsim", "drive", "insert", pair[1]] + ctl],
                [lambda pools: ["Tarnix", "-LDMakeSecure", "-L" + str(max(pools["vds"] or [0])), a]],
                # A drive that cannot encrypt offered to the secure mirror: a spare as it loses
                # a member, the lost row.
                [lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(plain, pools["good"]), a],
                 lambda pools: ["quarnsim", "drive", r.choice(["fail", "remove"]), pair[0]] + ctl, clock(60, 600),
                 lambda pools: ["Tarnix", "-PdReplaceMissing", "-PhysDrv[%s]" % some(plain, pools["good"]), "-Array%d"
                                % pools["array_of"].get(pair[1], 0), "-row0", a]],
            ])
            end = r.choice([
                [lambda pools: ["Tarnix", "-DestroySecurityKey", "-Force", a]],
                [lambda pools: ["Tarnix", "-DestroySecurityKey", "-Force", a],
                 lambda pools: ["Tarnix", "-CfgForeign", "-Import", a]],
                [lambda pools: ["quarnsim", "drive", "remove", pair[0]] + ctl,
                 lambda pools: ["quarnsim", "drive", "insert", pair[0]] + ctl],
                [lambda pools: ["Tarnix", "-ChangeSecurityKey", "-OldSecurityKey", new, "-SecurityKey", old,
                                "-KeyID", "Key1", a]],
            ])
            if first[1] == "-CreateSecurityKey":
                later(lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pair), "FDE", a])
            later(*(mid + end))
            return first

        def jbod():
            x = some(good)
            later(lambda pools: ["Tarnix", "-PDMakeJBOD", "-PhysDrv[%s]" % x, a],
                  lambda pools: ["Tarnix", "-AdpSetProp", "ENABLEEUG", str(r.randint(0, 1)), a],
                  lambda pools: ["quarnsim", "drive", "fail", some(pools["members"])] + ctl,
                  lambda pools: ["quarnsim", "drive", "remove", x] + ctl,
                  lambda pools: ["quarnsim", "drive", "insert", x] + ctl,
                  lambda pools: r.choice([["Tarnix", "-CfgEachDskRaid0", a], ["Tarnix", "-CfgAllFreeDrv", "-r0", a],
                                          ["quarnsim", "clock", "+600"]]))
            return ["Tarnix", "-AdpSetProp", "-EnableJBOD", "1", a]

        def cut_short(pools):
            """A copyback's source or destination lost part way, or its virtual drive deleted."""
            how = r.choice(["fail", "remove", "fail", "remove", "delete", "target", "stop", "other", "other",
                            "offline", "stop-target", "clear", "predict", "secure"])
            src = some(pools["sources"], pools["members"])
            if how == "offline":
                return ["Tarnix", "-PDOffline", "-PhysDrv[%s]" % r.choice([src, some(pools["copying"], [src])]), a]
            if how == "stop-target" and pools["copying"]:
                return ["Tarnix", "-PDCpyBk", "-Stop", "-PhysDrv[%s]" % some(pools["copying"]), a]
            if how == "clear":
                return ["Tarnix", "-CfgClr", "-Force", a]
            if how == "predict":
                return ["quarnsim", "drive", "predict", some(pools["copying"], pools["spares"])] + ctl
            if how == "secure":
                return ["Tarnix", "-LDMakeSecure", "-L%d" % pools["vd_of"].get(src, 0), a]
            if how == "stop-target":
                how = "stop"
            if how == "other":
                # Another member of its virtual drive lost (a RAID 0's takes its data).
                mates = [x for x, t in pools["vd_of"].items() if t == pools["vd_of"].get(src) and x != src]
                return ["quarnsim", "drive", "fail", some(mates, pools["members"])] + ctl
            if how == "stop" and pools["sources"]:
                return ["Tarnix", "-PDCpyBk", "-Stop", "-PhysDrv[%s]" % src, a]
            if how == "stop":
                how = "fail"
            if how == "delete":
                return ["Tarnix", "-CfgLdDel", "-L%d" % pools["vd_of"].get(src, 0), a]
            if how == "target":
                return ["quarnsim", "drive", r.choice(["remove", "fail"]), some(pools["copying"], pools["spares"])] + ctl
            return ["quarnsim", "drive", how, src] + ctl

        def smart():
            # A S.M.A.R.T alert on a member (or on the spare itself, which the copy then
            # avoids) with copyback on, cut short at a random share.
            spare = ["Tarnix", "-PDHSP", "-Set"]
            if arrays and r.random() < 0.3:
                spare += ["-Dedicated", "-Array%d" % r.choice(arrays)]
            flagged = r.random() < 0.25
            own = pick(good, 2) if len(good) >= 3 and r.random() < 0.4 else []
            later(*([lambda pools: ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % (r.choice([0, 0, 1]), ",".join(own)), a]]
                    if own else []),
                  lambda pools: spare + ["-PhysDrv[%s]" % some(pools["good"]), a],
                  *([lambda pools: ["quarnsim", "drive", "predict", some(pools["spares"])] + ctl,
                     lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(pools["good"]), a]]
                    if flagged else []),
                  lambda pools: ["quarnsim", "drive", "predict", some([x for x in own if x in pools["members"]],
                                                                      pools["members"])] + ctl,
                  clock(60, 300, 600, 1200, 1800, 3000), cut_short, clock(3600, 7200))
            return ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", a]

        def revert():
            # A revertible spare's copy back onto the lost member's replacement, cut short or not.
            later(lambda pools: ["quarnsim", "drive", "fail", some(pools["members"])] + ctl,
                  *([clock(3600, 7200, 8000)] if r.random() < 0.5 else []),
                  lambda pools: ["quarnsim", "drive", "replace", some(pools["bad"], pools["names"])] + ctl,
                  lambda pools: (["Tarnix", "-PdPrpRmv", "-PhysDrv[%s]" % some(pools["good"]), a] if r.random() < 0.4
                                 else ["quarnsim", "clock", "+%d" % r.choice([60, 600, 1800])]),
                  *([cut_short] if r.random() < 0.5 else []), clock(3600, 7000, 7200))
            return ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(good), a]

        def lower():
            # A migration that lowers redundancy beside a spare dedicated to its array, then
            # another array's loss.
            cands = [t for t, x in v.vds.items() if x["state"] == VD_OPTIMAL and len(x.get("arrays", [])) == 1
                     and x.get("raidLevel") in (1, 5, 6)]
            if not cands or not good:
                return create()
            t = r.choice(cands)
            ref, lv = v.vds[t]["arrays"][0], v.vds[t]["raidLevel"]
            rows = [pd_name(v.drives[dev]) for dev in v.arrays.get(ref, {}).get("drives", []) if dev in v.drives]
            words = ["Tarnix", "-LDRecon", "-Start", "-r%d" % (5 if lv == 6 and r.random() < 0.5 else 0)]
            if rows and (lv == 1 or lv == 5 and len(rows) > 3) and r.random() < 0.5:
                words += ["-Rmv", "-PhysDrv[%s]" % r.choice(rows)]
            later(lambda pools: words + ["-L%d" % t, a], clock(3600, 9000, 20000),
                  lambda pools: ["quarnsim", "drive", "fail", some([x for x in pools["members"] if x not in rows],
                                                                   pools["members"])] + ctl, clock(60, 600))
            return ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array%d" % ref, "-PhysDrv[%s]" % some(good), a]

        def secure_work():
            # -LDMakeSecure while a reconstruction or a rebuild of the virtual drive runs.
            fde = [n for n, d in zip(names, drives) if d["state"] == UG and d.get("security", {}).get("fdeCapable")]
            pair = (pick(fde, 2) + pick(good, 2) + ["252:0", "252:1"])[:2]
            rest = [lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pair), a]]
            if r.random() < 0.5:
                rest.append(lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([5, 6, 1]), "-Add",
                                           "-PhysDrv[%s]" % some([x for x in fde if x not in pair], pools["good"]),
                                           "-L%d" % max(pools["vds"] or [0]), a])
            else:
                rest += [lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(
                    [x for x in fde if x not in pair and x in pools["good"]], pools["good"]), a],
                         lambda pools: ["quarnsim", "drive", "fail", pair[0]] + ctl]
            rest += [clock(60, 300, 1200), lambda pools: ["Tarnix", "-LDMakeSecure", "-L%d" % max(pools["vds"] or [0]), a],
                     clock(3600, 20000)]
            if not v.c.get("security", {}).get("keyAssigned"):
                later(*rest)
                return ["Tarnix", "-CreateSecurityKey", "-SecurityKey", r.choice(KEYS), "-KeyID", "Key1", a]
            later(*rest[1:])
            return rest[0](None)

        def reseat():
            # A member reseated with automatic rebuild off, then on again.
            x = some(members)
            later(lambda pools: ["quarnsim", "drive", "remove", x] + ctl, clock(60, 600),
                  lambda pools: ["quarnsim", "drive", "insert", x] + ctl,
                  *([lambda pools: ["Tarnix", "-PdPrpRmv", "-PhysDrv[%s]" % x, a]] if r.random() < 0.3 else []),
                  *([lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(pools["good"]), a]]
                    if r.random() < 0.5 else []),
                  lambda pools: ["Tarnix", "-AdpAutoRbld", "-Enbl", a], clock(600, 3600, 7200))
            return ["Tarnix", "-AdpAutoRbld", "-Dsbl", a]

        def wipe():
            # A foreign, stale or spare drive cleared or erased, then what it carried asked for.
            erase = r.choice([lambda x: ["-PDInstantSecureErase", "-PhysDrv[%s]" % x, "-Force"],
                              lambda x: ["-PDClear", "-Start", "-PhysDrv[%s]" % x],
                              lambda x: ["-SecureErase", "Start", "Simple", "-PhysDrv[%s]" % x]])
            if any(d.get("security", {}).get("fdeCapable") for d in drives) and r.random() < 0.3:
                erase = lambda x: ["-PDInstantSecureErase", "-PhysDrv[%s]" % x, "-Force"]  # self-encrypting drives'
            kind = r.choice(["foreign", "foreign", "stale", "spare"])
            x = some(good if kind == "spare" else members)
            end = [lambda pools: ["Tarnix"] + erase(x) + [a], clock(60, 3600, 86400),
                   lambda pools: ["Tarnix", "-CfgForeign", r.choice(["-Import", "-Scan"]), a]]
            if kind == "spare":
                later(*end)
                return ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % x, a]
            tid = self.pools(ctrls[ci])["vd_of"].get(x, 0)
            gone = (lambda pools: ["Tarnix", "-CfgLdDel", "-L%d" % tid, a]) if r.random() < 0.6 \
                else (lambda pools: ["Tarnix", "-CfgClr", "-Force", a])
            later(*([gone] if kind == "foreign" else [clock(60, 600)]),
                  lambda pools: ["quarnsim", "drive", "insert", x] + ctl, *end)
            return ["quarnsim", "drive", "remove", x] + ctl

        def pauses():
            # A background initialisation or a check suspended and resumed.
            if len(good) >= 5 and r.random() < 0.5:
                later(lambda pools: ["Tarnix", "-LDBI", "-Suspend", "-L%d" % max(pools["vds"] or [0]), a], clock(60, 300),
                      lambda pools: ["Tarnix", "-LDBI", "-Resume", "-L%d" % max(pools["vds"] or [0]), a], clock(60, 600))
                return ["Tarnix", "-CfgLdAdd", "-r5[%s]" % ",".join(pick(good, 5)), a]
            cands = [t for t, x in v.vds.items() if x["state"] == VD_OPTIMAL and x.get("raidLevel") in (1, 5, 6, 10, 50, 60)]
            idle = [t for t in cands if str(t) in checkable]
            t = str(r.choice(idle or cands)) if cands else vd()
            later(lambda pools: ["Tarnix", "-LDCC", "-Suspend", "-L" + t, a], clock(30, 60, 300),
                  lambda pools: ["Tarnix", "-LDCC", r.choice(["-Resume", "-Resume", "-Abort"]), "-L" + t, a], clock(60, 600))
            return ["Tarnix", "-LDCC", "-Start", "-force", "-L" + t, a]

        def travel():
            # An array's drives moved to the other controller, imported (and reconstructed)
            # there, and moved back.
            o = elsewhere
            tids = [t for t, x in v.vds.items() if len(x.get("arrays", [])) == 1]
            if not tids:
                return create()
            t = r.choice(tids)
            rows = [pd_name(v.drives[dev]) for dev in v.arrays.get(v.vds[t]["arrays"][0], {}).get("drives", [])
                    if dev in v.drives]
            moved = rows if r.random() < 0.7 else rows[:1]
            there = []
            for x in moved:
                there += [(o, lambda pools, x=x: ["quarnsim", "drive", "remove", x, "--controller", str(o)]),
                          lambda pools, x=x: ["quarnsim", "drive", "move", x, "--to", str(o)] + ctl]
            there.append((o, lambda pools: ["Tarnix", "-CfgForeign", r.choice(["-Import", "-Import", "-Scan"]), "-a%d" % o]))
            if r.random() < 0.4:
                there += [(o, lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([5, 0, 6]), "-Add",
                                             "-PhysDrv[%s]" % some(pools["good"]), "-L%d" % max(pools["vds"] or [0]),
                                             "-a%d" % o]), clock(600, 3600, 86400)]
            elif r.random() < 0.5:
                there.append(clock(60, 3600))
            back = [lambda pools, x=x: ["quarnsim", "drive", "move", x, "--to", str(ci), "--controller", str(o)]
                    for x in moved if r.random() < 0.8]
            later(*(there[1:] + back + [lambda pools: ["Tarnix", "-CfgForeign", r.choice(["-Scan", "-Import"]), a],
                                        clock(60, 3600)]))
            return there[0][1](None)

        def fit():
            words = ["Tarnix", "-PDHSP", "-Set"]
            if r.random() < 0.7:
                words += ["-Dedicated", "-Array%d" % (r.choice(arrays) if arrays else 0)]
            if r.random() < 0.5:
                words.append("-EnclAffinity")
            x = some(good)

            def source(pools, act):
                # The drive the spare rebuilds from (a mirror's other member) pulled and put back.
                mates = [n for n, t in pools["vd_of"].items() if t == pools["vd_of"].get(x, -1) and n != x]
                return ["quarnsim", "drive", act, mates[0]] + ctl if len(mates) == 1 else None
            back = [clock(30, 60), lambda pools: source(pools, "remove"), clock(60, 600),
                    lambda pools: source(pools, "insert"), clock(60, 600), clock(600, 3600), clock(600, 3600)] \
                if r.random() < 0.4 else []
            later(lambda pools: ["quarnsim", "drive", "fail", some(pools["members"])] + ctl, clock(60, 600)
                  if not back else clock(1, 30), *back)
            return words + ["-PhysDrv[%s]" % x, a]

        def several():
            chosen = pick(good, r.choice([2, 3]))
            level = 1 if len(chosen) == 2 else 5
            later(lambda pools: ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % (level, ",".join(chosen)), "-sz10240", a],
                  lambda pools: ["quarnsim", "drive", "fail", r.choice(chosen or ["252:0"])] + ctl)
            return ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % (level, ",".join(chosen)), "-sz10240", a]

        def patrol():
            later(lambda pools: ["Tarnix", "-AdpPR", "-Start", a], clock(60, 300),
                  *([lambda pools: ["Tarnix", "-AdpPR", "-Suspend", a], clock(60, 300),
                     lambda pools: ["Tarnix", "-AdpPR", "-Resume", a]] if r.random() < 0.5 else []),
                  lambda pools: ["Tarnix", "-AdpPR", r.choice(["-Dsbl", "-Stop", "-Dsbl"]), a])
            return ["Tarnix", "-AdpPR", r.choice(["-EnblMan", "-EnblAuto"]), a]

        def whole_clock():
            # A time from the whole range the tool parses, on one controller of several: the
            # ends of the firmware's 32-bit seconds since 2000, a leap day or a day that is none,
            # past them; then the clock moves, steps and running, and something logs an event.
            day, hour = r.choice([
                ("19991231", "23:59:59"), ("19990101", "00:00:00"), ("20000101", "00:00:00"), ("20000229", "12:00:00"),
                ("21000228", "23:00:00"), ("21000229", "12:00:00"), ("21000229", "00:00:00"), ("20960229", "12:00:00"),
                ("20960228", "23:00:00"), ("21360207", "06:28:15"), ("21350728", "02:07:59"), ("21350728", "02:08:00"),
                ("21360207", "06:00:00"), ("21360207", "06:28:16"), ("21360208", "00:00:00"), ("21400101", "00:00:00"),
                ("21500101", "00:00:00"), ("21620101", "00:00:00"), ("22000101", "00:00:00"), ("99991231", "23:59:59"),
                ("20991231", "23:59:00"), ("20380119", "03:14:07")])
            later(clock(60, 3600, 86400),
                  lambda pools: ["quarnsim", "drive", "predict", some(pools["names"])] + ctl,
                  *([lambda pools: ["quarnsim", "clock", "run", "--speed", "1"],
                     lambda pools: ["Tarnix", "-AdpGetTime", a],
                     lambda pools: ["quarnsim", "clock", "stop"]] if r.random() < 0.3 else []),
                  clock(60, 86400 * 2), lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(pools["good"]), a],
                  lambda pools: ["Tarnix", "-AdpSetTime", time.strftime("%Y%m%d", time.gmtime(
                      state.get("clock", 1767603600))), "12:00:00", a])
            return ["Tarnix", "-AdpSetTime", day, hour, a]

        def home():
            # Drives moved to another controller and straight back, not imported: a member, a
            # reconstruction's added drive part way, a global or dedicated spare (hot spares
            # restored on insertion or not); then a member lost.
            o = elsewhere
            kind = r.choice(["member", "added", "spare", "dedicated"])
            steps = []
            if kind == "added":
                t = max(vds) if vds else 0
                x = some(good)
                steps = [lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([5, 0, 6]), "-Add",
                                        "-PhysDrv[%s]" % x, "-L%d" % t, a], clock(60, 600, 2000)]
            elif kind in ("spare", "dedicated"):
                x = some(good)
                steps = [lambda pools: ["Tarnix", "-AdpSetProp", "RstrHotSpareOnInsert", str(r.randint(0, 1)), a],
                         lambda pools: ["Tarnix", "-PDHSP", "-Set"] + (
                             ["-Dedicated", "-Array%d" % (r.choice(arrays) if arrays else 0)] if kind == "dedicated" else [])
                         + ["-PhysDrv[%s]" % x, a]]
            else:
                x = some(members)
            steps += [(o, lambda pools: ["quarnsim", "drive", "remove", x, "--controller", str(o)]),
                      lambda pools: ["quarnsim", "drive", "move", x, "--to", str(o)] + ctl,
                      *([clock(60, 600)] if r.random() < 0.4 else []),
                      lambda pools: ["quarnsim", "drive", "move", x, "--to", str(ci), "--controller", str(o)],
                      clock(60, 3600, 60000), lambda pools: ["quarnsim", "drive", "fail", some(
                          [m for m in pools["members"] if m != x], pools["members"])] + ctl, clock(3600, 30000)]
            later(*steps[1:])
            return steps[0](None) if not isinstance(steps[0], tuple) else steps[0][1](None)

        def revert_beside():
            # A revertible spare's row, its lost member replaced while a check, an initialisation
            # or a reconstruction runs on the VD; then the VD deleted or cleared and new ones made
            # on the array numbers again.
            pair = pick(good, 3)
            if len(pair) < 3:
                return create()
            work = r.choice([
                lambda pools: ["Tarnix", "-LDCC", "-Start", "-force", "-L%d" % max(pools["vds"] or [0]), a],
                lambda pools: ["Tarnix", "-LDInit", "-Start", "-L%d" % max(pools["vds"] or [0]), a],
                lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([1, 5, 0]), "-Add", "-PhysDrv[%s]"
                               % some(pools["good"]), "-L%d" % max(pools["vds"] or [0]), a]])
            after = r.choice([[], [lambda pools: ["Tarnix", "-CfgLdDel", "-L%d" % max(pools["vds"] or [0]), a]],
                              [lambda pools: ["Tarnix", "-CfgClr", "-Force", a]]])
            if after:
                after += [lambda pools: ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % (r.choice([0, 1]), ",".join(
                    pick(pools["good"] + pools["members"][-1:], r.choice([1, 2])))), a], clock(60, 20000)]
            later(lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % pair[2], a],
                  lambda pools: ["quarnsim", "drive", "fail", pair[0]] + ctl, clock(4000, 8000),
                  work, lambda pools: ["quarnsim", "drive", "replace", pair[0]] + ctl, clock(60, 600),
                  *after, clock(3600, 100000), clock(3600, 100000))
            return ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pair[:2]), a]

        def import_stale():
            # A mirror whose first drive out is stale, its configuration cleared (or its drives
            # moved to another controller), imported with automatic rebuild off (a spare set
            # meanwhile at times), then on again; or, with emergency spares on, the stale drive
            # present at a clear.
            pair = pick(good, 2)
            if len(pair) < 2:
                return create()
            x, y = pair
            o = elsewhere if len(ctrls) > 1 and r.random() < 0.5 else ci
            ao, co = "-a%d" % o, ([] if o == 0 else ["--controller", str(o)])
            if r.random() < 0.3:
                later(lambda pools: ["quarnsim", "drive", "remove", x] + ctl, clock(60),
                      lambda pools: ["quarnsim", "drive", "remove", y] + ctl, lambda pools: ["quarnsim", "drive", "insert", x] + ctl,
                      lambda pools: r.choice([["Tarnix", "-CfgClr", "-Force", a], ["Tarnix", "-CfgLdDel", "-L%d" % pools[
                          "vd_of"].get(x, 0), a]]), lambda pools: ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", a],
                      lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pick(pools["good"], 2)), a],
                      lambda pools: ["quarnsim", "drive", "fail", some(pools["members"])] + ctl, clock(3600),
                      lambda pools: ["quarnsim", "drive", "insert", y] + ctl,
                      lambda pools: ["Tarnix", "-CfgForeign", "-Import", a], clock(3600))
                return ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pair), a]
            if o == ci:
                away = [lambda pools: ["quarnsim", "drive", "remove", x] + ctl, clock(60),
                        lambda pools: ["quarnsim", "drive", "remove", y] + ctl, lambda pools: ["Tarnix", "-CfgClr", "-Force", a],
                        lambda pools: ["quarnsim", "drive", "insert", x] + ctl,
                        lambda pools: ["quarnsim", "drive", "insert", y] + ctl]
            else:
                away = [(o, lambda pools: ["quarnsim", "drive", "remove", x] + co),
                        lambda pools: ["quarnsim", "drive", "move", x, "--to", str(o)] + ctl, clock(60),
                        (o, lambda pools: ["quarnsim", "drive", "remove", y] + co),
                        lambda pools: ["quarnsim", "drive", "move", y, "--to", str(o)] + ctl]
            later(*away, (o, lambda pools: ["Tarnix", "-AdpAutoRbld", "-Dsbl", ao]),
                  *([(o, lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(pools["good"]), ao])]
                    if r.random() < 0.4 else []),
                  (o, lambda pools: ["Tarnix", "-CfgForeign", "-Import", ao]),
                  (o, lambda pools: ["Tarnix", "-AdpAutoRbld", "-Enbl", ao]), clock(3600, 100000), clock(3600, 100000))
            return ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pair), a]

        def excluded():
            # The check schedule's excluded VDs, then deletions and new VDs on their numbers.
            t = str(r.choice(vds)) if vds else "0"
            later(lambda pools: ["Tarnix", "-CfgLdDel", "-L" + t, a],
                  lambda pools: ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % (r.choice([0, 1]), ",".join(pick(pools["good"], 2))), a],
                  lambda pools: ["Tarnix", "-AdpCcSched", "-Info", a])
            return ["Tarnix", "-AdpCcSched", "-ModeSeq", "-ExcludeLD", "-L" + (t if r.random() < 0.7 else ",".join(
                str(x) for x in (vds or [0]))), a]

        def set_time():
            t = state.get("clock", 1767603600)
            later(clock(3600, 21600, 86400),
                  lambda pools: ["Tarnix", "-AdpSetTime", time.strftime("%Y%m%d", time.gmtime(t + 86400 * r.randint(0, 30))),
                                 "%02d:00:00" % r.randint(0, 23), a],
                  clock(3600, 21600, 86400 * 7))
            return ["Tarnix", "-AdpSetTime", time.strftime("%Y%m%d", time.gmtime(t)), "%02d:00:00" % r.randint(0, 23), a]

        def locked():
            # A secured drive pulled while the key changes comes back locked: offered to a
            # lost row of larger drives, a spare's place, a clear, a JBOD, a reconstruction.
            usable = [n for n, d in zip(names, drives) if d["state"] == UG and not d.get("foreign") and not d.get(
                "preparedForRemoval") and not d.get("security", {}).get("locked")]
            fde = [n for n, d in zip(names, drives) if n in usable and d.get("security", {}).get("fdeCapable")]
            if len(fde) < 2 or len(usable) < 4:
                return create()
            size = {n: d.get("coercedBlocks", 0) for n, d in zip(names, drives)}
            x = min(fde, key=lambda n: (size[n], r.random()))
            mate = r.choice([n for n in fde if n != x])
            big = sorted((n for n in usable if n not in (x, mate)), key=lambda n: (-size[n], r.random()))[:2]
            old = self.keys.get(ci, r.choice(KEYS))
            new = r.choice([k for k in KEYS if k != old])
            # The lost row of the larger drives' mirror first, then two of the rest.
            offers = [lambda pools: ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array%d" % pools["array_of"].get(
                          big[0], 0), "-PhysDrv[%s]" % x, a],
                      lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % x, a],
                      lambda pools: ["Tarnix", "-PDClear", "-Start", "-PhysDrv[%s]" % x, a],
                      lambda pools: ["Tarnix", "-PDMakeJBOD", "-PhysDrv[%s]" % x, a],
                      lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r1", "-Add", "-PhysDrv[%s]" % x, "-L%d"
                                     % pools["vd_of"].get(big[0], 0), a]]
            r.shuffle(offers)
            offers[:0] = [lambda pools: (lambda gap: ["Tarnix", "-PdReplaceMissing", "-PhysDrv[%s]" % x, "-Array%d" % gap[0],
                                                      "-row%d" % gap[1], a])(next(
                (g for g in pools["gaps"] if g[0] == pools["array_of"].get(big[0])), (0, 1)))]
            rest = [lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join([x, mate]), "FDE", a],
                    lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(big), a],
                    lambda pools: ["quarnsim", "drive", "remove", x] + ctl,
                    lambda pools: ["Tarnix", "-ChangeSecurityKey", "-OldSecurityKey", old, "-SecurityKey", new,
                                   "-KeyID", "Key1", a],
                    lambda pools: ["quarnsim", "drive", "insert", x] + ctl,
                    lambda pools: ["quarnsim", "drive", "remove", big[-1]] + ctl] + offers[:3] + [
                    lambda pools: ["quarnsim", "drive", "insert", big[-1]] + ctl, clock(60, 3600)]
            if not v.c.get("security", {}).get("keyAssigned"):
                later(*rest)
                return ["Tarnix", "-CreateSecurityKey", "-SecurityKey", old, "-KeyID", "Key1", a]
            later(*rest[1:])
            return rest[0](None)

        def emergency():
            # Emergency spares on: a member lost beside free drives (smaller ones among them),
            # or a stale member waiting beside another array's loss.
            mirrors = [ref for ref, arr in v.arrays.items() if len(arr.get("drives", [])) >= 2 and all(
                dev in v.drives for dev in arr["drives"]) and v.vds_of_array(ref) and all(
                x["state"] == VD_OPTIMAL and x.get("raidLevel") in (1, 5, 6, 10) for x in v.vds_of_array(ref))]
            steps = [lambda pools: ["quarnsim", "drive", r.choice(["fail", "remove"]), some(pools["members"])] + ctl,
                     clock(60, 600, 3600)]
            size = {n: d.get("coercedBlocks", 0) for n, d in zip(names, drives)}
            free = sorted((n for n, d in zip(names, drives) if d["state"] == UG and not d.get("foreign") and not d.get(
                "preparedForRemoval") and not d.get("security", {}).get("locked")), key=lambda n: (size[n], r.random()))
            made, other = [], []
            if (mirrors or len(free) >= 4) and r.random() < 0.6:
                if mirrors and (len(free) < 4 or r.random() < 0.5):
                    # The smallest drives' array, its smallest member the stale one: the first
                    # choice of an emergency spare that took no heed of what it carries.
                    least = min(min(size[pd_name(v.drives[dev])] for dev in v.arrays[ref]["drives"]) for ref in mirrors)
                    ref = r.choice([ref for ref in mirrors if min(
                        size[pd_name(v.drives[dev])] for dev in v.arrays[ref]["drives"]) == least])
                    rows = sorted((pd_name(v.drives[dev]) for dev in v.arrays[ref]["drives"]),
                                  key=lambda n: (size[n], r.random()))
                else:
                    # Two new mirrors, the smallest free drives in the first.
                    rows, other = free[:2], r.sample(free[2:], 2)
                    made = [lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(rows), a],
                            lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(other), a]]
                x, y = rows[0], r.choice(rows[1:])
                both = r.random() < 0.6
                steps = made + [lambda pools: ["Tarnix", "-AdpAutoRbld", "-Dsbl", a],
                         lambda pools: ["quarnsim", "drive", "remove", x] + ctl, clock(60, 600),
                         *([lambda pools: ["quarnsim", "drive", "remove", y] + ctl] if both else []),
                         lambda pools: ["quarnsim", "drive", "insert", x] + ctl,
                         lambda pools: ["Tarnix", "-AdpAutoRbld", "-Enbl", a],
                         lambda pools: ["quarnsim", "drive", "fail", some(other or [m for m in pools["members"] if m not in rows],
                                                                          pools["members"])] + ctl, clock(60, 600),
                         *([lambda pools: ["quarnsim", "drive", "insert", y] + ctl, clock(600, 3600)] if both else [])]
            later(*steps, *([lambda pools: ["Tarnix", "-AdpSetProp", "ENABLEEUG", "0", a]] if r.random() < 0.5 else []))
            return ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", a]

        def scatter():
            # Every drive of an array moved to another controller in an order drawn, one pulled
            # from it earlier among them (a spare taking its row meanwhile, moved last); then the
            # foreign configuration there scanned, previewed or imported.
            o = elsewhere
            tids = [t for t, x in v.vds.items() if len(x.get("arrays", [])) == 1 and x["arrays"][0] in v.arrays]
            if not tids:
                return create()
            t = r.choice(tids)
            rows = [pd_name(v.drives[dev]) for dev in v.arrays[v.vds[t]["arrays"][0]].get("drives", []) if dev in v.drives]
            if not rows:
                return create()
            order = r.sample(rows, len(rows))
            steps = []
            if rows and r.random() < 0.7:
                first = r.choice(rows)
                steps += ([lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % some(pools["good"]), a]]
                          if r.random() < 0.6 else []) + [lambda pools: ["quarnsim", "drive", "remove", first] + ctl,
                                                          clock(60, 3600, 100000)]
            for x in order:
                steps += [lambda pools, x=x: ["quarnsim", "drive", "remove", x, "--controller", str(o)],
                          lambda pools, x=x: ["quarnsim", "drive", "move", x, "--to", str(o)] + ctl]
                if r.random() < 0.3:
                    steps.append(clock(60, 600))
            box = [None]

            def rest(pools):
                # A drive of the virtual drive still here (the spare that took a row).
                left = [n for n, tt in pools["vd_of"].items() if tt == t and n not in order]
                box[0] = left[0] if left else None
                return box[0] and ["quarnsim", "drive", "remove", box[0], "--controller", str(o)]
            steps += [rest, lambda pools: box[0] and ["quarnsim", "drive", "move", box[0], "--to", str(o)] + ctl,
                      (o, lambda pools: ["Tarnix", "-CfgForeign", r.choice(["-Scan", "-Preview", "-Import"]), "-a%d" % o]),
                      clock(60, 3600)]
            later(*steps[1:])
            return steps[0](self.pools(ctrls[ci]))

        def spare_trip():
            # A revertible spare rebuilds a lost member's row; while its rebuild runs or its row owes
            # the copy back, it is pulled and put back, moved away and back or for good, or taken
            # offline and online; the failed slot refilled (or the failed drive made good) before or
            # after it leaves.
            chosen = pick(good, 4)
            if len(chosen) < 4:
                return create()
            x, y, z, sp = chosen
            o = elsewhere
            trip = r.choice(["reseat", "offline"] + (["home", "away"] if o != ci else []))
            go = {"reseat": [lambda pools: ["quarnsim", "drive", "remove", sp] + ctl, clock(60, 600),
                             lambda pools: ["quarnsim", "drive", "insert", sp] + ctl],
                  "offline": [lambda pools: ["Tarnix", "-PDOffline", "-PhysDrv[%s]" % sp, a],
                              lambda pools: ["Tarnix", "-PDOnline", "-PhysDrv[%s]" % sp, a]],
                  "home": [lambda pools: ["Tarnix", "-AdpSetProp", "RstrHotSpareOnInsert", str(r.randint(0, 1)), a],
                           lambda pools: ["quarnsim", "drive", "remove", sp, "--controller", str(o)],
                           lambda pools: ["quarnsim", "drive", "move", sp, "--to", str(o)] + ctl, clock(60, 600),
                           lambda pools: ["quarnsim", "drive", "move", sp, "--to", str(ci), "--controller", str(o)]],
                  "away": [lambda pools: ["quarnsim", "drive", "remove", sp, "--controller", str(o)],
                           lambda pools: ["quarnsim", "drive", "move", sp, "--to", str(o)] + ctl]}[trip]
            fill = r.choice([lambda pools: ["quarnsim", "drive", "replace", x] + ctl,
                             lambda pools: ["Tarnix", "-PDMakeGood", "-PhysDrv[%s]" % x, a]])
            made = r.choice([["-r1[%s,%s]" % (x, y)], ["-r5[%s,%s,%s]" % (x, y, z)]])
            steps = [lambda pools: ["Tarnix", "-CfgLdAdd"] + made + [a],
                     lambda pools: ["Tarnix", "-PDHSP", "-Set"] + (["-Dedicated", "-Array%d" % pools["array_of"].get(
                         x, 0)] if r.random() < 0.4 else []) + ["-PhysDrv[%s]" % sp, a],
                     lambda pools: ["quarnsim", "drive", "fail", x] + ctl, clock(60, 600, 4000, 8000, 20000)]
            steps += [fill] + go if r.random() < 0.4 else go + [fill]
            later(*steps[1:], clock(3600, 100000), clock(3600, 100000))
            return steps[0](self.pools(ctrls[ci]))

        def dedicated_delete():
            # A spare dedicated to two arrays holds a row of one while the other is deleted; the
            # lost member replaced, then a new array on the freed number loses a member.
            g = pick(good, 5)
            if len(g) < 5:
                return create()
            g += g[2:4]  # the deleted mirror's drives make the new one
            later(lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (g[2], g[3]), a],
                  lambda pools: ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array%d,%d" % (
                      pools["array_of"].get(g[0], 0), pools["array_of"].get(g[2], 1)), "-PhysDrv[%s]" % g[4], a],
                  lambda pools: ["quarnsim", "drive", "fail", g[0]] + ctl, clock(60, 600, 4000),
                  lambda pools: ["Tarnix", "-CfgLdDel", "-L%d" % pools["vd_of"].get(g[2], 1), a],
                  lambda pools: ["quarnsim", "drive", "replace", g[0]] + ctl, clock(4000, 8000),
                  lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (g[5], g[6]), a],
                  lambda pools: ["quarnsim", "drive", "fail", g[5]] + ctl, clock(60, 4000))
            return ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (g[0], g[1]), a]

        def added_trip():
            # A reconstruction's added drive pulled and put back, or moved away and back, while
            # automatic rebuild is off; then on again.
            tids = [t for t, x in v.vds.items() if x["state"] == VD_OPTIMAL and len(x.get("arrays", [])) == 1]
            x, o = some(good), elsewhere
            start = lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([5, 5, 6, 0]), "-Add", "-PhysDrv[%s]" % x,
                                   "-L%d" % (r.choice(tids) if tids else max(pools["vds"] or [0])), a]
            # None such: a new mirror to grow.
            first = [] if tids and r.random() < 0.7 else [
                lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(pick([n for n in good if n != x], 2)), a]]
            trip = [lambda pools: ["quarnsim", "drive", "remove", x] + ctl, clock(60, 600),
                    lambda pools: ["quarnsim", "drive", "insert", x] + ctl]
            if o != ci and r.random() < 0.5:
                trip = [lambda pools: ["quarnsim", "drive", "remove", x, "--controller", str(o)],
                        lambda pools: ["quarnsim", "drive", "move", x, "--to", str(o)] + ctl,
                        lambda pools: ["quarnsim", "drive", "move", x, "--to", str(ci), "--controller", str(o)]]
            steps = first + [start, clock(1, 60, 600), lambda pools: ["Tarnix", "-AdpAutoRbld", "-Dsbl", a], *trip,
                             lambda pools: ["Tarnix", "-AdpAutoRbld", "-Enbl", a], clock(3600, 100000)]
            later(*steps[1:])
            return steps[0](self.pools(ctrls[ci]))

        # The free drives that may take a row, and their sizes and kinds.
        size = {n: d.get("coercedBlocks", 0) for n, d in zip(names, drives)}
        kind_of = {n: (d.get("interface"), d.get("media")) for n, d in zip(names, drives)}
        usable = [n for n, d in zip(names, drives) if d["state"] == UG and not d.get("foreign") and not d.get(
            "preparedForRemoval") and not d.get("security", {}).get("locked")]

        def make_room(chain):
            # Too few free drives for the chain: the configuration cleared first, the chain drawn next.
            if not v.vds or self.again is not None:
                self.again = None
                return create()
            self.again = (ci, chain)
            return ["Tarnix", "-CfgClr", "-Force", a]

        def check_beside():
            # A check beside an initialisation or a reconstruction on one Optimal VD, or either
            # of those beside a check: the second refused with the first's status.
            cands = [t for t, x in v.vds.items() if x["state"] == VD_OPTIMAL and x.get("raidLevel") in (1, 5, 6)
                     and len(x.get("arrays", [])) == 1 and not any(op.get("target") == t for op in v.ops)]
            pair = pick(good, 2)
            t = r.choice(cands) if cands and r.random() < 0.6 else None
            # Or a new RAID 5 of five, whose background initialisation starts by itself.
            five = pick(good, 5) if len(good) >= 5 and r.random() < 0.3 else None
            if five:
                t, pair = None, five
            if not pair:
                return create()
            tid = (lambda pools: "-L%d" % t) if t is not None else (lambda pools: "-L%d" % pools["vd_of"].get(pair[0], 0))
            # A copy by hand from one of its members onto a free drive that fits it.
            copy = lambda pools: (lambda src: ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[%s,%s]" % (src, some(
                [n for n in pools["good"] if size.get(n, 0) >= size.get(src, 0)], pools["good"])), a])(
                some([n for n, tt in pools["vd_of"].items() if "-L%d" % tt == tid(pools)], pools["members"]))
            works = {"cc": lambda pools: ["Tarnix", "-LDCC", "-Start", "-force", tid(pools), a],
                     "copy": copy,
                     "init": lambda pools: ["Tarnix", "-LDInit", "-Start"] + (["-full"] if r.random() < 0.5 else [])
                     + [tid(pools), a],
                     "recon": lambda pools: ["Tarnix", "-LDRecon", "-Start"] + r.choice([
                         ["-r5", "-Add", "-PhysDrv[%s]" % some(pools["good"])], ["-r0"]]) + [tid(pools), a]}
            if five:
                first = "bgi"
                second = r.choice(["copy", "copy", "cc", "init", "recon"])
            else:
                first = r.choice(["cc", "cc", "init", "recon", "copy"])
                second = r.choice(["init", "recon", "copy"]) if first == "cc" else r.choice(
                    ["cc", "copy"] if first != "copy" else ["cc", "init", "recon"])
            works["bgi"] = lambda pools: ["quarnsim", "clock", "+%d" % r.choice([1, 30, 60])]
            steps = [works[first], works[second]]
            if r.random() < 0.4:
                steps.append(works[r.choice([k for k in works if k not in (first, second)] or [second])])
            later(*steps, *([lambda pools: ["Tarnix", "-LDCC", "-Abort", tid(pools), a]] if r.random() < 0.3 else []),
                  clock(60, 600, 3600))
            if t is None:
                return ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % (5 if five else 1, ",".join(pair)), a]
            return self.plan.pop(0)[1](self.pools(ctrls[ci]))

        def secure_copy():
            # A copy of a secure mirror's member: by hand, on a S.M.A.R.T alert onto a spare, or a
            # revertible spare's copy back onto the new drive in the failed member's slot.
            fde = [n for n in usable if v.drives[next(k for k, d in v.drives.items() if pd_name(d) == n)].get(
                "security", {}).get("fdeCapable")]
            if len(fde) < 3:
                return make_room("secure_copy")
            x, y, z = r.sample(fde, 3)
            how = r.choice([
                [lambda pools: ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[%s,%s]" % (x, z), a], clock(60, 600)],
                [lambda pools: ["Tarnix", "-AdpSetProp", "SMARTCpyBkEnbl", "1", a],
                 lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % z, a],
                 lambda pools: ["quarnsim", "drive", "predict", x] + ctl, clock(300, 600, 3600)],
                [lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % z, a],
                 lambda pools: ["quarnsim", "drive", "fail", x] + ctl, clock(4000, 8000),
                 lambda pools: ["quarnsim", "drive", "replace", x] + ctl, clock(60, 600)]])
            steps = [lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (x, y), "FDE", a]] + how + [clock(3600, 20000)]
            if not v.c.get("security", {}).get("keyAssigned"):
                later(*steps)
                return ["Tarnix", "-CreateSecurityKey", "-SecurityKey", r.choice(KEYS), "-KeyID", "Key1", a]
            later(*steps[1:])
            return steps[0](None)

        def outgrown():
            # A dedicated spare of the smallest members' size beside a RAID 6 whose smallest
            # member a reconstruction takes out (to a RAID 5 of the larger rest): the spare is
            # then smaller than every member and serves it no more; then a member lost.
            free = sorted(usable, key=lambda n: (size[n], r.random()))
            small = [n for n in free if size[n] == size[free[0]]] if free else []
            big = [n for n in free if size[n] > size[free[0]] and kind_of[n] == kind_of[free[0]]] if free else []
            if len(small) < 2 or len(big) < 3:
                return make_room("outgrown")
            x, sp = small[:2]
            rows = [x] + r.sample(big, 3)
            r.shuffle(rows)
            later(lambda pools: ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array%d" % pools["array_of"].get(x, 0),
                                 "-PhysDrv[%s]" % sp, a],
                  lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r5", "-Rmv", "-PhysDrv[%s]" % x, "-L%d"
                                 % pools["vd_of"].get(rows[-1] if rows[-1] != x else rows[0], 0), a],
                  clock(3600, 20000, 100000), clock(3600, 100000),
                  lambda pools: ["quarnsim", "drive", "fail", r.choice([n for n in rows if n != x])] + ctl, clock(60, 3600))
            return ["Tarnix", "-CfgLdAdd", "-r6[%s]" % ",".join(rows), a]

        def locked_row():
            # A locked drive offered for a row it fits: an emergency spare's (the smallest free
            # drive, ENABLEEUG on), a missing row's, a new VD's, a reconstruction's, a spare's.
            fde = [n for n in usable if v.drives[next(k for k, d in v.drives.items() if pd_name(d) == n)].get(
                "security", {}).get("fdeCapable")]
            if len(fde) < 2 or len(usable) < 4:
                return make_room("locked_row")
            x = min(fde, key=lambda n: (size[n], r.random()))
            mate = r.choice([n for n in fde if n != x])
            rest = sorted((n for n in usable if n not in (x, mate) and kind_of[n] == kind_of[x]),
                          key=lambda n: (size[n] > size[x], -size[n] if size[n] <= size[x] else size[n], r.random()))[:2]
            if len(rest) < 2:
                return make_room("locked_row")
            old = self.keys.get(ci, r.choice(KEYS))
            new = r.choice([k for k in KEYS if k != old])
            offers = [[lambda pools: ["quarnsim", "drive", "fail", rest[0]] + ctl, clock(60, 600)],
                      [lambda pools: ["quarnsim", "drive", "remove", rest[0]] + ctl,
                       lambda pools: ["Tarnix", "-PdReplaceMissing", "-PhysDrv[%s]" % x, "-Array%d" % next(
                           (g[0] for g in pools["gaps"] if g[0] == pools["array_of"].get(rest[1])), 0), "-row%d" % next(
                           (g[1] for g in pools["gaps"] if g[0] == pools["array_of"].get(rest[1])), 0), a]],
                      [lambda pools: ["Tarnix", "-CfgLdAdd", "-r0[%s]" % x, a]],
                      [lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[%s]" % x, "-L%d"
                                      % pools["vd_of"].get(rest[1], 0), a]],
                      [lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % x, a],
                       lambda pools: ["quarnsim", "drive", "fail", rest[0]] + ctl]]
            r.shuffle(offers)
            steps = [lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (x, mate), "FDE", a],
                     lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(rest), a],
                     lambda pools: ["quarnsim", "drive", "remove", x] + ctl,
                     lambda pools: ["Tarnix", "-ChangeSecurityKey", "-OldSecurityKey", old, "-SecurityKey", new,
                                    "-KeyID", "Key1", a],
                     lambda pools: ["quarnsim", "drive", "insert", x] + ctl,
                     lambda pools: ["Tarnix", "-AdpSetProp", "ENABLEEUG", str(int(r.random() < 0.7)), a]]
            steps += [s for o in offers[:2] for s in o] + [clock(60, 3600)]
            if not v.c.get("security", {}).get("keyAssigned"):
                later(*steps)
                return ["Tarnix", "-CreateSecurityKey", "-SecurityKey", old, "-KeyID", "Key1", a]
            later(*steps[1:])
            return steps[0](None)

        def dedicated_elsewhere():
            # A spare dedicated to one array beside another array's loss (emergency spares on or
            # off): it stays a spare, and takes its own array's row when that is lost.
            g = pick(usable if len(usable) >= 5 else good, 5)
            if len(g) < 5:
                return create()
            later(lambda pools: ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % ((1, "%s,%s" % (g[2], g[3])) if r.random() < 0.7
                                                                     else (0, g[2])), a],
                  lambda pools: ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array%d" % pools["array_of"].get(g[0], 0),
                                 "-PhysDrv[%s]" % g[4], a],
                  lambda pools: ["Tarnix", "-AdpSetProp", "ENABLEEUG", str(int(r.random() < 0.4)), a],
                  lambda pools: ["quarnsim", "drive", r.choice(["fail", "remove"]), g[2]] + ctl, clock(60, 600),
                  *([lambda pools: ["Tarnix", "-AdpAutoRbld", r.choice(["-Dsbl", "-Enbl"]), a]] if r.random() < 0.3 else []),
                  lambda pools: ["quarnsim", "drive", "fail", g[0]] + ctl, clock(600, 4000))
            return ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (g[0], g[1]), a]

        def emergency_beside():
            # Emergency spares on beside a free drive that carries a configuration (its array
            # deleted while it was out, or another controller's) that is the smallest that fits:
            # a member of another array lost; then the foreign configuration imported or cleared.
            free = sorted(usable, key=lambda n: (size[n], r.random()))
            if len(free) < 3:
                return make_room("emergency_beside")
            m, n = free[:2]
            x = next((f for f in free[2:] if kind_of[f] == kind_of[m]), None)
            if x is None:
                return create()
            o = elsewhere
            if o != ci and r.random() < 0.5:
                # Made on another controller and moved here: foreign, another controller's.
                ao, co = "-a%d" % o, ([] if o == 0 else ["--controller", str(o)])
                steps = [lambda pools: ["quarnsim", "drive", "remove", x] + co,
                         lambda pools: ["quarnsim", "drive", "move", x, "--to", str(o)] + ctl,
                         (o, lambda pools: ["Tarnix", "-CfgLdAdd", "-r0[%s]" % x, ao]),
                         (o, lambda pools: ["quarnsim", "drive", "move", x, "--to", str(ci), "--controller", str(o)])]
            else:
                steps = [lambda pools: ["Tarnix", "-CfgLdAdd", "-r0[%s]" % x, a],
                         lambda pools: ["quarnsim", "drive", "remove", x] + ctl,
                         lambda pools: ["Tarnix", "-CfgLdDel", "-L%d" % max(pools["offline"] or pools["vds"] or [0]), a],
                         lambda pools: ["quarnsim", "drive", "insert", x] + ctl]
            steps += [lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (m, n), a],
                      lambda pools: ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", a],
                      lambda pools: ["quarnsim", "drive", r.choice(["fail", "remove"]), m] + ctl, clock(60, 600),
                      lambda pools: ["Tarnix", "-CfgForeign", r.choice(["-Import", "-Clear", "-Scan"]), a], clock(600, 3600)]
            later(*steps[1:])
            return steps[0](None)

        def unrebuildable():
            # A rebuild whose span can no longer be rebuilt: another member of a RAID 5, a mirror's
            # other half, a RAID 6's third, lost while it runs (by a spare or by hand); it fails,
            # its drive waits Offline; then a member back or forced online.
            level, n = r.choice([(1, 2), (5, 3), (5, 4), (6, 4), (10, 4)])
            g = pick(usable if len(usable) > n else good, n + 1)
            if len(g) < n + 1:
                return create()
            rows, sp = g[:n], g[n]
            make = ["Tarnix", "-CfgSpanAdd", "-r10", "-Array0[%s]" % ",".join(rows[:2]), "-Array1[%s]" % ",".join(rows[2:]),
                    a] if level == 10 else ["Tarnix", "-CfgLdAdd", "-r%d[%s]" % (level, ",".join(rows)), a]
            by_hand = r.random() < 0.35
            start = [lambda pools: ["Tarnix", "-PDOffline", "-PhysDrv[%s]" % rows[0], a],
                     lambda pools: ["Tarnix", "-PDRbld", "-Start", "-PhysDrv[%s]" % rows[0], a]] if by_hand else [
                lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % sp, a],
                lambda pools: ["quarnsim", "drive", "fail", rows[0]] + ctl]
            how = r.choice(["fail", "remove", "remove"])
            others = rows[1:3] if level == 6 else rows[1:2]
            lose = [lambda pools, x=x: ["quarnsim", "drive", how, x] + ctl for x in others]
            back = [lambda pools: ["quarnsim", "drive", "insert", others[-1]] + ctl] if how == "remove" else [
                lambda pools: ["Tarnix", "-PDOnline", "-PhysDrv[%s]" % rows[-1], a]]
            later(*start, clock(1, 30, 300), *lose, clock(600, 3600, 20000),
                  *(back if r.random() < 0.6 else []), clock(600, 20000))
            return make

        def data_lost():
            # A reconstruction that fails once it moved data (two members lost part way): its VD
            # Offline for good; then its drives put back or forced online, a spare set, an import,
            # the VD deleted and its drives used again.
            g = pick(usable if len(usable) >= 5 else good, 5)
            if len(g) < 5:
                return create()
            how = r.choice(["remove", "remove", "fail"])
            after = [[lambda pools: ["quarnsim", "drive", "insert", g[0]] + ctl,
                      lambda pools: ["quarnsim", "drive", "insert", g[1]] + ctl] if how == "remove" else [],
                     [lambda pools: ["Tarnix", "-PDOnline", "-PhysDrv[%s]" % some([x for x in g[:4] if x in pools["members"]],
                                                                                  g[:4]), a]],
                     [lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % g[4], a]],
                     [lambda pools: ["Tarnix", "-CfgForeign", "-Import", a]],
                     [lambda pools: ["Tarnix", "-PDRbld", "-Start", "-PhysDrv[%s]" % some(
                         [x for x in g[:4] if x in pools["members"]], g[:4]), a]]]
            r.shuffle(after)
            later(lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[%s]" % g[3], "-L%d"
                                 % pools["vd_of"].get(g[2], 0), a], clock(60, 300, 900),
                  lambda pools: ["quarnsim", "drive", how, g[0]] + ctl, lambda pools: ["quarnsim", "drive", how, g[1]] + ctl,
                  clock(60, 600), *[s for x in after[:3] for s in x], clock(600, 3600),
                  *([lambda pools: ["Tarnix", "-CfgLdDel", "-L%d" % pools["vd_of"].get(g[2], 0), a],
                     lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s]" % ",".join(
                         [x for x in g if x in pools["good"]][:2] or g[2:4]), a]] if r.random() < 0.5 else []))
            return ["Tarnix", "-CfgLdAdd", "-r5[%s]" % ",".join(g[:3]), a]

        def mix_offered():
            # A drive of a kind the mixing settings keep apart offered for a row: a spare's (global,
            # dedicated), an emergency spare's, a missing row's, a reconstruction's, a copy's, a new VD's.
            kinds = {}
            for n in usable:
                kinds.setdefault(kind_of[n], []).append(n)
            pairs = [k for k, ns in kinds.items() if len(ns) >= 2]
            if not pairs or len(kinds) < 2:
                return create()
            ka = r.choice(pairs)
            x, y = r.sample(kinds[ka], 2)
            b = r.choice([n for k, ns in kinds.items() if k != ka for n in ns])
            offers = [[lambda pools: ["Tarnix", "-PDHSP", "-Set", "-PhysDrv[%s]" % b, a],
                       lambda pools: ["quarnsim", "drive", "fail", x] + ctl, clock(60, 600)],
                      [lambda pools: ["Tarnix", "-PDHSP", "-Set", "-Dedicated", "-Array%d" % pools["array_of"].get(y, 0),
                                      "-PhysDrv[%s]" % b, a]],
                      [lambda pools: ["Tarnix", "-AdpSetProp", "ENABLEEUG", "1", a],
                       lambda pools: ["quarnsim", "drive", "remove", x] + ctl, clock(60, 600)],
                      [lambda pools: ["quarnsim", "drive", "remove", x] + ctl,
                       lambda pools: ["Tarnix", "-PdReplaceMissing", "-PhysDrv[%s]" % b, "-Array%d" % pools["array_of"].get(
                           y, 0), "-row%d" % next((g[1] for g in pools["gaps"] if g[0] == pools["array_of"].get(y)), 0), a]],
                      [lambda pools: ["Tarnix", "-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[%s]" % b, "-L%d"
                                      % pools["vd_of"].get(y, 0), a]],
                      [lambda pools: ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[%s,%s]" % (y, b), a]],
                      [lambda pools: ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (b, some([n for n in pools["good"] if n != b])),
                                      a]]]
            r.shuffle(offers)
            later(*[s for o in offers[:3] for s in o], clock(600, 3600))
            return ["Tarnix", "-CfgLdAdd", "-r1[%s,%s]" % (x, y), a]

        add(6, recon)
        add(2, check_beside)
        add(1 if len(set(size.values())) > 1 else 0, outgrown)
        add(3 if any(d.get("security", {}).get("fdeCapable") for d in drives) else 0, secure_copy)
        add(2 if any(d.get("security", {}).get("fdeCapable") for d in drives) else 0, locked_row)
        add(2, dedicated_elsewhere)
        add(2, emergency_beside)
        add(2, unrebuildable)
        add(2, data_lost)
        add(2 if len(set(kind_of.values())) > 1 else 0, mix_offered)
        add(2, lower)
        if len(ctrls) > 1:
            add(2, scatter)
        add(2, spare_trip)
        add(1, dedicated_delete)
        add(2, added_trip)
        add(2 if any(d.get("security", {}).get("fdeCapable") for d in drives) else 0, locked)
        add(2, emergency)
        add(1, secure_work)
        add(1, reseat)
        add(2, wipe)
        add(1, pauses)
        add(1, restore)
        if len(ctrls) > 1:
            add(4, travel)
        add(2, keys)
        add(2, jbod)
        add(2, smart)
        add(2, revert)
        add(2, fit)
        add(1, several)
        add(1, patrol)
        add(1, set_time)
        add(1, whole_clock)
        add(2, revert_beside)
        add(2, import_stale)
        add(1, excluded)
        if len(ctrls) > 1:
            add(2, home)
        # The log read by class over several adapters (its status answers for all of them).
        add(1 if len(ctrls) > 1 else 0.2, lambda: ["Tarnix", "-AdpEventLog", r.choice(["-GetEvents", "-GetSinceReboot"])]
            + r.sample(sorted(EVENT_CLASSES), r.randint(1, 2)) + [r.choice(["-aALL", "-a%s" % ",".join(
                str(k) for k in range(len(ctrls))), a])])
        # A cache VD takes free solid state drives, within the adapter's room.
        ssds = [pd_name(d) for d in drives if d["state"] == UG and d.get("media") == "SSD"]
        cached = any(x.get("lumidex") for x in v.vds.values())
        add(1 if ssds and not cached else 0.2, lambda: ["Tarnix", "-CfgLumidexAdd", "-r0", "-Physdrv[%s]" % ",".join(
            pick(ssds or good, r.randint(1, 2))), a])
        # Each free drive a RAID 0: refused while no drive is free.
        free = [d for d in drives if d["state"] == UG and not d.get("foreign") and not d.get("preparedForRemoval")
                and not d.get("security", {}).get("locked")]
        add(1 if free and not v.c.get("preservedCache") else 0.05, lambda: ["Tarnix", "-CfgEachDskRaid0", a])
        add(1, lambda: ["Tarnix", "-CfgAllFreeDrv", "-r%d" % r.choice([0, 1, 5]), a])
        add(1, lambda: ["Tarnix", "-DestroySecurityKey", "-Force", a])
        add(1, lambda: ["Tarnix", "-LDMakeSecure", "-L" + vd(), a])
        total = sum(w for w, _ in choices)
        x = r.uniform(0, total)
        fn = choices[-1][1]
        for w, f in choices:
            x -= w
            if x <= 0:
                fn = f
                break
        if self.again is not None and self.again[0] == ci:
            fn = next((f for _, f in choices if f.__name__ == self.again[1]), fn)
            self.again = (ci, None)  # drawn again: a second want of room draws a creation instead
        # A chain drawn by name is tallied by it, each of its steps.
        self.kind = None if fn.__name__ == "<lambda>" else fn.__name__
        words = fn()
        if self.again is not None and self.again[1] is None:
            self.again = None
        return words or create()


# ---------------------------------------------------------------- one run

def replay(build, lines, only=None, counts=None, lenient=True, setup=None, ignore=()):
    """Runs a script from quarnsim init, checking each line after the first `setup` ones
    (default: quarnsim init and the settings written right after it); answers (index of
    the failing line, violation) or (None, None)."""
    folder = tempfile.mkdtemp(prefix="explore-")
    try:
        runner = Runner(build, folder)
        checker = Checker(runner, only, ignore)
        prev = None
        setup = setup_length(lines) if setup is None else setup
        for k, words in enumerate(lines):
            try:
                rc, _, _ = runner.run(words)
                cur = runner.state()
                if k >= setup:
                    checker.check(prev, cur, words, rc)
                else:
                    checker.observe(prev, cur, words, rc)
            except Violation as v:
                if counts is not None:
                    merge(counts, checker.counts)
                return k, v
            except (KeyError, TypeError, ValueError, IndexError, AttributeError):
                if not lenient:
                    raise
                return k, None  # a shrunk candidate wrote a state of a shape no firmware has
            prev = cur
        if counts is not None:
            merge(counts, checker.counts)
        return None, None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def setup_length(lines):
    """The lines that make the system: quarnsim init and the settings written right after it."""
    n = 0
    while n < len(lines) and (lines[n][:2] == ["quarnsim", "init"] or (n > 0 and lines[n][:2] == ["quarnsim", "set"])):
        n += 1
    return n


def merge(into, counts):
    for n, c in counts.items():
        if n == "past":
            into.setdefault("past", {}).update(c)
        elif n == "kinds":
            for kind, (yes, no) in c.items():
                tally = into.setdefault("kinds", {}).setdefault(kind, [0, 0])
                tally[0] += yes
                tally[1] += no
        else:
            into[n] = into.get(n, 0) + c


# The words that name what a Tarnix request does, as against its arguments.
ACTION_WORDS = {"-start", "-stop", "-suspend", "-resume", "-abort", "-set", "-rmv", "-scan", "-preview", "-import",
                "-clear", "-dsbl", "-enblauto", "-enblman", "-add", "-dedicated", "-undo", "-bbulearn", "-full",
                "-enbl", "start", "stop", "-enclaffinity"}


def step_kind(words):
    """A step's kind for the tally: the drill, or the request and what it asks."""
    if words[0] == "quarnsim":
        return " ".join(words[:3] if words[1] in ("drive", "battery") else words[:2])
    kind = [words[1]]
    if words[1] == "-AdpSetProp" and len(words) > 2:
        kind.append(words[2])
    kind += [w for w in words[2:] if w.lower() in ACTION_WORDS]
    if words[1] == "-SecureErase":
        kind.append("-L" if any(w.startswith("-L") for w in words) else "-PhysDrv")
    return " ".join(kind)


def explore(build, seed, steps, counts, progress=None, ignore=(), past=None):
    """Draws and runs one seed; answers (lines, failing index, violation). With a list
    `past`, it goes on past each violation, leaving that invariant unchecked from then
    on, and adds each (index, violation) to the list."""
    gen = Generator(seed)
    folder = tempfile.mkdtemp(prefix="explore-")
    lines = []
    try:
        runner = Runner(build, folder)
        checker = Checker(runner, ignore=ignore)
        for words in gen.system():
            lines.append(words)
            runner.run(words)
        prev = runner.state()
        checker.observe(None, prev, [], 0)
        kinds = counts.setdefault("kinds", {})
        for k in range(steps):
            words = gen.step(prev)
            lines.append(words)
            try:
                rc, _, _ = runner.run(words)
                gen.note(words, rc)
                counts["accepted"] = counts.get("accepted", 0) + (rc == 0)
                for kind in [step_kind(words)] + (["drawn " + gen.kind] if gen.kind else []):
                    tally = kinds.setdefault(kind, [0, 0])
                    tally[0 if rc == 0 else 1] += 1
                cur = runner.state()
                checker.check(prev, cur, words, rc)
            except Violation as v:
                # A step over its time leaves the run behind it (each later step would wait as long).
                if past is None or v.number == 10 or v.message.startswith(("a step ran over", "no program reads")):
                    merge(counts, checker.counts)
                    return lines, len(lines) - 1, v
                past.append((len(lines) - 1, v))
                checker.ignore.add(v.number)
                cur = runner.state()
            prev = cur
            if progress:
                progress(k + 1)
        merge(counts, checker.counts)
        return lines, None, None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ---------------------------------------------------------------- shrinking

def simpler(words):
    """Simpler forms of one line, simplest first."""
    out = []
    if words[:2] == ["quarnsim", "clock"] and words[2].startswith("+"):
        n = int(words[2][1:])
        for m in (1, 60, 600, 3600, n // 2):
            if 0 < m < n:
                out.append(words[:2] + ["+%d" % m])
    if words[:2] == ["quarnsim", "init"]:
        for flag, small in (("--controllers", "1"), ("--enclosures", "1")):
            if flag in words:
                k = words.index(flag) + 1
                if words[k] != small:
                    out.append(words[:k] + [small] + words[k + 1:])
        if "--drives" in words:
            k = words.index("--drives") + 1
            n = int(words[k])
            for m in (4, 8, 12, n - 1):
                if 4 <= m < n:
                    out.append(words[:k] + [str(m)] + words[k + 1:])
        if "--kinds" in words:
            k = words.index("--kinds") + 1
            if words[k] != "sas-hdd":
                out.append(words[:k] + ["sas-hdd"] + words[k + 1:])
    if words[0] == "Tarnix":
        for k, w in enumerate(words):
            if k > 1 and (w in ("WB", "WT", "FDE", "-force", "-full") or w.startswith("-sz") or w.startswith("-Hsp[")):
                out.append(words[:k] + words[k + 1:])
    return out


def shrink(build, lines, signature, budget=240.0):
    """The shortest script found that still breaks the invariant of `signature` alike."""
    number = signature[0]
    start = time.monotonic()
    setup = lines[:setup_length(lines)]
    body = lines[len(setup):]
    tries = [0]

    def fails(candidate_setup, candidate_body):
        if time.monotonic() - start > budget:
            return None
        tries[0] += 1
        k, v = replay(build, candidate_setup + candidate_body, only=number, setup=len(candidate_setup))
        if v is None or v.signature() != signature:
            return None
        return k - len(candidate_setup)

    k = fails(setup, body)
    if k is None:
        return setup + body, tries[0], False, len(setup)
    body = body[:k + 1]
    chunk = max(1, len(body) // 2)
    while chunk >= 1:
        i, changed = 0, False
        while i < len(body):
            cand = body[:i] + body[i + chunk:]
            if cand:
                k = fails(setup, cand)
                if k is not None:
                    body, changed = cand[:k + 1], True
                    continue
            i += chunk
        if not changed:
            chunk //= 2
        if time.monotonic() - start > budget:
            break
    n = 1
    while n < len(setup):  # the settings written after quarnsim init
        cand = setup[:n] + setup[n + 1:]
        k = fails(cand, body)
        if k is not None:
            setup, body = cand, body[:k + 1]
        else:
            n += 1
    for n, words in enumerate(list(setup)):
        for alt in simpler(words):
            cand = setup[:n] + [alt] + setup[n + 1:]
            k = fails(cand, body)
            if k is not None:
                setup, body = cand, body[:k + 1]
                break
    n = 0
    while n < len(body):
        for alt in simpler(body[n]):
            cand = body[:n] + [alt] + body[n + 1:]
            k = fails(setup, cand)
            if k is not None:
                body = cand[:k + 1]
                break
        n += 1
    return setup + body, tries[0], time.monotonic() - start <= budget, len(setup)


def script_text(lines):
    return "\n".join(line_text(w) for w in lines)


# ---------------------------------------------------------------- entry

def main(argv=None):
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a reader that stops early, as head does
    sys.stdout.reconfigure(line_buffering=True)  # its lines and the progress lines in order
    parser = argparse.ArgumentParser(
        prog="./dev explore",
        description="Drives the practice controller through seeded random sequences of documented Tarnix commands "
                    "and quarnsim drills, checking firmware invariants after every step. Exit 0 when no invariant "
                    "broke, 1 on the first violation (with a shrunk script that reproduces it), 2 on a usage error.")
    parser.add_argument("--seeds", type=int, default=10, help="how many seeds to run (default 10), from --seed on")
    parser.add_argument("--steps", type=int, default=300, help="steps per seed (default 300)")
    parser.add_argument("--seed", type=int, default=1, help="the first seed (default 1)")
    parser.add_argument("--build", default=None, help="the build folder with Tarnix and quarnsim (default build/)")
    parser.add_argument("--shrink-seconds", type=float, default=240.0, help="time the shrinking may take (default 240)")
    parser.add_argument("--no-shrink", action="store_true", help="report the violation without shrinking it")
    parser.add_argument("--quiet", action="store_true", help="no progress lines")
    parser.add_argument("-j", "--jobs", type=int, default=1, metavar="N", help="run N seeds at a time (default 1)")
    parser.add_argument("--keep-going", action="store_true",
                        help="run every seed and list each one's violation (unshrunk), with a count per invariant")
    parser.add_argument("--ignore", type=int, action="append", default=[], metavar="N",
                        help="leave invariant N unchecked, to look past a fault already known (repeatable)")
    args = parser.parse_args(argv)
    if args.seeds < 1 or args.steps < 1:
        parser.error("--seeds and --steps take a positive number")
    build = args.build or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    for program in ("Tarnix", "quarnsim"):
        if not os.access(os.path.join(build, program), os.X_OK):
            parser.error("%s has no %s (build it first: ./dev run)" % (build, program))
    counts = {}
    run = 0
    began = time.monotonic()
    seeds = range(args.seed, args.seed + args.seeds)
    last = [time.monotonic()]
    results = run_seeds(build, seeds, args, counts, last)
    found = []
    for seed, lines, at, violation in results:
        setup = setup_length(lines)
        run += (at + 1 if at is not None else len(lines)) - setup
        if violation is not None:
            found.append((seed, lines, at, violation))
    if args.keep_going:
        hits = {}
        past = counts.get("past", {})
        for seed, lines, at, violation in found:
            for k, v in past.get(seed, [(at, violation)]):
                print("explore: seed %d, step %d: invariant %d (%s): %s"
                      % (seed, k - setup_length(lines) + 1, v.number, INVARIANTS[v.number], v.message))
                hits[v.number] = hits.get(v.number, 0) + 1
        for n in sorted(hits):
            print("explore: invariant %d (%s) broke in %d of %d seeds" % (n, INVARIANTS[n], hits[n], len(seeds)))
        print_summary(run, seeds, counts, began)
        return 1 if found else 0
    if found:
        seed, lines, at, violation = found[0]
        setup = setup_length(lines)
        step = at - setup + 1
        print("explore: violation at seed %d, step %d: %s" % (seed, step, line_text(lines[at])))
        print(violation.describe())
        if not args.no_shrink:
            print("explore: shrinking (at most %d s)" % args.shrink_seconds, file=sys.stderr, flush=True)
            short, tries, whole, kept = shrink(build, lines[:at + 1], violation.signature(), args.shrink_seconds)
            k, again = replay(build, short, only=violation.number, setup=kept)
            print("explore: shrunk to %d lines in %d replays%s; it reproduces from quarnsim init:"
                  % (len(short), tries, "" if whole else " (time ran out)"))
            if again is not None and k is not None:
                print("# " + again.describe().replace("\n", "\n# "))
            print("export QUARNLIB_SIM_STATE=$PWD/state.json")
            print(script_text(short))
        else:
            print(script_text(lines[:at + 1]))
        print_summary(run, seeds, counts, began)
        return 1
    print_summary(run, seeds, counts, began)
    return 0


def one_seed(job):
    """Runs one seed in a worker: (seed, lines, failing index, violation, counts)."""
    build, seed, steps, ignore, keep_going = job
    counts = {}
    past = [] if keep_going else None
    try:
        lines, at, violation = explore(build, seed, steps, counts, None, ignore, past)
    except Violation as v:  # the setup itself
        lines, at, violation = [], 0, v
    except Exception as e:  # the explorer's own fault: named with its seed
        raise RuntimeError("seed %d: %s" % (seed, traceback.format_exc())) from e
    if past:
        at, violation = past[0]
        counts["past"] = {seed: [(k, v) for k, v in past]}
    return seed, lines, at, violation, counts


def run_seeds(build, seeds, args, counts, last):
    """Runs the seeds, -j at a time; without --keep-going it stops at the first seed that
    breaks an invariant (with several at a time, the lowest of those run)."""
    results = []
    if args.jobs <= 1:
        for done, seed in enumerate(seeds):

            def progress(k):
                if not args.quiet and time.monotonic() - last[0] >= 10:
                    last[0] = time.monotonic()
                    print("explore: seed %d (%d of %d), step %d of %d" % (seed, done + 1, len(seeds), k, args.steps),
                          file=sys.stderr, flush=True)

            past = [] if args.keep_going else None
            try:
                lines, at, violation = explore(build, seed, args.steps, counts, progress, args.ignore, past)
            except Violation as v:
                lines, at, violation = [], 0, v
            if past:
                at, violation = past[0]
                counts.setdefault("past", {})[seed] = past
            results.append((seed, lines, at, violation))
            if violation is not None and not args.keep_going:
                break
        return results
    import concurrent.futures
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(one_seed, (build, seed, args.steps, args.ignore, args.keep_going)) for seed in seeds]
        stop = False
        for n, fut in enumerate(futures):
            seed, lines, at, violation, c = fut.result()
            merge(counts, c)
            results.append((seed, lines, at, violation))
            if not args.quiet and time.monotonic() - last[0] >= 10:
                last[0] = time.monotonic()
                print("explore: %d of %d seeds run" % (n + 1, len(seeds)), file=sys.stderr, flush=True)
            if violation is not None and not args.keep_going and not stop:
                stop = True
                for f in futures[n + 1:]:
                    f.cancel()
                break
    return results


def print_summary(steps, seeds, counts, began):
    print("explore: %d steps (%d exit 0), seeds %d to %d, %.1f s"
          % (steps, counts.get("accepted", 0), seeds[0], seeds[-1], time.monotonic() - began))
    for n in sorted(INVARIANTS):
        print("  invariant %2d (%s): %d checks" % (n, INVARIANTS[n], counts.get(n, 0)))
    kinds = counts.get("kinds", {})
    if kinds:
        print("explore: steps by kind (accepted, refused):")
        for kind in sorted(kinds):
            yes, no = kinds[kind]
            # Each kind is drawn where it can be accepted: in at least one draw of twenty.
            mark = "  never accepted" if not yes else "  accepted in under 1 of 20" if yes * 20 < yes + no else ""
            print("  %-44s %5d %5d%s" % (kind, yes, no, mark))


if __name__ == "__main__":
    sys.exit(main())
