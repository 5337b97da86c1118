#!/usr/bin/env bash
# The list mode used as a user uses it: MPO files with names of every kind dragged from another
# window (a real XDND drag, the mouse pressed in a drag source, moved over and released) onto the
# select buttons, the path fields and the list field; "exiftool list" and "process list" over the
# dropped list; then a list typed by hand with lines that name no plain file; names that the list
# cannot hold, dropped onto "done"; and an "exiftool list" whose first file fails, left unattended. What the fields show
# is read back through the clipboard (Ctrl+A, Ctrl+C). No name, dropped or typed, may run a
# command: each would make the file CANARY in kelvaro's working folder.
# Usage: list_by_drops.sh PATH_TO_KELVARO WORK_FOLDER PATH_TO_DRAGSOURCE PATH_TO_CLIPBOARDTEXT
set -euo pipefail

binary=$1
work=$2
dragsource=$3
clipboardtext=$4
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/mpo" && pwd -P)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The shell path the program writes for a file: letters, digits, _ . / - and the bytes from 0x80
# stand as they are, a newline inside single quotes, every other byte after a backslash.
shell_path() {
    local LC_ALL=C path=$1 out='' c i
    for (( i = 0; i < ${#path}; i++ )); do
        c=${path:i:1}
        case $c in
            [A-Za-z0-9_./-]) out+=$c ;;
            $'\n') out+="'"$'\n'"'" ;;
            *) if [[ $c > $'\x7f' ]]; then out+=$c; else out+="\\$c"; fi ;;
        esac
    done
    printf '%s' "$out"
}

# The text a copy put into the clipboard, trailing newlines kept; waits for it, since the copy
# happens when kelvaro handles the keys. The clipboard was emptied before the copy.
clipboard() {
    local text
    for _ in $(seq 100); do
        text=$(timeout 15 "$clipboardtext"; echo x) || fail "the clipboard could not be read"
        [[ $text != x ]] && break
        sleep 0.1
    done
    printf '%s' "${text%x}"
}

# The text of the main window's text control at content x, y, copied as a user copies it.
field_text() {
    timeout 15 "$clipboardtext" clear || fail "the clipboard could not be emptied"
    click_content "$1" "$2"
    focus "$window" "the Kelvaro window"
    xdotool key ctrl+a ctrl+c
    clipboard
}

# The main window's content point x, y on the screen, as "X Y".
on_screen() { echo $(( left + $1 )) $(( top + menu_bar + $2 )); }

# Drags the files from the drag source onto the main window's content at x, y, with the mouse:
# press in the source, move across in steps, rest, release. The drop must be taken. The source
# runs on until the next drag, since the target reads the data after the drop.
source_pid=
end_drag_source() {
    if [[ -n $source_pid ]]; then
        kill "$source_pid" 2>/dev/null || true
        wait "$source_pid" 2>/dev/null || true
        source_pid=
    fi
}
drag_files() {
    local x=$1 y=$2 source info sx sy tx ty i
    shift 2
    check_running "before a drag"
    end_drag_source
    : >"$work/drag.out"
    setsid "$dragsource" "$@" >"$work/drag.out" 2>>"$work/dragsource.log" &
    source_pid=$!
    note_session "$source_pid" "the drag source"
    source=$(timeout 15 xdotool search --sync --onlyvisible --name '^kelvaro drag source$' |
        head -n 1) || true
    [[ -n $source ]] || fail "the drag source window did not show"
    info=$(xwininfo -id "$source")
    sx=$(( $(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info") + 100 ))
    sy=$(( $(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info") + 50 ))
    read -r tx ty < <(on_screen "$x" "$y")
    xdotool mousemove --sync "$sx" "$sy" mousedown 1
    sleep 0.5
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --sync $(( sx + (tx - sx) * i / 8 )) $(( sy + (ty - sy) * i / 8 ))
        sleep 0.1
    done
    xdotool mousemove --sync $(( tx + 3 )) $(( ty + 1 ))
    sleep 0.3
    xdotool mousemove --sync "$tx" "$ty"
    sleep 0.3
    xdotool mouseup 1
    for _ in $(seq 150); do [[ -s $work/drag.out ]] && break; sleep 0.1; done
    [[ -s $work/drag.out ]] || fail "the drag onto content $x, $y did not end within 15 s"
    [[ $(cat "$work/drag.out") == copied ]] ||
        fail "the drop of $* onto content $x, $y was refused"
    # The drop is handled once the window answers again.
    sleep 0.5
    xdotool mousemove --window "$window" 540 $(( 400 + menu_bar ))
    echo "dragged $# file(s) onto content $x, $y: the drop was taken"
}

# Every file below a folder with its size and checksum, one a line.
snapshot() { (cd "$1" && find . -type f -exec md5sum {} + | sort -k 2); }

# Content points of the controls (left + a few pixels, middle of the height).
list_field=(300 600)
path_field1=(250 67)
path_field2=(250 154)
select1=(68 66)
select2=(68 153)
exiftool_list=(64 574)
process_list=(64 606)
loreo=(30 24)

# The dropped files: one name of each kind a user meets, alternately of the two camera files.
dropped="$work/dropped files"
mkdir -p "$dropped"
names=("with  blanks.mpo" "a & b;touch CANARY;.mpo" "it's.mpo" "\$(touch CANARY).mpo"
    "\`touch CANARY\`.mpo" "Grüße – 立体.mpo" "UPPER.MPO" "x&touch CANARY&.mpo")
paths=()
for i in "${!names[@]}"; do
    paths+=("$dropped/${names[i]}")
    if (( i % 2 == 0 )); then cp "$fixtures/sugarshack.mpo" "${paths[i]}"
    else cp "$fixtures/frozenpond.mpo" "${paths[i]}"; fi
done
bases=()
for path in "${paths[@]}"; do bases+=("${path%.[mM][pP][oO]}"); done

# kelvaro runs in a folder of its own, which nothing may write into.
mkdir "$work/cwd"
cd "$work/cwd"
start_xvfb
start_kelvaro
# The helpers share kelvaro's runtime folder.
export XDG_RUNTIME_DIR=$work/runtime
find_main_window

# A drag of two files onto a select button or a path field chooses the first.
drag_files "${select1[@]}" "${paths[5]}" "${paths[0]}"
[[ $(field_text "${path_field1[@]}") == "$(shell_path "${paths[5]}")" ]] ||
    fail "mpo 1's field shows \"$(field_text "${path_field1[@]}")\" after a drop on select mpo 1"
drag_files "${path_field2[@]}" "${paths[2]}"
[[ $(field_text "${path_field2[@]}") == "$(shell_path "${paths[2]}")" ]] ||
    fail "mpo 2's field shows \"$(field_text "${path_field2[@]}")\" after a drop on it"
drag_files "${path_field1[@]}" "${paths[1]}" "${paths[2]}"
[[ $(field_text "${path_field1[@]}") == "$(shell_path "${paths[1]}")" ]] ||
    fail "mpo 1's field shows \"$(field_text "${path_field1[@]}")\" after a drop on it"
drag_files "${select2[@]}" "${paths[6]}"
[[ $(field_text "${path_field2[@]}") == "$(shell_path "${paths[6]}")" ]] ||
    fail "mpo 2's field shows \"$(field_text "${path_field2[@]}")\" after a drop on select mpo 2"
echo "both select buttons and both path fields took their drops"

# Two drags onto the list field: the second appends.
drag_files "${list_field[@]}" "${paths[@]:0:5}"
drag_files "${list_field[@]}" "${paths[@]:5}"
click_content "${list_field[@]}"
# A copy leaves out the line break at the very end; a mark typed at the end shows it.
expected=
for path in "${paths[@]}"; do expected+="$(shell_path "$path")"$'\n'; done
xdotool key ctrl+End
xdotool type '#'
shown=$(field_text "${list_field[@]}")
xdotool key ctrl+End BackSpace
[[ $shown == "$expected#" ]] || fail "the list field shows
$shown
instead of
$expected#"
echo "the list field holds one shell path a line for each of the ${#paths[@]} dropped files"

# Photoscope: four pairs, each print named after the pair's first file.
click_content "${exiftool_list[@]}"
pictures=()
for base in "${bases[@]}"; do pictures+=("${base}R.jpg" "${base}L.jpg"); done
wait_for_pictures "${pictures[@]}"
expect_no_message "after \"exiftool list\""
click_content "${process_list[@]}"
prints=()
for i in 0 2 4 6; do prints+=("${bases[i]}E.jpg"); done
wait_for_pictures "${prints[@]}"
for file in "${prints[@]}"; do
    found=$(identify -format '%wx%h' "$file")
    [[ $found == 1280x1035 ]] || fail "the print $file is $found, not 1280x1035"
done
for i in 1 3 5 7; do
    [[ ! -e ${bases[i]}E.jpg ]] || fail "a print was named after the second file of a pair"
done
expect_no_message "after \"process list\""
[[ $(field_text "${list_field[@]}") == "done" ]] || fail "the list field does not show done"
echo "\"exiftool list\" and \"process list\" made the pictures and the four prints"

# A list typed by hand, in loreo mode: lines that are no path as a drop writes it (a blank, a
# lone quote, a semicolon), a folder and a pipe are skipped and named; the lines around them
# still make their prints, and no other file changes.
typed="$work/typed"
mkdir -p "$typed/My Pictures" "$typed/dir.mpo"
cp "$fixtures/sugarshack.mpo" "$typed/first.mpo"
cp "$fixtures/frozenpond.mpo" "$typed/last.mpo"
cp "$fixtures/frozenpond.mpo" "$typed/My Pictures/b.mpo"
cp "$fixtures/frozenpond.mpo" "$typed/it's.mpo"
cp "$fixtures/frozenpond.mpo" "$typed/dir.mpo/inside.mpo"
printf 'the file before the blank' >"$typed/My"
mkfifo "$typed/pipe.mpo"
skipped=("$typed/My Pictures/b.mpo" "$typed/it's.mpo" "$typed/k;touch CANARY;.mpo"
    "$(shell_path "$typed/dir.mpo")" "$(shell_path "$typed/pipe.mpo")")
before=$(snapshot "$typed")
click_content "${loreo[@]}"
click_content "${list_field[@]}"
focus "$window" "the Kelvaro window"
xdotool key ctrl+a BackSpace
for line in "$(shell_path "$typed/first.mpo")" "${skipped[@]}" "$(shell_path "$typed/last.mpo")"; do
    xdotool type --delay 5 "$line"
    xdotool key Return
done
[[ $(field_text "${list_field[@]}") == *"$typed/it's.mpo"$'\n'* ]] ||
    fail "the typed list reads $(field_text "${list_field[@]}")"

click_content "${exiftool_list[@]}"
close_message "after \"exiftool list\" over the typed list" "typed-list-exiftool-message"
wait_for_pictures "$typed/firstR.jpg" "$typed/firstL.jpg" "$typed/lastR.jpg" "$typed/lastL.jpg"
expect_no_message "after the typed list's pictures were made"
click_content "${process_list[@]}"
close_message "after \"process list\" over the typed list" "typed-list-process-message"
wait_for_pictures "$typed/firstD.jpg" "$typed/lastD.jpg"
expect_no_message "after the typed list's prints were made"
[[ $(field_text "${list_field[@]}") == "done" ]] || fail "the list field does not show done"
echo "each run over the typed list gave one message (see $work/typed-list-*-message.png)" \
    "and made the two prints"
after=$(snapshot "$typed" | grep -v -e '/firstR.jpg$' -e '/firstL.jpg$' -e '/firstD.jpg$' \
    -e '/lastR.jpg$' -e '/lastL.jpg$' -e '/lastD.jpg$')
[[ $after == "$before" ]] || fail "files besides the prints changed:
$(diff <(echo "$before") <(echo "$after"))"
[[ $(cat "$typed/My") == 'the file before the blank' ]] || fail "$typed/My lost its bytes"

# Names that the list field would change are refused at the drop, with a message: a no-break
# space (which the field turns into a plain one) and the line and paragraph separators (which it
# turns into line breaks). Dropped onto "done" beside a file of a plain name, only that file gets
# a line, a line of its own.
odd="$work/odd names"
mkdir -p "$odd"
odd_names=($'no-break\xc2\xa0space.mpo' $'line\xe2\x80\xa8separator.mpo'
    $'paragraph\xe2\x80\xa9separator.mpo')
for name in "${odd_names[@]}"; do cp "$fixtures/sugarshack.mpo" "$odd/$name"; done
cp "$fixtures/frozenpond.mpo" "$odd/plain.mpo"
drag_files "${list_field[@]}" "$odd/${odd_names[0]}" "$odd/plain.mpo" "$odd/${odd_names[1]}" \
    "$odd/${odd_names[2]}"
close_message "after the drop of names that the list cannot hold" "refused-names-message"
shown=$(field_text "${list_field[@]}")
[[ $shown == "$(shell_path "$odd/plain.mpo")" ]] ||
    fail "after the drop onto \"done\" the list field shows
$shown
instead of the one line $(shell_path "$odd/plain.mpo")"
echo "the names that the list cannot hold were refused (see $work/refused-names-message.png);" \
    "the plain name got a line of its own in place of \"done\""

# "exiftool list" over four files in loreo mode, the first of them a text file named like an MPO
# file, with no message answered: the run goes on unattended, the other three are extracted, and
# one message comes, once the last extraction has reported.
unattended="$work/unattended"
mkdir -p "$unattended"
printf 'not a picture\n' >"$unattended/text.mpo"
extracted=()
for name in a b c; do
    cp "$fixtures/sugarshack.mpo" "$unattended/$name.mpo"
    extracted+=("$unattended/${name}R.jpg" "$unattended/${name}L.jpg")
done
click_content "${list_field[@]}"
focus "$window" "the Kelvaro window"
xdotool key ctrl+a BackSpace
drag_files "${list_field[@]}" "$unattended/text.mpo" "$unattended/a.mpo" "$unattended/b.mpo" \
    "$unattended/c.mpo"
click_content "${exiftool_list[@]}"
# A message seen before the pictures were looked at came while some were still missing.
for _ in $(seq 900); do
    box=$(message_box)
    missing=()
    for file in "${extracted[@]}"; do
        [[ $(identify -format '%m' "$file" 2>/dev/null || true) == JPEG ]] || missing+=("$file")
    done
    (( ${#missing[@]} == 0 )) && break
    if [[ -n $box ]]; then
        screenshot "early-message"
        fail "a message came while these pictures were still missing: ${missing[*]}
(see $work/early-message.png)"
    fi
    check_running "during the unattended \"exiftool list\""
    sleep 0.1
done
(( ${#missing[@]} == 0 )) || fail "90 s after \"exiftool list\" these are still missing: ${missing[*]}"
close_message "at the end of the unattended \"exiftool list\"" "unattended-list-message"
expect_no_message "after the unattended \"exiftool list\" told its one message"
pgrep -P "$kelvaro_pid" >/dev/null && fail "exiftool still runs after the list's one message"
echo "the unattended \"exiftool list\" extracted the three MPO files and then gave one message" \
    "(see $work/unattended-list-message.png)"

leftovers=$(ls -A "$work/cwd")
[[ -z $leftovers ]] || fail "files appeared in kelvaro's working folder: $leftovers"
[[ -z $(find "$work" -name CANARY) ]] || fail "a name ran a command: $(find "$work" -name CANARY)"
echo "no name ran a command, and nothing was written into the working folder"
end_drag_source
quit_with_ctrl_q
