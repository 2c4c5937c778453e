#!/usr/bin/env bash
# Checks of the cross-built Windows programs, run under Wine.
#   wine_checks.sh BUILD_DIR SOURCE_DIR CHECK
#   CHECK: prefix | seqrun | hwprobe | wintarnix | arguments | exports | cleanup
# "prefix" makes a fresh Wine prefix in BUILD_DIR/wine-prefix (a Windows 7
# system, so version tests answer as on the Linux build's default system) and
# starts its Wine server, which stays up for all the checks (no check's start
# races a server ending after its idle time); "cleanup" ends that server and
# removes the prefix (BUILD_DIR/wine-work, the folders the checks ran in, stays
# for a look until the next run). "exports" reads Hwprobe.dll's export table
# and needs no Wine.
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
check=$3
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work="$build/wine-work/$check"
failures=0

# Wine itself: when it fails before the program runs (its server cannot be
# reached, say), Wine's own message is kept for the checks of that run, which
# report it in place of the program's output or exit code. A program that Wine
# starts in its Windows folder because its working folder is gone did start: a
# command the program left in the background can meet its folder removed, as
# Wine sets a new process's folder only once that process runs.
startFailure="$build/wine-work/.start-failure-$check"
wine() {
    local err="$startFailure.err" code
    rm -f "$startFailure" "$startFailure.told"
    command wine "$@" 2>"$err"
    code=$?
    cat "$err" >&2
    grep -E '^(wine client error|wine: |wineserver: )' "$err" |
        grep -v -m 1 '^wine: could not open working directory .*, starting in the Windows directory\.$' \
            >"$startFailure" || rm -f "$startFailure"
    rm -f "$err"
    return $code
}

# False when Wine did not start the last program; the first check of that run
# says so, with Wine's message.
started() {
    [ -e "$startFailure" ] || return 0
    if [ ! -e "$startFailure.told" ]; then
        echo "FAIL: $1: Wine did not start the program: $(cat "$startFailure")"
        failures=$((failures + 1))
        touch "$startFailure.told"
    fi
    return 1
}

# The Windows spelling of a host path (Wine's Z: drive).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Text with each "\n" made "\r\n".
crlf() { printf '%s' "$1" | sed 's/$/\r/'; }

# expect NAME ACTUAL-FILE EXPECTED-TEXT
expect() {
    local want="$work/.expected"
    printf '%s' "$3" >"$want"
    compare "$1" "$2" "$want"
}

# The same with each "\n" of the expected text made "\r\n" (console output
# and files written in text mode).
expect_crlf() {
    local want="$work/.expected"
    crlf "$3" >"$want"
    compare "$1" "$2" "$want"
}

compare() {
    started "$1" || return 0
    if ! cmp -s "$2" "$3"; then
        echo "FAIL: $1"
        diff -u "$3" "$2" | cat -A | head -40
        failures=$((failures + 1))
    fi
}

expect_code() {
    started "$1" || return 0
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: exit code $2, expected $3"
        failures=$((failures + 1))
    fi
}

fresh() { rm -rf "$1" && mkdir -p "$1"; }

# ---------------------------------------------------------------- Seqrun
# The argument file of the shipped update rules: one line returning RC, one
# after it, and a line of another section that must not run.
shipped_update() {
    crlf "[Runtime]
# package folder
FILES=rc.cmd
FWPATH=.
[UpdCommands]
# state, return code, command
0   - flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8
0   - rc.cmd $1
0   - rc.cmd 0 after
[Commands]
0   - rc.cmd 99 force
[Manager]
"
}

# A package folder with Seqrun.exe and rc.cmd, a batch file that notes its
# arguments and ends with the first of them as its exit code.
package() {
    fresh "$1"
    cp "$build/Seqrun.exe" "$1/"
    crlf '@echo off
echo rc.cmd %*>>ran.txt
exit /b %1
' >"$1/rc.cmd"
}

# The same with tools\VarnelTool.cmd, a framework command that ends with its
# first argument, for a framework Path to name.
framework_package() {
    package "$1"
    mkdir -p "$1/tools"
    crlf '@echo off
exit /b %1
' >"$1/tools/VarnelTool.cmd"
}

check_seqrun() {
    # The engine's call: the console text, the marks, the lines run and the log.
    local pkg="$work/engine" code
    package "$pkg"
    shipped_update 0 >"$pkg/wq.arg"
    (cd "$pkg" && wine ./Seqrun.exe autonomic -n -d -update >"$work/engine-out.txt" 2>/dev/null)
    code=$?
    expect_code "engine call" "$code" 0
    expect_crlf "engine call: console" "$work/engine-out.txt" 'Jetzt gehts los
Command = "delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8" ....
Delayed nicht erkannt
'
    expect_crlf "engine call: marks" "$pkg/wq.arg" '[Runtime]
# package folder
FILES=rc.cmd
FWPATH=.
[UpdCommands]
# state, return code, command
1 000 flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8
1 000 rc.cmd 0
1 000 rc.cmd 0 after
[Commands]
0   - rc.cmd 99 force
[Manager]
'
    expect_crlf "engine call: lines run" "$pkg/ran.txt" 'rc.cmd 0
rc.cmd 0 after
'
    local w; w=$(winpath "$pkg")
    sed -n '/^Open argument file/,$p' "$pkg/Seqrun.log" >"$work/engine-log.txt"
    expect "engine call: log" "$work/engine-log.txt" "Open argument file wq.arg
basic parameters:
ExecPath : $w
FwPath : $w
NumberOfFiles : 1
exec command <flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8>
 . . . returned 0
exec command <rc.cmd 0>
 . . . returned 0
exec command <rc.cmd 0 after>
 . . . returned 0
Current directory $w
Seqrun returns error 0x0
"
    grep -q "^\*\* argc: 5 (0): .*Seqrun.exe (1): autonomic (2): -n (3): -d (4): -update$" "$pkg/Seqrun.log" ||
        { echo "FAIL: engine call: log header"; failures=$((failures + 1)); }

    # Each return code of the shipped rules in both modes: the exit code, the
    # last log line, the mark and whether the run went on. Wine reports an
    # exit code that does not fit a byte (0x100000) as 1.
    local rc mode exitByte logged wentOn
    while read -r rc mode exitByte logged wentOn; do
        pkg="$work/rules-$rc-$mode"
        package "$pkg"
        shipped_update "$rc" >"$pkg/wq.arg"
        w=$(winpath "$pkg")
        if [ "$mode" = autonomic ]; then
            (cd "$pkg" && wine ./Seqrun.exe autonomic -n -d -update >/dev/null 2>&1)
        else
            (cd "$pkg" && wine ./Seqrun.exe "$w" "$w\\wq.arg" -n -update >/dev/null 2>&1)
        fi
        code=$?
        local name="rc $rc $mode"
        expect_code "$name" "$code" "$exitByte"
        [ "$(tail -n 1 "$pkg/Seqrun.log")" = "Seqrun returns error $logged" ] ||
            { echo "FAIL: $name: last log line $(tail -n 1 "$pkg/Seqrun.log")"; failures=$((failures + 1)); }
        local marks
        marks=$(tr -d '\r' <"$pkg/wq.arg")
        grep -qx "1 $(printf %03d "$rc") rc.cmd $rc" <<<"$marks" ||
            { echo "FAIL: $name: line not marked with its return code"; failures=$((failures + 1)); }
        if [ "$wentOn" = yes ]; then
            grep -qx "1 000 rc.cmd 0 after" <<<"$marks" || { echo "FAIL: $name: did not go on"; failures=$((failures + 1)); }
        else
            grep -qx "0   - rc.cmd 0 after" <<<"$marks" || { echo "FAIL: $name: went on"; failures=$((failures + 1)); }
        fi
        grep -qx "0   - rc.cmd 99 force" <<<"$marks" || { echo "FAIL: $name: other section run"; failures=$((failures + 1)); }
    done <<'EOF'
0 autonomic 0 0x0 yes
1 autonomic 1 0x1 yes
2 autonomic 8 0x8 no
8 autonomic 64 0x40 yes
16 autonomic 16 0x10 no
0 direct 0 0x0 yes
1 direct 1 0x100000 yes
2 direct 2 0x2 no
8 direct 0 0x0 yes
16 direct 16 0x10 no
EOF

    # The agent service through the service control manager: Wine has none
    # named so; each failure is its line's return code and the run goes on.
    pkg="$work/agent"
    package "$pkg"
    crlf '[Runtime]
# package folder
FILES=rc.cmd
FWPATH=.
[Commands]
0   - flag StopAgent
0   - flag StartAgent
0   - rc.cmd 0 after
[Manager]
' >"$pkg/wq.arg"
    w=$(winpath "$pkg")
    (cd "$pkg" && wine ./Seqrun.exe "$w" "$w\\wq.arg" >/dev/null 2>&1)
    expect_code "agent service" $? 0
    expect_crlf "agent service: marks" "$pkg/wq.arg" '[Runtime]
# package folder
FILES=rc.cmd
FWPATH=.
[Commands]
1 106 flag StopAgent
1 106 flag StartAgent
1 000 rc.cmd 0 after
[Manager]
'

    # Non-autonomic job: the argument file in C:\Job (spelled in other cases),
    # the package files copied from fw\ (one stored with a tag, untagged through
    # the file mapping), run there and deleted after a good run.
    local drive="$WINEPREFIX/drive_c"
    pkg="$work/job"
    fresh "$pkg"
    rm -rf "$drive/Job"
    mkdir -p "$drive/Job" "$pkg/fw"
    crlf '@echo off
exit /b %1
' >"$pkg/fw/rc.cmd"
    printf '\x12\xA0<TARNXPK1>' >"$pkg/fw/data.bin"
    crlf '[Runtime]
FWPATH=fw
[Commands]
0   - copy data.bin kept.bin
0   - rc.cmd 0
[Manager]
' >"$drive/Job/wq.arg"
    (cd "$pkg" && wine "$build/Seqrun.exe" "$(winpath "$pkg")" 'c:\JOB\WQ.ARG' >/dev/null 2>&1)
    code=$?
    expect_code "job" "$code" 0
    expect "job: untagged copy" "$drive/Job/kept.bin" $'\x21\x0A'
    [ ! -e "$drive/Job/data.bin" ] && [ ! -e "$drive/Job/rc.cmd" ] && [ -e "$pkg/fw/data.bin" ] ||
        { echo "FAIL: job: package copies not deleted (or the source touched)"; failures=$((failures + 1)); }
    expect_crlf "job: marks" "$drive/Job/wq.arg" '[Runtime]
FWPATH=fw
[Commands]
1 000 copy data.bin kept.bin
1 000 rc.cmd 0
[Manager]
'
    sed -n '/^Open argument file/,/^NumberOfFiles/p' "$pkg/Seqrun.log" >"$pkg/log-head.txt"
    expect "job: log" "$pkg/log-head.txt" 'Open argument file c:\JOB\WQ.ARG
basic parameters:
ExecPath : c:\JOB
FwPath : fw
NumberOfFiles : 2
'
    tail -n 3 "$pkg/Seqrun.log" >"$pkg/log-tail.txt"
    expect "job: clean-up log" "$pkg/log-tail.txt" 'delete file data.bin returns 0
delete file rc.cmd returns 0
Seqrun returns error 0x0
'

    # An argument file named with slashes: its folder counts, the lines run
    # there and what they write stays.
    pkg="$work/slash"
    package "$pkg"
    crlf '[Runtime]
FWPATH=.
[Commands]
0   - echo result > made.txt
[Manager]
' >"$pkg/wq.arg"
    w=$(winpath "$pkg")
    (cd "$pkg" && wine ./Seqrun.exe "$w" "${w//\\//}/wq.arg" >/dev/null 2>&1)
    expect_code "slash" $? 0
    expect_crlf "slash: the line's file" "$pkg/made.txt" 'result 
'
    grep -qxF "ExecPath : ${w//\\//}" <(tr -d '\r' <"$pkg/Seqrun.log") ||
        { echo "FAIL: slash: ExecPath not the file's folder"; failures=$((failures + 1)); }

    # The interpreter's "not found" (9009) goes to the probe: 666, and a
    # framework command is tried again with the framework's Path.
    pkg="$work/notfound"
    framework_package "$pkg"
    crlf '[Runtime]
FWPATH=.
[Commands]
0   - nosuchprogram -x
0   - VarnelTool 4
[Manager]
' >"$pkg/wq.arg"
    wine reg add 'HKLM\SOFTWARE\Morvath Drellin\Varnel' /v Path /d "$(winpath "$pkg/tools")" /f >/dev/null 2>&1
    (cd "$pkg" && wine ./Seqrun.exe autonomic -d >/dev/null 2>&1)
    expect_code "not found" $? 0
    expect_crlf "not found: marks" "$pkg/wq.arg" '[Runtime]
FWPATH=.
[Commands]
1 666 nosuchprogram -x
1 004 VarnelTool 4
[Manager]
'
    wine reg delete 'HKLM\SOFTWARE\Morvath Drellin\Varnel' /f >/dev/null 2>&1

    # A flash script found in the package whose own tool is missing: its 9009
    # is its own code (abort, the second line not run), not a program not found.
    pkg="$work/ownnotfound"
    package "$pkg"
    crlf '@echo off
echo flashing
ToolMissing.exe -f fw.rom
' >"$pkg/flash.cmd"
    crlf '[Runtime]
FWPATH=.
[UpdCommands]
0   - flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8
0   - flash.cmd
0   - flash.cmd second
[Commands]
[Manager]
' >"$pkg/wq.arg"
    (cd "$pkg" && wine ./Seqrun.exe autonomic -n -d -update >/dev/null 2>&1)
    expect_code "own not found" $? 8
    expect_crlf "own not found: marks" "$pkg/wq.arg" '[Runtime]
FWPATH=.
[UpdCommands]
1 000 flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8
1 900 flash.cmd
0   - flash.cmd second
[Commands]
[Manager]
'

    # The framework's Path kept in the 32-bit view, where the framework keeps
    # it on a 64-bit system: the 64-bit program reads it there too.
    pkg="$work/view32"
    framework_package "$pkg"
    crlf '[Runtime]
FWPATH=.
[Commands]
0   - VarnelTool 4
[Manager]
' >"$pkg/wq.arg"
    wine reg add 'HKLM\SOFTWARE\Morvath\Velnor Suite\Varnel' /v Path /d "$(winpath "$pkg/tools")" /reg:32 /f >/dev/null 2>&1
    (cd "$pkg" && wine ./Seqrun.exe autonomic -d >/dev/null 2>&1)
    expect_code "32-bit view" $? 0
    expect_crlf "32-bit view: marks" "$pkg/wq.arg" '[Runtime]
FWPATH=.
[Commands]
1 004 VarnelTool 4
[Manager]
'
    # Also once the identification library has opened the framework key.
    (cd "$pkg" && wine "$build/HwprobeHost.exe" createQWNkey >"$pkg/host.txt" 2>&1)
    crlf '[Runtime]
FWPATH=.
[Commands]
0   - VarnelTool 4
[Manager]
' >"$pkg/wq.arg"
    (cd "$pkg" && wine ./Seqrun.exe autonomic -d >/dev/null 2>&1)
    expect_code "32-bit view after the library" $? 0
    expect_crlf "32-bit view after the library: marks" "$pkg/wq.arg" '[Runtime]
FWPATH=.
[Commands]
1 004 VarnelTool 4
[Manager]
'
    wine reg delete 'HKLM\SOFTWARE\Morvath\Velnor Suite\Varnel' /reg:32 /f >/dev/null 2>&1
    wine reg delete 'HKLM\SOFTWARE\Morvath' /reg:64 /f >/dev/null 2>&1

    # The framework's Path and PATH outside the code page (Wine's 1252), read
    # wide: each such folder is taken by its short name, never for its
    # look-alike beside it, and PATH keeps it after a framework step, so the
    # later lines run its programs, and one that ends 1 keeps its 1.
    pkg="$work/widepath"
    package "$pkg"
    local f
    for f in Ωtools/VarnelOwn:4 Otools/VarnelOwn:7 Ωbin/prog:5 Obin/prog:9 Ωbin/one:1; do
        mkdir -p "$pkg/${f%%/*}"
        crlf "@echo off
exit /b ${f#*:}
" >"$pkg/${f%:*}.cmd"
    done
    crlf '[Runtime]
FWPATH=.
[Commands]
0   - VarnelOwn
0   - prog
0   - one.cmd
[Manager]
' >"$pkg/wq.arg"
    LC_ALL=C.UTF-8 wine reg add 'HKLM\SOFTWARE\Morvath Drellin\Varnel' /v Path /d "$(winpath "$pkg/Ωtools")" /f \
        >/dev/null 2>&1
    (cd "$pkg" && LC_ALL=C.UTF-8 wine cmd /c "set PATH=%PATH%;$(winpath "$pkg/Ωbin")&&Seqrun.exe autonomic -d" \
        >/dev/null 2>&1)
    expect_code "folders outside the code page" $? 0
    expect_crlf "folders outside the code page: marks" "$pkg/wq.arg" '[Runtime]
FWPATH=.
[Commands]
1 004 VarnelOwn
1 005 prog
1 001 one.cmd
[Manager]
'
    wine reg delete 'HKLM\SOFTWARE\Morvath Drellin\Varnel' /f >/dev/null 2>&1

    # A framework Path that lists several folders, one outside the code page:
    # said folder by folder, the tool in the other folder is found.
    pkg="$work/pathlist"
    framework_package "$pkg"
    mkdir -p "$pkg/Ωx"
    crlf '[Runtime]
FWPATH=.
[Commands]
0   - VarnelTool 4
[Manager]
' >"$pkg/wq.arg"
    LC_ALL=C.UTF-8 wine reg add 'HKLM\SOFTWARE\Morvath Drellin\Varnel' /v Path \
        /d "$(winpath "$pkg/Ωx");$(winpath "$pkg/nosuch");$(winpath "$pkg/tools")" /f >/dev/null 2>&1
    (cd "$pkg" && wine ./Seqrun.exe autonomic -d >/dev/null 2>&1)
    expect_code "a framework Path of several folders" $? 0
    expect_crlf "a framework Path of several folders: marks" "$pkg/wq.arg" '[Runtime]
FWPATH=.
[Commands]
1 004 VarnelTool 4
[Manager]
'
    wine reg delete 'HKLM\SOFTWARE\Morvath Drellin\Varnel' /f >/dev/null 2>&1

    # A batch file named without its extension, on PATH or in the package, is
    # found as the interpreter finds it (PATHEXT): its 1 stays 1 (delayed:
    # exit code 1, the later lines run), never 666 (an abort, exit code 8).
    pkg="$work/pathext"
    package "$pkg"
    mkdir -p "$pkg/tools"
    crlf '@exit /b 1
' >"$pkg/tools/step1.cmd"
    crlf '@exit /b 1
' >"$pkg/flash.bat"
    crlf '[Runtime]
FWPATH=.
[UpdCommands]
0   - flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8
0   - step1
0   - flash -x
0   - rc.cmd 0 after
[Commands]
[Manager]
' >"$pkg/wq.arg"
    (cd "$pkg" && wine cmd /c "set PATH=%PATH%;$(winpath "$pkg/tools")&&Seqrun.exe autonomic -d -update" \
        >/dev/null 2>&1)
    expect_code "named without its extension" $? 1
    expect_crlf "named without its extension: marks" "$pkg/wq.arg" '[Runtime]
FWPATH=.
[UpdCommands]
1 000 flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8
1 001 step1
1 001 flash -x
1 000 rc.cmd 0 after
[Commands]
[Manager]
'

    # A quoted program without a folder is found without its quotes: its 1
    # stays. A value of -external-variable with parentheses and "!" goes
    # into the command as it is.
    pkg="$work/quoted"
    package "$pkg"
    crlf '[Runtime]
FWPATH=.
[Commands]
0   - "rc.cmd" 1
0   - ".\rc.cmd" 1
0   - rc.cmd 0 "!{EXTVAR}"
[Manager]
' >"$pkg/wq.arg"
    (cd "$pkg" && wine ./Seqrun.exe autonomic -d -external-variable 'C:\Program Files (x86)\Tool !' \
        >/dev/null 2>&1)
    expect_code "quoted" $? 0
    expect_crlf "quoted: marks" "$pkg/wq.arg" '[Runtime]
FWPATH=.
[Commands]
1 001 "rc.cmd" 1
1 001 ".\rc.cmd" 1
1 000 rc.cmd 0 "!{EXTVAR}"
[Manager]
'
    grep -qxF 'rc.cmd 0 "C:\Program Files (x86)\Tool !"' <(tr -d '\r' <"$pkg/ran.txt") ||
        { echo "FAIL: quoted: ran $(cat "$pkg/ran.txt")"; failures=$((failures + 1)); }

    # Package files that may only be read are copied. A name the code page
    # cannot hold is no look-alike of another file: it is copied as it is, or
    # its copy fails the run, but another file is never copied in its place.
    pkg="$work/names"
    package "$pkg"
    mkdir -p "$pkg/fw" "$pkg/job"
    cp "$pkg/rc.cmd" "$pkg/fw/"
    printf 'ro' >"$pkg/fw/ro.bin"
    chmod 0444 "$pkg/fw/ro.bin"
    crlf '[Runtime]
FWPATH=fw
[Commands]
0   - flag abort_gt 1
0   - rc.cmd 2
[Manager]
' >"$pkg/job/wq.arg"
    cp "$pkg/job/wq.arg" "$pkg/wq.fresh"
    w=$(winpath "$pkg")
    (cd "$pkg" && wine ./Seqrun.exe "$w" "$w\job\wq.arg" >/dev/null 2>&1)
    expect_code "read-only" $? 2
    [ "$(cat "$pkg/job/ro.bin" 2>&1)" = "ro" ] || { echo "FAIL: read-only: not copied"; failures=$((failures + 1)); }
    rm -f "$pkg/job/ro.bin" "$pkg/job/rc.cmd"
    cp "$pkg/wq.fresh" "$pkg/job/wq.arg"
    printf 'plain' >"$pkg/fw/O.bin"
    printf 'omega' >"$pkg/fw/$(printf '\316\251').bin"
    (cd "$pkg" && wine ./Seqrun.exe "$w" "$w\job\wq.arg" >/dev/null 2>&1)
    code=$?
    if [ $code -eq 2 ]; then
        [ "$(cat "$pkg/job/O.bin" "$pkg/job/$(printf '\316\251').bin" "$pkg/job/ro.bin" 2>&1)" = "plainomegaro" ] ||
            { echo "FAIL: names: copies $(ls "$pkg/job" | tr '\n' ' ')"; failures=$((failures + 1)); }
    else
        expect_code "names" $code 3
        grep -qxF "ERROR 5 copy files" <(tr -d '\r' <"$pkg/Seqrun.log") ||
            { echo "FAIL: names: $(tr -d '\r' <"$pkg/Seqrun.log" | grep -i copy)"; failures=$((failures + 1)); }
        [ ! -e "$pkg/job/O.bin" ] || [ "$(cat "$pkg/job/O.bin")" = "plain" ] ||
            { echo "FAIL: names: O.bin replaced"; failures=$((failures + 1)); }
    fi

    # A package file named like the run folder's mark, in any case or with a
    # trailing dot (which the file system drops), is passed over.
    pkg="$work/markname"
    package "$pkg"
    mkdir -p "$pkg/fw"
    cp "$pkg/rc.cmd" "$pkg/fw/"
    printf 'made.txt\0' >"$pkg/fw/.SEQRUN.run"
    printf 'made.txt\0' >"$pkg/fw/.Seqrun.run."
    crlf '[Runtime]
FWPATH=fw
[Commands]
0   - cd .
[Manager]
' >"$pkg/wq.arg"
    (cd "$pkg" && wine ./Seqrun.exe "$(winpath "$pkg")" wq.arg >/dev/null 2>&1)
    expect_code "mark name" $? 0
    for name in .SEQRUN.run .Seqrun.run.; do
        grep -qxF "file $name passed over: the run folder's own name" <(tr -d '\r' <"$pkg/Seqrun.log") ||
            { echo "FAIL: mark name: $name not passed over"; failures=$((failures + 1)); }
    done
    grep -q "^delete folder .* returns 0$" <(tr -d '\r' <"$pkg/Seqrun.log") ||
        { echo "FAIL: mark name: run folder not removed"; failures=$((failures + 1)); }

    # A Ctrl+C while a line runs (sent through the console that a terminal
    # gives the run): the command may still use the copies, so Seqrun leaves
    # them and the mark (which the command holds) to the next run's sweep, which
    # removes them once the command is gone.
    pkg="$work/ctrlc"
    package "$pkg"
    mkdir -p "$pkg/fw"
    echo data >"$pkg/fw/data.bin"
    crlf "[Runtime]
FWPATH=fw
[Commands]
0   - $(winpath "$build/CtrlEvent.exe")
0   - cd .
[Manager]
" >"$pkg/wq.arg"
    w=$(winpath "$pkg")
    (cd "$pkg" && script -qec "wine ./Seqrun.exe '$w' wq.arg" /dev/null >/dev/null 2>&1)
    local interrupted
    interrupted=$(tr -d '\r' <"$pkg/Seqrun.log" | sed -n 's/^ExecPath : //p')
    if tr -d '\r' <"$pkg/Seqrun.log" | grep -q '^Seqrun returns'; then
        echo "FAIL: ctrl+c: the run was not interrupted"
        failures=$((failures + 1))
    else
        crlf '[Runtime]
FWPATH=fw
[Commands]
0   - cd .
[Manager]
' >"$pkg/next.arg"
        local host
        host=$(command wine winepath -u "$interrupted" 2>/dev/null)
        local stayed=0
        [ -e "$host" ] && stayed=1
        [ $stayed -eq 1 ] || { echo "FAIL: ctrl+c: $interrupted removed under its command"; failures=$((failures + 1)); }
        # The command outlasts the run by a few seconds, the interrupted Seqrun
        # perhaps too on a loaded machine: the sweep waits for both to be gone.
        local i
        for i in $(seq 1 120); do
            pgrep -f 'CtrlEvent\.exe|Seqrun\.exe' >/dev/null || break
            sleep 0.5
        done
        for i in 1 2 3 4 5 6 7 8 9 10; do
            (cd "$pkg" && wine ./Seqrun.exe "$w" next.arg >/dev/null 2>&1)
            expect_code "ctrl+c: next run" $? 0
            grep -qxF "delete folder $interrupted returns 0" <(tr -d '\r' <"$pkg/Seqrun.log") && break
            sleep 1
        done
        grep -qxF "delete folder $interrupted returns 0" <(tr -d '\r' <"$pkg/Seqrun.log") ||
            { echo "FAIL: ctrl+c: $interrupted not swept"; failures=$((failures + 1)); }
        [ ! -e "$host" ] || { echo "FAIL: ctrl+c: $interrupted left"; failures=$((failures + 1)); }
    fi

    # An argument file named without a folder: the run's own folder goes with
    # the copies, or stays with what the lines wrote there, and the log says where.
    pkg="$work/runfolder"
    package "$pkg"
    mkdir -p "$pkg/fw"
    cp "$pkg/rc.cmd" "$pkg/fw/"
    crlf '[Runtime]
FWPATH=fw
[Commands]
0   - echo result > made.txt
[Manager]
' >"$pkg/wq.arg"
    w=$(winpath "$pkg")
    (cd "$pkg" && wine ./Seqrun.exe "$w" wq.arg >/dev/null 2>&1)
    expect_code "run folder" $? 0
    local kept
    kept=$(tr -d '\r' <"$pkg/Seqrun.log" | sed -n 's/^folder \(.*\) kept: the commands left files in it$/\1/p')
    if [ -z "$kept" ]; then
        echo "FAIL: run folder: not logged as kept"
        failures=$((failures + 1))
    else
        local host
        host=$(command wine winepath -u "$kept" 2>/dev/null)
        # Marked again, for the next run's sweep, once what the lines left is gone.
        [ "$(ls -A "$host" 2>/dev/null | tr '\n' ' ')" = ".Seqrun.run made.txt " ] ||
            { echo "FAIL: run folder: $kept holds $(ls -A "$host" 2>&1 | tr '\n' ' ')"; failures=$((failures + 1)); }
        rm -f "$host/made.txt"
        # A folder of a run killed while it copied: the sweep takes the part the
        # file writer left of a listed copy too.
        local killed="${host%/*}/Seqrun.0BADF00D"
        mkdir -p "$killed"
        printf 'data.bin\0' >"$killed/.Seqrun.run"
        printf 'part' >"$killed/data.bin.tmp.4242.0badf00d"
        (cd "$pkg" && wine ./Seqrun.exe "$w" wq.arg >/dev/null 2>&1)
        grep -qxF "delete folder $kept returns 0" <(tr -d '\r' <"$pkg/Seqrun.log") ||
            { echo "FAIL: run folder: $kept not swept"; failures=$((failures + 1)); }
        grep -qxF "delete folder ${kept%\\*}\\Seqrun.0BADF00D returns 0" <(tr -d '\r' <"$pkg/Seqrun.log") ||
            { echo "FAIL: run folder: the killed run's folder not swept"; failures=$((failures + 1)); }
        [ ! -e "$killed" ] || { echo "FAIL: run folder: $(ls -A "$killed" | tr '\n' ' ') left"; failures=$((failures + 1)); }
        rm -rf "$host" "$killed"
    fi

    # A command started in the background (start /b) that is still in the run
    # folder when the run ends: the folder cannot go, and it is marked again,
    # so that the next run's sweep removes it once the command is gone.
    pkg="$work/background"
    package "$pkg"
    mkdir -p "$pkg/fw"
    cp "$pkg/rc.cmd" "$pkg/fw/"
    crlf '[Runtime]
FWPATH=fw
[Commands]
0   - start "" /b ping -n 4 127.0.0.1
[Manager]
' >"$pkg/wq.arg"
    w=$(winpath "$pkg")
    (cd "$pkg" && wine ./Seqrun.exe "$w" wq.arg >/dev/null 2>&1)
    expect_code "background command" $? 0
    local used
    used=$(tr -d '\r' <"$pkg/Seqrun.log" | sed -n 's/^ExecPath : //p')
    host=$(command wine winepath -u "$used" 2>/dev/null)
    if ! grep -qxF "delete folder $used returns 0" <(tr -d '\r' <"$pkg/Seqrun.log"); then
        [ -e "$host/.Seqrun.run" ] ||
            { echo "FAIL: background command: $used left unmarked: $(ls -A "$host" 2>&1 | tr '\n' ' ')"; failures=$((failures + 1)); }
        for i in $(seq 1 60); do
            pgrep -f 'ping\.exe' >/dev/null || break
            sleep 0.5
        done
        crlf '[Runtime]
FWPATH=fw
[Commands]
0   - cd .
[Manager]
' >"$pkg/next.arg"
        (cd "$pkg" && wine ./Seqrun.exe "$w" next.arg >/dev/null 2>&1)
        grep -qxF "delete folder $used returns 0" <(tr -d '\r' <"$pkg/Seqrun.log") ||
            { echo "FAIL: background command: $used not swept"; failures=$((failures + 1)); }
        [ ! -e "$host" ] || { echo "FAIL: background command: $used left"; failures=$((failures + 1)); }
    else
        echo "note: background command: the run folder went at once (the command had left it)"
    fi

    # Arguments outside the code page (Wine's 1252) are refused, never taken for
    # their look-alikes: the job of the folder O-pkg beside Ω-pkg does not run,
    # nor that of the folder Seqrun started in, and the external value is refused
    # in the log.
    local top="$work/codepage" d
    for d in "$top" "$top/Ω-pkg" "$top/O-pkg"; do
        package "$d"
        crlf "[Runtime]
FILES=rc.cmd
FWPATH=.
[Commands]
0   - rc.cmd 0 ${d##*/}
[Manager]
" >"$d/wq.arg"
    done
    (cd "$top" && LC_ALL=C.UTF-8 wine ./Seqrun.exe Ω-pkg '.\wq.arg' >/dev/null 2>"$work/err.txt")
    expect_code "folder outside the code page" $? 3
    expect_crlf "folder outside the code page" "$work/err.txt" \
        $'Seqrun: argument 1 holds a character outside the code page\n'
    for d in "$top" "$top/Ω-pkg" "$top/O-pkg"; do
        [ ! -e "$d/ran.txt" ] || { echo "FAIL: folder outside the code page: ${d##*/} ran"; failures=$((failures + 1)); }
    done
    (cd "$top" && LC_ALL=C.UTF-8 wine ./Seqrun.exe autonomic -d -external-variable Ωmega >/dev/null 2>&1)
    expect_code "external value outside the code page" $? 3
    tail -n 2 "$top/Seqrun.log" | tr -d '\r' >"$work/log-tail.txt"
    expect "external value outside the code page" "$work/log-tail.txt" \
        "ERROR : external variable refused, it holds a character outside the code page
Seqrun returns error 0x22030003
"
    [ ! -e "$top/ran.txt" ] || { echo "FAIL: external value outside the code page: a line ran"; failures=$((failures + 1)); }

    # A temporary folder outside the code page: the run folder is made in it
    # through its short name, never in the look-alike folder beside it, and goes
    # at the end of the run.
    pkg="$work/tempname"
    package "$pkg"
    mkdir -p "$pkg/fw" "$pkg/Ωtmp" "$pkg/Otmp"
    echo data >"$pkg/fw/data.bin"
    crlf "[Runtime]
FWPATH=fw
[Commands]
0   - if exist data.bin echo copied>>$(winpath "$pkg/ran.txt")
[Manager]
" >"$pkg/wq.arg"
    local t made host
    t=$(winpath "$pkg/Ωtmp")
    (cd "$pkg" && LC_ALL=C.UTF-8 wine cmd /c "set TMP=$t&&set TEMP=$t&&Seqrun.exe $(winpath "$pkg") wq.arg" \
        >/dev/null 2>&1)
    expect_code "temporary folder outside the code page" $? 0
    made=$(tr -d '\r' <"$pkg/Seqrun.log" | sed -n 's/^ExecPath : //p')
    host=$(command wine winepath -u "$made" 2>/dev/null)
    [ "${host%/*}" = "$pkg/Ωtmp" ] ||
        { echo "FAIL: temporary folder outside the code page: run folder $made ($host)"; failures=$((failures + 1)); }
    grep -qxF "delete folder $made returns 0" <(tr -d '\r' <"$pkg/Seqrun.log") ||
        { echo "FAIL: temporary folder outside the code page: $made not removed"; failures=$((failures + 1)); }
    [ "$(cat "$pkg/ran.txt" 2>&1 | tr -d '\r ')" = "copied" ] ||
        { echo "FAIL: temporary folder outside the code page: ran $(cat "$pkg/ran.txt" 2>&1)"; failures=$((failures + 1)); }
    local left
    left=$(find "$pkg/Ωtmp" "$pkg/Otmp" -mindepth 1 | tr '\n' ' ')
    [ -z "$left" ] || { echo "FAIL: temporary folder outside the code page: left $left"; failures=$((failures + 1)); }
}

# ---------------------------------------------------------------- WinTarnix
# What the tool prints before and after each command's own output.
accepted=$'\r                                     \n'
banner=$'\n      Tarnix SAS RAID Management Tool  Ver 8.03.07 Mar 2, 2012\n\n'
exit00=$'\nExit Code: 0x00\n'

# WinTarnix writes before it ends, whatever it ends with: the accepted line comes
# first, and a write that fails is said on standard error. A run that ends with
# an error and wrote nothing on either stream was never the program's: Wine ended
# it before its first write (one run in several hundred on a busy machine, with
# no message of Wine's). That run is said and tried once more; a second such end
# is the program's and fails as any other.
tarnix() {
    local code
    (cd "$work" && wine "$build/WinTarnix.exe" "$@" >"$work/out.txt" 2>"$work/err.txt")
    code=$?
    if [ $code -ne 0 ] && [ ! -s "$work/out.txt" ] && [ ! -s "$work/err.txt" ] && [ ! -e "$startFailure" ]; then
        echo "note: WinTarnix.exe $*: exit code $code and no output, which the program never ends with; once more"
        (cd "$work" && wine "$build/WinTarnix.exe" "$@" >"$work/out.txt" 2>"$work/err.txt")
        code=$?
    fi
    return $code
}

# The golden help block of a topic: the Windows build's own where it has one.
help_golden() {
    local golden="$source/tests/e2e/golden/help"
    if [ -e "$golden/win/oem1/$1" ]; then cat "$golden/win/oem1/$1"; else cat "$golden/oem1/$1"; fi
}

check_wintarnix() {
    fresh "$work"
    # Standard output carries the tool's bytes: "\n" line ends, as on Linux.
    tarnix -v
    expect_code "-v" $? 0
    expect "-v" "$work/out.txt" "$accepted$banner$exit00"

    # Every help topic of the shared goldens and the Windows-only one, with no
    # controller (OEM id 1), byte for byte.
    local golden="$source/tests/e2e/golden/help" topic topics
    topics=$(ls "$golden/oem1" "$golden/win/oem1" | grep -v -e '^$' -e ':$' | sort -u)
    [ "$(wc -w <<<"$topics")" -gt 100 ] || { echo "FAIL: help goldens missing under $golden"; failures=$((failures + 1)); }
    for topic in $topics; do
        tarnix -h "$(tr 'A-Z' 'a-z' <<<"$topic")"
        expect_code "-h $topic" $? 0
        { printf '%s' "$accepted$banner"; help_golden "$topic"; printf '%s' "$exit00"; } >"$work/.want"
        compare "-h $topic" "$work/out.txt" "$work/.want"
    done

    # No miniport device under Wine: no controller is found.
    fresh "$work"
    tarnix -v
    tarnix -PDList -a0
    expect_code "controller command" $? 1
    expect "controller command" "$work/out.txt" "${accepted}ERROR:Could not detect controller.
Failed to get ControllerId List.
Failed to get CpController object.

Exit Code: 0x01
"
    # The output log, written through the C runtime, as the Linux build writes it.
    expect "output log" "$work/Corvsas.log" "${banner}${exit00}Failed to get ControllerId List.
Failed to get CpController object.

Exit Code: 0x01
"
    tarnix -AdpCount
    expect_code "-AdpCount" $? 0
    expect "-AdpCount" "$work/out.txt" "$accepted
Controller Count: 0.
$exit00"

    # An argument outside the code page (Wine's 1252) is refused before anything
    # runs: an application log so named is no file, never its look-alike
    # Oapp.log, and a key is never set as the text it would become; a name the
    # code page holds is written.
    LC_ALL=C.UTF-8 tarnix -AdpCount -AppLogFile Ωapp.log
    expect_code "-AppLogFile outside the code page" $? 1
    expect "-AppLogFile outside the code page" "$work/out.txt" "
Exit Code: 0x01
"
    expect_crlf "-AppLogFile outside the code page: refusal" "$work/err.txt" \
        $'WinTarnix: argument 3 holds a character outside the code page\n'
    LC_ALL=C.UTF-8 tarnix -CreateSecurityKey -SecurityKey Ωpassw0rdX -a0
    expect_code "key outside the code page" $? 1
    expect_crlf "key outside the code page: refusal" "$work/err.txt" \
        $'WinTarnix: argument 3 holds a character outside the code page\n'
    [ ! -e "$work/Oapp.log" ] && [ ! -e "$work/Ωapp.log" ] ||
        { echo "FAIL: -AppLogFile outside the code page: $(ls "$work" | grep app.log)"; failures=$((failures + 1)); }
    # The refusal comes before the command line is read: it logs nothing, under
    # no name, with -NoLog or without.
    local logged args
    for args in "-NoLog -AppLogFile Ωx.log" "-AppLogFile Ωx.log" "-NoLog Ω"; do
        fresh "$work"
        # shellcheck disable=SC2086
        LC_ALL=C.UTF-8 tarnix -AdpCount $args
        expect_code "refusal logs nothing ($args)" $? 1
        logged=$(ls -A "$work" | grep -v -x -e out.txt -e err.txt)
        [ -z "$logged" ] || { echo "FAIL: refusal logs nothing ($args): $logged"; failures=$((failures + 1)); }
    done
    LC_ALL=C.UTF-8 tarnix -AdpCount -AppLogFile éapp.log
    [ -s "$work/éapp.log" ] || { echo "FAIL: -AppLogFile in the code page: not written"; failures=$((failures + 1)); }

    # The console (CON, given by a terminal) appended to once per section, as
    # -f CON -aALL appends one adapter after another: every section reaches it
    # and every close succeeds. Wine's cursor codes aside.
    (cd "$work" && script -qec "wine '$build/AppendDevice.exe' CON first, second" /dev/null >"$work/con.txt" 2>&1)
    expect_code "CON appended to" $? 0
    sed -e 's/\x1b\[?25[lh]//g' -e 's/\r//g' "$work/con.txt" >"$work/con-text.txt"
    expect "CON appended to" "$work/con-text.txt" "first,second"
}

# ---------------------------------------------------------------- Hwprobe
host() { (cd "$work" && wine "$build/HwprobeHost.exe" "$@" >"$work/out.txt" 2>"$work/err.txt"); }

check_hwprobe() {
    fresh "$work"
    host version + aliases
    expect_code "version and aliases" $? 0
    expect_crlf "version and aliases" "$work/out.txt" 'GetDllVersion = 11004

Hwprobe version 1.10.4.0
fnHwprobe = 42
condition 0: name [Valid System ?]
condition 1: name [Chassis and/or D-Number found ?]
condition 2: name [Is KMRP available ?]
condition 3: name [Is WinPE OS ?]
condition 4: name [Is Win2000 OS ?]
condition 5: name [Is W2K8 R2 OS ?]
condition 6: name [Is Blade System ?]
condition 7: name [Is Virtual Machine]
condition 8: null [untouched]
execution 0: name [Extract File]
execution 1: name [Create wq.arg File]
execution 2: name [Extract wq.par File]
execution 3: name [Extract rel_note.txt File]
execution 4: name [Display String]
execution 5: name [Show Help]
execution 6: null [untouched]
'

    # A bare Windows 7 system: no agents (installer), no Windows PE, not 2000, 2008 R2.
    host cond 2 + cond 3 + cond 4 + cond 5 + GetNTWardensVersion "''" + getOsBitness + isOSTypeX64
    expect_crlf "system conditions" "$work/out.txt" 'GetCondition_2 = 0
GetCondition_3 = 0
GetCondition_4 = 0
GetCondition_5 = 1
GetNTWardensVersion = 3 ""
getOsBitness = 2
isOSTypeX64 = 1
'

    # The framework key on a 6.1 system: created, found and written through the
    # plain path in the 32-bit view, where the framework keeps its values, also
    # from this 64-bit build (whose own view is the 64-bit one).
    local key='SOFTWARE\Morvath\Velnor Suite\Varnel'
    wine reg delete 'HKLM\SOFTWARE\Morvath' /f /reg:64 >/dev/null 2>&1
    wine reg delete 'HKLM\SOFTWARE\Morvath' /f /reg:32 >/dev/null 2>&1
    host -screen createQWNkey + checkQWNkey + setRegistryValue "$key" Chassis ZJ1 + createQWNkey + \
        getSubKeyValue "$key" Chassis + getSubKeyValue "$key" chassis + getSubKeyValue "$key" Chassis 3
    expect_crlf "framework key" "$work/out.txt" 'createQWNkey = 0
checkQWNkey = 1
setRegistryValue = 0
createQWNkey = 0
getSubKeyValue = 0 "ZJ1"
getSubKeyValue = 1 ""
getSubKeyValue = 0 "ZJ"
'
    expect_crlf "framework key: messages" "$work/err.txt" "+++ Registry Key '$key' was newly created!
+++ Existing Registry Key '$key' was opened!
"
    wine reg query "HKLM\\$key" /v Chassis /reg:32 2>/dev/null | tr -d '\r' |
        grep -q 'Chassis.*REG_SZ.*ZJ1' || { echo "FAIL: framework key not in the 32-bit view"; failures=$((failures + 1)); }
    ! wine reg query "HKLM\\$key" /reg:64 >/dev/null 2>&1 ||
        { echo "FAIL: framework key in the 64-bit view"; failures=$((failures + 1)); }

    # The argument-file copy: the 64-bit variant over wq.arg; a missing
    # variant leaves the stale file and refuses.
    local drive="$WINEPREFIX/drive_c"
    rm -rf "$drive/pkg" && mkdir -p "$drive/pkg/files" "$drive/pkg/nothing"
    printf 'x86 lines\n' >"$drive/pkg/files/X86_wq.arg"
    printf 'x64 lines\n' >"$drive/pkg/files/X64_wq.arg"
    printf 'stale\n' >"$drive/pkg/files/wq.arg"
    printf 'stale\n' >"$drive/pkg/nothing/wq.arg"
    host exec 1 'C:\pkg\nothing' 'C:\pkg' + exec 1 '.\files' 'C:\pkg'
    expect_crlf "argument-file copy" "$work/out.txt" 'SetExecution_1 = 0
SetExecution_1 = 1
'
    expect "argument-file copy: variant" "$drive/pkg/files/wq.arg" $'x64 lines\n'
    expect "argument-file copy: refused" "$drive/pkg/nothing/wq.arg" $'stale\n'

    # No server hardware: the HBA library cannot be loaded (126), the
    # configuration service's class is not registered; Display String writes
    # through the console the host program has.
    host -screen Get_FC_Ctrl_Peripherals + Get_Chassis_ID_KMRP + exec 4 $'Hello\tthere\n' + exec 4 "''" + \
        exec 5 Setup "''"
    expect_code "no hardware" $? 0
    expect "no hardware" "$work/out.txt" $'Get_FC_Ctrl_Peripherals = 53\r\nGet_Chassis_ID_KMRP = 55 ""\r\n'\
$'Hello\tthere\nSetExecution_4 = 1\r\nSetExecution_4 = 0\r\nSetExecution_5 = 0\r\n'
    expect "no hardware: messages" "$work/err.txt" \
        $'\r\n         FiberChl   : ERROR! Open HbaApi FAILED (0000000000000000000000000000007E)!'

    # Every export the engine and other hosts use, resolved by its plain name.
    host_exports

    # A folder outside the code page (Wine's 1252): Hwprobe reads the table of its
    # own folder through the folder's short name, never the look-alike folder's,
    # and the host refuses an argument the code page cannot hold.
    local own="$work/Ωbin" alike="$work/Obin" d
    for d in "$own" "$alike"; do
        mkdir -p "$d"
        cp "$build/HwprobeHost.exe" "$build/Hwprobe.dll" "$build/Kobhw.dll" "$d/"
    done
    printf 'D1 | ZJ | own\r\n' >"$own/System_Ids_2_Abstract_Ids.txt"
    printf 'D9 | QQ | look-alike\r\n' >"$alike/System_Ids_2_Abstract_Ids.txt"
    (cd "$work" && LC_ALL=C.UTF-8 wine "./Ωbin/HwprobeHost.exe" Read_System_ID_File + exec 4 Ωmega \
        >"$work/out.txt" 2>"$work/err.txt")
    expect_code "own folder outside the code page" $? 2
    expect_crlf "own folder outside the code page" "$work/err.txt" \
        $'HwprobeHost: argument 5 holds a character outside the code page\n'
    (cd "$work" && LC_ALL=C.UTF-8 wine "./Ωbin/HwprobeHost.exe" Read_System_ID_File >"$work/out.txt" 2>"$work/err.txt")
    expect_code "own folder outside the code page: table" $? 0
    expect_crlf "own folder outside the code page: table" "$work/out.txt" 'Read_System_ID_File = 0
  row 0: [D1] [ZJ] [own] [] []
'
}

# ---------------------------------------------------------------- Arguments
# The arguments and paths every program reads, in the code page with no best
# fit: from a folder outside the code page the name is the program's short
# name, and so are its program and module paths, each written just into a
# buffer of its size; a name outside it that is no file is told apart from the
# arguments; the list ends with a null. A copy onto a device is refused (5),
# and a temporary folder as long as the system's limit is read whole.
check_arguments() {
    fresh "$work"
    mkdir "$work/Ωdir"
    cp "$build/PlatformCheck.exe" "$work/Ωdir/"
    (cd "$work" && LC_ALL=C.UTF-8 wine 'Ωdir/PlatformCheck.exe' é Ωb >"$work/out.txt")
    expect_code "a folder outside the code page" $? 0
    expect_crlf "a folder outside the code page" "$work/out.txt" "name: a file
$(printf '\xe9')
?b
bad 2
end
program: a file
module: a file
copy onto NUL: 5
"
    (cd "$work" && LC_ALL=C.UTF-8 wine 'Ωdir/PlatformCheck.exe' é >"$work/out.txt")
    expect_code "every argument in the code page" $? 0
    expect_crlf "every argument in the code page" "$work/out.txt" "name: a file
$(printf '\xe9')
bad -1
end
program: a file
module: a file
copy onto NUL: 5
"
    # A folder put in the run folder's place while it is held (moved away beneath
    # Wine) is not the folder made: its removal says so and leaves it as it is, held
    # by nothing, so that it may be removed at once.
    local tmp="$work/tmp" made=""
    mkdir "$tmp"
    (cd "$work" && wine cmd /c "set TMP=$(winpath "$tmp")&&set TEMP=$(winpath "$tmp")&&Ωdir\PlatformCheck.exe -runfolder" \
        >"$work/out.txt") &
    local run=$! tries
    for tries in $(seq 300); do
        made=$(ls -d "$tmp"/Seqrun.* 2>/dev/null | head -n 1)
        [ -n "$made" ] && break
        sleep 0.1
    done
    [ -n "$made" ] && mv "$made" "$made.made" && mkdir "$made"
    touch "$work/swapped"
    wait $run
    expect_crlf "a folder in the run folder's place" "$work/out.txt" "remove: 2
in its place: removed
"
    [ -n "$made" ] && [ ! -e "$made" ] && [ -d "$made.made" ] ||
        { echo "FAIL: a folder in the run folder's place: $(ls -a "$tmp")"; failures=$((failures + 1)); }
    (cd "$work" && wine 'Ωdir/PlatformCheck.exe' -unheld >"$work/out.txt")
    expect_code "a name outside the code page that is no file" $? 0
    expect_crlf "a name outside the code page that is no file" "$work/out.txt" "name: no file
$(printf '\xe9')
bad 0
end
program: a file
module: a file
copy onto NUL: 5
"
    # Under code page 932 the file writer's sweep splits a path by characters:
    # the copy a cut run left beside 表.txt or d\ソ.txt (whose second byte is a
    # backslash's) is removed once the file is written anew. Wine takes its
    # code page from the host's locale, made here from its source.
    local locales="$build/wine-locales"
    if [ ! -e "$locales/ja_JP.UTF-8" ] && command -v localedef >/dev/null; then
        mkdir -p "$locales" && localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1
    fi
    if [ -e "$locales/ja_JP.UTF-8" ]; then
        local sweep="$work/sweep932" name
        fresh "$sweep"
        mkdir "$sweep/d"
        for name in 表.txt d/ソ.txt; do
            printf 'cut' >"$sweep/$name.tmp.4242.0badf00d"
            # The shell itself has no such locale: its warning is not Wine's.
            (cd "$sweep" && { export LOCPATH="$locales" LC_ALL=ja_JP.UTF-8; } 2>/dev/null &&
                wine "$build/ReplaceFile.exe" "${name//\//\\}" new >"$work/out.txt")
            expect_code "sweep under code page 932: $name" $? 0
            expect_crlf "sweep under code page 932: $name: code page" "$work/out.txt" $'code page 932\n'
        done
        expect "sweep under code page 932: what is left" <(cd "$sweep" && find . -type f | LC_ALL=C sort) $'./d/ソ.txt\n./表.txt\n'
        expect "sweep under code page 932: written" "$sweep/d/ソ.txt" "new"
    else
        echo "note: sweep under code page 932 not checked: no ja_JP locale can be made here (localedef, its sources)"
    fi
    # The longest temporary folder Wine gives: 259 characters, its closing
    # backslash included.
    local long
    long="Z:\\$(printf 'T%.0s' {1..255})"
    cp "$build/PlatformCheck.exe" "$work/"
    (cd "$work" && wine cmd /c "set TMP=$long&&set TEMP=$long&&PlatformCheck.exe -temp" >"$work/out.txt")
    expect_code "the longest temporary folder" $? 0
    expect_crlf "the longest temporary folder" "$work/out.txt" "temp: 0 $long\\
"
}

# The plain names Hwprobe.h declares for export.
export_names() {
    local h="$source/hwprobe/Hwprobe.h"
    {
        sed -n 's/^HWP_EXPORT [^(;]*[ *]\([A-Za-z_][A-Za-z0-9_]*\)[(;].*/\1/p' "$h"
        for n in 0 1 2 3 4 5 6 7; do echo "GetCondition_$n"; done
        for n in 0 1 2 3 4 5; do echo "SetExecution_$n"; done
    } | sort -u
}

host_exports() {
    local names missing=""
    mapfile -t names < <(export_names)
    [ "${#names[@]}" -gt 60 ] || { echo "FAIL: export list from Hwprobe.h too short (${#names[@]})"; failures=$((failures + 1)); }
    (cd "$work" && wine "$build/ExportResolve.exe" Hwprobe.dll "${names[@]}" >"$work/out.txt" 2>&1)
    expect_code "exports resolved" $? 0
    missing=$(tr -d '\r' <"$work/out.txt")
    [ -z "$missing" ] || { echo "FAIL: exports not resolved: $missing"; failures=$((failures + 1)); }
}

# The export table of Hwprobe.dll: every name undecorated (no leading
# underscore, no "@N"), as the caller-cleans convention exports them.
check_exports() {
    local objdump table name
    # The 64-bit tools read both image formats.
    objdump=$(command -v x86_64-w64-mingw32-objdump || command -v i686-w64-mingw32-objdump)
    [ -n "$objdump" ] || { echo "FAIL: no mingw-w64 objdump"; exit 1; }
    table=$("$objdump" -p "$build/Hwprobe.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^.*\] \([^ ]*\)$/\1/p')
    [ -n "$table" ] || { echo "FAIL: no export table"; exit 1; }
    while read -r name; do
        grep -qx "$name" <<<"$table" || { echo "FAIL: $name not exported under its plain name"; failures=$((failures + 1)); }
    done < <(export_names)
    if grep -E '^_?(GetDllVersion|GetCondition_0|SetExecution_0|PrintDebug)@[0-9]+$|^_(GetDllVersion|GetCondition_0|PrintDebug)$' <<<"$table"; then
        echo "FAIL: decorated names in the export table"
        failures=$((failures + 1))
    fi
}

case "$check" in
    prefix)
        type -P wine >/dev/null || { echo "wine is not installed"; exit 1; }
        # A server an interrupted run left on this prefix.
        [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
        rm -rf "$WINEPREFIX" "$build/wine-work"
        mkdir -p "$WINEPREFIX" "$build/wine-work"
        # One server for every check, until the cleanup ends it.
        # Its standard streams are not the check's, which CTest waits to see closed.
        wineserver -p </dev/null >/dev/null 2>&1 || { echo "the Wine server did not start"; exit 1; }
        wineboot -i </dev/null >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
        wine reg add 'HKCU\Software\Wine' /v Version /d win7 /f >/dev/null 2>&1 || { echo "version not set"; exit 1; }
        ;;
    seqrun) check_seqrun ;;
    hwprobe) check_hwprobe ;;
    wintarnix) check_wintarnix ;;
    arguments) check_arguments ;;
    exports) check_exports ;;
    cleanup)
        [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
        rm -rf "$WINEPREFIX"
        ;;
    *) echo "unknown check $check"; exit 2 ;;
esac
if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
exit 0
