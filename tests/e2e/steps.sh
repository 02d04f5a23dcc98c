# Sourced by the end-to-end scripts: named steps, commands under time limits of their own that name the
# step they hung in, and the programs a script started (in `pids`) ended when it exits, so a run can fail
# but never hang. The sourcing script defines fail().
pids=()
current="setting up"
exec 9>&2  # the script's own standard error, which a hang reaches from inside a silenced poll
stop_programs() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # A child that ignores the request is not waited for: it gets KILL after 3 s.
  for _ in $(seq 30); do
    alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" -eq 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
}
step() {
  current=$*
  echo "--- $*"
}
limited() {  # seconds, command...: the command, ended (and named) if it outlives the limit
  local seconds=$1 status=0
  shift
  timeout --kill-after=2 "$seconds" "$@" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "HUNG in step \"$current\": '$*' still running after $seconds s" >&9
  fi
  return "$status"
}
wait_for() {  # seconds, command...: polls until the command succeeds, for that long by the clock
  local end=$((SECONDS + $1))
  shift
  while [ "$SECONDS" -lt "$end" ]; do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# The screen has settled when three pictures a second apart are the same; the last is left in
# $work/before.png. The script defines `screenshot FILE`.
same() { [ "$(limited 15 compare -metric AE "$work/$1" "$work/$2" null: 2>&1)" = 0 ]; }
settled() {
  screenshot "$work/before.png" || return 1
  sleep 1
  screenshot "$work/again.png" && same before.png again.png || return 1
  sleep 1
  screenshot "$work/before.png" && same before.png again.png
}
read_measures() {  # file: tray_measure.py's key=value line, into the array m
  declare -gA m=()
  local fields field
  read -r -a fields <"$1" || true
  for field in "${fields[@]}"; do m[${field%%=*}]=${field#*=}; done
}
legible() {  # contrast...: whether each reaches 4.5 : 1
  python3 -c "import sys; sys.exit(min(float(v) for v in sys.argv[1:]) < 4.5)" "$@"
}
work_folder() {  # a private folder in $work, removed with the programs ended when the script exits
  work=$(mktemp -d)
  trap 'stop_programs; rm -rf "$work"' EXIT
}
# In the script's own network and mount namespace (it runs under unshare, as root): loopback and a default
# route, so the path monitor reports a link, and the probe's host (read from `program`) resolving to a
# loopback trace server whose certificate the system trusts. The server records the requests it served
# in $work/requests. Uses the script's x() and fail() and `here`, the folder of these scripts.
serve_probe_locally() {  # program
  local program=$1 host
  step "network: loopback, and a default route so the path is satisfied"
  mount -t sysfs none /sys  # this namespace's own interfaces, for the path monitor
  x ip link set lo up
  x ip link add kestrune0 type veth peer name kestrune1
  x ip link set kestrune0 up
  x ip link set kestrune1 up
  x ip route add default dev kestrune0

  step "the probe's host resolves to a loopback server with a certificate the system trusts"
  host=$(x strings "$program" | grep -o 'https://[^/"]*/cdn-cgi/trace' | head -n 1 | sed 's|https://||; s|/.*||')
  [ -n "$host" ] || fail "cannot find the probe's host in the program"
  x openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Kestrune end-to-end CA" \
    -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
  x openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout "$work/server.key" -out "$work/server.csr" \
    2>/dev/null
  printf 'subjectAltName=DNS:%s\n' "$host" >"$work/san.ext"
  x openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
    -days 1 -extfile "$work/san.ext" -out "$work/server.pem" 2>/dev/null
  cat /etc/ssl/certs/ca-certificates.crt "$work/ca.pem" >"$work/ca-bundle.crt"
  mount --bind "$work/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt
  printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$host" >"$work/hosts"
  mount --bind "$work/hosts" /etc/hosts
  python3 "$here/trace_server.py" "$work/server.pem" "$work/server.key" "$work/requests" >"$work/server.log" 2>&1 &
  pids+=($!)
  wait_for 10 grep -q ready "$work/server.log" || fail "trace server did not start: $(cat "$work/server.log")"
}
