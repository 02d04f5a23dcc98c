#!/usr/bin/env bash
# Two headless instances, the simulated laptop as it comes and running hot, each serving its metrics on
# a loopback port it picks itself, and Debian's Prometheus scraping both with the shipped alerting
# rules, at a one-second interval and with a data folder of its own. Through Prometheus's HTTP API:
# both targets are up, the hot one's alerts fire and the cool one's do not; then the hot one gets
# SIGTERM, ends with status 0 having written its history, and its target goes down. It runs in a
# network and mount namespace of its own in which the connection probe's host is a loopback server, so
# both machines are online, and no port of the machine's own is taken. A third instance reads a recorded
# laptop's sensor tree, and promtool checks what each serves. Every wait is a poll with a bound.
#   prometheus_e2e.sh PROGRAM RULES-FILE      (exit 77: skipped, needs root for the namespaces)
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root for the network and mount namespace"; exit 77; }
  exec unshare --net --mount --fork -- bash "$0" --inside "$(realpath "$1")" "$(realpath "$2")"
fi
program=$2
rules=$3
here=$(dirname "$(realpath "$0")")
source "$here/steps.sh"
work_folder
fail() {
  echo "FAIL in step \"$current\": $*" >&2
  for log in "$work"/*.log; do { echo "--- $(basename "$log")"; tail -n 30 "$log"; } >&2; done
  exit 1
}
x() { limited 10 "$@"; }
# GET a URL on loopback and print the body.
get() { x python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=5).read().decode())' "$1"; }

mount --make-rprivate /

serve_probe_locally "$program"

declare -A pid port
step "two headless instances, without a display, each on a port it picks"
for machine in cool hot; do
  option=--simulate
  [ "$machine" = hot ] && option=--simulate=hot
  mkdir -p "$work/$machine/state" "$work/$machine/config"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/$machine" XDG_STATE_HOME="$work/$machine/state" \
    XDG_CONFIG_HOME="$work/$machine/config" "$program" --headless "$option" --listen 127.0.0.1:0 \
    >"$work/$machine.log" 2>&1 &
  pid[$machine]=$!
  pids+=($!)
done
for machine in cool hot; do
  wait_for 30 grep -q 'serving the metrics at' "$work/$machine.log" || fail "$machine says no port"
  port[$machine]=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/metrics.*|\1|p' "$work/$machine.log" | head -n 1)
  # The first sample is taken at once; its text replaces the empty one.
  serves() { get "http://127.0.0.1:${port[$machine]}/metrics" | grep -q kestrune_thermal_state; }
  wait_for 30 serves || fail "$machine serves no sample"
  get "http://127.0.0.1:${port[$machine]}/metrics" >"$work/$machine.prom"
  x promtool check metrics <"$work/$machine.prom" || fail "promtool rejects $machine's metrics"
  status=$(x python3 -c 'import sys, urllib.request, urllib.error
try: urllib.request.urlopen(sys.argv[1], timeout=5)
except urllib.error.HTTPError as e: print(e.code)' "http://127.0.0.1:${port[$machine]}/")
  [ "$status" = 404 ] || fail "$machine answers / with $status, not 404"
done

step "a recorded laptop's sensor tree serves metrics promtool accepts"
# The tree is bound as /sys/class/hwmon in a mount namespace of that instance's own, so the two above keep
# this namespace's /sys.
fixture="$here/../data/hwmon/intel-laptop"
mkdir -p "$work/recorded/state"
unshare --mount -- bash -c 'mount --make-rprivate / &&
  mount -t tmpfs -o mode=0755,size=64k none /sys/class && mkdir /sys/class/hwmon /sys/class/power_supply &&
  mount --bind "$1/hwmon" /sys/class/hwmon && mount --bind "$1/power_supply" /sys/class/power_supply &&
  exec env -u DISPLAY -u WAYLAND_DISPLAY HOME="$2" XDG_STATE_HOME="$2/state" "$3" --headless --listen 127.0.0.1:0' \
  _ "$fixture" "$work/recorded" "$program" >"$work/recorded.log" 2>&1 &
pids+=($!)
wait_for 30 grep -q 'serving the metrics at' "$work/recorded.log" || fail "the recorded machine says no port"
recorded=$(sed -n 's|.*\(http://127.0.0.1:[0-9]*/metrics\).*|\1|p' "$work/recorded.log" | head -n 1)
serves_sensors() { get "$recorded" | grep -q '^kestrune_temperature_celsius{'; }
wait_for 30 serves_sensors || fail "the recorded machine serves no temperature: $(get "$recorded" | head -n 5)"
get "$recorded" >"$work/recorded.prom"
x promtool check metrics <"$work/recorded.prom" || fail "promtool rejects the recorded machine's metrics"
echo "$(grep -c '^kestrune_temperature_celsius{' "$work/recorded.prom") temperatures from the recorded laptop"

step "Prometheus scraping both with the shipped rules"
prom_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files:
  - $rules
scrape_configs:
  - job_name: kestrune
    static_configs:
      - targets: ['127.0.0.1:${port[cool]}']
        labels: {machine: cool}
      - targets: ['127.0.0.1:${port[hot]}']
        labels: {machine: hot}
EOF
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address="127.0.0.1:$prom_port" --log.level=warn >"$work/prometheus.log" 2>&1 &
pids+=($!)
api="http://127.0.0.1:$prom_port/api/v1"
wait_for 60 get "http://127.0.0.1:$prom_port/-/ready" || fail "Prometheus did not get ready"

# Prints "machine=health" per target, and "machine:alertname:state" per alert.
targets() {
  get "$api/targets" | python3 -c 'import json, sys
for t in json.load(sys.stdin)["data"]["activeTargets"]: print(t["labels"]["machine"] + "=" + t["health"])'
}
alerts() {
  get "$api/alerts" | python3 -c 'import json, sys
for a in json.load(sys.stdin)["data"]["alerts"]: print(a["labels"]["machine"] + ":" + a["labels"]["alertname"] + ":" + a["state"])'
}
up_both() { [ "$(targets | sort | tr '\n' ' ')" = "cool=up hot=up " ]; }
wait_for 30 up_both || fail "the targets are not both up: $(targets | tr '\n' ' ')"

step "the hot machine's alerts fire, the cool one's do not"
firing() { alerts | grep -q "^hot:$1:firing$"; }
all_fired() { firing KestruneComponentHot && firing KestruneThermalSerious && firing KestruneFanStopped; }
wait_for 90 all_fired || fail "the hot machine's alerts did not all fire: $(alerts | tr '\n' ' ')"
alerts | tee "$work/alerts.txt"
# Only firing counts: a probe that timed out once on a loaded machine leaves KestruneOffline pending, as the
# tray too waits for a second one.
! grep -q '^cool:.*:firing$' "$work/alerts.txt" || fail "the cool machine has alerts: $(grep '^cool:' "$work/alerts.txt")"
! grep -q ':KestruneOffline:firing$' "$work/alerts.txt" || fail "a machine is offline"

step "SIGTERM ends the hot instance with status 0, its last minute written, and its target goes down"
kill -TERM "${pid[hot]}"
status=0
# Until it is waited for, an ended child is a zombie.
ended() { ! kill -0 "${pid[hot]}" 2>/dev/null || [ "$(awk '{print $3}' "/proc/${pid[hot]}/stat")" = Z ]; }
wait_for 10 ended || fail "the hot instance is still running 10 s after SIGTERM"
wait "${pid[hot]}" || status=$?
[ "$status" -eq 0 ] || fail "the hot instance ended with status $status"
samples=$(x python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("select count(*) from samples").fetchone()[0])' \
  "$work/hot/state/kestrune/history.sqlite")
[ "$samples" -gt 0 ] || fail "the hot instance wrote no history"
down() { targets | grep -q '^hot=down$'; }
wait_for 30 down || fail "the hot target is not down: $(targets | tr '\n' ' ')"
targets | grep -q '^cool=up$' || fail "the cool target went down too"
echo "both up, $(grep -c '^hot:.*:firing$' "$work/alerts.txt") alerts firing on the hot machine, none firing on the cool one; the hot one stopped with status 0 and $samples samples kept, and its target is down"
