#!/usr/bin/env bash
# The manual pages: every page in the build's man/ folder renders with
# `groff -ww -mandoc -Tutf8` without a word on standard error, and Tarnix(8)
# holds every command of the usage with its whole syntax, taken from the help
# tests' golden usage (not from the tables the page is generated from). Its
# EXIT STATUS lists exactly the firmware statuses that have a text in the
# tool's table (as FW_STATUS_ROWS prints it), and both pages give the order in
# which the tool looks for the access library.
# Usage: man_test.sh MAN_DIR GOLDEN_USAGE FW_STATUS_ROWS
set -u
mandir=$1
golden=$2
rows=$3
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

# The firmware statuses: the page lists each code whose text holds more than
# blanks, once, and no other (a code without a text prints a blank description).
"$rows" >"$scratch/rows" || { echo "FAIL: $rows did not run"; failed=1; }
awk -F '\t' '$2 ~ /[^ ]/ && !seen[$1]++ { print $1 }' "$scratch/rows" | sort -n >"$scratch/want"
sed -n '/^\.SH EXIT STATUS/,/^\.SH /s/^\.B "\([0-9]*\) (0x[0-9A-F]*)"$/\1/p' "$mandir/Tarnix.8" | sort -n >"$scratch/listed"
[ -s "$scratch/want" ] || { echo "FAIL: no firmware status with a text from $rows"; failed=1; }
if ! diff "$scratch/want" "$scratch/listed" >"$scratch/diff"; then
  echo "FAIL: Tarnix.8 EXIT STATUS lists other statuses than those with a text (< with a text, > listed):"
  cat "$scratch/diff"
  failed=1
fi

# Where the tool looks for libquarnlib.so: its own folder, its private folder
# (by its two names), then the system's search; never the working folder.
order="own folder, then in [a-z]* private[a-z ]* folder.* then through the system's [a-z ]*search (.*LD_LIBRARY_PATH"
groff -mandoc -Tascii -P-cbou "$mandir/quarnsim.1" >"$scratch/quarnsim" 2>/dev/null
for part in "Tarnix.8 DESCRIPTION|text|^DESCRIPTION$|^COMMANDS$" "Tarnix.8 FILES|text|^FILES$|^ENVIRONMENT$" \
            "quarnsim.1 FILES|quarnsim|^FILES$|^EXAMPLES$"; do
  IFS='|' read -r name file from to <<<"$part"
  said=$(sed -n "/$from/,/$to/p" "$scratch/$file" | tr -s ' \n' '  ')
  if ! grep -q -- "$order" <<<"$said" || ! grep -q "never [a-z ]*the working folder" <<<"$said" ||
     ! grep -q "(/usr/lib/<triplet>/tarnix/ in the packages, lib/tarnix/ " <<<"$said"; then
    echo "FAIL: $name does not give the library's search order: $said"
    failed=1
  fi
done

[ $failed -eq 0 ] && echo "$pages page(s) render cleanly; Tarnix.8 holds all $entries usage entries and" \
  "the $(wc -l <"$scratch/want") firmware statuses with a text; both give the library's search order"
exit $failed
