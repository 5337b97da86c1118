#!/usr/bin/env bash
# A right and left picture are known as an MPO file's own by what they hold, never by the files'
# dates, the way a user meets it with the mouse in the loreo layout: an extracted MPO file
# `touch`ed afterwards, and one dated two hours ahead (a camera clock ahead), both print without
# a word; an MPO file replaced by another photo with an older date, whose right picture exiftool
# does not replace, is reported by the extraction and refused by "process jpg", so no print pairs
# two photos; right and left pictures both edited in another program after the extraction print.
# Usage: pictures_known_by_content.sh PATH_TO_KELVARO WORK_FOLDER (logs and screenshots stay there)
set -euo pipefail

binary=$1
work=$2
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/mpo" && pwd -P)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
for name in touched ahead replaced edited; do cp "$fixtures/sugarshack.mpo" "$pictures/$name.mpo"; done
touch -d '+2 hours' "$pictures/ahead.mpo"

# Content points of the controls.
loreo=(30 24)
select1=(68 66)
run_exiftool=(68 241)
process_jpg=(68 272)

# "run exiftool" on the chosen file: its pictures are written and its commands end.
extract() {
    local base=$pictures/$1
    click_content "${run_exiftool[@]}"
    wait_for_pictures "${base}R.jpg" "${base}L.jpg"
}

# "process jpg" makes the loreo print of the chosen file, a whole JPEG twice the pictures' size.
expect_print() {
    local print=$pictures/${1}D.jpg found=
    click_content "${process_jpg[@]}"
    for _ in $(seq 300); do
        found=$(identify -format '%m %wx%h' "$print" 2>/dev/null || true)
        [[ -n $found ]] && break
        check_running "while the print of $1 was made"
        sleep 0.1
    done
    [[ $found == "JPEG 1280x960" ]] || fail "the print of $1 is not a JPEG of 1280 x 960: '$found'"
    expect_no_message "after the print of $1"
    echo "$1: printed without a word"
}

start_xvfb
start_kelvaro
find_main_window
click_content "${loreo[@]}"

# Extracted, then touched: the pictures are older than their MPO file, and still its own.
choose_source "${select1[1]}" "$pictures/touched.mpo"
extract touched
expect_no_message "after extracting touched.mpo"
touch "$pictures/touched.mpo"
expect_print touched

# Dated two hours ahead: its pictures are older than it whenever they are written.
choose_source "${select1[1]}" "$pictures/ahead.mpo"
extract ahead
expect_no_message "after extracting ahead.mpo, dated two hours ahead"
expect_print ahead

# Extracted, then replaced by another photo that keeps its older camera date: exiftool keeps the
# right picture of the first photo and the shell writes the second photo's left picture.
choose_source "${select1[1]}" "$pictures/replaced.mpo"
extract replaced
expect_no_message "after extracting replaced.mpo"
cp "$fixtures/frozenpond.mpo" "$pictures/replaced.mpo"
touch -d '-1 day' "$pictures/replaced.mpo"
extract replaced
close_message "after extracting the replaced replaced.mpo" "replaced-extraction-message"
click_content "${process_jpg[@]}"
close_message "after \"process jpg\" on the mixed pair" "replaced-print-message"
[[ -e $pictures/replacedD.jpg ]] && fail "a print was made of the right picture of one photo and" \
    "the left picture of another"
echo "replaced: the extraction and the print told of the mixed pair, and no print was made"

# Extracted, then both pictures edited in another program (brightened alike, saved again).
choose_source "${select1[1]}" "$pictures/edited.mpo"
extract edited
expect_no_message "after extracting edited.mpo"
for side in R L; do
    mogrify -modulate 110 -quality 92 "$pictures/edited$side.jpg"
done
expect_print edited

quit_with_ctrl_q
