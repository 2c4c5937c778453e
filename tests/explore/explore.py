#!/usr/bin/env python3
"""The drill explorer: seeded random sequences of documented Tarnix commands and
quarnsim drills on a scratch practice controller, with firmware invariants checked
after every step. On the first violation it prints the seed, the step, the invariant
with both sides, and the shortest script it finds that still breaks it.

The invariants read only the state (quarnsim show "") and the tool's reports; they
are written from what a firmware guarantees, not from the simulator's code.
"""

import argparse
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
}

# Operations that may not run side by side on a common virtual drive or drive, each
# pair once: what the documented refusals name (0x3F beside a copyback, 0x1D beside a
# reconstruction, 0x17 beside a check, 0x18 beside an initialisation), a background
# initialisation that gives way to an initialisation and a reconstruction, and a
# virtual drive's erase beside an initialisation or a reconstruction. Pairs no page
# settles (a check, a background init, a copyback or a rebuild beside a virtual
# drive's erase; a rebuild beside an initialisation; a background init beside a
# copyback) are left out; a check and a background init need the redundancy a
# rebuild means is missing (see work()).
CLASHES = {
    frozenset(p) for p in [
        ("reconstruct", "cc"), ("reconstruct", "init"), ("reconstruct", "rebuild"), ("reconstruct", "copyback"),
        ("reconstruct", "bgi"), ("reconstruct", "vdErase"), ("reconstruct", "reconstruct"),
        ("cc", "init"), ("cc", "copyback"), ("cc", "cc"),
        ("init", "copyback"), ("init", "bgi"), ("init", "vdErase"), ("init", "init"),
        ("vdErase", "vdErase"), ("bgi", "bgi"), ("clear", "erase"),
    ]
}
# Two of one kind on one drive (two rebuilds of one array may run at once).
SAME_DRIVE = {"rebuild", "copyback", "clear", "erase"}
VD_KINDS = {"cc", "init", "bgi", "reconstruct", "vdErase"}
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
    """A drive put back whose data is current takes its row back Online (a documented recovery)."""
    if words[:3] != ["quarnsim", "drive", "insert"] or drill_controller(words) != i:
        return False
    for ref in vd.get("arrays", []):
        for dev in v.arrays.get(ref, {}).get("drives", []):
            if dev in v.drives and pd_name(v.drives[dev]) == words[3] and dev not in p.drives:
                return v.drives[dev]["state"] == ONLINE
    return False


def drill_controller(words):
    return int(words[words.index("--controller") + 1]) if "--controller" in words else 0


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

    def run(self, words):
        program = os.path.join(self.build, words[0])
        try:
            done = subprocess.run([program] + list(words[1:]), cwd=self.folder, env=self.env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Violation(10, "a step ran over its time", "at most %d s" % STEP_TIMEOUT,
                            "%s still running" % line_text(words))
        out = done.stdout.decode("utf-8", "replace")
        err = done.stderr.decode("utf-8", "replace")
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


def row_good(view, dev):
    return dev != MISSING and dev in view.drives and view.drives[dev]["state"] == ONLINE


def expected_vd_state(view, vd):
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


# ---------------------------------------------------------------- the invariants

class Checker:
    """The invariants, checked after each step against the state before it."""

    def __init__(self, runner, only=None, ignore=()):
        self.runner = runner
        self.only = only  # check only this invariant (while shrinking)
        self.ignore = set(ignore)
        self.counts = {n: 0 for n in INVARIANTS}
        self.mixing = {}

    def wants(self, n):
        if n not in self.ignore and (self.only is None or self.only == n):
            self.counts[n] += 1
            return True
        return False

    def check(self, prev, cur, words, rc):
        text = line_text(words).lower()
        self.wants(10)
        for i, c in enumerate(cur.get("controllers", [])):
            v = View(c)
            p = View(prev["controllers"][i]) if prev and i < len(prev.get("controllers", [])) else None
            if self.wants(1):
                self.roles(v, i, words, rc, p)
            if self.wants(2):
                self.fit(v, i)
            if self.wants(3):
                self.vd_states(v, p, i, text, words)
            if self.wants(4):
                self.work(v, i)
            if p is not None and self.wants(5):
                self.events(v, p, i, text)
            if self.wants(7):
                self.foreign(v, p, i, text)
            if self.wants(8):
                self.preserved(v, p, i)
        if prev is not None and rc != 0 and self.refusal(words) and self.wants(6):
            self.unchanged(prev, cur, words, rc)
        # The tool's lists of a state unchanged since they were read agree as they did.
        if (prev is None or cur != prev) and self.wants(9):
            self.tool_agrees(cur)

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

    # 2. Every member fits its row; a locked drive joins nothing; a secured one joins no plain group.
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
            vds = v.vds_of_array(ref)
            if vds and not any(vd.get("encryption") for vd in vds):
                for d in members:
                    if d.get("security", {}).get("secured"):
                        raise Violation(2, "controller %d: member %s of plain array %d is secured" % (i, pd_name(d), ref),
                                        "repurposed as it joined (security erased)", "Secured")
            if any(vd.get("encryption") for vd in vds):
                for d in members:
                    sec = d.get("security", {})
                    if not sec.get("secured") or (key and sec.get("keyDigest", key) != key):
                        raise Violation(2, "controller %d: member %s of secure array %d is not secured under the key"
                                        % (i, pd_name(d), ref), "Secured by the controller's key",
                                        "secured %s, key %s" % (sec.get("secured"), "ours" if sec.get("keyDigest") == key else "another"))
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

    def mixing_of(self, i):
        if i not in self.mixing:
            rc, out, _ = self.runner.run(["Tarnix", "-AdpAllInfo", "-a%d" % i, "-NoLog"])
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
                    and not reseated_current(v, p, words, i, vd)):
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
        self.spares_serve(v, i, subjects)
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
                    common = ["VD %d" % t for t in sorted(va & vb)] + ["device %d" % t for t in sorted(da & db)]
                else:
                    continue
                if common:
                    raise Violation(4, "controller %d: %s and %s run side by side on %s" % (i, ka, kb, common[0]),
                                    "%s not beside %s" % (ka, kb), "%s on %s, %s on %s" % (ka, ta, kb, tb))

    def spares_serve(self, v, i, subjects):
        """Where a degraded array waits (a failed or missing row) and the controller
        rebuilds automatically, an idle hot spare that plainly fits (global or dedicated
        to it, of its members' kind, at least their size, unlocked, at no work) takes the
        row; with emergency spares on, so does such an unconfigured good drive. Arrays of
        a secure virtual drive, or with work on them, are left out."""
        props = v.c.get("properties", {})
        if not props.get("autoRebuild", True):
            return
        busy = {dev for _, _, _, drives in subjects for dev in drives}
        worked = {t for kind, t, vds, _ in subjects for t in vds}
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
                raise Violation(4, "controller %d: hot spare %s stays idle beside degraded array %d" % (i, pd_name(d), ref),
                                "the spare takes row %d and rebuilds" % waiting[0], "a hot spare, idle")
            if props.get("emergencyUgSpare"):
                for d in v.drives.values():
                    if d["state"] == UG and fits(d) and not any(dev == d["deviceId"] for fc in v.foreign
                                                                 for fa in fc.get("config", {}).get("arrays", [])
                                                                 for dev in fa.get("drives", [])):
                        raise Violation(4, "controller %d: emergency spare %s stays idle beside degraded array %d"
                                        % (i, pd_name(d), ref), "with emergency spares on, it takes row %d" % waiting[0],
                                        "unconfigured good, idle")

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
        # -Hsp and several sizes are requests of their own after the creation.
        if any(w.startswith("-Hsp[") for w in words) or sum(w.startswith("-sz") for w in words) > 1:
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
        cleared = {m.group(1) for e in v.events if e["seq"] > (p.events[-1]["seq"] if p.events else -1)
                   for m in [re.match(r"(?:Clear complete on|Secure erase completed on) PD (\S*)", e["description"])] if m}
        for fc in v.foreign:
            for a in fc.get("config", {}).get("arrays", []):
                for dev in a.get("drives", []):
                    if dev in v.drives and pd_name(v.drives[dev]) in cleared:
                        raise Violation(7, "controller %d: a cleared drive stays in a foreign configuration" % i,
                                        "a clear erases the configuration data", pd_name(v.drives[dev]))
        if "-cfgforeign" in text and "-import" in text:
            before = set()
            for a in p.arrays.values():
                before.update(dev for dev in a.get("drives", []) if dev != MISSING)
            for ref, a in v.arrays.items():
                for dev in a.get("drives", []):
                    if dev == MISSING or dev in before:
                        continue
                    old = p.drives.get(dev)
                    if old is None:
                        continue
                    infc = any(dev in fa.get("drives", []) for fc in p.foreign
                               for fa in fc.get("config", {}).get("arrays", []))
                    if old["state"] != UG or not infc or any(s["deviceId"] == dev for s in p.spares):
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
            lds = vds.get(i, {})
            if len(lds) != len(v.vds):
                raise Violation(9, "adapter %d: -LDInfo shows a VD count other than the state's" % i, len(v.vds), len(lds))
            for tid, vd in v.vds.items():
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

    def system(self):
        r = self.rng
        ctrls = r.choice([1, 1, 2])
        encls = r.choice([1, 2])
        drives = r.randint(4, 24 if encls == 2 else 12)
        kinds = r.choice(["sas-hdd", "sas-hdd", "mix", "sas-fde", "sas-ssd", "sata-hdd", "sata-ssd"])
        lines = [["quarnsim", "init", "--controllers", str(ctrls), "--enclosures", str(encls), "--drives", str(drives),
                  "--direct", "0", "--kinds", kinds]]
        if r.random() < 0.2:
            for i in range(ctrls):
                lines.append(["quarnsim", "set", "/controllers/%d/battery/present" % i, "false"])
        return lines

    def step(self, state):
        r = self.rng
        ctrls = state["controllers"]
        ci = r.randrange(len(ctrls))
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
        add(2, lambda: ["Tarnix", "-PDMakeGood", "-PhysDrv[%s]" % some(names), a])
        add(3, lambda: ["Tarnix", "-PDClear", r.choice(["-Start", "-Start", "-Stop"]), "-PhysDrv[%s]" % some(good), a])
        add(2, lambda: ["Tarnix", "-SecureErase", "Start", "Simple", "-PhysDrv[%s]" % some(good), a])
        add(1, lambda: ["Tarnix", "-SecureErase", "Start", "Simple", "-L" + vd(), a])
        add(1, lambda: ["Tarnix", "-SecureErase", "Stop", "-PhysDrv[%s]" % some(good), a])
        add(2, lambda: ["Tarnix", "-PDInstantSecureErase", "-PhysDrv[%s]" % some(names), "-Force", a])
        add(2, lambda: ["Tarnix", "-PdPrpRmv"] + (["-UnDo"] if r.random() < 0.4 else []) + ["-PhysDrv[%s]" % some(names), a])
        add(2, lambda: ["Tarnix", "-PdMarkMissing", "-PhysDrv[%s]" % some(members), a])
        add(2, lambda: ["Tarnix", "-PdReplaceMissing", "-PhysDrv[%s]" % some(good),
                        "-Array%d" % (r.choice(arrays) if arrays else 0), "-row%d" % r.randint(0, 3), a])
        add(3, lambda: ["Tarnix", "-PDRbld", r.choice(["-Start", "-Stop", "-Suspend", "-Resume"]),
                        "-PhysDrv[%s]" % some(members), a])
        add(3, lambda: ["Tarnix", "-PDCpyBk", "-Start", "-PhysDrv[%s,%s]" % (some(members), some(good + spares)), a])
        add(1, lambda: ["Tarnix", "-PDCpyBk", r.choice(["-Stop", "-Suspend", "-Resume"]), "-PhysDrv[%s]" % some(names), a])
        add(2, lambda: ["Tarnix", "-PDOnline", "-PhysDrv[%s]" % some(members), a])
        add(2, lambda: ["Tarnix", "-PDOffline", "-PhysDrv[%s]" % some(members), a])
        add(3, lambda: ["Tarnix", "-LDCC", "-Start"] + (["-force"] if r.random() < 0.5 else []) + ["-L" + vd(), a])
        add(1, lambda: ["Tarnix", "-LDCC", r.choice(["-Abort", "-Suspend", "-Resume"]), "-L" + vd(), a])
        add(2, lambda: ["Tarnix", "-LDInit", "-Start"] + (["-full"] if r.random() < 0.5 else []) + ["-L" + vd(), a])
        add(1, lambda: ["Tarnix", "-LDInit", "-Abort", "-L" + vd(), a])
        add(1, lambda: ["Tarnix", "-LDBI", r.choice(["-Abort", "-Suspend", "-Resume"]), "-L" + vd(), a])
        add(3, lambda: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([0, 1, 5, 6]), "-Add",
                        "-PhysDrv[%s]" % some(good), "-L" + vd(), a])
        add(2, lambda: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([0, 5]), "-Rmv",
                        "-PhysDrv[%s]" % some(members), "-L" + vd(), a])
        add(1, lambda: ["Tarnix", "-LDRecon", "-Start", "-r%d" % r.choice([0, 1, 5]), "-L" + vd(), a])
        add(2, lambda: ["Tarnix", "-AdpPR", r.choice(["-Start", "-Stop", "-Suspend", "-Resume", "-EnblAuto", "-Dsbl"]), a])
        add(1, lambda: ["Tarnix", "-CfgSave", "-f", "config%d.bin" % ci, a])
        add(1, lambda: ["Tarnix", "-CfgClr", "-Force", a])
        add(1, lambda: ["Tarnix", "-CfgRestore", "-f", "config%d.bin" % ci, a])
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
            add(2, lambda: ["quarnsim", "drive", "move", some(pulled + names), "--to", str(1 - ci)] + ctl)
        add(1, lambda: ["quarnsim", "battery", r.choice(["fail", "replace"])] + ctl)
        add(8, lambda: ["quarnsim", "clock", "+%d" % r.choice([60, 300, 600, 1800, 3600, 7200, 86400])])
        total = sum(w for w, _ in choices)
        x = r.uniform(0, total)
        for w, fn in choices:
            x -= w
            if x <= 0:
                return fn()
        return choices[-1][1]()


# ---------------------------------------------------------------- one run

def replay(build, lines, only=None, counts=None, lenient=True, setup=None):
    """Runs a script from quarnsim init, checking each line after the first `setup` ones
    (default: quarnsim init and the settings written right after it); answers (index of
    the failing line, violation) or (None, None)."""
    folder = tempfile.mkdtemp(prefix="explore-")
    try:
        runner = Runner(build, folder)
        checker = Checker(runner, only)
        prev = None
        setup = setup_length(lines) if setup is None else setup
        for k, words in enumerate(lines):
            try:
                rc, _, _ = runner.run(words)
                cur = runner.state()
                if k >= setup:
                    checker.check(prev, cur, words, rc)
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
        into[n] = into.get(n, 0) + c


def explore(build, seed, steps, counts, progress=None, ignore=()):
    """Draws and runs one seed; answers (lines, failing index, violation)."""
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
        for k in range(steps):
            words = gen.step(prev)
            lines.append(words)
            try:
                rc, _, _ = runner.run(words)
                counts["accepted"] = counts.get("accepted", 0) + (rc == 0)
                cur = runner.state()
                checker.check(prev, cur, words, rc)
            except Violation as v:
                merge(counts, checker.counts)
                return lines, len(lines) - 1, v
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
    for done, seed in enumerate(seeds):

        def progress(k):
            if not args.quiet and time.monotonic() - last[0] >= 10:
                last[0] = time.monotonic()
                print("explore: seed %d (%d of %d), step %d of %d" % (seed, done + 1, len(seeds), k, args.steps),
                      file=sys.stderr, flush=True)

        try:
            lines, at, violation = explore(build, seed, args.steps, counts, progress, args.ignore)
        except Violation as v:  # the setup itself
            lines, at, violation = [], 0, v
        setup = setup_length(lines)
        run += (at + 1 if at is not None else len(lines)) - setup
        if violation is not None:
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


def print_summary(steps, seeds, counts, began):
    print("explore: %d steps (%d exit 0), seeds %d to %d, %.1f s"
          % (steps, counts.get("accepted", 0), seeds[0], seeds[-1], time.monotonic() - began))
    for n in sorted(INVARIANTS):
        print("  invariant %2d (%s): %d checks" % (n, INVARIANTS[n], counts.get(n, 0)))


if __name__ == "__main__":
    sys.exit(main())
