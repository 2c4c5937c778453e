#!/usr/bin/env bash
# The bottom of the layers: the simulator (sim/) includes nothing of the project but
# its own headers and the bottom libraries, the file writer (filewriter/) and the
# standard streams' guard (stdstreams/); each bottom library includes only its own.
# Inside sim/, every unit stands on one of the six layers sim/README.md names and
# includes only its own and those below, without a circle (sim/README.md: the layers),
# whether an include is written from the top ("sim/..." or <sim/...>) or beside the file,
# and declares no function of a higher layer by hand (in a source or a header, at the
# start of its line or indented in its namespace). Prints every climb, and fails then.
# Usage: layers_test.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
failures=0

# check FOLDER ALLOWED...: the project includes ("FOLDER/..." or <FOLDER/...> of a folder
# of the tree) of the sources in FOLDER name only the ALLOWED folders.
check() {
  local folder=$1; shift
  local allowed
  allowed=$(printf '%s|' "$@")
  local top climbs
  top=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f|')
  climbs=$(grep -rnE '^\s*#\s*include\s*("[^"/]+/|<('"${top%|}"')/)' "$folder" --include='*.cpp' --include='*.h' |
    grep -vE "#\s*include\s*[\"<](${allowed%|})/")
  if [ -n "$climbs" ]; then
    printf '%s includes beyond %s:\n%s\n' "$folder/" "$*" "$climbs"
    failures=$((failures + 1))
  fi
}

check sim sim filewriter stdstreams
check filewriter filewriter
check stdstreams stdstreams
# sim/'s six layers, as sim/README.md names them: every unit (a .cpp with its header,
# or a header alone) stands on one of them, includes only its own layer and those
# below, answers no request below the handlers' layer, and reaches itself through no
# include circle.
if ! python3 - sim sim/README.md <<'PY'
import fnmatch, os, re, sys
folder, page = sys.argv[1], sys.argv[2]
bad = 0
def fail(text):
    global bad
    print(text)
    bad = 1
# A declaration of a function at namespace scope (at the start of its line or indented),
# not its definition: its name; and a definition's.
head = r"^[ \t]*(?!return\b|using\b|typedef\b|friend\b|else\b|throw\b|delete\b|#)(?:\[\[\w+\]\]\s*)?[A-Za-z_][\w:<>,*& \t]*?[\s*&]"
declaration = re.compile(head + r"(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?;", re.M)
definition = re.compile(head + r"(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?\{", re.M)
def namespace_scope(text):
    """The text with comments, literals and all that lies inside braces other than a
    namespace's (or an extern block's) blanked, lines kept."""
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group()), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)
    out, stack, start = [], [], 0
    for i, c in enumerate(text):
        inside = any(k != "ns" for k in stack)
        if c == "{":
            before = text[start:i]
            stack.append("ns" if re.search(r"\b(namespace\s*[\w:]*|extern\s*\"\")\s*$", before) else "blk")
            start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            start = i + 1
            inside = any(k != "ns" for k in stack)
        elif c == ";":
            start = i + 1
        out.append(c if c == "\n" or not inside else " ")
    return "".join(out)
units = {}
for root, _, names in os.walk(folder):
    for name in sorted(names):
        base, ext = os.path.splitext(name)
        if ext not in (".cpp", ".h", ".def"):
            continue
        unit = os.path.relpath(os.path.join(root, base), folder)
        text = open(os.path.join(root, name), encoding="utf-8").read()
        u = units.setdefault(unit, {"includes": set(), "registers": False, "declares": set(), "declared": set(),
                                    "defines": set()})
        # An include names a unit by its path from the top ("sim/..." or <sim/...>) or, as
        # the compiler finds it too, beside the including file.
        for inc in re.findall(r'^\s*#\s*include\s*["<]([^">]+)\.(?:h|def)[">]', text, re.M):
            if inc.startswith(folder + "/"):
                target = inc[len(folder) + 1:]
            elif os.path.exists(os.path.join(root, inc + ".h")) or os.path.exists(os.path.join(root, inc + ".def")):
                target = os.path.relpath(os.path.join(root, inc), folder)
            else:
                continue
            if target != unit:
                u["includes"].add(target)
        u["registers"] |= bool(re.search(r"^SIM_(DCMD|PASSTHROUGH)\(", text, re.M))
        # What the unit's header declares, and what its source declares by hand.
        scope = namespace_scope(text)
        u["declares" if ext == ".h" else "declared"] |= set(declaration.findall(scope))
        u["defines"] |= set(definition.findall(scope))
# The layers: the numbered list under "## The layers", each item's names in backticks
# (a unit, or a pattern such as dcmd_*; other names are not units).
text = open(page, encoding="utf-8").read()
section = re.search(r"^## The layers\n(.*?)(?=^## )", text, re.M | re.S)
items = re.findall(r"^(\d+)\. (.*?)(?=^\d+\. |\Z)", section.group(1) if section else "", re.M | re.S)
if [int(n) for n, _ in items] != list(range(1, 7)):
    fail(f"{page}: the layers are not numbered 1 to 6")
layer = {}
for n, item in items:
    for name in re.findall(r"`([^`]+)`", item):
        name = re.sub(r"\.(cpp|h|def)$", "", name)
        for unit in sorted(units):
            if unit == name or ("*" in name and fnmatch.fnmatchcase(unit, name)):
                if layer.get(unit, int(n)) != int(n):
                    fail(f"sim/{unit} stands on layers {layer[unit]} and {n} of {page}")
                layer.setdefault(unit, int(n))
handlers = 5
for unit in sorted(units):
    if unit not in layer:
        fail(f"sim/{unit} stands on no layer of {page}")
        continue
    if units[unit]["registers"] and layer[unit] < handlers:
        fail(f"sim/{unit} answers requests below the request handlers (layer {layer[unit]})")
    for h in sorted(units[unit]["includes"]):
        if layer.get(h, 0) > layer[unit]:
            fail(f"sim/{unit} (layer {layer[unit]}) includes sim/{h} (layer {layer[h]})")
# A function of a higher layer declared by hand, where its header would be a climb.
owners = {}
for unit in units:
    for f in units[unit]["declares"]:
        owners.setdefault(f, set()).add(unit)
# A header's declaration of a function it does not define, which a higher unit defines, is
# one by hand too.
definers = {}
for unit in units:
    for f in units[unit]["defines"]:
        definers.setdefault(f, set()).add(unit)
for unit in sorted(units):
    if unit not in layer:
        continue
    by_hand = {f: owners.get(f, set()) for f in units[unit]["declared"] - units[unit]["declares"]}
    for f in units[unit]["declares"] - units[unit]["defines"]:
        by_hand.setdefault(f, set()).update(o for o in definers.get(f, ()) if f in units[o]["declares"])
    for f in sorted(by_hand):
        higher = sorted(o for o in by_hand[f] if o != unit and layer.get(o, 0) > layer[unit])
        if higher:
            fail(f"sim/{unit} (layer {layer[unit]}) declares {f} of sim/{higher[0]} (layer {layer[higher[0]]}) by hand")
# A circle: a unit that reaches itself through the includes.
state = {}
def visit(u, path):
    state[u] = 1
    for h in sorted(units.get(u, {}).get("includes", ())):
        if state.get(h) == 1:
            print("sim/ include circle: " + " -> ".join(path[path.index(h):] + [h]))
            return True
        if h not in state and visit(h, path + [h]):
            return True
    state[u] = 2
    return False
for u in sorted(units):
    if u not in state and visit(u, [u]):
        bad = 1
        break
sys.exit(bad)
PY
then
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "no climb"
exit $((failures != 0))
