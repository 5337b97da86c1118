# shellcheck shell=bash disable=SC2034,SC2154  # shares variables with the scripts
# Helpers for the end-to-end scripts that drive kelvaro on an X server of their own. Sourced by a
# script running under `set -euo pipefail` that has set $binary (the program) and $work (its own
# folder, emptied here); everything a script leaves behind goes into $work.

bundle=$(cd "$(dirname "$binary")/.." && pwd -P)
rm -rf "$work"
mkdir -p "$work"

# Each process that a script starts in the background (started with setsid, then noted here)
# leads a session of its own, which holds everything it starts in turn, process groups of their
# own included: kelvaro runs each command in a group of its own. At the script's end, passed or
# failed, every process of those sessions is ended, so nothing of one run is left to disturb the
# next (a stand-in exiftool still running, say).
sessions=()
note_session() {
    local pid=$1 session=
    sessions+=("$pid")
    # Until the child has run setsid, it is still in the script's session. setsid makes no
    # session of the program's own process when that is a group leader already. A process that
    # has ended already is left to the script's own checks.
    for _ in $(seq 100); do
        session=$(ps -o sid= -p "$pid" | tr -d ' ')
        [[ -z $session || $session == "$pid" ]] && return 0
        sleep 0.02
    done
    fail "process $pid ($2) does not lead a session of its own"
}
# Ends every process of the noted sessions but the one of $1 (may be empty).
end_sessions() {
    local session
    for session in "${sessions[@]}"; do
        [[ $session == "${1:-}" ]] || pkill -KILL -s "$session" 2>/dev/null || true
    done
}

xvfb_pid=
kelvaro_pid=
cleanup() {
    end_sessions "$xvfb_pid"
    # Xvfb removes its lock file and socket when it ends on SIGTERM.
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        for _ in $(seq 50); do [[ $(ps -o stat= -p "$xvfb_pid") == [^Z]* ]] || break; sleep 0.1; done
        pkill -KILL -s "$xvfb_pid" 2>/dev/null || true
    fi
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
# parallel runs never race for a number and nothing connects too early. -noreset: by default the
# server resets whenever its last client leaves, and a client that connects during the reset is
# turned away ("could not connect to display"); here short-lived clients (xdotool, xwininfo,
# import) come and go all the time, one of them often before kelvaro has connected.
start_xvfb() {
    : >"$work/display"
    setsid Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    note_session "$xvfb_pid" Xvfb
    # A loaded machine can take a while to start it; an Xvfb that ended will not write.
    for _ in $(seq 300); do
        [[ $(cat "$work/display") == *[0-9]* ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    local display
    display=$(tr -dc 0-9 <"$work/display")
    [[ -n $display ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    export DISPLAY=:$display
}

# A home of its own, so settings left by an earlier run cannot change what the window shows. Its
# output goes to $work/kelvaro.log.
start_kelvaro() {
    mkdir -m 700 "$work/home" "$work/runtime"
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime \
        QT_QPA_PLATFORM=xcb setsid "$binary" >"$work/kelvaro.log" 2>&1 &
    kelvaro_pid=$!
    note_session "$kelvaro_pid" kelvaro
}

# Fails with kelvaro's exit status when it has ended; $1 says when.
check_running() {
    kill -0 "$kelvaro_pid" 2>/dev/null && return 0
    local status=0
    wait "$kelvaro_pid" || status=$?
    kelvaro_pid=
    fail "kelvaro ended with status $status $1"
}

# Waits for the one visible window "Kelvaro" and sets $window (its id), $width, $height, $left,
# $top (on the screen) and $menu_bar (the height of the menu bar above the content).
find_main_window() {
    local shown='' windows info
    for _ in $(seq 150); do
        if xdotool search --onlyvisible --name '^Kelvaro$' >/dev/null; then shown=yes; break; fi
        check_running "before it showed a window"
        sleep 0.2
    done
    [[ -n $shown ]] || fail "no visible window named Kelvaro within 30 s"
    # A second window could still be on its way: look again a moment later.
    sleep 1
    mapfile -t windows < <(xdotool search --onlyvisible --name '^Kelvaro$' || true)
    (( ${#windows[@]} == 1 )) ||
        fail "expected one visible window named Kelvaro, found ${#windows[@]}"
    window=${windows[0]}
    info=$(xwininfo -id "$window")
    field() { sed -n "s/^ *$1: *\(-\{0,1\}[0-9]*\).*/\1/p" <<<"$info" | head -n 1; }
    width=$(field Width)
    height=$(field Height)
    left=$(field 'Absolute upper-left X')
    top=$(field 'Absolute upper-left Y')
    menu_bar=$(( height - 688 ))
}

# Every mapped top-level window but the main one, one "id name WxH+X+Y" a line: open dialogs and
# message boxes. Message boxes carry the program's name as their title too.
other_windows() {
    local id
    for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
        (( id == window )) && continue
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xwininfo -id "$id" -stats 2>/dev/null | awk -v id="$((id))" '
            /^xwininfo: Window id:/ { name = $0; sub(/^[^"]*/, "", name) }
            /-geometry/ { geometry = $2 }
            END { print id, name, geometry }'
    done
}

# No window manager runs here, so the script gives a window the keyboard itself.
focus() {
    timeout 10 xdotool windowfocus --sync "$1" || fail "window $1 ($2) did not take the focus"
}

# Answers the open-file dialog that a click on $1 (its name, for messages) brought up: waits up to
# 15 s for it, types the path $2 into it and presses Return. Sets dialog to its window. Without a
# platform theme Qt shows its own dialog, titled "Open".
answer_open_dialog() {
    dialog=$(timeout 15 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1) || true
    if [[ -z $dialog ]]; then
        import -window root "$work/no-dialog.png"
        fail "no open-file dialog \"Open\" within 15 s of clicking $1; other windows:
$(other_windows)
(see $work/no-dialog.png)"
    fi
    focus "$dialog" "the open-file dialog"
    xdotool type --delay 10 "$2"
    xdotool key Return
}

# Clicks the main window's content at x, y (the menu bar not counted), then rests the pointer on
# a bare spot of the content: resting on a button would bring up its tooltip, one more window.
click_content() {
    xdotool mousemove --window "$window" "$1" $(( $2 + menu_bar )) click 1 \
        mousemove --window "$window" 540 $(( 400 + menu_bar ))
}

# Ctrl+Q in the main window must end kelvaro with status 0.
quit_with_ctrl_q() {
    focus "$window" "the Kelvaro window"
    xdotool key ctrl+q
    for _ in $(seq 200); do
        kill -0 "$kelvaro_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$kelvaro_pid" 2>/dev/null && fail "kelvaro still runs 20 s after Ctrl+Q"
    local status=0
    wait "$kelvaro_pid" || status=$?
    kelvaro_pid=
    (( status == 0 )) || fail "kelvaro quit with status $status after Ctrl+Q"
    echo "Ctrl+Q quit kelvaro with status 0"
}

# The RMSE (0..1) between two pictures of one size, blurred alike beforehand by the caller. Fails
# the test when compare cannot compare them: an empty answer must never pass for a match.
rmse() {
    local out status=0 value
    # compare prints "absolute (normalised)" and exits 1 when the pictures differ at all, 2 when
    # it could not compare them.
    out=$(compare -metric RMSE "$1" "$2" null: 2>&1) || status=$?
    value=$(sed -n 's/.*(\(.*\)).*/\1/p' <<<"$out")
    if (( status > 1 )) || ! [[ $value =~ ^[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$ ]]; then
        fail "compare could not compare $1 with $2 (status $status): $out"
    fi
    echo "$value"
}
