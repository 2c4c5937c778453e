#!/usr/bin/env bash
# The bash completion of Tarnix, driven as bash drives it: the script is sourced
# into a bare bash (no bash-completion package), COMP_WORDS, COMP_CWORD,
# COMP_LINE and COMP_POINT are set for each command line, the function that
# `complete -p Tarnix` names is called, and COMPREPLY is compared. Then, from
# complete command lines, the built tool runs on the simulator each global
# option the completion offers next: it must accept each, and refuse each
# global option not offered there. Last, the tool refuses, at that word, each
# word of a table that the completion leaves out because the grammar refuses it.
# Usage: completion_test.sh COMPLETION_SCRIPT TARNIX
set -u
script=$(realpath -- "$1")
tool=$(realpath -- "$2")
[ -r "$script" ] || { echo "no completion script at $script"; exit 1; }
[ -x "$tool" ] || { echo "no Tarnix at $tool"; exit 1; }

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
  'Tarnix -PDList -a|-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  'Tarnix -pdlist -aa|-aALL'
  'Tarnix -PDList -aALL -nol|-NoLog'
  'Tarnix -PDList -aALL -NoLog -nol|'
  'Tarnix -AdpCount |-AppLogFile -Append -LogFile -NewFile -NoLog -SetDbgLevel -Silent -page'
  'Tarnix -LDInfo -l|-L -LALL'
  'Tarnix -CfgLdAdd -r5[252:0,252:1,252:2] nocach|NoCachedBadBBU'
  'Tarnix -CfgLdAdd -r5[252:0,252:1,252:2] -strp|-strpsz'
  'Tarnix -AdpSetProp rebuildr|RebuildRate'
  'Tarnix -AdpEventLog -GetEvents -cr|-critical'
  'Tarnix -PDRbld -sh|-ShowProg'
  'Tarnix -h pdl|-PDList -PdLocate'
  'Tarnix -h -PDList |'
  # A command without a usage line or help topic, described by Tarnix(8) alone:
  # completed with its words, but not after -h, which refuses it.
  'Tarnix -adpae|-AdpAEC'
  'Tarnix -AdpAEC |-captureMode -clear -disable -filter -get -show -start -stop'
  'Tarnix -AdpAEC -captureMode |-continuous -full'
  'Tarnix -AdpAEC -start |-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL -numEvents'
  'Tarnix -h -adpae|'
  'Tarnix -AdpEventLog -GetEvents -f ev|events.txt'
  'Tarnix -CfgRestore -F |events.txt logs raid.cfg'
  'Tarnix -PDList -aALL -AppLogFile lo|logs'
  'Tarnix -CreateSecurityKey -SecurityKey |'
  'Tarnix -CreateSecurityKey -Passphrase Ab|'
  # Global options: only those that may still follow, in the grammar's order
  # (-Silent -AppLogFile -SetDbgLevel -LogFile -NoLog -NewFile|-Append -page),
  # none of the command's words after one of them, and none before the words
  # the command must have first (its adapter option).
  'Tarnix -PDList -aALL -NoLog -|-Append -NewFile -page'
  'Tarnix -PDList -aALL -Silent -|-AppLogFile -Append -LogFile -NewFile -NoLog -SetDbgLevel -page'
  'Tarnix -PDList -aALL -AppLogFile out.log -|-Append -LogFile -NewFile -NoLog -SetDbgLevel -page'
  'Tarnix -PDList -aALL -SetDbgLevel 2 -|-Append -LogFile -NewFile -NoLog -page'
  'Tarnix -PDList -aALL -SetDbgLevel 2 -LogFile app.log -|-Append -NewFile -NoLog -page'
  'Tarnix -PDList -aALL -s|-SetDbgLevel -Silent'
  'Tarnix -PDList -aALL -Append -|-page'
  'Tarnix -PDList -aALL -page |'
  'Tarnix -LDInfo -Silent -|'
  'Tarnix -PDList |-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  'Tarnix -PDList -|-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  # One adapter option; where the grammar has it last, only global options follow it.
  'Tarnix -PDList -aALL -|-AppLogFile -Append -LogFile -NewFile -NoLog -SetDbgLevel -Silent -page'
  'Tarnix -PDList -a0,1 -|-AppLogFile -Append -LogFile -NewFile -NoLog -SetDbgLevel -Silent -page'
  'Tarnix -LDInfo -L0 -a0 -|-AppLogFile -Append -LogFile -NewFile -NoLog -SetDbgLevel -Silent -page'
  'Tarnix -AdpSetProp RebuildRate 30 -a0 |-AppLogFile -Append -LogFile -NewFile -NoLog -SetDbgLevel -Silent -page'
  'Tarnix -CfgSave -f a -a|-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9'
  # No word the grammar refuses there: no second property after a property and
  # its value or a property without one, no alternative already chosen.
  'Tarnix -AdpSetProp RebuildRate -30 |-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  'Tarnix -AdpSetProp AlarmEnbl |-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  'Tarnix -AdpBbuCmd -GetBbuStatus |-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  'Tarnix -AdpBbuCmd -get|-GetBbuCapacityInfo -GetBbuDesignInfo -GetBbuProperties -GetBbuStatus -GetGGEEPData -getBbumodes'
  'Tarnix -LDInfo -L0 |-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  'Tarnix -LDInfo -L0 -l|'
  'Tarnix -PDHSP |-Rmv -Set'
  'Tarnix -PDHSP -Set |-Dedicated -EnclAffinity -PhysDrv -nonRevertible'
  'Tarnix -PDHSP -Set -PhysDrv[252:5] |-a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9 -aALL'
  'Tarnix -CfgLdAdd -r5[252:0,252:1,252:2] -r|RA'
  'Tarnix -CfgLdAdd -r5[252:0,252:1,252:2] WB w|'
  'Tarnix -CfgLdAdd -r5[252:0,252:1,252:2] WB -strpsz64 -a|-AfterLd -Automatic -a0 -a1 -a2 -a3 -a4 -a5 -a6 -a7 -a8 -a9'
  # Where a value is due, no keyword; the same word without a value after it
  # (-AdpGetProp) is followed by the adapter option.
  'Tarnix -AdpSetProp RebuildRate |'
  'Tarnix -AdpSetProp -RebuildRate |'
  'Tarnix -AdpEventLog -GetLatest |'
  'Tarnix -PDList -aALL -SetDbgLevel |'
  'Tarnix -AdpGetProp RebuildRate -aa|-aALL'
)

# completions LINE...: the completions of each LINE (sorted, one blank between
# them), a line each, from one bash that has sourced the script.
completions() {
  printf '%s\n' "$@" | (cd "$scratch" && SCRIPT=$script bash --norc --noprofile -c '
    source "$SCRIPT" || exit 3
    registered=$(complete -p Tarnix) || exit 4
    fn=${registered#*-F }
    fn=${fn%% *}
    while IFS= read -r COMP_LINE; do
      COMP_POINT=${#COMP_LINE}
      read -ra COMP_WORDS <<<"$COMP_LINE"
      [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      cur=${COMP_WORDS[COMP_CWORD]}
      prev=${COMP_WORDS[COMP_CWORD - 1]}
      COMPREPLY=()
      "$fn" Tarnix "$cur" "$prev" || exit 5
      printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " " -
    done
  ' 2>&1)
}

failed=0
lines=() wants=()
for c in "${cases[@]}"; do
  lines+=("${c%%|*}")
  wants+=("${c#*|}")
done
mapfile -t gots < <(completions "${lines[@]}")
for i in "${!lines[@]}"; do
  if [ "${gots[i]-}" != "${wants[i]}" ]; then
    echo "FAIL: '${lines[i]}': expected '${wants[i]}', got '${gots[i]-}'"
    failed=1
  fi
done
[ ${#gots[@]} -eq ${#lines[@]} ] || { echo "FAIL: ${#gots[@]} answers to ${#lines[@]} lines: ${gots[*]: -1}"; failed=1; }
[ $failed -eq 0 ] && echo "all ${#cases[@]} completion cases pass"

# The tool on the simulator (its built-in default system, in the scratch folder).
export QUARNLIB_SIM_STATE=$scratch/state.json
runs=0
# accepted LINE: whether the tool runs LINE (without "Tarnix") with status 0.
accepted() {
  runs=$((runs + 1))
  (cd "$scratch" && read -ra words <<<"$1" && "$tool" "${words[@]}" </dev/null >/dev/null 2>&1)
}
globals=$(completions 'Tarnix -AdpCount -')
# walk LINE: each global option offered after LINE leads to a line the tool
# accepts, each one not offered is refused there. The lines it leads to are
# walked in turn, once per last option (what may follow depends on it alone).
walk() {
  local line=$1 offered g next
  offered=" $(completions "$line -") "
  for g in $globals; do
    next="$line $g"
    case $g in
      -AppLogFile) next+=" out.log" ;;
      -LogFile) next+=" app.log" ;;
      -SetDbgLevel) next+=" 2" ;;
    esac
    if [[ $offered == *" $g "* ]]; then
      if accepted "${next#Tarnix }"; then
        [[ $walked == *" $g "* ]] || { walked+="$g "; walk "$next"; }
      else
        echo "FAIL: the completion leads to '$next', which the tool refuses"
        failed=1
      fi
    elif accepted "${next#Tarnix }"; then
      echo "FAIL: the tool accepts '$next', but the completion does not offer $g there"
      failed=1
    fi
  done
}
[ "$globals" = "-AppLogFile -Append -LogFile -NewFile -NoLog -SetDbgLevel -Silent -page" ] || { echo "FAIL: global options offered: '$globals'"; failed=1; }
for start in 'Tarnix -PDList -aALL' 'Tarnix -AdpSetProp RebuildRate 30 -a0'; do
  accepted "${start#Tarnix }" || { echo "FAIL: the tool refuses '$start'"; failed=1; }
  walked=' '
  walk "$start"
done
[ $failed -eq 0 ] && echo "the tool accepts every line of global options the completion leads to ($runs runs)"

# Words the completion leaves out because the grammar refuses them there
# (PREFIX|WORD|REST): not offered after PREFIX, and the tool refuses
# "PREFIX WORD REST" at that word while its grammar takes "PREFIX REST" (the
# firmware may still refuse it).
refusals=(
  '-PDList|-NoLog|-aALL'
  '-AdpSetProp RebuildRate 30|RebuildRate|-a0'
  '-AdpSetProp AlarmEnbl|AlarmDsbl|-a0'
  '-AdpBbuCmd -GetBbuStatus|-GetBbuCapacityInfo|-a0'
  '-LDInfo -L0|-LALL|-a0'
  '-PDHSP -Set|-Rmv|-PhysDrv[252:5] -a0'
  '-CfgLdAdd -r5[252:0,252:1,252:2]|-r1[252:3,252:4]|-a0'
)
# grammarRefusal LINE: the word the tool's grammar refuses LINE at, if any.
grammarRefusal() {
  (cd "$scratch" && read -ra words <<<"$1" && "$tool" "${words[@]}" -NoLog </dev/null 2>&1) |
    sed -n 's/^.*Invalid input at or near token \([^ ]*\).*$/\1/p'
}
for r in "${refusals[@]}"; do
  IFS='|' read -r prefix word rest <<<"$r"
  named=${word%%[0-9[]*}
  offered=" $(completions "Tarnix $prefix ") "
  [[ ${offered,,} == *" ${named,,} "* ]] && { echo "FAIL: '$prefix' offers $named"; failed=1; }
  got=$(grammarRefusal "$prefix $word $rest")
  [ "$got" = "$named" ] || { echo "FAIL: '$prefix $word $rest' refused at '$got', not at $named"; failed=1; }
  got=$(grammarRefusal "$prefix $rest")
  [ -z "$got" ] || { echo "FAIL: '$prefix $rest' refused at '$got'"; failed=1; }
done
[ $failed -eq 0 ] && echo "the tool refuses each of ${#refusals[@]} words the completion leaves out, and takes the line without it"
exit $failed
