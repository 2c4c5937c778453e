#!/usr/bin/env python3
"""Writes the expected bytes of the usage text and of every help topic.

Run by hand when a help text changes; the build never runs it:

    tests/e2e/golden/extract_help.py REFERENCE.md

REFERENCE.md is the markdown document that lists the help rows. The script
reads the usage rows, the shared labels and every topic block from it,
decodes the escapes, expands the labels and the program name, and writes
tests/e2e/golden/help/oemN/TOPIC for the OEM ids 1, 2 and 8 (DEFAULT holds the
full usage; oem2 holds only the topics whose bytes differ from oem1), and
tests/e2e/golden/help/win/oemN/{DEFAULT,SNAPSHOT} for the Windows build. It
stops with an error on any line of a block it cannot read, and when a topic of
the topic table has no block.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "help")

PATTERN = "Help block pattern and adapter help topics"  # defines the shared labels
WINDOWS_TOPIC = "Snapshot help topic of the Windows build"

ESCAPES = {"n": b"\n", "t": b"\t", "r": b"\r", '"': b'"', "\\": b"\\"}


def fail(msg):
    sys.exit("extract_help: " + msg)


def decode(text):
    """Bytes of a quoted literal's body written with backslash escapes."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        nxt = text[i + 1]
        if nxt in ESCAPES:
            out += ESCAPES[nxt]
            i += 2
        elif re.match(r"[0-7]{3}", text[i + 1:i + 4]):
            out.append(int(text[i + 1:i + 4], 8))
            i += 4
        else:
            fail("unknown escape in %r" % text)
    return bytes(out)


def quoted(line):
    """The quoted literals of a line, in order, leaving out those inside
    parenthesised remarks."""
    found = []
    depth = 0
    i = 0
    while i < len(line):
        c = line[i]
        if c == '"':
            j = i + 1
            while line[j] != '"':
                j += 2 if line[j] == "\\" else 1
            if depth == 0:
                found.append(line[i + 1:j])
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        i += 1
    return found


def program_text(row, program):
    """A row formatted with the program name as its only argument."""
    return row.replace(b"%%", b"\x00").replace(b"%s", program).replace(b"\x00", b"%")


class Label:
    def __init__(self, rows):
        self.rows = rows  # decoded rows, in order


def read_sections(lines):
    """Title of each numbered top-level section -> list of its lines, in order."""
    sections = {}
    current = None
    for line in lines:
        m = re.match(r"^# \S+ \d+\.\d+: (.*)$", line)
        if m:
            current = m.group(1)
            sections[current] = []
            continue
        if line.startswith("# "):
            current = None
            continue
        if current:
            sections[current].append(line)
    return sections


def section(sec_lines, name):
    out = []
    inside = False
    for line in sec_lines:
        m = re.match(r"^\*\*([A-Za-z ]+)\*\*\s*$", line)
        if m:
            inside = m.group(1) == name
            continue
        if inside:
            out.append(line)
    return out


def read_labels(sec_lines, known):
    """Labels defined in the Data model of a section."""
    labels = {}
    for line in section(sec_lines, "Data model"):
        m = re.match(r"^\s*- (.+?): (.*)$", line)
        if not m:
            continue
        name, body = m.group(1), m.group(2)
        if "standard header" in name:
            continue
        if ", the " in name:
            name = name.rsplit(", the ", 1)[1]
        elif ", " in name:
            name = name.split(", ", 1)[0]  # "NAME, how many ... in this order"
        if not (body.startswith('"') or body.startswith("the adapter line")):
            continue
        rows = []
        # Rows and references to the adapter line, in order.
        rest = body
        while rest:
            q = rest.find('"')
            a = rest.find("the adapter line")
            if a != -1 and (q == -1 or a < q):
                rows += (labels.get("adapter line") or known["adapter line"]).rows
                rest = rest[a + len("the adapter line"):]
                continue
            if q == -1:
                break
            # The literal starting at q, and what follows it.
            lit = quoted(rest[q:])[0]
            rows.append(decode(lit))
            rest = rest[q + len(lit) + 2:]
            # Skip a parenthesised remark.
            stripped = rest.lstrip()
            if stripped.startswith("("):
                depth = 0
                for k, c in enumerate(rest):
                    if c == "(":
                        depth += 1
                    elif c == ")":
                        depth -= 1
                        if depth == 0:
                            rest = rest[k + 1:]
                            break
        if name in labels:
            fail("label defined twice: " + name)
        labels[name] = Label(rows)
    return labels


def standard_header(title, dashes):
    return [b"\n" + b" " * 8 + b"\t" + title + b"\n", b" " * 8 + b"\t" + b"-" * dashes + b"\n\n"]


BLOCK_RE = re.compile(r"^\*\*([A-Z0-9 /]+|Block \d+)\*\* \(`(help\w+)`\):?(.*)$")


def expand(text, labels, where):
    if text.startswith('"'):
        q = quoted(text)
        if len(q) != 1:
            fail("one row per line expected in %s: %r" % (where, text))
        return [decode(q[0])]
    label = labels.get(text)
    if label is None:
        fail("unknown label %r in %s" % (text, where))
    return list(label.rows)


def read_blocks(sec_lines, labels):
    """Blocks of a section: list of (words, printer, items); an item is a row
    (bytes) or a pair (rows for OEM ids other than 2, rows for OEM id 2)."""
    blocks = []
    in_algorithms = False
    block = None
    branch = None
    target = None
    for line in sec_lines:
        if re.match(r"^\*\*(Algorithms|State and lifecycle|Edge cases worth testing|Failure handling)\*\*", line):
            in_algorithms = line.startswith("**Algorithms")
            block = None
            continue
        if not in_algorithms:
            continue
        m = BLOCK_RE.match(line)
        if m:
            words = [w.strip() for w in m.group(1).split("/")]
            printer = m.group(2)
            header = m.group(3).strip()
            items = []
            if header.startswith("standard header"):
                hm = re.match(r'standard header "(.*)", (\d+) dashes\.$', header)
                if not hm:
                    fail("header of %s: %s" % (printer, header))
                items += standard_header(decode(hm.group(1)), int(hm.group(2)))
            elif header.startswith("header pieces"):
                hp = quoted(header)
                if len(hp) != 2:
                    fail("header rows of " + printer)
                items += [decode(p) for p in hp]
            elif header:
                fail("unknown header of %s: %s" % (printer, header))
            block = (words, printer, items)
            blocks.append(block)
            branch = None
            continue
        if block is None or not line.strip():
            continue
        stripped = line.strip()
        if not stripped.startswith("- "):
            if line.startswith("**") or line.startswith("The ") or line.startswith("Both "):
                block = None
                continue
            fail("unreadable line in %s: %r" % (block[1], line))
        text = stripped[2:]
        nested = line.startswith("  - ")
        if not nested:
            if text == "OEM id other than 2:":
                branch = ([], [])
                block[2].append(branch)
                target = branch[0]
                continue
            if text == "OEM id 2:":
                if branch is None or target is not branch[0]:
                    fail("OEM id 2 branch without the other in " + block[1])
                target = branch[1]
                continue
            branch = None
            block[2].extend(expand(text, labels, block[1]))
        else:
            if branch is None:
                fail("nested line outside an OEM branch in " + block[1])
            target.extend(expand(text, labels, block[1]))
    for words, printer, items in blocks:
        for item in items:
            if isinstance(item, tuple) and (not item[0] or not item[1]):
                fail("empty OEM branch in " + printer)
    return blocks


def read_usage(sec_lines):
    """The usage rows: list of (row, row for OEM id 2)."""
    rows = []
    for line in section(sec_lines, "Algorithms"):
        m = re.match(r"^(\d+)\. (\".*)$", line)
        if not m:
            continue
        number = int(m.group(1))
        if number != len(rows) + 1:
            fail("usage row %d out of order" % number)
        body = m.group(2)
        q = quoted(body)
        if "; OEM id 2: " in body:
            if len(q) != 2:
                fail("usage row %d" % number)
            rows.append((decode(q[0]), decode(q[1])))
        else:
            if len(q) != 1:
                fail("usage row %d" % number)
            rows.append((decode(q[0]), decode(q[0])))
    if not rows:
        fail("no usage rows")
    return rows


def read_windows_usage(sec_lines, usage):
    """The usage of the Windows build: the rows with the Windows insertions."""
    inserts = {}
    for line in section(sec_lines, "Algorithms"):
        m = re.match(r"^- after piece (\d+): (.*)$", line)
        if m:
            inserts[int(m.group(1))] = [decode(p) for p in quoted(m.group(2))]
    if not inserts:
        fail("no Windows usage rows")
    out = []
    for number, row in enumerate(usage, 1):
        out.append(row)
        out += [(p, p) for p in inserts.get(number, [])]
    return out


def topic_table(sec_lines):
    for line in sec_lines:
        if line.startswith("The topic table, in comparison order"):
            body = line.split(":", 1)[1]
            return re.findall(r"([A-Z0-9]+) \(", body)
    fail("no topic table")


def render(items, oem, program):
    """The bytes a block prints for the OEM id, row by row."""
    out = bytearray()
    for item in items:
        if isinstance(item, tuple):
            for row in item[1] if oem == 2 else item[0]:
                out += program_text(row, program)
        else:
            out += program_text(item, program)
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        fail("usage: extract_help.py REFERENCE.md")
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    sections = read_sections(lines)
    shared = read_labels(sections[PATTERN], {})
    for name in ("Description heading", "Convention heading", "parameters line", "adapter line",
                 "adapter triple", "adapter quartet", "wide adapter quartet", "drive-list pair"):
        if name not in shared:
            fail("shared label missing: " + name)

    printers = {}
    words = {}
    for title in [t for t in sections if t.endswith("help topics")]:
        labels = dict(shared)
        if title != PATTERN:
            labels.update(read_labels(sections[title], shared))
        for block_words, printer, items in read_blocks(sections[title], labels):
            if printer in printers:
                fail("printer twice: " + printer)
            printers[printer] = items
            for w in block_words:
                words[w] = printer

    usage = read_usage(sections["Full usage text"])
    table = topic_table(sections["Version and help command"])
    for w in table:
        if w != "DEFAULT" and w not in words:
            fail("topic without a block: " + w)

    programs = {1: b"Tarnix", 2: b"Tarnix", 8: b"Pravik2"}
    oem1 = {}
    for oem, program in programs.items():
        folder = os.path.join(OUT, "oem%d" % oem)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        usage_bytes = b"".join(program_text(p[1] if oem == 2 else p[0], program) for p in usage)
        for w in table:
            if w == "DEFAULT":
                data = usage_bytes
            elif w == "DELETESECURITYKEY" and oem != 2:
                continue  # not a topic for these OEM ids
            else:
                data = render(printers[words[w]], oem, program)
            if oem == 2 and data == oem1.get(w):
                continue  # the OEM id 1 file holds it
            if oem == 1:
                oem1[w] = data
            with open(os.path.join(folder, w), "wb") as f:
                f.write(data)
    # The Windows build: its usage and its SNAPSHOT topic (all eleven blocks).
    win_usage = read_windows_usage(sections["Full usage text"], usage)
    snapshot = []
    for block_words, printer, items in read_blocks(sections[WINDOWS_TOPIC], shared):
        snapshot += items
    if len(snapshot) == 0:
        fail("no snapshot blocks")
    for oem, program in programs.items():
        folder = os.path.join(OUT, "win", "oem%d" % oem)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        with open(os.path.join(folder, "DEFAULT"), "wb") as f:
            f.write(b"".join(program_text(p[1] if oem == 2 else p[0], program) for p in win_usage))
        with open(os.path.join(folder, "SNAPSHOT"), "wb") as f:
            f.write(render(snapshot, oem, program))
    print("extract_help: %d topics, %d usage rows, %d Windows usage rows"
          % (len(table), len(usage), len(win_usage)))


if __name__ == "__main__":
    main()
