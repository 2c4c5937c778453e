#!/usr/bin/env bash
# ./dev lint's report, on a tiny tree of its own with a stand-in run-clang-tidy
# that answers as clang-tidy 14's does: a finding in colour whose last line ends
# in a colour reset and no line feed, clang-tidy's counts glued to it. Off a
# terminal the findings come without colour codes and without the counts; the
# progress and the summary go to standard error.
# Runs the lint() function of ./dev with its build step left out.
# Usage: lint_test.sh DEV
set -uo pipefail
dev=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
functions=$(sed -n '/^lint() {$/,/^}$/p' "$dev")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$tree/build" "$tree/bin" "$tree/sim"
printf '[\n{\n  "file": "%s/sim/a.cpp"\n},\n{\n  "file": "%s/sim/b.cpp"\n}\n]\n' "$tree" "$tree" \
  >"$tree/build/compile_commands.json"
esc=$'\033'
finding="${esc}[1m$tree/sim/a.cpp:3:5: ${esc}[0m${esc}[0;1;31merror: ${esc}[0m${esc}[1mconstness of 'x' prevents automatic move [performance-no-automatic-move,-warnings-as-errors]${esc}[0m
    return x;
${esc}[0;1;32m    ^
${esc}[0m"

# run EXIT ANSWER: lint with a run-clang-tidy that prints ANSWER and ends with EXIT.
run() {
  printf '%s' "$2" >"$tree/answer"
  printf '#!/bin/sh\ncat "%s/answer"\nexit %s\n' "$tree" "$1" >"$tree/bin/run-clang-tidy"
  chmod +x "$tree/bin/run-clang-tidy"
  (
    set -euo pipefail
    eval "$functions"
    build() { :; }
    here=$tree
    cd "$tree"
    PATH="$tree/bin:$PATH" lint
  ) >"$tree/out" 2>"$tree/err"
  status=$?
  out=$(cat "$tree/out") err=$(cat "$tree/err")
}

run 1 "clang-tidy-14 --use-color -p=build $tree/sim/a.cpp
${finding}30354 warnings generated.
Suppressed 30370 warnings (30353 in non-user code, 17 NOLINT).
Use -header-filter=.* to display errors from all non-system headers. Use -system-headers to display errors from system headers as well.
1 warning treated as error
/usr/bin/clang-tidy-14 --use-color -p=build $tree/sim/b.cpp
12 warnings and 1 error generated.
"
expected="$tree/sim/a.cpp:3:5: error: constness of 'x' prevents automatic move [performance-no-automatic-move,-warnings-as-errors]
    return x;
    ^"
[ "$status" -eq 1 ] || fail "a finding: exit $status"
[ "$out" = "$expected" ] || fail "a finding: standard output
$out"
case "$out" in *"$esc"*) fail "colour codes off a terminal" ;; esac
[ "$err" = "lint: clang-tidy over 2 sources and the headers they include, $(nproc) at once
lint: [1/2] sim/a.cpp
lint: [2/2] sim/b.cpp
lint: 2 sources checked, 1 findings (clang-tidy exit 1)" ] || fail "a finding: standard error
$err"

run 0 "clang-tidy-14 --use-color -p=build $tree/sim/a.cpp
1 warning generated.
clang-tidy-14 --use-color -p=build $tree/sim/b.cpp
3 warnings generated.
Suppressed 3 warnings (3 in non-user code).
"
[ "$status" -eq 0 ] || fail "no finding: exit $status"
[ -z "$out" ] || fail "no finding: standard output
$out"
[ "${err##*$'\n'}" = "lint: 2 sources checked, no findings" ] || fail "no finding: standard error
$err"

[ "$failures" -eq 0 ] && echo "lint report: all cases pass"
exit $((failures > 0))
