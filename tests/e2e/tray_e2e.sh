#!/usr/bin/env bash
# The whole program as a person meets it, on the simulated machine: under Xvfb with an XEmbed tray host,
# the tray item appears, a click opens the panel, "Open dashboard" opens the window at 1000 x 880, the
# menu-bar picker changes the tray picture, "Settings…" opens the settings window, and "Quit Kestrune"
# ends the program with status 0. Every click and key is real X input. It runs in a network and mount
# namespace of its own in which the probe's host resolves to a loopback HTTPS server that the system
# trusts, so the connection shows a real latency. Screenshots of the panel and the dashboard are left in
# the output folder.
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
work=$(mktemp -d)
pids=()
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/app.log" ] && { echo "--- program output"; cat "$work/app.log"; }
  import -window root "$out/failure.png" 2>/dev/null || true
  exit 1
}
step() { echo "--- $*"; }

# Nothing done here leaks into the machine's own mounts.
mount --make-rprivate /

step "network: loopback, and a default route so the path is satisfied"
mount -t sysfs none /sys  # this namespace's own interfaces, for the path monitor
ip link set lo up
ip link add kestrune0 type veth peer name kestrune1
ip link set kestrune0 up
ip link set kestrune1 up
ip route add default dev kestrune0

step "the probe's host resolves to a loopback server with a certificate the system trusts"
host=$(strings "$program" | grep -o 'https://[^/"]*/cdn-cgi/trace' | head -n 1 | sed 's|https://||; s|/.*||')
[ -n "$host" ] || fail "cannot find the probe's host in the program"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Kestrune end-to-end CA" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:%s\n' "$host" >"$work/san.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -days 1 -extfile "$work/san.ext" -out "$work/server.pem" 2>/dev/null
cat /etc/ssl/certs/ca-certificates.crt "$work/ca.pem" >"$work/ca-bundle.crt"
mount --bind "$work/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt
printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$host" >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts
python3 "$here/trace_server.py" "$work/server.pem" "$work/server.key" "$work/requests" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$work/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/server.log" || fail "trace server did not start: $(cat "$work/server.log")"

step "a private display, session bus and tray host"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)

wait_for() {  # seconds, command...: polls until the command succeeds
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
visible() { xdotool search --onlyvisible --name "$1" | head -n 1; }
geometry() {  # window: prints "X Y W H"
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}
tray_icon() {  # the program's window embedded in the tray host: prints "X Y W H"
  local host
  host=$(xdotool search --name '^panel$' | head -n 1) || return 1
  xwininfo -tree -id "$host" | awk '/"Kestrune": \("kestrune"/ {
      split($(NF-1), size, /[x+]/); split($NF, at, /\+/); print at[2], at[3], size[1], size[2]; found=1; exit }
    END { exit !found }'
}
wait_for 10 xdotool search --name '^panel$' || fail "the tray host did not start"

step "start the program on the simulated machine"
"$program" --simulate >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
wait_for 20 tray_icon || fail "no tray item appeared"
read -r ix iy iw ih < <(tray_icon)
cx=$((ix + iw / 2)); cy=$((iy + ih / 2))
echo "tray item at $ix,$iy ${iw}x$ih"

step "the probe reaches the loopback server"
wait_for 30 test -s "$work/requests" || fail "no probe reached the server"

step "a click on the tray item opens the panel"
open_panel() {
  xdotool mousemove "$cx" "$cy" click 1
  wait_for 10 visible '^Kestrune$' || fail "the panel did not open"
  panel=$(visible '^Kestrune$')
  read -r px py pw ph < <(geometry "$panel")
  # No window manager runs here to hand the keyboard to the newest window.
  xdotool windowfocus --sync "$panel"
}
open_panel
[ "$pw" -eq 290 ] || fail "panel is $pw wide, not 290"
# Let the first probe's reading and a few samples arrive, then picture the panel.
wait_for 30 test "$(cat "$work/requests" 2>/dev/null || echo 0)" -ge 5
sleep 3
import -window root -crop "$((pw + 40))x$((ph + 40))+$((px - 20))+0" "$out/panel.png"
import -window root -crop "${iw}x${ih}+$ix+$iy" "$work/tray-both.png"

step "the menu-bar picker changes the tray item"
# The panel opened with nothing focused. Tab to "Open dashboard", over "Settings…" and "Update from
# GitHub" (there: the build's checkout has update.sh) to the picker; End takes its last entry, "Icon only".
xdotool key Tab Tab Tab Tab End
wait_for 10 grep -q 'menuBarMode=icon' "$XDG_CONFIG_HOME/Kestrune/Kestrune.conf" \
  || fail "the picker did not store the mode: $(find "$XDG_CONFIG_HOME" -type f -exec cat {} +)"
sleep 1
import -window root -crop "${iw}x${ih}+$ix+$iy" "$work/tray-icon.png"
difference=$(compare -metric AE "$work/tray-both.png" "$work/tray-icon.png" null: 2>&1 || true)
[ "${difference%% *}" != 0 ] || fail "the tray picture did not change with the mode"
echo "tray picture changed in $difference pixels"

step "'Open dashboard' opens the window at 1000 x 880"
# Back from the picker to "Open dashboard".
xdotool key shift+Tab shift+Tab shift+Tab space
wait_for 10 visible '^Kestrune for Mac$' || fail "the dashboard did not open"
dashboard=$(visible '^Kestrune for Mac$')
read -r dx dy dw dh < <(geometry "$dashboard")
[ "$dw" -eq 1000 ] && [ "$dh" -eq 880 ] || fail "dashboard is ${dw}x$dh, not 1000x880"
sleep 3
import -window "$dashboard" "$out/dashboard.png"

step "'Settings…' opens the settings window, which Escape closes"
open_panel
# The panel keeps its focus on "Open dashboard" from before; the next button is "Settings…".
xdotool key Tab space
wait_for 10 visible '^Kestrune Settings$' || fail "the settings window did not open"
settings=$(visible '^Kestrune Settings$')
xdotool windowfocus --sync "$settings" key Escape
wait_for 10 sh -c "! xdotool search --onlyvisible --name '^Kestrune Settings\$' >/dev/null" \
  || fail "Escape did not close the settings window"
# A window manager would hand the focus to the next window; without one it falls to nothing, where the
# tray item's popup cannot take the keyboard.
xdotool windowfocus --sync "$dashboard"
sleep 1

step "'Quit Kestrune' ends the program with status 0"
open_panel
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not quit"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "the program quit with status $status"
echo "requests served: $(cat "$work/requests")"
