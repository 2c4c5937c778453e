#!/bin/sh
# package_test.sh CPACK BUILD-DIR VERSION LIBDIR
# Builds tarnix and tarnix-sim from BUILD-DIR, checks what each holds and how
# they relate, unpacks both into a scratch root and runs the unpacked Tarnix
# against the unpacked simulator library.
set -eu
cpack=$1 build=$2 version=$3 libdir=$4
command -v dpkg-shlibdeps >/dev/null || { echo "skipped: dpkg-shlibdeps (dpkg-dev) is not installed"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Uncompressed: the test looks at the contents, not at the compression.
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=none >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2; fail "cpack"
fi
arch=$(dpkg --print-architecture)
tool=$scratch/out/tarnix_${version}_$arch.deb
sim=$scratch/out/tarnix-sim_${version}_$arch.deb
[ -f "$tool" ] && [ -f "$sim" ] || { ls "$scratch/out" >&2; fail "expected $tool and $sim"; }

# Contents: the file paths of a package, one a line, without the leading "./".
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}'; }
contents "$tool" >"$scratch/tool.list"
contents "$sim" >"$scratch/sim.list"
echo "tarnix:"; sed 's/^/  /' "$scratch/tool.list"
echo "tarnix-sim:"; sed 's/^/  /' "$scratch/sim.list"
has() { grep -qx "$2" "$scratch/$1.list" || fail "$1 lacks $2"; }
has tool usr/sbin/Tarnix
has tool usr/share/doc/tarnix/copyright
has tool usr/share/doc/tarnix/README.md
has tool usr/share/doc/tarnix/changelog.gz
has sim usr/bin/quarnsim
has sim "usr/$libdir/tarnix/libquarnlib.so"
has sim usr/share/doc/tarnix-sim/copyright
has sim usr/share/doc/tarnix-sim/changelog.gz
# The simulator library only in its private folder, never a public library folder;
# the tool package carries no library at all.
! grep '^usr/lib/' "$scratch/sim.list" | grep -v "^usr/$libdir/tarnix/" || fail "tarnix-sim: library outside usr/$libdir/tarnix"
! grep '^usr/lib/' "$scratch/tool.list" || fail "tarnix: holds a library"
# Manual pages are compressed, as Debian has them.
! grep '^usr/share/man/' "$scratch/tool.list" "$scratch/sim.list" | grep -v '\.gz$' || fail "uncompressed manual page"

# Control fields: dependencies computed from the binaries, and the relations.
field() { dpkg-deb -f "$1" "$2"; }
field "$tool" Depends | grep -q 'libc6' || fail "tarnix: Depends '$(field "$tool" Depends)'"
field "$sim" Depends | grep -q 'libc6' || fail "tarnix-sim: Depends '$(field "$sim" Depends)'"
[ "$(field "$tool" Suggests)" = "tarnix-sim" ] || fail "tarnix: Suggests '$(field "$tool" Suggests)'"
[ "$(field "$sim" Recommends)" = "tarnix" ] || fail "tarnix-sim: Recommends '$(field "$sim" Recommends)'"
[ "$(field "$tool" Version)" = "$version" ] || fail "tarnix: Version '$(field "$tool" Version)'"

# Unpacked, the tool loads the unpacked simulator library through its run path.
root=$scratch/root work=$scratch/work
mkdir -p "$root" "$work"
dpkg-deb -x "$tool" "$root"
dpkg-deb -x "$sim" "$root"
# The tool's run path: no empty entry, which the loader would read as the working folder.
rpath=$(readelf -d "$root/usr/sbin/Tarnix" | sed -n 's/.*Library r[un]*path: \[\(.*\)\]$/\1/p')
case ":$rpath:" in
  *::*) fail "Tarnix: run path '$rpath' has an empty entry" ;;
esac
cd "$work"
export QUARNLIB_SIM_STATE="$work/state.json"
"$root/usr/bin/quarnsim" init --controllers 1 --drives 4 >/dev/null || fail "quarnsim init"
LD_DEBUG=libs "$root/usr/sbin/Tarnix" -v >"$work/v.out" 2>"$work/v.err" || fail "Tarnix -v: exit $?"
grep -q "Tarnix SAS RAID Management Tool  Ver " "$work/v.out" || { cat "$work/v.out"; fail "Tarnix -v: no banner"; }
loaded=$(sed -n 's/.*calling init: \(.*libquarnlib\.so\)$/\1/p' "$work/v.err")
[ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$root/usr/$libdir/tarnix/libquarnlib.so")" ] ||
  { grep quarnlib "$work/v.err" >&2; fail "Tarnix -v: the unpacked simulator library was not loaded"; }
status=0
"$root/usr/sbin/Tarnix" -PDList -aALL >"$work/pd.out" 2>&1 || status=$?
[ $status -eq 0 ] || { cat "$work/pd.out"; fail "Tarnix -PDList -aALL: exit $status"; }
[ "$(grep -c '^Slot Number: ' "$work/pd.out")" -eq 4 ] || { cat "$work/pd.out"; fail "-PDList: not the 4 drives"; }
echo "package test passed"
