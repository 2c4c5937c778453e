#!/usr/bin/env bash
# The layers test's own check: a copy of the tree passes it, and each fault planted in
# the copy fails it with its line.
# Usage: layers_selftest.sh SOURCE_DIR
set -uo pipefail
src=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

fresh() {
  rm -rf "$work/tree" && mkdir "$work/tree" && cp -r "$src/sim" "$src/filewriter" "$src/stdstreams" "$work/tree/"
}

fresh
out=$(bash "$here/layers_test.sh" "$work/tree" 2>&1) || fail "the tree as it is: $out"

# plant NAME FILE TEXT EXPECTED: TEXT put at the top of FILE fails the test with a line
# that holds EXPECTED.
plant() {
  local name=$1 file=$2 text=$3 expected=$4
  fresh
  { printf '%s\n' "$text"; cat "$work/tree/$file"; } >"$work/tree/$file.new" && mv "$work/tree/$file.new" "$work/tree/$file"
  if out=$(bash "$here/layers_test.sh" "$work/tree" 2>&1); then
    fail "$name: passed"
  elif ! grep -qF -- "$expected" <<<"$out"; then
    fail "$name: $out"
  fi
}

plant "an include that climbs" sim/RowRule.cpp '#include "sim/Operations.h"' \
  'sim/RowRule (layer 3) includes sim/Operations (layer 4)'
plant "an include beside the file that climbs" sim/RowRule.cpp '#include "Operations.h"' \
  'sim/RowRule (layer 3) includes sim/Operations (layer 4)'
plant "a higher layer's function declared by hand" sim/RowRule.cpp \
  "$(printf 'namespace simops {\nvoid settle(sim::Json& system, sim::Json& controller);\n}')" \
  'sim/RowRule (layer 3) declares settle of sim/Operations (layer 4) by hand'
plant "a declaration over two lines" sim/SimCore.cpp \
  "$(printf 'namespace simrole {\nvoid dropCarried(sim::Json& controller,\n                 sim::Json& drive);\n}')" \
  'sim/SimCore (layer 1) declares dropCarried of sim/Roles (layer 4) by hand'
plant "an angle include that climbs" sim/RowRule.cpp '#include <sim/Operations.h>' \
  'sim/RowRule (layer 3) includes sim/Operations (layer 4)'
plant "a higher layer's function declared by hand in a lower header" sim/RowRule.h \
  "$(printf '#include "sim/SimCore.h"\nnamespace simops {\nvoid settle(sim::Json& system, sim::Json& controller);\n}')" \
  'sim/RowRule (layer 3) declares settle of sim/Operations (layer 4) by hand'
plant "a declaration indented inside its namespace" sim/RowRule.cpp \
  "$(printf 'namespace simops {\n    void settle(sim::Json& system, sim::Json& controller);\n}')" \
  'sim/RowRule (layer 3) declares settle of sim/Operations (layer 4) by hand'
plant "a request answered below the handlers" sim/SpanRule.cpp 'SIM_DCMD(0x7F000009, nothing);' \
  'sim/SpanRule answers requests below the request handlers (layer 3)'
plant "a circle through an include beside the file" sim/ConfigState.h '#include "SpanRule.h"' 'sim/ include circle:'
fresh
echo '// nothing' >"$work/tree/sim/Stray.cpp"
if out=$(bash "$here/layers_test.sh" "$work/tree" 2>&1) || ! grep -qF 'sim/Stray stands on no layer' <<<"$out"; then
  fail "a unit on no layer: $out"
fi
fresh
echo '#include "raid/WriteBack.h"' >>"$work/tree/sim/SpanRule.cpp"
if out=$(bash "$here/layers_test.sh" "$work/tree" 2>&1) || ! grep -qF 'sim/ includes beyond' <<<"$out"; then
  fail "an include of another folder: $out"
fi
fresh
mkdir "$work/tree/raid"
echo '#include <raid/WriteBack.h>' >>"$work/tree/sim/SpanRule.cpp"
if out=$(bash "$here/layers_test.sh" "$work/tree" 2>&1) || ! grep -qF 'sim/ includes beyond' <<<"$out"; then
  fail "an angle include of another folder: $out"
fi

[ "$failures" -eq 0 ] && echo "every fault seen"
exit $((failures != 0))
