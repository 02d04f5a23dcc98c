#!/usr/bin/env bash
# The whole program as a person meets it, on the simulated machine: under Xvfb with an XEmbed tray host,
# the tray item appears, a click opens the panel, "Open dashboard" opens the window at 1000 x 880, the
# menu-bar picker changes the tray picture, "Settings…" opens the settings window, whose temperature
# picker changes the reading in the tray, and "Quit Kestrune" ends the program with status 0. Every click
# and key is real X input. It runs in a network and mount namespace of its own in which the probe's host
# resolves to a loopback HTTPS server that the system trusts, so the connection shows a real latency.
# Screenshots of the panel and the dashboard are left in the output folder.
# Every outside command runs under a time limit of its own, and a command that outlives it is named with
# the step it hung in, so a run can fail but never hang.
#   tray_e2e.sh PROGRAM OUTPUT-FOLDER      (exit 77: skipped, needs root for the namespaces)
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root for the network and mount namespace"; exit 77; }
  program=$(realpath "$1")
  out=$(realpath -m "$2")
  mkdir -p "$out"
  exec unshare --net --mount --fork -- bash "$0" --inside "$program" "$out"
fi
program=$2
out=$3
here=$(dirname "$(realpath "$0")")
source "$here/steps.sh"
work_folder
# Messages go to standard error too, so one from inside a command substitution is not swallowed.
fail() {
  echo "FAIL in step \"$current\": $*" >&2
  [ -f "$work/app.log" ] && { echo "--- program output"; cat "$work/app.log"; } >&2
  [ -z "${DISPLAY:-}" ] || limited 15 import -window root "$out/failure.png" 2>/dev/null || true
  exit 1
}
x() { limited 10 "$@"; }  # a short command: an X client, a network or certificate tool

# Nothing done here leaks into the machine's own mounts.
mount --make-rprivate /

serve_probe_locally "$program"

step "a private display"
# The server writes its display number once it takes clients. Its first start on a fresh machine (cold
# caches, a keymap compiled for the first time) can take a while, hence the long limit.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 30 test -s "$work/display" || fail "Xvfb wrote no display number: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

step "a private session bus"
# The daemon is this script's own child and hands its address over through a file: no command
# substitution waits for a pipe that a daemon or its helpers keep open, and nothing of it outlives the run.
dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/bus" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

step "a tray host"
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)

visible() { x xdotool search --onlyvisible --name "$1" | head -n 1; }  # fails while none shows
gone() { ! visible "$1"; }
geometry() {  # window: prints "X Y W H"
  x xdotool getwindowgeometry --shell "$1" \
    | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}
tray_icon() {  # the program's window embedded in the tray host: prints "X Y W H"
  local host
  host=$(x xdotool search --onlyvisible --name '^panel$' | head -n 1) && [ -n "$host" ] || return 1
  x xwininfo -tree -id "$host" | awk '/"Kestrune": \("kestrune"/ {
      split($(NF-1), size, /[x+]/); split($NF, at, /\+/); print at[2], at[3], size[1], size[2]; found=1; exit }
    END { exit !found }'
}
# Mapped, not only created: an item docks only into a host that shows.
wait_for 15 visible '^panel$' || fail "the tray host did not show: $(cat "$work/trayer.log")"

# A counted sample: the metrics file carries each sample's time, which moves by 2 s from one to the next.
sample_time() { sed -n 's/^kestrune_sample_timestamp_seconds //p' "$work/metrics" 2>/dev/null; }
wait_samples() {  # count: returns once that many new samples have been published
  local seen=0 last now end=$((SECONDS + $1 * 5 + 10))
  last=$(sample_time)
  while [ "$SECONDS" -lt "$end" ]; do
    now=$(sample_time)
    if [ -n "$now" ] && [ "$now" != "$last" ]; then
      seen=$((seen + 1))
      last=$now
      [ "$seen" -ge "$1" ] && return 0
    fi
    sleep 0.1
  done
  fail "fewer than $1 new samples arrived"
}

step "start the program on the simulated machine"
"$program" --simulate --metrics-file "$work/metrics" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 20 tray_icon || fail "no tray item appeared"
read -r ix iy iw ih < <(tray_icon)
cx=$((ix + iw / 2))
cy=$((iy + ih / 2))
echo "tray item at $ix,$iy ${iw}x$ih"

step "the probe reaches the loopback server"
wait_for 30 test -s "$work/requests" || fail "no probe reached the server"

step "a click on the tray item opens the panel"
open_panel() {
  x xdotool mousemove "$cx" "$cy" click 1
  wait_for 10 visible '^Kestrune$' || fail "the panel did not open"
  panel=$(visible '^Kestrune$')
  read -r px py pw ph < <(geometry "$panel")
  # No window manager runs here to hand the keyboard to the newest window.
  x xdotool windowfocus --sync "$panel"
}
open_panel
[ "$pw" -eq 290 ] || fail "panel is $pw wide, not 290"
# The first probe's reading in the program (the metrics carry it once the main thread has it), and a
# sample after it for the panel to show it.
wait_for 30 grep -q '^kestrune_connection_up' "$work/metrics" || fail "the first probe's reading did not arrive"
wait_samples 1
x import -window root -crop "$((pw + 40))x$((ph + 40))+$((px - 20))+0" "$out/panel.png"
x import -window root -crop "${iw}x${ih}+$ix+$iy" "$work/tray-both.png"

step "the menu-bar picker changes the tray item"
# The panel opened with nothing focused. Tab to "Open dashboard", over "Settings…" and "Update from
# GitHub" (there: the build's checkout has update.sh) to the picker; End takes its last entry, "Icon only".
x xdotool key Tab Tab Tab Tab End
wait_for 10 grep -q 'menuBarMode=icon' "$XDG_CONFIG_HOME/Kestrune/Kestrune.conf" \
  || fail "the picker did not store the mode: $(find "$XDG_CONFIG_HOME" -type f -exec cat {} +)"
tray_differs() {  # before after: the tray now, saved as `after`, differs from the picture `before`
  x import -window root -crop "${iw}x${ih}+$ix+$iy" "$work/$2" || return 1
  difference=$(x compare -metric AE "$work/$1" "$work/$2" null: 2>&1 || true)
  [ -n "$difference" ] && [ "${difference%% *}" != 0 ]
}
wait_for 10 tray_differs tray-both.png tray-icon.png || fail "the tray picture did not change with the mode"
echo "tray picture changed in $(x compare -metric AE "$work/tray-both.png" "$work/tray-icon.png" null: 2>&1) pixels"

step "'Open dashboard' opens the window at 1000 x 880"
# Back from the picker to "Open dashboard".
x xdotool key shift+Tab shift+Tab shift+Tab space
wait_for 10 visible '^Kestrune for Mac$' || fail "the dashboard did not open"
dashboard=$(visible '^Kestrune for Mac$')
read -r dx dy dw dh < <(geometry "$dashboard")
[ "$dw" -eq 1000 ] && [ "$dh" -eq 880 ] || fail "dashboard is ${dw}x$dh, not 1000x880"
wait_samples 1  # the open window shows a sample of its own
x import -window "$dashboard" "$out/dashboard.png"

step "'Settings…' opens the settings window, which Escape closes"
open_panel
# The panel keeps its focus on "Open dashboard" from before; the next button is "Settings…".
x xdotool key Tab space
wait_for 10 visible '^Kestrune Settings$' || fail "the settings window did not open"
settings=$(visible '^Kestrune Settings$')

step "the settings window's temperature picker changes the tray's reading"
# Back to the temperature in the tray (Alt+S, the "Shows" picker's first entry), then the hottest sensor
# (Alt+T, the "Temperature" picker's last entry while no single sensor is chosen).
x xdotool windowfocus --sync "$settings" key alt+s Home
wait_for 10 grep -q 'menuBarMode=both' "$XDG_CONFIG_HOME/Kestrune/Kestrune.conf" \
  || fail "the mode picker did not store both"
wait_samples 1
x import -window root -crop "${iw}x${ih}+$ix+$iy" "$work/tray-cpu.png"
x xdotool key alt+t End
wait_for 10 grep -q 'trayReading=hottest' "$XDG_CONFIG_HOME/Kestrune/Kestrune.conf" \
  || fail "the temperature picker did not store the hottest sensor: $(find "$XDG_CONFIG_HOME" -type f -exec cat {} +)"
wait_for 10 tray_differs tray-cpu.png tray-hottest.png || fail "the tray picture did not change with the reading"
echo "tray picture changed in $(x compare -metric AE "$work/tray-cpu.png" "$work/tray-hottest.png" null: 2>&1) pixels"
x xdotool windowfocus --sync "$settings" key Escape
wait_for 10 gone '^Kestrune Settings$' || fail "Escape did not close the settings window"
# A window manager would hand the focus to the next window; without one it falls to nothing, where the
# tray item's popup cannot take the keyboard. A sample later the program has taken the focus in.
x xdotool windowfocus --sync "$dashboard"
wait_samples 1

step "'Quit Kestrune' ends the program with status 0"
open_panel
x xdotool key ctrl+q
wait_for 10 sh -c "! kill -0 $app" || fail "the program did not quit"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "the program quit with status $status"
echo "requests served: $(cat "$work/requests")"
