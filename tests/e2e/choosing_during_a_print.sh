#!/usr/bin/env bash
# Another file chosen while a print is made, the way a user does it: "process jpg" on two MPO
# files whose pictures are 24 megapixels each, then at once "select mpo 1" and another file in
# the open-file dialog. The print keeps the name of the file it started with (its E.jpg appears,
# whole), and nothing is written under the name of the file chosen meanwhile.
# Usage: choosing_during_a_print.sh PATH_TO_KELVARO WORK_FOLDER
set -euo pipefail

binary=$1
work=$2
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/mpo" && pwd -P)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Two extracted MPO files with right and left pictures of 6000 x 4000, and a third file, chosen
# while the print of the first two is made; the pictures are written after the MPO files, as an
# extraction writes them.
pictures=$work/pictures
mkdir "$pictures"
convert "$fixtures/sugarshack.mpo[0]" -resize '6000x4000!' -quality 90 "$work/big-right.jpg"
convert "$fixtures/frozenpond.mpo[0]" -resize '6000x4000!' -quality 90 "$work/big-left.jpg"
for name in first second chosen; do
    cp "$fixtures/sugarshack.mpo" "$pictures/$name.mpo"
    cp "$work/big-right.jpg" "$pictures/${name}R.jpg"
    cp "$work/big-left.jpg" "$pictures/${name}L.jpg"
done
print=$pictures/firstE.jpg
wrong_print=$pictures/chosenE.jpg

start_xvfb
start_kelvaro
find_main_window
choose_source 66 "$pictures/first.mpo"
choose_source 153 "$pictures/second.mpo"

# "process jpg", then at once "select mpo 1" and the third file. The print cannot go on while
# the dialog is open, so if it is not saved once the dialog has been answered, it was still being
# made when the file was chosen.
click_content 68 272
click_content 68 66
answer_open_dialog "select mpo 1 during the print" "$pictures/chosen.mpo"
[[ ! -e $print && ! -e $wrong_print ]] ||
    fail "the print was saved before the other file was chosen: the choice came too late to test"
echo "chose $pictures/chosen.mpo while the print of first.mpo and second.mpo was made"
wait_until_dialog_gone "$pictures/chosen.mpo"

for _ in $(seq 1200); do
    [[ -e $print || -e $wrong_print ]] && break
    check_running "while the print was made"
    sleep 0.1
done
[[ ! -e $wrong_print ]] || fail "the print was saved under the file chosen meanwhile: $wrong_print"
[[ -e $print ]] || fail "no print $print within 120 s of \"process jpg\""
# 2 x 6000 wide; 4000 x 2.1583 held in single precision is 8633.2, truncated to 8633.
found=$(identify -format '%m %wx%h' "$print" 2>&1 || true)
[[ $found == "JPEG 12000x8633" ]] || fail "the print $print is not a JPEG of 12000 x 8633: $found"
echo "the print was saved as $print, a JPEG of 12000 x 8633"

quit_with_ctrl_q
[[ ! -e $wrong_print ]] || fail "a print was saved under the file chosen meanwhile: $wrong_print"
echo "nothing was written under the name of the file chosen meanwhile"
