#!/usr/bin/env bash
# The program on a real X server, as a user first meets it: exactly one window "Kelvaro" whose
# content is 903 x 688 under its menu bar, a sample print from the bundle's Resources drawn in the
# preview, and Ctrl+Q quits with status 0.
# Usage: x11_window.sh PATH_TO_KELVARO WORK_FOLDER (the screenshot and logs are left there).
set -euo pipefail

binary=$1
work=$2
bundle=$(cd "$(dirname "$binary")/.." && pwd -P)
rm -rf "$work"
mkdir -p "$work"

xvfb_pid=
kelvaro_pid=
cleanup() {
    if [[ -n $kelvaro_pid ]]; then kill -KILL "$kelvaro_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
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

# Xvfb picks a free display number itself and writes it to descriptor 3 once it takes clients, so
# parallel runs never race for a number and nothing connects too early.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ $(cat "$work/display") == *[0-9]* ]] && break
    sleep 0.1
done
display=$(tr -dc 0-9 <"$work/display")
[[ -n $display ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$display

# A home of its own, so settings left by an earlier run cannot change what the window shows.
mkdir -m 700 "$work/home" "$work/runtime"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime \
    QT_QPA_PLATFORM=xcb "$binary" >"$work/kelvaro.log" 2>&1 &
kelvaro_pid=$!

ended() {
    local status=0
    wait "$kelvaro_pid" || status=$?
    kelvaro_pid=
    fail "kelvaro ended with status $status $1"
}
shown=
for _ in $(seq 150); do
    if xdotool search --onlyvisible --name '^Kelvaro$' >/dev/null; then shown=yes; break; fi
    kill -0 "$kelvaro_pid" 2>/dev/null || ended "before it showed a window"
    sleep 0.2
done
[[ -n $shown ]] || fail "no visible window named Kelvaro within 30 s"
# A second window could still be on its way: look again a moment later.
sleep 1
mapfile -t windows < <(xdotool search --onlyvisible --name '^Kelvaro$' || true)
(( ${#windows[@]} == 1 )) || fail "expected one visible window named Kelvaro, found ${#windows[@]}"
window=${windows[0]}

[[ $(xwininfo -id "$window" -children) == *"Parent window id:"*"(the root window)"* ]] ||
    fail "the Kelvaro window is not top-level"
info=$(xwininfo -id "$window")
field() { sed -n "s/^ *$1: *\(-\{0,1\}[0-9]*\).*/\1/p" <<<"$info" | head -n 1; }
width=$(field Width)
height=$(field Height)
left=$(field 'Absolute upper-left X')
top=$(field 'Absolute upper-left Y')
(( width == 903 )) || fail "the window is $width pixels wide, not 903"
# The menu bar lies inside the window, above the 688 pixels of content.
menu_bar=$(( height - 688 ))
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
        # compare prints "absolute (normalised)" and exits 1 when the pictures differ at all.
        error=$(compare -metric RMSE "$work/preview.png" "$work/expected_$sample.png" null: 2>&1 || true)
        error=$(sed -n 's/.*(\(.*\)).*/\1/p' <<<"$error")
        echo "preview against dummy_$sample.jpg: RMSE $error"
        if awk -v e="$error" 'BEGIN { exit !(e < 0.08) }'; then best=$sample; fi
    done
    [[ -n $best ]] && break
    sleep 0.5
done
[[ -n $best ]] ||
    fail "the preview at $preview_x,$preview_y shows no sample print (see $work/screen.png)"
echo "the preview shows dummy_$best.jpg"

# No window manager runs here, so give the window the keyboard directly.
timeout 10 xdotool windowfocus --sync "$window" || fail "the Kelvaro window did not take the focus"
xdotool key ctrl+q
for _ in $(seq 100); do
    kill -0 "$kelvaro_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$kelvaro_pid" 2>/dev/null && fail "kelvaro still runs 10 s after Ctrl+Q"
status=0
wait "$kelvaro_pid" || status=$?
kelvaro_pid=
(( status == 0 )) || fail "kelvaro quit with status $status after Ctrl+Q"
echo "Ctrl+Q quit kelvaro with status 0"
