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
