#!/usr/bin/env bash
# The tray item on a real desktop shell's panel, one shell a run, each in a private session of its own (a
# display, a session bus, a home and settings folder): Xfce's, MATE's and LXQt's panels and Plasma under
# Xvfb, sway with waybar on wlroots' headless backend. The real program runs on --simulate. The item must
# be listed by the shell's StatusNotifierWatcher within 10 s and appear on the panel (found as what changed
# on the screen); its digits are measured against the panel's colour; a click (real X input on X11, the
# item's Activate on sway, whose headless seat has no pointer) opens the program's panel, which on X11 must
# stand beside the bar, never over it, and inside the screen; Quit (Ctrl+Q in the panel) ends the program
# with status 0. This runs once for each look of the shell (dark and light, themes, scale 2) in the one
# session, and nothing the shell logged may be about the item. Screenshots are left in the output folder,
# and the measures in SHELL.txt there.
# Every outside command runs under a time limit of its own, and one that outlives it is named with its
# step, so a run can fail but never hang.
#   shell_e2e.sh SHELL PROGRAM OUTPUT-FOLDER   (SHELL: xfce, mate, lxqt, plasma, sway; exit 77: not installed)
set -euo pipefail

shell=$1
if [ "${2:-}" != --inside ]; then
  case "$shell" in
    xfce) needs="xfce4-panel" ;;
    mate) needs="mate-panel mate-settings-daemon" ;;
    lxqt) needs="lxqt-panel" ;;
    plasma) needs="plasmashell kwin_x11" ;;
    sway) needs="sway waybar grim wtype" ;;
    *) echo "unknown shell $shell" >&2; exit 2 ;;
  esac
  for command in $needs Xvfb xdotool convert python3; do
    command -v "$command" >/dev/null || { echo "skipped: $command is not installed"; exit 77; }
  done
  program=$(realpath "$2")
  out=$(realpath -m "$3")
  mkdir -p "$out"
  if [ "$shell" = sway ] && [ "$(id -u)" -eq 0 ]; then
    # sway refuses to run as root: the whole session runs as nobody, its pictures in a folder of its own,
    # with its own copies of these scripts and the program (the checkout may be closed to other users).
    own=$(mktemp -d)
    mkdir "$own/scripts" "$own/out"
    cp "$(dirname "$(realpath "$0")")"/* "$own/scripts/"
    cp "$program" "$own/kestrune"
    chown -R 65534:65534 "$own"
    status=0
    setpriv --reuid=65534 --regid=65534 --clear-groups -- bash "$own/scripts/$(basename "$0")" "$shell" --inside \
      "$own/kestrune" "$own/out" || status=$?
    cp -r "$own/out"/. "$out"/ 2>/dev/null || true
    rm -rf "$own"
    exit "$status"
  fi
  exec bash "$0" "$shell" --inside "$program" "$out"
fi
program=$3
out=$4
here=$(dirname "$(realpath "$0")")
source "$here/steps.sh"
work_folder
fail() {
  echo "FAIL on $shell in step \"$current\": $*" >&2
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && limited 5 gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.ListNames >&2 || true
  for log in shell app; do
    [ -f "$work/$log.log" ] && { echo "--- $log output"; tail -n 30 "$work/$log.log"; } >&2
  done
  declare -F screenshot >/dev/null && screenshot "$out/$shell-failure.png" 2>/dev/null || true
  exit 1
}
x() { limited 10 "$@"; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION
export NO_AT_BRIDGE=1 GTK_A11Y=none


wayland=0
[ "$shell" = sway ] && wayland=1
width=1280
height=800
if [ "$wayland" -eq 0 ]; then
  step "a private display"
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 30 test -s "$work/display" || fail "Xvfb wrote no display number: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
  screenshot() { x import -window root "$1"; }
fi

step "a private session bus"
# Started once the display is known: what the bus starts on demand (MATE's applets) inherits it.
dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/bus" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

watcher() {  # what the shell's StatusNotifierWatcher lists now; fails while there is none
  x gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems
}

step "the $shell panel"
started=$SECONDS
case "$shell" in
  xfce)
    export XDG_CURRENT_DESKTOP=XFCE
    # The panel's first start asks which layout to take; this is its default one, top edge, with the
    # status tray and a clock, in the look Debian's package gives it (dark mode, 16 px icons).
    mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    cat >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="true"/>
    <property name="panel-1" type="empty">
      <property name="icon-size" type="uint" value="16"/>
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
    <property name="plugin-3" type="string" value="clock"/>
  </property>
</channel>
XML
    xfce4-panel --disable-wm-check >"$work/shell.log" 2>&1 &
    pids+=($!)
    ;;
  mate)
    export XDG_CURRENT_DESKTOP=MATE
    beside=label  # its own text of the label, right of the picture
    # As in MATE's session, its settings daemon first: it gives GTK programs (the panel, and through
    # XSETTINGS any program) the theme.
    mate-settings-daemon >"$work/settings.log" 2>&1 &
    pids+=($!)
    settings_up() { x gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.NameHasOwner org.mate.SettingsDaemon | grep -q true; }
    wait_for 15 settings_up || fail "MATE's settings daemon did not start: $(tail -n 5 "$work/settings.log")"
    mate-panel >"$work/shell.log" 2>&1 &
    pids+=($!)
    ;;
  lxqt)
    export XDG_CURRENT_DESKTOP=LXQt
    # Its default panel, as a new user gets it (the package keeps it outside the configuration path).
    mkdir -p "$XDG_CONFIG_HOME/lxqt"
    cp /usr/share/lxqt/panel.conf /usr/share/lxqt/lxqt.conf "$XDG_CONFIG_HOME/lxqt/"
    lxqt-panel >"$work/shell.log" 2>&1 &
    pids+=($!)
    ;;
  plasma)
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 QT_QPA_PLATFORM=xcb
    kwin_x11 >"$work/kwin.log" 2>&1 &
    pids+=($!)
    plasmashell >"$work/shell.log" 2>&1 &
    pids+=($!)
    # In a full session the session manager has kded load its watcher module at its start-up phase.
    load_watcher() {
      x gdbus call --session -d org.kde.kded5 -o /kded -m org.kde.kded5.loadModule statusnotifierwatcher \
        | grep -q true
    }
    wait_for 30 load_watcher || fail "kded did not load its StatusNotifierWatcher"
    ;;
  sway)
    export XDG_CURRENT_DESKTOP=sway
    mkdir -p "$XDG_CONFIG_HOME/waybar"
    # waybar's default look, with only the tray on it so that nothing else on the bar moves.
    cat >"$XDG_CONFIG_HOME/waybar/config" <<'JSON'
{ "layer": "top", "position": "top", "height": 30, "modules-right": ["tray"], "tray": { "spacing": 10 } }
JSON
    cat >"$work/sway.conf" <<CONF
output HEADLESS-1 resolution ${width}x${height}
seat seat0 fallback yes
exec waybar >"$work/waybar.log" 2>&1
CONF
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
      sway --unsupported-gpu -c "$work/sway.conf" >"$work/shell.log" 2>&1 &
    pids+=($!)
    wait_for 20 sh -c 'ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1' || fail "sway made no Wayland display"
    export WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v lock | head -n 1)")
    export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* | head -n 1)
    screenshot() { x grim "$1"; }
    ;;
esac
wait_for 30 watcher || fail "the panel's StatusNotifierWatcher did not come up within 30 s"
watcher_pid=$(x gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.GetConnectionUnixProcessID org.kde.StatusNotifierWatcher | grep -o "[0-9]\+" | tail -n 1)
echo "$shell: its watcher up $((SECONDS - started)) s after start, in $(cat "/proc/$watcher_pid/comm")" \
  | tee "$out/$shell.txt"
# Plasma draws its wallpaper and some of its tray's own icons late.
wait_for 40 settled || fail "the screen did not settle"

apply_look() {  # variant: the shell's look changed the way its user would
  case "$shell:$1" in
    xfce:light) x xfconf-query -c xfce4-panel -p /panels/dark-mode -s false ;;
    mate:*) x gsettings set org.mate.interface gtk-theme "$1" ;;
    lxqt:system) sed -i 's/^theme=.*/theme=system/' "$XDG_CONFIG_HOME/lxqt/lxqt.conf" ;;
    plasma:dark) x plasma-apply-colorscheme BreezeDark >/dev/null && x plasma-apply-desktoptheme breeze-dark >/dev/null ;;
    sway:define-color-*)
      # A community palette's way: the colours named in a sheet of their own, the bar's sheet using names.
      if [ "$1" = define-color-dark ]; then
        printf '@define-color base #1e1e2e;\n@define-color mantle #181825;\n@define-color text #cdd6f4;\n'
      else
        printf '@define-color base #eff1f5;\n@define-color mantle #e6e9ef;\n@define-color text #4c4f69;\n'
      fi >"$XDG_CONFIG_HOME/waybar/palette.css"
      cat >"$XDG_CONFIG_HOME/waybar/style.css" <<'CSS'
@import "palette.css";
* { font-family: sans-serif; font-size: 13px; }
window#waybar { background-color: alpha(@base, 0.95); color: @text; }
#tray { background-color: @mantle; padding: 0 10px; }
CSS
      # waybar reads its style again on SIGUSR2.
      kill -USR2 "$watcher_pid" ;;
    sway:scale-2) x swaymsg output HEADLESS-1 scale 2 >/dev/null ;;
    *) fail "no look $1 for $shell" ;;
  esac
}
# Each look of the shell in turn, in the one session: the look set, the screen settled without the
# program, then the program run through, measured and quit.
case "$shell" in
  xfce) variants="dark light" ;;
  mate) variants="Menta BlackMATE DarkCold" ;;
  lxqt) variants="Clearlooks system" ;;
  plasma) variants="light dark" ;;
  sway) variants="default define-color-dark define-color-light scale-2" ;;
esac
uniques=""
first=1
for variant in $variants; do
  if [ "$first" -eq 0 ]; then
    step "$variant: the look"
    apply_look "$variant"
    wait_for 40 settled || fail "the screen did not settle in the look $variant"
  fi
  first=0
  step "$variant: the program's item is listed within 10 s"
  if [ "$wayland" -eq 1 ]; then
    QT_QPA_PLATFORM=wayland "$program" --simulate --metrics-file "$work/metrics" >"$work/app.log" 2>&1 &
  else
    QT_QPA_PLATFORM=xcb "$program" --simulate --metrics-file "$work/metrics" >"$work/app.log" 2>&1 &
  fi
  app=$!
  pids+=("$app")
  listed() { watcher | grep -q "StatusNotifierItem-$app-\|:1\.[0-9]*@\?/StatusNotifierItem"; }
  wait_for 10 listed || fail "not listed within 10 s: $(watcher)"

  step "$variant: the panel shows it"
  # The digits come with the first sample: a counted sample, then the picture.
  wait_for 20 grep -q '^kestrune_sample_timestamp_seconds' "$work/metrics" || fail "no sample"
  # The program's own connection, by which a host may name the item in its log.
  unique=$(limited 5 gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetNameOwner org.kestrune.Kestrune | grep -o ":[0-9.]*" || true)
  # The item's own bus name (a panel lists other programs' items too).
  service=$(watcher | grep -o "org.kde.StatusNotifierItem-$app-[0-9]*" | head -n 1 || true)
  # Once looked at, a host may list it by its unique name instead: the program's own connection.
  [ -n "$service" ] || service=$unique
  item() { x gdbus call --session -d "$service" -o /StatusNotifierItem -m org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem "$1"; }
  measured() {
    screenshot "$work/after.png" || return 1
    item IconPixmap >"$work/pixmaps" || return 1
    python3 "$here/tray_measure.py" "$work/before.png" "$work/after.png" "$out/$shell-$variant-item.png" "$work/pixmaps" \
      ${beside:+"$beside"} >"$work/measure"
    grep -q 'found=1' "$work/measure"
  }
  wait_for 15 measured || fail "nothing changed on the screen: $(cat "$work/measure" 2>/dev/null)"
  cp "$work/after.png" "$out/$shell-$variant.png"
  read_measures "$work/measure"
  label=$(item XAyatanaLabel | sed -n "s/^(<'\(.*\)'>,)$/\1/p")
  echo "$variant: item at ${m[x]},${m[y]} ${m[w]}x${m[h]} on ${m[background]}: digits ${m[contrast]} : 1," \
    "${m[digit_height]} px high, outlined ${m[outlined]}, ${m[legible]} legible pixels, drawn ink at ${m[screen_contrast]} : 1 on the screen," \
    "the picture's ink ${m[picture_contrast]} : 1; label $label" \
    | tee -a "$out/$shell.txt"

  # Digits a person reads: at least 9 pixels high, wherever the host gives the item a box of 22 pixels or
  # more; and, since each of these desktops tells the panel's colours somewhere (Xfce's and LXQt's
  # settings, MATE's theme, Plasma's colour scheme, waybar's style sheet), the digits' own ink at 4.5 : 1
  # or more, not only their outline.
  [ "${m[digit_height]}" -ge 9 ] || [ "${m[h]}" -lt 11 ] || fail "digits ${m[digit_height]} px high"
  [ "${m[outlined]}" = 0 ] || fail "the digits are outlined or plated where the panel's colour is known"
  legible "${m[contrast]}" "${m[picture_contrast]}" \
    || fail "digits at ${m[contrast]} : 1, the picture's ink at ${m[picture_contrast]} : 1"

  step "$variant: a click on the item opens the panel beside the bar"
  cx=$((m[x] + m[w] / 2))
  cy=$((m[y] + m[h] / 2))
  if [ "$wayland" -eq 1 ]; then
    # A headless sway has no pointer to click with: the test asks the item what the bar's click would.
    item_call() { x gdbus call --session -d "$service" -o /StatusNotifierItem -m "org.kde.StatusNotifierItem.$1" "$cx" "$cy"; }
    item_call Activate >/dev/null || fail "the item did not take Activate"
    panel_shown() { x swaymsg -t get_tree | grep -q '"name": "Kestrune"'; }
    wait_for 10 panel_shown || fail "the panel did not open"
    echo "$variant: click: the panel opened" | tee -a "$out/$shell.txt"
  else
    x xdotool mousemove "$cx" "$cy" click 1
    visible() { x xdotool search --onlyvisible --name '^Kestrune$' | head -n 1 | grep -q .; }
    wait_for 10 visible || fail "the panel did not open"
    panel=$(x xdotool search --onlyvisible --name '^Kestrune$' | head -n 1)
    read -r px py pw ph < <(x xdotool getwindowgeometry --shell "$panel" \
      | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
    echo "$variant: click: the panel opened at $px,$py ${pw}x$ph" | tee -a "$out/$shell.txt"
    [ "$px" -ge 0 ] && [ "$py" -ge 0 ] && [ $((px + pw)) -le "$width" ] && [ $((py + ph)) -le "$height" ] \
      || fail "the panel runs off the screen"
    # Next to the item: it spans the item's column, and its near edge is within 40 px of the bar, never
    # over the bar (a negative gap: the digits and the clock hidden under it).
    [ "$px" -le "$((cx + 8))" ] && [ $((px + pw)) -ge "$((cx - 8))" ] || fail "the panel is not above or below the item"
    gap=$((py + ph / 2 > cy ? py - (m[bar_bottom] + 1) : m[bar_top] - (py + ph)))
    echo "$variant: the bar from $((m[bar_top])) to $((m[bar_bottom])), the panel's gap to it $gap px" | tee -a "$out/$shell.txt"
    [ "$gap" -ge 0 ] || fail "the panel covers $((-gap)) px of the bar"
    [ "$gap" -le 40 ] || fail "the panel stands $gap px from the bar"
    screenshot "$out/$shell-$variant-panel.png" || true
  fi

  step "$variant: Quit ends the program with status 0"
  if [ "$wayland" -eq 1 ]; then
    # The compositor gives the new panel the keyboard; a virtual keyboard types the shortcut.
    focused() { x swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    return (n.get("app_id") in ("Kestrune", "org.kestrune.Kestrune") and n.get("focused")) or any(
        walk(c) for c in n.get("nodes", []) + n.get("floating_nodes", []))
sys.exit(0 if walk(json.load(sys.stdin)) else 1)'; }
    wait_for 10 focused || fail "the panel did not take the focus"
    # wtype's keyboard is a new device each time: it waits a moment for the panel to take in the new
    # keyboard before it types, and a shortcut that still ends nothing is typed again.
    for _ in 1 2 3; do
      x wtype -s 300 -M ctrl q -m ctrl || fail "no virtual keyboard"
      wait_for 3 sh -c "! kill -0 $app" && break
    done
  else
    x xdotool windowfocus --sync "$panel" key ctrl+q
  fi
  wait_for 10 sh -c "! kill -0 $app" || fail "the program did not quit"
  status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "status $status"
  cp "$work/shell.log" "$out/$shell-shell.log"
  # Its dots escaped: ":1.5" as a pattern would match waybar's own "(waybar:1657)".
  [ -z "$unique" ] || uniques="$uniques${uniques:+\|}${unique//./\\.}"
done
step "the shell logged nothing about the item"
# Nothing the shell logged is about the item or its menu (a property it asked for and did not get, a
# call that failed, a menu it could not import), by any of its names, but for a host's note that the
# item left the bus at the end.
about_item() {
  local logs=("$work/shell.log")
  [ -f "$work/waybar.log" ] && logs+=("$work/waybar.log")
  grep -n "StatusNotifierItem-[0-9]*-\|org.kestrune\|Kestrune\|NO_DBUSMENU\|DBusMenu\|dbusmenu\|/MenuBar${uniques:+\|}${uniques}" \
    "${logs[@]}" | grep -v "\" unregistered$"
}
if about_item >&2; then
  fail "the shell logged the lines above about the item"
fi
echo "PASS"
