#!/usr/bin/env bash
# The manual pages: every page in the build's man/ folder renders with
# `groff -ww -mandoc -Tutf8` without a word on standard error, and Tarnix(8)
# holds every command of the usage with its whole syntax, taken from the help
# tests' golden usage (not from the tables the page is generated from).
# Usage: man_test.sh MAN_DIR GOLDEN_USAGE
set -u
mandir=$1
golden=$2
failed=0

command -v groff >/dev/null || { echo "groff is not installed (Debian package groff-base)"; exit 1; }
[ -r "$mandir/Tarnix.8" ] || { echo "no Tarnix.8 in $mandir"; exit 1; }
[ -r "$golden" ] || { echo "no golden usage at $golden"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

pages=0
for page in "$mandir"/*.[1-9]; do
  pages=$((pages + 1))
  if ! groff -ww -mandoc -Tutf8 "$page" >"$scratch/out" 2>"$scratch/err" || [ -s "$scratch/err" ]; then
    echo "FAIL: $(basename "$page") does not render cleanly:"
    cat "$scratch/err"
    failed=1
  elif [ ! -s "$scratch/out" ]; then
    echo "FAIL: $(basename "$page") renders empty"
    failed=1
  fi
done

groff -mandoc -Tascii -P-cbou "$mandir/Tarnix.8" >"$scratch/text" 2>/dev/null

for section in NAME SYNOPSIS DESCRIPTION COMMANDS "GLOBAL OPTIONS" "EXIT STATUS" FILES ENVIRONMENT \
               EXAMPLES SECURITY NOTES; do
  grep -qx "$section" "$scratch/text" || { echo "FAIL: Tarnix.8 has no section $section"; failed=1; }
done

# Each usage entry (its "Tarnix -" line and the lines after it up to the next
# entry or a blank line) must stand in the page. Both are compared without
# white space: the page breaks long syntax lines where the usage does not.
entries=$(awk '
  function check() {
    if (entry == "") return
    n++
    if (index(page, entry) == 0) { print "FAIL: Tarnix.8 lacks the usage entry: " first > "/dev/stderr"; bad = 1 }
    entry = ""
  }
  FNR == NR { gsub(/[ \t]/, ""); page = page $0; next }
  /^Tarnix -/ { check(); first = $0; inside = 1 }
  /^[ \t]*$/ { check(); inside = 0 }
  inside { line = $0; gsub(/[ \t]/, "", line); entry = entry line }
  END { check(); print n; exit bad }
' "$scratch/text" "$golden") || failed=1
[ "${entries:-0}" -gt 0 ] || { echo "FAIL: no usage entries found in $golden"; failed=1; }

[ $failed -eq 0 ] && echo "$pages page(s) render cleanly; Tarnix.8 holds all $entries usage entries"
exit $failed
