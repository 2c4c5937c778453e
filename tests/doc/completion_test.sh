#!/usr/bin/env bash
# The bash completion of Tarnix, driven as bash drives it: the script is sourced
# into a bare bash (no bash-completion package), COMP_WORDS, COMP_CWORD,
# COMP_LINE and COMP_POINT are set for a command line, the function that
# `complete -p Tarnix` names is called, and COMPREPLY is compared.
# Usage: completion_test.sh COMPLETION_SCRIPT
set -u
script=$(realpath -- "$1")
[ -r "$script" ] || { echo "no completion script at $script"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/events.txt" "$scratch/raid.cfg"
mkdir "$scratch/logs"

# Command line (the cursor at its end; a trailing blank starts a new word) and
# the expected completions, sorted, one blank between them.
cases=(
  'Tarnix -pdli|-PDList'
  'Tarnix -adpc|-AdpCacheFlush -AdpCcSched -AdpCount'
  'Tarnix -adpco|-AdpCount'
  'Tarnix PDLIS|-PDList'
  'Tarnix -ADPCOU|-AdpCount'
  'Tarnix -cfgld|-CfgLdAdd -CfgLdDel'
  'Tarnix -nosuchcommand|'
  'Tarnix -PDList -a|-AppLogFile -a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  'Tarnix -pdlist -aa|-aALL'
  'Tarnix -PDList -aALL -nol|-NoLog'
  'Tarnix -PDList -aALL -NoLog -nol|'
  'Tarnix -AdpCount |-AppLogFile -NoLog -Silent -page'
  'Tarnix -LDInfo -l|-L -LALL'
  'Tarnix -CfgLdAdd -r5[252:0,252:1,252:2] nocach|NoCachedBadBBU'
  'Tarnix -CfgLdAdd -r5[252:0,252:1,252:2] -strp|-strpsz'
  'Tarnix -AdpSetProp rebuildr|RebuildRate'
  'Tarnix -AdpEventLog -GetEvents -cr|-critical'
  'Tarnix -PDRbld -sh|-ShowProg'
  'Tarnix -h pdl|-PDList -PdLocate'
  'Tarnix -h -PDList |'
  'Tarnix -AdpEventLog -GetEvents -f ev|events.txt'
  'Tarnix -CfgRestore -F |events.txt logs raid.cfg'
  'Tarnix -PDList -aALL -AppLogFile lo|logs'
  'Tarnix -CreateSecurityKey -SecurityKey |'
  'Tarnix -CreateSecurityKey -Passphrase Ab|'
)

failed=0
for c in "${cases[@]}"; do
  line=${c%%|*}
  want=${c#*|}
  got=$(cd "$scratch" && LINE=$line SCRIPT=$script bash --norc --noprofile -c '
    source "$SCRIPT" || exit 3
    registered=$(complete -p Tarnix) || exit 4
    fn=${registered#*-F }
    fn=${fn%% *}
    COMP_LINE=$LINE
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    "$fn" Tarnix "$cur" "$prev" || exit 5
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " " -
  ' 2>&1)
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line': expected '$want', got '$got'"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "all ${#cases[@]} completion cases pass"
exit $failed
