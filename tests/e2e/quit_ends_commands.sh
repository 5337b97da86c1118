#!/usr/bin/env bash
# Quitting while exiftool runs ends every command the program started, each with its whole
# process group, so nothing of an extraction keeps running after the program: two paths typed
# into the drop list, "exiftool list", then Ctrl+Q. exiftool here is a stand-in that takes its
# time and leaves a helper process of its own in its group, as a real one's children would be.
# Usage: quit_ends_commands.sh PATH_TO_KELVARO WORK_FOLDER (the logs are left there).
set -euo pipefail

binary=$1
work=$2
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Each stand-in notes its process group, then waits on a helper of its own.
groups_file=$work/groups
mkdir "$work/bin"
cat >"$work/bin/exiftool" <<EOF
#!/bin/sh
sleep 300 &
ps -o pgid= -p \$\$ >>"$groups_file"
wait
EOF
chmod +x "$work/bin/exiftool"
export PATH=$work/bin:$PATH

# The processes of the noted groups that have not ended (zombies have).
left_in_groups() {
    local group
    [[ -s $groups_file ]] || return 0
    for group in $(cat "$groups_file"); do
        ps -e -o pgid=,pid=,stat=,args= | awk -v g="$group" '$1 == g && $3 !~ /^Z/'
    done
}
trap 'end_groups; cleanup' EXIT

pictures=$work/pictures
mkdir "$pictures"
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/mpo" && pwd -P)
cp "$fixtures/sugarshack.mpo" "$pictures/a.mpo"
cp "$fixtures/frozenpond.mpo" "$pictures/b.mpo"

start_xvfb
start_kelvaro
find_main_window

# The drop list takes typed lines too: one path a line, in the shell's quoting as a drop writes it.
focus "$window" "the Kelvaro window"
click_content 500 600
for file in a b; do
    xdotool type --delay 10 "$(printf '%q' "$pictures/$file.mpo")"
    xdotool key Return
done
check_running "after typing the list"
# "exiftool list" in the photoscope layout: one extraction, four commands.
click_content 64 574
for _ in $(seq 300); do
    (( $(wc -l <"$groups_file" 2>/dev/null || echo 0) >= 4 )) && break
    check_running "while the extraction started"
    sleep 0.1
done
(( $(wc -l <"$groups_file" 2>/dev/null || echo 0) >= 4 )) ||
    fail "four exiftool commands did not start within 30 s of \"exiftool list\";" \
        "started: $(cat "$groups_file" 2>/dev/null | wc -l)"
echo "four exiftool commands run, in the process groups $(tr '\n' ' ' <"$groups_file")"

quit_with_ctrl_q
left=
for _ in $(seq 50); do
    left=$(left_in_groups)
    [[ -z $left ]] && break
    sleep 0.1
done
[[ -z $left ]] || fail "processes of kelvaro's commands still run after it quit:
$left"
echo "no process of the four commands outlived kelvaro"
