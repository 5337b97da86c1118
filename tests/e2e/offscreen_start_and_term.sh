#!/usr/bin/env bash
# The program without a display: at start it loads the plug-ins of its own bundle and reads the
# photoscope sample print from it (not from the current folder), reports no plug-in it could not
# load, keeps running, and quits with status 0 on SIGTERM, as a session manager or `kill` expects.
# Usage: offscreen_start_and_term.sh PATH_TO_KELVARO WORK_FOLDER (the trace is left there).
set -euo pipefail

binary=$1
work=$2
bundle=$(cd "$(dirname "$binary")/.." && pwd -P)
rm -rf "$work"
mkdir -p "$work"
# Started from an unrelated folder, so a path relative to the current folder would miss the file.
cd "$work"

# strace and kelvaro under it run in a session of their own, which the end empties whatever
# happened, so that nothing of this run is left.
strace_session=
strace_pid=
kelvaro_pid=
cleanup() {
    if [[ -n $strace_session ]]; then pkill -KILL -s "$strace_session" 2>/dev/null || true; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    if [[ -s $work/kelvaro.log ]]; then
        echo "--- output of kelvaro:" >&2
        cat "$work/kelvaro.log" >&2
    fi
    exit 1
}

# LeakSanitizer stops the world with ptrace at exit, which it cannot do under strace; leaks of the
# whole program are checked by the X11 test instead. The later setting in ASAN_OPTIONS wins.
mkdir -m 700 "$work/home" "$work/runtime"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" QT_QPA_PLATFORM=offscreen \
    setsid strace -f -qq -z -e trace=openat -e signal=none -o "$work/openat.log" "$binary" \
    >"$work/kelvaro.log" 2>&1 &
strace_pid=$!
strace_session=$strace_pid

# Every line of the trace starts with the caller's id; the first call comes from kelvaro's main
# thread, whose id is the process id.
for _ in $(seq 200); do
    [[ -s $work/openat.log ]] && break
    sleep 0.1
done
kelvaro_pid=$(awk 'NR == 1 { print $1 }' "$work/openat.log" 2>/dev/null || true)
[[ $kelvaro_pid =~ ^[0-9]+$ ]] || fail "kelvaro did not start under strace"

# -z leaves only calls that succeeded, each on one line even when threads interleave. Wait for
# the sample among them, then check where that file really is.
sample_opened() {
    local path
    while read -r path; do
        [[ $path == /* ]] || path=$work/$path
        [[ $(realpath -m "$path") == "$bundle/Resources/dummy_E.jpg" ]] && return 0
    done < <(sed -n 's/.*openat([^"]*"\([^"]*dummy_E\.jpg\)".*/\1/p' "$work/openat.log")
    return 1
}
opened=
for _ in $(seq 300); do
    if sample_opened; then opened=yes; break; fi
    kill -0 "$kelvaro_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z $opened ]]; then
    grep -n 'dummy_' "$work/openat.log" >&2 || true
    fail "kelvaro did not open $bundle/Resources/dummy_E.jpg (trace: $work/openat.log)"
fi
echo "kelvaro opened $bundle/Resources/dummy_E.jpg"

# The plug-ins are loaded before the main window, so by now both have been opened.
for plugin in libZQMVermilune.so libGIFZQM.so; do
    grep -q "openat(.*\"$bundle/plugins/$plugin\"" "$work/openat.log" ||
        fail "kelvaro did not load $bundle/plugins/$plugin"
done
if grep -q 'plug-in' "$work/kelvaro.log"; then
    fail "kelvaro reported a plug-in it could not load"
fi
echo "kelvaro loaded both plug-ins of its bundle"

sleep 2
kill -0 "$kelvaro_pid" 2>/dev/null || fail "kelvaro ended by itself within 2 s of opening its sample"

kill -TERM "$kelvaro_pid"
for _ in $(seq 100); do
    kill -0 "$kelvaro_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$kelvaro_pid" 2>/dev/null && fail "kelvaro still runs 10 s after SIGTERM"
kelvaro_pid=
# strace ends with the status of the program it started.
status=0
wait "$strace_pid" || status=$?
strace_pid=
(( status == 0 )) || fail "kelvaro ended with status $status after SIGTERM"
echo "SIGTERM quit kelvaro with status 0"
