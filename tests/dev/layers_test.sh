#!/usr/bin/env bash
# The bottom of the layers: the simulator (sim/) includes nothing of the project but
# its own headers and the bottom libraries, the file writer (filewriter/) and the
# standard streams' guard (stdstreams/); each bottom library includes only its own.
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
[ "$failures" -eq 0 ] && echo "no climb"
exit $((failures != 0))
