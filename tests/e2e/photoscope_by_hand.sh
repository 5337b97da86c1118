#!/usr/bin/env bash
# A photoscope print made the way a user makes one, with the mouse and the keyboard only: both MPO
# files chosen in the open-file dialog, "run exiftool", "process jpg", then Ctrl+Q. The camera
# files sit in a folder whose name, like theirs, holds a blank.
# Usage: photoscope_by_hand.sh PATH_TO_KELVARO WORK_FOLDER (the pictures, screenshots and logs are
# left there; main-window-photoscope-print.png shows the window with the print in its preview).
set -euo pipefail

binary=$1
work=$2
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/mpo" && pwd -P)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

pictures="$work/my pictures"
mkdir "$pictures"
first="$pictures/left pair.mpo"
second="$pictures/right pair.mpo"
cp "$fixtures/sugarshack.mpo" "$first"
cp "$fixtures/frozenpond.mpo" "$second"
# exiftool writes base + "R.jpg" and base + "L.jpg" beside each file, the print goes beside the
# first as base + "E.jpg".
extracted=("${first%.mpo}R.jpg" "${first%.mpo}L.jpg" "${second%.mpo}R.jpg" "${second%.mpo}L.jpg")
print=${first%.mpo}E.jpg

started=$(date +%s.%N)
step_started=$started
# Each step's time, for the log only.
took() {
    local now
    now=$(date +%s.%N)
    awk -v a="$step_started" -v b="$now" -v what="$1" 'BEGIN { printf "%s took %.1f s\n", what, b - a }'
    step_started=$now
}

# Fails when kelvaro shows any window besides the main one for 3 s (a message box, a dialog left
# open). The file-name field's completion list closes a moment after its dialog, so one look
# is not enough.
expect_main_window_alone() {
    local others
    for _ in $(seq 30); do
        others=$(other_windows)
        [[ -z $others ]] && return 0
        sleep 0.1
    done
    screenshot "$1"
    fail "kelvaro shows other windows $2 (id, title, geometry):
$others
(see $work/$1.png)"
}

# Between polls of a wait: kelvaro must still run and show no message.
still_fine() {
    check_running "$1"
    expect_main_window_alone "message" "$1"
}

# The content's rectangle w x h at x, y, cut from a screenshot of the main window into $3.
crop_content() {
    local x=$1 y=$2 size=$4
    convert "$work/window.png" -crop "$size+$x+$(( y + menu_bar ))" +repage "$3"
}
window_shot() { import -window "$window" "$work/window.png"; }

# Runs the command $1, which writes a picture to $2, until that picture is close to the print $3
# and far from the sample $4, for up to 10 s; false if it never is. Leaves the last distances in
# to_print and to_sample.
shows_print() {
    local shoot=$1 shot=$2 print=$3 sample=$4
    for _ in $(seq 20); do
        "$shoot"
        to_print=$(rmse "$shot" "$print")
        to_sample=$(rmse "$shot" "$sample")
        awk -v p="$to_print" -v s="$to_sample" 'BEGIN { exit !(p < 0.08 && s > 0.08) }' &&
            return 0
        sleep 0.5
    done
    return 1
}

start_xvfb
start_kelvaro
find_main_window
echo "window $window: ${width}x${height}, menu bar $menu_bar pixels high"
took "start-up"

# The inside of a path field, without its frame (whose colour changes with the focus).
field_inside=237x14
window_shot
crop_content 136 60 "$work/field1-empty.png" "$field_inside"
crop_content 136 147 "$work/field2-empty.png" "$field_inside"

# Clicks the button at content x, y and answers the open-file dialog that comes up with the path;
# the dialog must close and the field whose inside lies at content y then shows text.
choose_file() {
    local button=$1 x=$2 y=$3 path=$4 field_y=$5 field=$6 dialog closed=
    check_running "before $button was clicked"
    click_content "$x" "$y"
    answer_open_dialog "$button" "$path"
    for _ in $(seq 100); do
        if ! xwininfo -id "$dialog" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            closed=yes
            break
        fi
        sleep 0.1
    done
    if [[ -z $closed ]]; then
        screenshot "dialog-open"
        fail "the open-file dialog stayed open 10 s after \"$path\" and Return (see $work/dialog-open.png)"
    fi
    expect_main_window_alone "after-$field" "after choosing $path with $button"
    # Blank, the field's inside differs from its empty look in no pixel; its text, the path, in
    # hundreds of them.
    local changed=0
    for _ in $(seq 20); do
        window_shot
        crop_content 136 "$field_y" "$work/$field-chosen.png" "$field_inside"
        changed=$(compare -metric AE -fuzz 20% "$work/$field-empty.png" "$work/$field-chosen.png" \
            null: 2>&1 || true)
        changed=${changed%% *}
        [[ $changed =~ ^[0-9]+$ ]] && (( changed >= 50 )) && break
        sleep 0.25
    done
    if ! [[ $changed =~ ^[0-9]+$ ]] || (( changed < 50 )); then
        fail "the path field beside $button still looks empty after choosing $path" \
            "($changed pixels changed; see $work/window.png)"
    fi
    echo "$button: chose $path, its field shows text ($changed pixels changed)"
}

choose_file "select mpo 1" 68 66 "$first" 60 field1
choose_file "select mpo 2" 68 153 "$second" 147 field2
took "choosing both files"

# "run exiftool": four exiftool runs, children of kelvaro. The left pictures come through the
# shell's ">", so their files exist, empty, before exiftool writes them.
check_running "before \"run exiftool\" was clicked"
click_content 68 241
missing=("${extracted[@]}")
for _ in $(seq 600); do
    still=()
    for file in "${missing[@]}"; do [[ -s $file ]] || still+=("$file"); done
    missing=("${still[@]}")
    (( ${#missing[@]} == 0 )) && break
    still_fine "while exiftool ran"
    sleep 0.1
done
if (( ${#missing[@]} > 0 )); then
    screenshot "extraction"
    fail "60 s after \"run exiftool\" these pictures are still missing or empty:
$(printf '%s\n' "${missing[@]}")
in the folder: $(ls -la "$pictures")
(see $work/extraction.png)"
fi
# The runs are over once kelvaro has reaped its children; it tells of failures only then.
for _ in $(seq 300); do
    pgrep -P "$kelvaro_pid" >/dev/null || break
    still_fine "while exiftool ended"
    sleep 0.1
done
pgrep -P "$kelvaro_pid" >/dev/null &&
    fail "exiftool still runs 30 s after the pictures appeared: $(pgrep -a -P "$kelvaro_pid")"
sleep 1
expect_main_window_alone "after-extraction" "after \"run exiftool\""
for file in "${extracted[@]}"; do
    found=$(identify -format '%m %wx%h' "$file" 2>&1 || true)
    [[ $found == "JPEG 640x480" ]] || fail "$file is not a JPEG of 640 x 480: $found"
done
echo "exiftool wrote the four pictures, each a JPEG of 640 x 480"
took "the extraction"

# The preview shows the photoscope sample until the print replaces it. Both sides of each
# comparison are blurred first, so that the program's scaling filter, which differs from
# ImageMagick's on fine edges, does not count (as in x11_window.sh).
preview_size=320x260
preview() { crop_content 132 262 "$1" "$preview_size"; convert "$1" -blur 0x2 "$1"; }
window_shot
preview "$work/preview-before.png"
convert "$bundle/Resources/dummy_E.jpg" -resize "$preview_size!" -blur 0x2 "$work/expected-sample.png"

check_running "before \"process jpg\" was clicked"
click_content 68 272
for _ in $(seq 600); do
    [[ -s $print ]] && break
    still_fine "while it made the print"
    sleep 0.1
done
if [[ ! -s $print ]]; then
    screenshot "no-print"
    fail "no print $print 60 s after \"process jpg\"; in the folder: $(ls -la "$pictures")
(see $work/no-print.png)"
fi
# 2 x 640 wide; 480 x 2.1583 held in single precision is 1035.98, truncated to 1035.
found=$(identify -format '%m %wx%h' "$print" 2>&1 || true)
[[ $found == "JPEG 1280x1035" ]] || fail "the print $print is not a JPEG of 1280 x 1035: $found"
echo "the print is a JPEG of 1280 x 1035"
took "the print"

convert "$print" -resize "$preview_size!" -blur 0x2 "$work/expected-print.png"
shown=
shot_preview() { window_shot; preview "$work/preview-after.png"; }
shows_print shot_preview "$work/preview-after.png" "$work/expected-print.png" \
    "$work/expected-sample.png" && shown=yes
cp "$work/window.png" "$work/main-window-photoscope-print.png"
before_to_print=$(rmse "$work/preview-before.png" "$work/expected-print.png")
echo "preview against the print: RMSE $to_print (before the click: $before_to_print)," \
    "against the photoscope sample: RMSE $to_sample"
[[ -n $shown ]] || fail "the preview does not show the print" \
    "(see $work/main-window-photoscope-print.png)"
expect_main_window_alone "after-print" "after \"process jpg\""
echo "the preview shows the print: $work/main-window-photoscope-print.png"

# A click on the layout already chosen changes nothing: the print stays in the preview. A click
# on the preview then opens the preview window "popup" with what the preview holds by then, since
# kelvaro handles the clicks in order; it draws the picture at 559 x 446.
click_content 140 24
click_content 292 392
popup=$(timeout 15 xdotool search --sync --onlyvisible --name '^popup$' | head -n 1) || true
if [[ -z $popup ]]; then
    screenshot "no-popup"
    fail "no preview window \"popup\" within 15 s of clicking the preview (see $work/no-popup.png)"
fi
popup_size=559x446
convert "$print" -resize "$popup_size!" -blur 0x2 "$work/expected-popup-print.png"
convert "$bundle/Resources/dummy_E.jpg" -resize "$popup_size!" -blur 0x2 \
    "$work/expected-popup-sample.png"
shown=
shot_popup() {
    import -window "$popup" "$work/popup.png"
    popup_menu_bar=$(( $(identify -format '%h' "$work/popup.png") - 447 ))
    convert "$work/popup.png" -crop "$popup_size+0+$popup_menu_bar" +repage -blur 0x2 \
        "$work/popup-picture.png"
}
shows_print shot_popup "$work/popup-picture.png" "$work/expected-popup-print.png" \
    "$work/expected-popup-sample.png" && shown=yes
echo "preview window against the print: RMSE $to_print, against the photoscope sample: RMSE" \
    "$to_sample"
[[ -n $shown ]] || fail "after a click on \"photoscope\", already chosen, the preview no longer" \
    "shows the print (see $work/popup.png)"
echo "a click on the layout already chosen kept the print in the preview"

quit_with_ctrl_q
took "quitting"
awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "all took %.1f s\n", b - a }'
