#!/usr/bin/env bash
# The bottom of the layers: the simulator (sim/) includes nothing of the project but
# its own headers and the bottom libraries, the file writer (filewriter/) and the
# standard streams' guard (stdstreams/); each bottom library includes only its own.
# Inside sim/, the units (a .cpp with its header) include one another without a circle,
# and no door or rule includes a request handler's header (sim/README.md: the layers).
# Prints every include that climbs, and fails then.
# Usage: layers_test.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
failures=0

# check FOLDER ALLOWED...: the project includes ("FOLDER/...") of the sources in
# FOLDER name only the ALLOWED folders.
check() {
  local folder=$1; shift
  local allowed
  allowed=$(printf '%s|' "$@")
  local climbs
  climbs=$(grep -rnE '^\s*#\s*include\s*"[^"/]+/' "$folder" --include='*.cpp' --include='*.h' |
    grep -vE "#\s*include\s*\"(${allowed%|})/")
  if [ -n "$climbs" ]; then
    printf '%s includes beyond %s:\n%s\n' "$folder/" "$*" "$climbs"
    failures=$((failures + 1))
  fi
}

check sim sim filewriter stdstreams
check filewriter filewriter
check stdstreams stdstreams
# The doors and the rules, beneath the request handlers and the drills.
sim_low="Roles Operations OpsTable ConfigState DriveState DriveSecurity SpanRule RowRule Carried PatrolScope
  RebuildEnd CopybackEnd ReconstructionEnd CtrlProperties CtrlSupport"
if ! python3 - sim $sim_low <<'PY'
import os, re, sys
folder, low = sys.argv[1], set(sys.argv[2:])
units = {}
for name in sorted(os.listdir(folder)):
    base, ext = os.path.splitext(name)
    if ext not in (".cpp", ".h"):
        continue
    text = open(os.path.join(folder, name), encoding="utf-8").read()
    u = units.setdefault(base, {"includes": set(), "registers": False})
    u["includes"] |= {i for i in re.findall(r'^\s*#\s*include\s*"sim/([^"/]+)\.h"', text, re.M) if i != base}
    u["registers"] |= bool(re.search(r"^SIM_(DCMD|PASSTHROUGH)\(", text, re.M))
# A request handler's header: that of a unit that answers requests, or of the drills.
def handler(h):
    return h.startswith(("dcmd_", "passthru")) or h in ("SimDrills", "security") or units.get(h, {}).get("registers")
bad = 0
for u in sorted(low):
    for h in sorted(units.get(u, {}).get("includes", ())):
        if handler(h):
            print(f"sim/{u} includes the request handler's header sim/{h}.h")
            bad = 1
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
