#!/usr/bin/env bash
# The user ends the program, or closes its window, while it works, the ways a user does: Ctrl+Q
# while "run exiftool" and "exiftool list" wait for a slow exiftool, SIGTERM during a long
# "process list", and the main window closed during "process jpg" (in both layouts) and during
# "process list".
# The session ends under it during "exiftool list": its terminal closed (SIGHUP), its display lost
# (the X server ended).
# Each time kelvaro must end within a few seconds with status 0 (1 when its display was lost) and
# report no exception (nor, in the sanitized build, any memory error); the commands it started end
# with it; no empty left picture stays behind; every print it made is a whole JPEG, and no further
# item was started.
# Usage: ending_work_early.sh PATH_TO_KELVARO WORK_FOLDER PATH_TO_CLOSE_WINDOW_HELPER
set -euo pipefail

binary=$1
work=$2
close_window=$3
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/mpo" && pwd -P)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# How long kelvaro may take to end once asked; it is a bound for a stuck program, not a measure.
end_bound=10

# An exiftool that takes a minute before it starts, first on the program search path.
slow_bin=$work/slow-bin
mkdir "$slow_bin"
printf '#!/bin/sh\nsleep 60\nexec /usr/bin/exiftool "$@"\n' >"$slow_bin/exiftool"
chmod +x "$slow_bin/exiftool"

# Right and left pictures large enough that a print takes a while, made once.
big_right=$work/big-right.jpg
big_left=$work/big-left.jpg
convert "$fixtures/sugarshack.mpo[0]" -resize 3200x2400 -quality 90 "$big_right"
convert "$fixtures/frozenpond.mpo[0]" -resize 3200x2400 -quality 90 "$big_left"

# A folder of its own per case, with n MPO files p01.mpo ... and, with "extracted", their right
# and left pictures beside them; sets $pictures and $mpos.
make_pictures() {
    local name=$1 n=$2 extracted=${3:-} i file
    pictures=$work/$name
    mkdir "$pictures"
    mpos=()
    for i in $(seq -w 1 "$n"); do
        file=$pictures/p$i.mpo
        cp "$fixtures/sugarshack.mpo" "$file"
        if [[ -n $extracted ]]; then
            cp "$big_right" "$pictures/p${i}R.jpg"
            cp "$big_left" "$pictures/p${i}L.jpg"
        fi
        mpos+=("$file")
    done
}

# A fresh kelvaro with a fresh home; extra environment assignments may come as arguments.
launch() {
    rm -rf "$work/home" "$work/runtime"
    if (( $# > 0 )); then
        local -x "$@"
    fi
    start_kelvaro
    find_main_window
}

# Types one path per line into the drop list, as a user may.
type_list() {
    local path
    focus "$window" "the Kelvaro window"
    click_content 400 600
    for path in "$@"; do
        xdotool type --delay 2 "$path"
        xdotool key Return
    done
}

# Waits until the command line given as pattern runs (a child of kelvaro's shells).
wait_for_command() {
    for _ in $(seq 300); do
        pgrep -f "$1" >/dev/null && return 0
        check_running "while waiting for $1 to start"
        sleep 0.1
    done
    fail "$1 did not start within 30 s"
}

# Waits for kelvaro to end after $1 was done to it; it must end with status $2 (default 0), within
# the bound, having reported nothing amiss.
expect_clean_end() {
    local how=$1 expected=${2:-0} started status=0
    started=$(date +%s.%N)
    for _ in $(seq $(( end_bound * 10 ))); do
        kill -0 "$kelvaro_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$kelvaro_pid" 2>/dev/null && fail "kelvaro still runs $end_bound s after $how"
    wait "$kelvaro_pid" || status=$?
    kelvaro_pid=
    (( status == expected )) || fail "kelvaro ended with status $status after $how"
    if grep -Eqi 'exception|AddressSanitizer|LeakSanitizer|runtime error|Segmentation' \
        "$work/kelvaro.log"; then
        fail "kelvaro reported a fault after $how"
    fi
    awk -v a="$started" -v b="$(date +%s.%N)" -v how="$how" -v status="$status" \
        'BEGIN { printf "%s: kelvaro ended with status %d after %.1f s\n", how, status, b - a }'
}

# After the end: nothing runs exiftool any more, and no left picture is empty.
expect_commands_gone_and_no_empty_picture() {
    pgrep -af "$slow_bin/exiftool" && fail "the slow exiftool still runs after kelvaro ended"
    local empty
    empty=$(find "$pictures" -name '*L.jpg' -empty)
    [[ -z $empty ]] || fail "empty left pictures stayed behind: $empty"
    echo "no command runs any more and no empty left picture is left"
}

# Every print is a whole JPEG of the size of 3200 x 2400 pictures in its layout (photoscope, or
# loreo as $2), and there are fewer than $1 of them: the run ended early. Nothing else new lies in
# the folder.
expect_whole_prints_fewer_than() {
    local all=$1 letter=E size=6400x5179 print found count=0 other
    if [[ ${2:-} == loreo ]]; then letter=D size=6400x4800; fi
    for print in "$pictures"/*"$letter".jpg; do
        [[ -e $print ]] || continue
        found=$(identify -format '%m %wx%h' "$print" 2>&1 || true)
        [[ $found == "JPEG $size" ]] || fail "the print $print is not whole: $found"
        count=$(( count + 1 ))
    done
    (( count < all )) || fail "all $all prints were made: the run did not end early"
    other=$(find "$pictures" -type f ! -name '*.mpo' ! -name '*[RL].jpg' ! -name "*$letter.jpg")
    [[ -z $other ]] || fail "files left behind: $other"
    echo "$count of $all prints made, each a whole JPEG"
}

# A fresh kelvaro running "process list" over 40 extracted pairs in folder $1, once its first print
# is saved.
start_print_list_until_first_print() {
    make_pictures "$1" 40 extracted
    launch
    type_list "${mpos[@]}"
    click_content 64 606
    for _ in $(seq 600); do
        [[ -s ${mpos[0]%.mpo}E.jpg ]] && break
        check_running "while the first print was made"
        sleep 0.1
    done
    [[ -s ${mpos[0]%.mpo}E.jpg ]] || fail "no first print within 60 s of \"process list\""
}

start_xvfb

# 1. Ctrl+Q while "run exiftool" waits for exiftool: the left pictures' files, which the shell
#    made empty for exiftool's output, go.
make_pictures single 2
launch PATH="$slow_bin:$PATH"
choose_source 66 "${mpos[0]}"
choose_source 153 "${mpos[1]}"
click_content 68 241
wait_for_command "$slow_bin/exiftool"
quit_with_ctrl_q
expect_commands_gone_and_no_empty_picture

# 2. Ctrl+Q while "exiftool list" waits for the first pair's extraction.
make_pictures extraction-list 4
launch PATH="$slow_bin:$PATH"
type_list "${mpos[@]}"
click_content 64 574
wait_for_command "$slow_bin/exiftool"
focus "$window" "the Kelvaro window"
xdotool key ctrl+q
expect_clean_end "Ctrl+Q during \"exiftool list\""
expect_commands_gone_and_no_empty_picture

# 3. SIGTERM during a long "process list", once its first print is saved.
start_print_list_until_first_print print-list
kill -TERM "$kelvaro_pid"
expect_clean_end "SIGTERM during \"process list\""
expect_whole_prints_fewer_than 20

# 4. The main window closed during "process list".
start_print_list_until_first_print closed-list
"$close_window" "$window"
expect_clean_end "closing the window during \"process list\""
expect_whole_prints_fewer_than 20

# 5. The main window closed during "process jpg": the request to close follows the click at once.
#    Where the program meets it before the print is composed, no print is made; where it comes
#    only while the print is being saved, the save ends whole. Either way the program ends cleanly.
make_pictures closed-print 2 extracted
launch
choose_source 66 "${mpos[0]}"
choose_source 153 "${mpos[1]}"
click_content 68 272
"$close_window" "$window"
expect_clean_end "closing the window during \"process jpg\""
expect_whole_prints_fewer_than 2

# 5b. The same in the loreo layout, whose print is made from the first file alone: at most that
#    print, whole.
make_pictures closed-loreo-print 1 extracted
launch
click_content 30 24
choose_source 66 "${mpos[0]}"
click_content 68 272
"$close_window" "$window"
expect_clean_end "closing the window during \"process jpg\" in the loreo layout"
expect_whole_prints_fewer_than 2 loreo

# 6. The terminal kelvaro was started from is closed (SIGHUP) while "exiftool list" waits for the
#    first pair's extraction: it ends as at Ctrl+Q.
make_pictures hangup-list 4
launch PATH="$slow_bin:$PATH"
type_list "${mpos[@]}"
click_content 64 574
wait_for_command "$slow_bin/exiftool"
kill -HUP "$kelvaro_pid"
expect_clean_end "SIGHUP during \"exiftool list\""
expect_commands_gone_and_no_empty_picture

# 6b. Started with nohup, which ignores SIGHUP: a closed terminal leaves it running.
printf '#!/bin/sh\ntrap "" HUP\nexec "%s" "$@"\n' "$binary" >"$work/nohup-kelvaro"
chmod +x "$work/nohup-kelvaro"
binary=$work/nohup-kelvaro launch
kill -HUP "$kelvaro_pid"
sleep 1
check_running "after SIGHUP, although started with SIGHUP ignored"
quit_with_ctrl_q

# 7. The X server ends while "exiftool list" waits for the first pair's extraction. The toolkit
#    ends the process with status 1 when its display is lost; the program must not crash then,
#    and cleans up as at Ctrl+Q. Last, since it ends the display.
make_pictures lost-display 4
launch PATH="$slow_bin:$PATH"
type_list "${mpos[@]}"
click_content 64 574
wait_for_command "$slow_bin/exiftool"
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
expect_clean_end "the X server's end during \"exiftool list\"" 1
expect_commands_gone_and_no_empty_picture
