#!/usr/bin/env bash
# The program writes only whole, plain pictures beside an MPO file, the way a user meets it with
# the mouse in the loreo layout: a link xL.jpg beside x.mpo (from an archive or a shared folder)
# stops "run exiftool" with a message before any command runs, and the file it leads to keeps its
# bytes; Ctrl+Q while exiftool writes to slow storage leaves no cut-short right or left picture.
# exiftool here is a stand-in, first on the program search path, that writes the start of its
# picture and then waits, as a write to slow storage does.
# Usage: pictures_written_whole.sh PATH_TO_KELVARO WORK_FOLDER (logs and screenshots stay there)
set -euo pipefail

binary=$1
work=$2
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/mpo" && pwd -P)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The stand-in notes its process group, writes 4000 bytes of the MPO file where the real one
# writes the picture (after -o, or to its output), then waits on a helper of its own.
groups_file=$work/groups
mkdir "$work/bin"
cat >"$work/bin/exiftool" <<EOS
#!/bin/sh
ps -o pgid= -p \$\$ >>"$groups_file"
if [ "\$3" = -o ]; then head -c 4000 "\$2" >"\$4"; else head -c 4000 "\$1"; fi
sleep 300 &
wait
EOS
chmod +x "$work/bin/exiftool"
trap 'end_groups; cleanup' EXIT

pictures=$work/pictures
mkdir "$pictures"
cp "$fixtures/sugarshack.mpo" "$pictures/x.mpo"
cp "$fixtures/frozenpond.mpo" "$pictures/y.mpo"
mine=$work/my-notes.txt
printf 'notes the user keeps elsewhere\n' >"$mine"
ln -s "$mine" "$pictures/xL.jpg"

loreo=(30 24)
select1=(68 66)
run_exiftool=(68 241)

PATH=$work/bin:$PATH start_xvfb
PATH=$work/bin:$PATH start_kelvaro
find_main_window
click_content "${loreo[@]}"

# The link: refused with a message, no command started, the linked file unchanged.
choose_source "${select1[1]}" "$pictures/x.mpo"
click_content "${run_exiftool[@]}"
close_message "after \"run exiftool\" with a link named xL.jpg" "link-message"
[[ -s $groups_file ]] && fail "exiftool ran although xL.jpg is a link"
[[ $(cat "$mine") == "notes the user keeps elsewhere" ]] ||
    fail "the file that xL.jpg leads to was changed: $(head -c 200 "$mine" | od -c | head -3)"
[[ -L $pictures/xL.jpg && ! -e $pictures/xR.jpg ]] ||
    fail "the pictures of x.mpo were touched: $(ls -la "$pictures")"
echo "a link named xL.jpg stopped \"run exiftool\" with a message; the file it leads to kept its bytes"

# Ctrl+Q while both commands are writing y's pictures.
choose_source "${select1[1]}" "$pictures/y.mpo"
click_content "${run_exiftool[@]}"
for _ in $(seq 300); do
    [[ -s $pictures/yR.jpg && -s $pictures/yL.jpg ]] && (( $(wc -l <"$groups_file") >= 2 )) && break
    check_running "while exiftool began to write"
    sleep 0.1
done
[[ -s $pictures/yR.jpg && -s $pictures/yL.jpg ]] ||
    fail "exiftool did not begin to write yR.jpg and yL.jpg within 30 s: $(ls -la "$pictures")"
quit_with_ctrl_q
left=$(find "$pictures" -name 'y[RL].jpg')
[[ -z $left ]] || fail "cut-short pictures stayed after Ctrl+Q: $left"
echo "Ctrl+Q while exiftool wrote left no cut-short picture"
