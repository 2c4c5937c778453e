#!/usr/bin/env bash
# ./dev test's line after ctest: how many tests were skipped and why, from ctest's
# console output and its LastTest.log, here as ctest 3.25 writes them; nothing when
# no test was skipped. Runs the skipped() function of ./dev.
# Usage: skipped_test.sh DEV
set -uo pipefail
dev=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source <(sed -n '/^skipped() {$/,/^}$/p' "$dev")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# entry NAME OUTPUT...: one test's block of LastTest.log.
entry() {
  local name=$1; shift
  printf '1/4 Testing: %s\n1/4 Test: %s\nCommand: "x"\nOutput:\n%s\n' "$name" "$name" "$(printf -- '-%.0s' {1..58})"
  printf '%s\n' "$@"
  printf '<end of output>\nTest time =   0.01 sec\n%s\nTest Passed.\n\n' "$(printf -- '-%.0s' {1..58})"
}
nobody="nobody cannot reach or run /root/t/build/Tarnix (a folder above it is closed to other users)"
{
  entry A.Runs "[ RUN      ] A.Runs" "[       OK ] A.Runs (0 ms)"
  entry A.AsNobody "[ RUN      ] A.AsNobody" "tests/e2e/a.cpp:12: Skipped" "$nobody" "[  SKIPPED ] A.AsNobody (0 ms)"
  entry B/C.AsNobody/1 "[ RUN      ] B/C.AsNobody/1" "tests/e2e/b.cpp:40: Skipped" "$nobody" \
    "[  SKIPPED ] B/C.AsNobody/1 (0 ms)"
  entry package_deb "skipped: dpkg-shlibdeps (dpkg-dev) is not installed"
  entry D.Bare "[  SKIPPED ] D.Bare (0 ms)"
  # The first reason counts: a later "skipped: " line (here of a program the test ran) is not the test's.
  entry E.Child "[ RUN      ] E.Child" "tests/e2e/e.cpp:7: Skipped" "$nobody" "skipped: a child's line" \
    "[  SKIPPED ] E.Child (0 ms)"
} >"$work/log"
cat >"$work/console" <<'OUT'
4/5 Test #4: package_deb ......................***Skipped   0.00 sec

100% tests passed, 0 tests failed out of 6

Total Test time (real) =   0.01 sec

The following tests did not run:
	  2 - A.AsNobody (Skipped)
	  3 - B/C.AsNobody/1 (Skipped)
	  4 - package_deb (Skipped)
	  5 - D.Bare (Skipped)
	  6 - E.Child (Skipped)
OUT
expected="
5 of 6 tests were skipped (ctest counts them as passed):
  3: $nobody
  1: dpkg-shlibdeps (dpkg-dev) is not installed
  1: no reason given
README (\"Skipped tests\") tells how to run them."
got=$(skipped "$work/console" "$work/log")
[ "$got" = "$expected" ] || fail "the summary of skipped tests:
$got"

printf '\n100%% tests passed, 0 tests failed out of 5\n\nTotal Test time (real) =   0.01 sec\n' >"$work/console"
got=$(skipped "$work/console" "$work/log")
[ -z "$got" ] || fail "a summary with no test skipped: $got"

[ $failures -eq 0 ] && echo "skipped tests summarised"
exit $((failures > 0))
