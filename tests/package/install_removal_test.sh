#!/bin/sh
# install_removal_test.sh CMAKE BUILD-DIR
# Installs BUILD-DIR under scratch prefixes and removes each install as README
# says: the files of its manifest, then the folders of its folder list. What was
# there before stays, and nothing else.
set -eu
cmake=$1 build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# install PREFIX NAME [COMPONENT]: installs, keeping the lists as NAME.manifest and NAME.folders.
install() {
  suffix=""
  if [ $# -gt 2 ]; then
    "$cmake" --install "$build" --prefix "$1" --component "$3" >/dev/null
    suffix=_$3
  else
    "$cmake" --install "$build" --prefix "$1" >/dev/null
  fi
  cp "$build/install_manifest$suffix.txt" "$scratch/$2.manifest"
  cp "$build/install_folders$suffix.txt" "$scratch/$2.folders"
}
# remove NAME: README's removal.
remove() {
  xargs -r -d '\n' rm -f -- <"$scratch/$1.manifest"
  xargs -r -d '\n' rmdir --ignore-fail-on-non-empty -- <"$scratch/$1.folders"
}
# What a tree holds: every path below it, with a trailing / for a folder.
tree() { (cd "$1" && find . -mindepth 1 \( -type d -printf '%p/\n' -o -printf '%p\n' \) | sort); }
same() {
  [ "$2" = "$3" ] || { printf 'before:\n%s\nafter:\n%s\n' "$2" "$3" >&2; fail "$1"; }
}

# README keeps the copies of the lists outside the clone, where `git clean -fdx` cannot
# take them: each of its cp lines writes to an absolute path.
readme=$(dirname "$0")/../../README.md
copies=$(grep -E '^ +cp build-install/install_(manifest|folders)' "$readme") || fail "README copies no list"
inside=$(printf '%s\n' "$copies" | awk '$3 !~ /^\//')
[ -z "$inside" ] || fail "README keeps a list in the clone: $inside"

# A fresh prefix two folders deep: everything goes, the two folders with it.
mkdir "$scratch/root"
install "$scratch/root/opt/tarnix" fresh
[ -x "$scratch/root/opt/tarnix/sbin/Tarnix" ] || fail "no Tarnix under the fresh prefix"
grep -qx "$scratch/root/opt" "$scratch/fresh.folders" || fail "the folder above the prefix is not listed"
[ -z "$(tail -c 1 "$scratch/fresh.folders")" ] || fail "the folder list does not end its last line"
remove fresh
same "a fresh prefix is left behind" "" "$(tree "$scratch/root")"

# A prefix whose common folders exist, one of them holding a file of another
# program: those stay as they were.
mkdir -p "$scratch/root/usr/local/bin" "$scratch/root/usr/local/sbin" "$scratch/root/usr/local/lib" \
  "$scratch/root/usr/local/share/man/man1"
: >"$scratch/root/usr/local/share/man/man1/other.1"
before=$(tree "$scratch/root")
install "$scratch/root/usr/local" local
grep -qx "$scratch/root/usr/local/share/man" "$scratch/local.folders" &&
  fail "a folder that was there is listed"
remove local
same "the install under an existing prefix left something, or took what was there" "$before" "$(tree "$scratch/root")"

# The two components, each with its lists, removed in the reverse order of their
# installs: the folders the first made and the second used go with the first.
install "$scratch/root/opt/tarnix" tool tool
install "$scratch/root/opt/tarnix" sim sim
[ -x "$scratch/root/opt/tarnix/bin/quarnsim" ] || fail "no quarnsim after the sim component"
remove sim
[ -x "$scratch/root/opt/tarnix/sbin/Tarnix" ] || fail "removing the sim component took the tool"
[ ! -e "$scratch/root/opt/tarnix/bin" ] || fail "removing the sim component left its folder"
remove tool
same "the components' installs left something" "$before" "$(tree "$scratch/root")"
# README's own lines, its lists' folder a scratch one: the two installs' copies of their
# lists, then each removal as written (the second with its install's name). Each removal
# takes only its own lists; the folder goes with the last, and stays while it holds
# anything else.
lists=$scratch/lists
# readme_lines: README's indented lines that name the lists' folder, made to run here.
readme_lines() {
  grep -E '^    [^ ].*/var/local/tarnix-install' "$readme" |
    sed -e 's/^    //' -e "s|/var/local/tarnix-install|$lists|g" -e "s|build-install/|$build/|g"
}
removal=$(readme_lines | grep -v -e '^mkdir' -e '^cp ') || fail "README removes no install"
printf '%s\n' "$removal" | grep -q "^rmdir .*$lists\$" || fail "README's removal leaves the lists' folder"
for keep in "" other; do
  install "$scratch/root/usr/local" local
  (cd "$scratch" && readme_lines | grep -e '^mkdir' -e '^cp .*usr-local' | sh -e) || fail "README's first install lines"
  install "$scratch/root/opt/tarnix" opt
  (cd "$scratch" && readme_lines | grep -e '^cp .*opt-tarnix' | sh -e) || fail "README's second install lines"
  [ -z "$keep" ] || : >"$lists/$keep"
  printf '%s\n' "$removal" | sh -e || fail "README's removal of opt-tarnix"
  [ ! -e "$scratch/root/opt/tarnix" ] || fail "README's removal left the install under /opt"
  same "removing one install took the other's lists" "${keep:+$keep
}usr-local.folders
usr-local.manifest" "$(LC_ALL=C ls "$lists")"
  printf '%s\n' "$removal" | sed 's/opt-tarnix/usr-local/g' | sh -e || fail "README's removal of usr-local"
  same "README's removals left something" "$before" "$(tree "$scratch/root")"
  if [ -z "$keep" ]; then
    [ ! -e "$lists" ] || fail "the last removal left the lists' folder"
  else
    same "the last removal took what else the lists' folder held" "$keep" "$(ls "$lists")"
    rm -r "$lists"
  fi
done
echo "installs removed, folders and all"
