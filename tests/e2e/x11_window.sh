#!/usr/bin/env bash
# The program on a real X server, as a user first meets it: exactly one window "Kelvaro" whose
# content is 903 x 688 under its menu bar, a sample print from the bundle's Resources drawn in the
# preview, and Ctrl+Q quits with status 0.
# Usage: x11_window.sh PATH_TO_KELVARO WORK_FOLDER (the screenshot and logs are left there).
set -euo pipefail

binary=$1
work=$2
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_xvfb
start_kelvaro
find_main_window

[[ $(xwininfo -id "$window" -children) == *"Parent window id:"*"(the root window)"* ]] ||
    fail "the Kelvaro window is not top-level"
(( width == 903 )) || fail "the window is $width pixels wide, not 903"
# The menu bar lies inside the window, above the 688 pixels of content.
(( menu_bar >= 0 && menu_bar < 80 )) ||
    fail "the window is $height pixels high: not 688 of content plus a menu bar"
echo "window $window: ${width}x${height} at $left,$top, menu bar $menu_bar pixels high"

# The preview canvas lies at 132..451 x 262..521 of the content. It must show one of the sample
# prints stretched to its size. Both sides are blurred before they are compared, so that the
# program's scaling filter, which differs from ImageMagick's on fine edges, does not count: the
# right sample then differs by about 0.02, the other sample or a blank canvas by 0.27 and more.
preview_x=$(( left + 132 ))
preview_y=$(( top + menu_bar + 262 ))
for sample in D E; do
    convert "$bundle/Resources/dummy_$sample.jpg" -resize '320x260!' -blur 0x2 \
        "$work/expected_$sample.png"
done
best=
for _ in $(seq 20); do
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "320x260+$preview_x+$preview_y" +repage -blur 0x2 \
        "$work/preview.png"
    best=
    for sample in D E; do
        error=$(rmse "$work/preview.png" "$work/expected_$sample.png")
        echo "preview against dummy_$sample.jpg: RMSE $error"
        if awk -v e="$error" 'BEGIN { exit !(e < 0.08) }'; then best=$sample; fi
    done
    [[ -n $best ]] && break
    sleep 0.5
done
[[ -n $best ]] ||
    fail "the preview at $preview_x,$preview_y shows no sample print (see $work/screen.png)"
echo "the preview shows dummy_$best.jpg"

quit_with_ctrl_q
