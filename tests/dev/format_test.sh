#!/usr/bin/env bash
# ./dev format and ./dev format --check on a tiny tree of their own: both fail,
# with clang-format's own error, when clang-format cannot read .clang-format
# (here an option no clang-format knows), and change nothing then.
# Runs the format() function of ./dev (with the cxx_sources it calls) without the
# package check in front of it. Skipped (77) without clang-format.
# Usage: format_test.sh DEV CLANG_FORMAT_CONFIG
set -uo pipefail
dev=$1 config=$2
command -v clang-format >/dev/null || { echo "skipped: clang-format is not installed"; exit 77; }

functions=$(sed -n -e '/^cxx_sources() {$/,/^}$/p' -e '/^format() {$/,/^}$/p' "$dev")
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# run CONFIG-EXTRA SOURCE ARGS...: the tree holds the project's configuration
# plus CONFIG-EXTRA and one file a.cpp; prints the exit status, the output and
# the error output of format ARGS, and a.cpp afterwards.
run() {
  local extra=$1 source=$2; shift 2
  rm -rf "${tree:?}"/* "$tree"/.clang-format
  { cat "$config"; printf '%s' "$extra"; } >"$tree/.clang-format"
  printf '%s' "$source" >"$tree/a.cpp"
  (
    set -euo pipefail
    eval "$functions"
    cd "$tree"
    format "$@"
  ) >"$tree.out" 2>"$tree.err"
  status=$?
  out=$(cat "$tree.out") err=$(cat "$tree.err") after=$(cat "$tree/a.cpp")
  rm -f "$tree.out" "$tree.err"
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The contents named in the table.
none='' unknown=$'Frobnicate: true\n' formatted=$'int x;\n' unformatted=$'int  x;\n'
# name | extra configuration | a.cpp | arguments | exit status | output | error output has | a.cpp afterwards
while IFS='|' read -r name extra source args want_status want_out want_err want_after; do
  # shellcheck disable=SC2086
  run "${!extra}" "${!source}" $args
  [ "$status" = "$want_status" ] || fail "$name: exit status $status, not $want_status ($err)"
  [ "$out" = "$want_out" ] || fail "$name: output '$out', not '$want_out'"
  [[ "$err" == *"$want_err"* ]] || fail "$name: error output '$err' lacks '$want_err'"
  [ "$after" = "$(printf '%s' "${!want_after}")" ] || fail "$name: a.cpp is now '$after'"
done <<'CASES'
check, unreadable configuration|unknown|formatted|--check|1||unknown key 'Frobnicate'|formatted
check, unreadable configuration, a file that differs|unknown|unformatted|--check|1||unknown key 'Frobnicate'|unformatted
apply, unreadable configuration|unknown|unformatted||1||unknown key 'Frobnicate'|unformatted
check, formatted|none|formatted|--check|0|||formatted
check, a file that differs|none|unformatted|--check|1|a.cpp|1 files differ|unformatted
apply|none|unformatted||0|||formatted
CASES

[ $failures -eq 0 ] || exit 1
echo "all cases passed"
