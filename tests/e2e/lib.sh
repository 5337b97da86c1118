# shellcheck shell=bash disable=SC2034,SC2154  # shares variables with the scripts
# Helpers for the scripts that drive kelvaro on an X server of their own: the end-to-end tests and
# the README's screenshot. Sourced by a script running under `set -euo pipefail` that has set
# $binary (the program) and $work (its own folder, emptied here); everything a script leaves
# behind goes into $work.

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

# Ends the process groups that stand-in commands noted in $groups_file, one a line, so that
# nothing a test started outlives it: trap 'end_groups; cleanup' EXIT.
end_groups() {
    local group
    [[ -s $groups_file ]] || return 0
    for group in $(cat "$groups_file"); do kill -KILL -- "-$group" 2>/dev/null || true; done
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

# Leaves the whole screen in $work/$1.png, for a failure's message and for the reader.
screenshot() { import -window root "$work/$1.png"; }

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

# Waits up to 60 s, while kelvaro runs and shows no message, until each file named after $1 and $2
# exists and holds something. $1 names the screenshot left on failure, $2 says what was clicked.
wait_for_content() {
    local shot=$1 clicked=$2 file still
    shift 2
    local missing=("$@")
    for _ in $(seq 600); do
        still=()
        for file in "${missing[@]}"; do [[ -s $file ]] || still+=("$file"); done
        missing=("${still[@]}")
        (( ${#missing[@]} == 0 )) && return 0
        still_fine "while waiting after $clicked"
        sleep 0.1
    done
    screenshot "$shot"
    fail "60 s after $clicked these files are still missing or empty:
$(printf '%s\n' "${missing[@]}")
in their folder: $(ls -la "$(dirname "${missing[0]}")")
(see $work/$shot.png)"
}

# Waits up to 30 s for the commands kelvaro runs to end, then fails if it shows a message: it
# tells of their failures only once it has reaped them. $1 says what was clicked.
wait_for_commands() {
    for _ in $(seq 300); do
        pgrep -P "$kelvaro_pid" >/dev/null || break
        still_fine "while the commands of $1 ended"
        sleep 0.1
    done
    pgrep -P "$kelvaro_pid" >/dev/null &&
        fail "commands still run 30 s after $1 wrote its files: $(pgrep -a -P "$kelvaro_pid")"
    sleep 1
    expect_main_window_alone "after-commands" "after the commands of $1 ended"
}

# The first window kelvaro shows besides the main one (a message box), or nothing.
message_box() { other_windows | awk 'NR == 1 { print $1 }'; }

# Fails when a message box shows within 3 s.
expect_no_message() {
    for _ in $(seq 30); do
        if [[ -n $(message_box) ]]; then
            screenshot "message"
            fail "a message came $1 (see $work/message.png)"
        fi
        sleep 0.1
    done
}

# Waits for a message box, leaves a screenshot of it in $work/$2.png and closes it with Return.
# Its text cannot be copied; the program's own tests check what it says.
close_message() {
    local box=
    for _ in $(seq 600); do
        box=$(message_box)
        [[ -n $box ]] && break
        check_running "while waiting for a message $1"
        sleep 0.1
    done
    [[ -n $box ]] || { screenshot "no-message"; fail "no message $1 within 60 s"; }
    sleep 0.5
    screenshot "$2"
    focus "$box" "the message box"
    xdotool key Return
    for _ in $(seq 100); do [[ -z $(message_box) ]] && return; sleep 0.1; done
    fail "the message box $1 stayed open after Return"
}

# Waits until these pictures are JPEG files and kelvaro has no child left.
wait_for_pictures() {
    local file found
    for file in "$@"; do
        for _ in $(seq 900); do
            found=$(identify -format '%m' "$file" 2>/dev/null || true)
            [[ $found == JPEG ]] && break
            check_running "while waiting for $file"
            sleep 0.1
        done
        [[ $found == JPEG ]] || fail "$file is not a JPEG picture 90 s after the click"
    done
    for _ in $(seq 300); do
        pgrep -P "$kelvaro_pid" >/dev/null || return 0
        sleep 0.1
    done
    fail "exiftool still runs 30 s after the pictures appeared"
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

# Waits until the open-file dialog that answer_open_dialog answered has gone, with the completion
# list of its file-name field, which closes a moment after the dialog and would take the next
# click; $1 is the path it was answered with.
wait_until_dialog_gone() {
    for _ in $(seq 100); do
        [[ -z $(other_windows) ]] && return 0
        sleep 0.1
    done
    fail "the open-file dialog or its completion list stayed open after $1"
}

# Chooses a file with the select button at content y $1 ("select mpo 1" at 66, "select mpo 2" at
# 153), in the open-file dialog it brings up.
choose_source() {
    click_content 68 "$1"
    answer_open_dialog "the select button at $1" "$2"
    wait_until_dialog_gone "$2"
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

# The preview's inside, cut from $work/window.png into $1. Both sides of each comparison with it
# are blurred first, so that the program's scaling filter, which differs from ImageMagick's on
# fine edges, does not count (as in x11_window.sh).
preview_size=320x260
preview() { crop_content 132 262 "$1" "$preview_size"; convert "$1" -blur 0x2 "$1"; }
shot_preview() { window_shot; preview "$work/preview-after.png"; }

# Whether the preview comes to show the photoscope print $1 in place of the photoscope sample
# within 10 s. Leaves the last shot of the window in $work/window.png, its preview in
# $work/preview-after.png, the print as compared in $work/expected-print.png and the distances in
# to_print and to_sample.
preview_shows_print() {
    convert "$1" -resize "$preview_size!" -blur 0x2 "$work/expected-print.png"
    convert "$bundle/Resources/dummy_E.jpg" -resize "$preview_size!" -blur 0x2 \
        "$work/expected-sample.png"
    shows_print shot_preview "$work/preview-after.png" "$work/expected-print.png" \
        "$work/expected-sample.png"
}
