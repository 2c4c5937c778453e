#!/usr/bin/env bash
# Every command the tool takes is in Tarnix(8) and in the bash completion. The
# commands come from the grammar and the keyword table, as the completion's
# automaton holds them (each command word's token and the tokens the grammar
# takes first), less those the tool has no parser for (COMMAND_PARSERS lists
# the command words it has one for): the grammar takes those, but the tool
# refuses them as it refuses an unknown word. A command counts as present when
# one of its words (aliases share a token) is offered by the completion and
# one heads a subsection of the page's COMMANDS or starts its syntax.
# Usage: commands_test.sh COMPLETION_SCRIPT TARNIX_8 COMMAND_PARSERS
set -u
script=$1
page=$2
parsers=$3
[ -r "$script" ] || { echo "no completion script at $script"; exit 1; }
[ -r "$page" ] || { echo "no manual page at $page"; exit 1; }

# "WORD TOKEN" for each command word whose token the grammar takes first.
grammar=$(SCRIPT=$script bash --norc --noprofile -c '
  source "$SCRIPT" || exit 3
  for word in "${!_tarnix_command_token[@]}"; do
    token=${_tarnix_command_token[$word]}
    [ -n "${_tarnix_next["0 $token"]-}" ] && echo "$word $token"
  done
  exit 0
') || { echo "FAIL: the completion script does not load"; exit 1; }
[ -n "$grammar" ] || { echo "FAIL: the completion's automaton takes no command"; exit 1; }
completed=" $(SCRIPT=$script bash --norc --noprofile -c 'source "$SCRIPT"; echo $_tarnix_commands' |
  tr 'a-z' 'A-Z' | sed 's/-//g') "
# The page's command words: each subsection's heading and the alternatives
# its syntax lines start with ("-help|-h|?").
documented=" $({
  sed -n 's/^\.SS "\\-\([^"]*\)"$/\1/p' "$page"
  sed -n 's/^\\fBTarnix\\fR \([^ ]*\).*$/\1/p' "$page" | sed 's/\\://g; s/\\-//g' | tr '|' '\n'
} | tr 'a-z' 'A-Z' | sort -u | tr '\n' ' ') "
runnable=" $("$parsers" | tr '\n' ' ') "
[ "$runnable" != "  " ] || { echo "FAIL: $parsers lists no command"; exit 1; }

# One line per command the tool takes: its words, whether one is completed,
# whether one is in the page.
report=$(awk -v runnable="$runnable" -v completed="$completed" -v documented="$documented" '
  { words[$2] = words[$2] " " $1
    if (index(runnable, " " $1 " ")) run[$2] = 1
    if (index(completed, " " $1 " ")) comp[$2] = 1
    if (index(documented, " " $1 " ")) doc[$2] = 1 }
  END { for (t in words) if (run[t]) print (comp[t] ? 1 : 0), (doc[t] ? 1 : 0), words[t] }
' <<<"$grammar" | sort -k3)
failed=0
commands=0
while read -r inCompletion inPage words; do
  commands=$((commands + 1))
  [ "$inCompletion" = 1 ] || { echo "FAIL: the completion does not offer the command $words"; failed=1; }
  [ "$inPage" = 1 ] || { echo "FAIL: Tarnix.8 does not describe the command $words"; failed=1; }
done <<<"$report"
[ -n "$report" ] || { echo "FAIL: no command the tool takes"; failed=1; }
[ $failed -eq 0 ] && echo "Tarnix.8 and the completion carry all $commands commands the tool takes"
exit $failed
