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

# Text without white space: the page breaks long syntax lines where the usage
# does not (after a '|' too).
flat() { tr -d ' \t\n'; }
groff -mandoc -Tascii -P-cbou "$mandir/Tarnix.8" 2>/dev/null | flat >"$scratch/page"

# Each usage entry: its "Tarnix -" line and the lines after it up to the next
# entry or a blank line.
awk -v out="$scratch/entry" '
  /^Tarnix -/ { n++; printf "" > (out n); inside = 1 }
  /^[ \t]*$/  { inside = 0 }
  inside      { print >> (out n) }
' "$golden"

entries=0
for e in "$scratch"/entry*; do
  [ -e "$e" ] || break
  entries=$((entries + 1))
  text=$(flat <"$e")
  if ! grep -qF -- "$text" "$scratch/page"; then
    echo "FAIL: Tarnix.8 lacks the usage entry: $(head -n 1 "$e")"
    failed=1
  fi
done
[ $entries -gt 0 ] || { echo "FAIL: no usage entries found in $golden"; failed=1; }

for section in NAME SYNOPSIS DESCRIPTION COMMANDS "GLOBAL OPTIONS" "EXIT STATUS" FILES ENVIRONMENT \
               EXAMPLES SECURITY NOTES; do
  grep -q "^$section\$" <(groff -mandoc -Tascii -P-cbou "$mandir/Tarnix.8" 2>/dev/null) ||
    { echo "FAIL: Tarnix.8 has no section $section"; failed=1; }
done

[ $failed -eq 0 ] && echo "$pages page(s) render cleanly; Tarnix.8 holds all $entries usage entries"
exit $failed
