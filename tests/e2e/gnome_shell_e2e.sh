#!/usr/bin/env bash
# The tray item on GNOME Shell 43 with the AppIndicator extension, the way most GNOME users see tray
# items: a real headless GNOME Shell (a virtual monitor, software rendering, unsafe mode for its
# screenshot call) on a private session bus, with a private system bus of its own (the shell asks logind
# and others there). The real program runs on --simulate as a Wayland client; the extension is the
# StatusNotifierWatcher. The item must be listed and stay listed past the time the extension takes to
# drop an item it cannot show, appear in the top bar's screenshot (left in the output folder), and end
# with status 0 when asked to quit.
# Every outside command runs under a time limit of its own, and one that outlives it is named with its
# step, so a run can fail but never hang.
#   gnome_shell_e2e.sh PROGRAM OUTPUT-FOLDER      (exit 77: skipped, GNOME Shell or its extension missing)
set -euo pipefail

extension=ubuntu-appindicators@ubuntu.com
if [ "${1:-}" != --inside ]; then
  command -v gnome-shell >/dev/null || { echo "skipped: gnome-shell is not installed"; exit 77; }
  [ -d "/usr/share/gnome-shell/extensions/$extension" ] || { echo "skipped: no AppIndicator extension"; exit 77; }
  program=$(realpath "$1")
  out=$(realpath -m "$2")
  mkdir -p "$out"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/run" "$work/config"
  chmod 700 "$work/run"
  # A private system bus, since a test machine may have none and must not be given one.
  cat >"$work/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=$work/system_bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/><allow user="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$work/system.conf" --fork --print-pid >"$work/system_bus.pid"
  # GNOME Shell without a GPU on a loaded machine now and then crashes by itself (about one start in
  # five here, inside its extension's proxy set-up): a session whose shell died is run once more, and
  # a second crash fails the test.
  for attempt in 1 2; do
    status=0
    rm -rf "$work/config" "$work/data" "$work/cache" "$work/run"/*
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus" HOME="$work" XDG_CONFIG_HOME="$work/config" \
      XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" \
      timeout --foreground --kill-after=5 150 dbus-run-session -- bash "$0" --inside "$program" "$out" "$work" \
      || status=$?
    [ "$status" -eq 3 ] && [ "$attempt" -eq 1 ] && { echo "GNOME Shell crashed; once more" >&2; continue; }
    break
  done
  kill "$(cat "$work/system_bus.pid")" 2>/dev/null || true
  [ "$status" -eq 124 ] && echo "HUNG: the whole session ran past 150 s" >&2
  exit "$status"
fi
program=$2
out=$3
work=$4
source "$(dirname "$(realpath "$0")")/steps.sh"
trap stop_programs EXIT
fail() {
  echo "FAIL in step \"$current\": $*" >&2
  for log in shell app; do
    [ -f "$work/$log.log" ] && { echo "--- $log output"; tail -n 40 "$work/$log.log"; } >&2
  done
  if [ -n "${shell_pid:-}" ] && ! kill -0 "$shell_pid" 2>/dev/null; then
    echo "GNOME Shell itself has ended" >&2
    exit 3
  fi
  exit 1
}
items() {  # what the extension's watcher lists now (the item by its name, or by its unique name once looked at)
  limited 5 gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null
}

step "GNOME Shell, headless, with the AppIndicator extension"
limited 5 gdbus call --system -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.ListNames \
  >/dev/null || fail "no system bus at $DBUS_SYSTEM_BUS_ADDRESS"
limited 10 gsettings set org.gnome.shell enabled-extensions "['$extension']"
started=$SECONDS
gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 --unsafe-mode >"$work/shell.log" 2>&1 &
shell_pid=$!
pids+=("$shell_pid")
for _ in $(seq 60); do items >/dev/null && break; sleep 0.5; done
items >/dev/null || fail "the extension's watcher did not come up within 30 s"
echo "its watcher up $((SECONDS - started)) s after start"
for _ in $(seq 60); do [ -S "$XDG_RUNTIME_DIR/wayland-0" ] && break; sleep 0.5; done
[ -S "$XDG_RUNTIME_DIR/wayland-0" ] || fail "no Wayland display"
screenshot() {
  limited 15 gdbus call --session -d org.gnome.Shell.Screenshot -o /org/gnome/Shell/Screenshot \
    -m org.gnome.Shell.Screenshot.Screenshot false false "$1" >/dev/null
}
# The top bar without the item, to find the item as what changes.
wait_for 40 settled || fail "the top bar did not settle"

step "the program registers its item with the extension"
WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland "$program" --simulate >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")
listed() { items | grep -q "StatusNotifierItem-$app-\|@/StatusNotifierItem"; }
for _ in $(seq 40); do listed && break; sleep 0.5; done
listed || fail "not listed within 20 s: $(items)"

step "still listed once the extension has read what it needs, and once the program has checked"
# The extension drops an item it cannot show within about 6 s; the program looks after 3 s.
sleep 8
listed || fail "dropped: $(items)"
grep -q "does not show the item" "$work/app.log" && fail "the program thinks it is not shown"
# Nothing the shell or its extension logs is about the item or its menu (a property it asked for and did
# not get, a layout it could not read), but for the extension's own failure to set up a new item now and
# then, with any item, after which the program registers again: "While initalizing proxy ...: Argument two may not be null", or, when the
# proxy was never made, "Impossible to get basic properties: TypeError: this._proxy is undefined" (seen
# in two runs of four with the program before and after this line was written alike).
if grep -n -i "org.kde.StatusNotifierItem\|dbusmenu\|/MenuBar\|org.kestrune" "$work/shell.log" |
  grep -v "While initalizing proxy\|Impossible to get basic properties: TypeError: this._proxy is undefined" >&2; then
  fail "the shell logged the lines above"
fi

step "the top bar shows it"
shot="$out/gnome-shell.png"
screenshot "$shot" || fail "no screenshot"
limited 15 convert "$shot" -crop 1280x32+0+0 +repage "$out/gnome-shell-top-bar.png"
# Right of the clock, before the system menu: the item's light digits on the dark bar.
light=$(limited 15 convert "$shot" -crop 300x32+900+0 +repage -colorspace Gray -threshold 70% -format '%[fx:mean*w*h]' info:)
[ "${light%.*}" -ge 40 ] || fail "no light pixels where the item stands ($light)"
echo "light pixels of the item: $light"
# Measured as on the other shells: the label's text as the shell draws it, and the picture's own ink
# (the thermometer, light in a dark outline: the shell tells the item nothing, and its bar is dark).
# The item's own bus name; once looked at, a host may list it by its unique name instead.
service=$(items | grep -o "org.kde.StatusNotifierItem-$app-[0-9]*" | head -n 1 || true)
[ -n "$service" ] || service=$(limited 5 gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.GetNameOwner org.kestrune.Kestrune | grep -o ":[0-9.]*" || true)
limited 5 gdbus call --session -d "$service" -o /StatusNotifierItem -m org.freedesktop.DBus.Properties.Get \
  org.kde.StatusNotifierItem IconPixmap >"$work/pixmaps" || fail "no IconPixmap"
limited 30 python3 "$(dirname "$(realpath "$0")")/tray_measure.py" "$work/before.png" "$shot" \
  "$out/gnome-shell-item.png" "$work/pixmaps" scaled >"$work/measure" || true
read_measures "$work/measure"
[ "${m[found]:-0}" = 1 ] || fail "the item not found on the bar: $(cat "$work/measure")"
echo "item at ${m[x]},${m[y]} ${m[w]}x${m[h]} on ${m[background]}: label ${m[contrast]} : 1, ${m[digit_height]} px high," \
  "the picture's ink ${m[picture_contrast]} : 1, outlined ${m[outlined]}" | tee "$out/gnome-shell.txt"
legible "${m[contrast]}" "${m[picture_contrast]}" \
  || fail "the label at ${m[contrast]} : 1, the picture's ink at ${m[picture_contrast]} : 1"

step "the item's Activate opens the panel"
# A headless shell has no pointer to click with; the test asks the item what the extension's click would.
limited 5 gdbus call --session -d "$service" -o /StatusNotifierItem -m org.kde.StatusNotifierItem.Activate 1000 16 \
  >/dev/null || fail "the item did not take Activate"
windows() {  # the titles of the shell's windows, as its own script engine lists them
  limited 5 gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval \
    'global.get_window_actors().map(a => a.meta_window.get_title()).join("|")'
}
for _ in $(seq 50); do windows | grep -q "Kestrune" && break; sleep 0.2; done
windows | grep -q "Kestrune" || fail "no panel window: $(windows)"
echo "activate: the panel opened"
# The name the top bar gives the program: run from the build tree there is no installed entry for its id,
# so it must go by its plain name, not "org.kestrune.Kestrune".
apps() {
  limited 5 gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval \
    'global.get_window_actors().map(a => imports.gi.Shell.WindowTracker.get_default().get_window_app(a.meta_window)).filter(x => x).map(x => x.get_name()).join("|")'
}
names=$(apps)
echo "the shell names the program: $names"
echo "$names" | grep -q "Kestrune" || fail "the shell does not name the program Kestrune: $names"
echo "$names" | grep -q "org.kestrune" && fail "the shell names the program by its id: $names"

step "quit ends the program with status 0"
kill -TERM "$app"
status=0
limited 10 tail --pid="$app" -f /dev/null || fail "still running 10 s after SIGTERM"
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "status $status"
echo "PASS"
