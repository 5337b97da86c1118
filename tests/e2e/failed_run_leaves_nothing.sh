#!/usr/bin/env bash
# An end-to-end script that fails in the middle of a run leaves no process behind: neither
# kelvaro, nor its X server, nor the commands kelvaro started, each in a process group of its own,
# nor what those started in turn. Otherwise a stand-in exiftool from one failed run would still
# run, and disturb, the next. A run of the scripts' own kind (the helpers of lib.sh, a stand-in
# exiftool that leaves a process of its own running) fails on purpose while its four commands run;
# every process it started must then be gone.
# Usage: failed_run_leaves_nothing.sh PATH_TO_KELVARO WORK_FOLDER
set -euo pipefail

binary=$1
work=$2

# The run that fails: what it starts, it notes in $work/pids.
if [[ ${3:-} == --failing-run ]]; then
    # shellcheck source=tests/e2e/lib.sh
    source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
    mkdir "$work/bin" "$work/pictures"
    cat >"$work/bin/exiftool" <<EOF
#!/bin/sh
echo \$\$ >>"$work/pids"
sleep 300 &
echo \$! >>"$work/pids"
wait
EOF
    chmod +x "$work/bin/exiftool"
    export PATH=$work/bin:$PATH
    fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/mpo" && pwd -P)
    cp "$fixtures/sugarshack.mpo" "$work/pictures/a.mpo"
    cp "$fixtures/frozenpond.mpo" "$work/pictures/b.mpo"

    start_xvfb
    echo "$xvfb_pid" >>"$work/pids"
    start_kelvaro
    echo "$kelvaro_pid" >>"$work/pids"
    find_main_window
    focus "$window" "the Kelvaro window"
    click_content 500 600
    for file in a b; do
        xdotool type --delay 10 "$work/pictures/$file.mpo"
        xdotool key Return
    done
    # "exiftool list" in the photoscope layout: four commands, each noting itself and its helper.
    click_content 64 574
    for _ in $(seq 300); do
        (( $(wc -l <"$work/pids") >= 2 + 8 )) && break
        check_running "while the commands started"
        sleep 0.1
    done
    (( $(wc -l <"$work/pids") >= 2 + 8 )) || fail "the four commands did not start within 30 s"
    fail "on purpose, while the four commands run"
fi

rm -rf "$work"
mkdir -p "$work"
run=$work/run
status=0
bash "${BASH_SOURCE[0]}" "$binary" "$run" --failing-run 2>"$work/run.log" || status=$?
# Whatever this script finds, it leaves nothing running itself.
mapfile -t started < <(cat "$run/pids" 2>/dev/null || true)
end_started() {
    local pid
    for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
}
trap end_started EXIT

if (( status != 1 )) || ! grep -q 'FAIL: on purpose' "$work/run.log"; then
    cat "$work/run.log" >&2
    echo "FAIL: the run did not fail where it was meant to (status $status)" >&2
    exit 1
fi
(( ${#started[@]} >= 10 )) || { echo "FAIL: the run noted only ${#started[@]} processes" >&2; exit 1; }
echo "the run failed on purpose with ${#started[@]} processes started:" \
    "Xvfb, kelvaro, four commands and a helper of each"

# The processes that still run (a zombie has ended), one "pid command" a line.
still_running() {
    local pid
    for pid in "${started[@]}"; do
        ps -o pid=,stat=,args= -p "$pid" 2>/dev/null | awk '$2 !~ /^Z/' || true
    done
}
left=
for _ in $(seq 50); do
    left=$(still_running)
    [[ -z $left ]] && break
    sleep 0.1
done
if [[ -n $left ]]; then
    echo "FAIL: processes of the failed run still run:" >&2
    echo "$left" >&2
    exit 1
fi
echo "no process of the failed run is left"
