# Sourced by the chain test and the benchmark: starts a TN3270 host (Hercules, with our logo
# screen) and s3270 connected to it on free loopback ports, and stops both by process id.
# chain_start WORKDIR sets chain_script_port; chain_stop ends what chain_start started.
chain_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
chain_hercules_pid=
chain_s3270_pid=
chain_script_port=

# True when something accepts connections on the loopback port.
chain_port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

chain_free_port() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 30000))
    chain_port_open "$p" || { echo "$p"; return 0; }
  done
  return 1
}

# Waits up to $2 tenths of a second for port $1 to accept.
chain_wait_port() {
  local i
  for i in $(seq "$2"); do
    chain_port_open "$1" && return 0
    sleep 0.1
  done
  return 1
}

# One script action on a fresh connection; prints the reply (bounded in time).
chain_action() {
  timeout 5 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"; printf "%s\n" "$2" >&3
    while IFS= read -r line <&3; do printf "%s\n" "$line"
      [ "$line" = ok ] || [ "$line" = error ] && break; done' _ "$chain_script_port" "$1"
}

chain_start() {
  local work=$1 host_port
  mkdir -p "$work"
  host_port=$(chain_free_port) || { echo "chain: no free port" >&2; return 1; }
  # Several 3270 devices: the host never frees one, and each connection takes the next.
  cat >"$work/hercules.cnf" <<CNF
ARCHMODE  S/370
MAINSIZE  16
NUMCPU    1
CNSLPORT  127.0.0.1:$host_port
HERCLOGO  $chain_dir/host-logo.txt
0700.4    3270
CNF
  hercules -d -f "$work/hercules.cnf" </dev/null >"$work/hercules.log" 2>&1 &
  chain_hercules_pid=$!
  if ! chain_wait_port "$host_port" 100; then
    echo "chain: the host did not open its console port; its log:" >&2
    tail -20 "$work/hercules.log" >&2
    return 1
  fi
  chain_script_port=$(chain_free_port) || { echo "chain: no free port" >&2; return 1; }
  s3270 -clear aidWait -utf8 -model 2 -scriptport "127.0.0.1:$chain_script_port" \
    "127.0.0.1:$host_port" </dev/null >"$work/s3270.log" 2>&1 &
  chain_s3270_pid=$!
  if ! chain_wait_port "$chain_script_port" 100; then
    echo "chain: s3270 did not open its script port; its log:" >&2
    tail -20 "$work/s3270.log" >&2
    return 1
  fi
  # Ready once s3270 is connected and shows the host's screen.
  local i
  for i in $(seq 100); do
    if chain_action 'Ascii(0,0,80)' | grep -q Welcome; then return 0; fi
    sleep 0.1
  done
  echo "chain: s3270 never showed the host's screen" >&2
  chain_action 'Query(ConnectionState)' >&2
  return 1
}

# Ends one process by id: SIGTERM, up to three seconds, then SIGKILL.
chain_end() {
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for i in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

chain_stop() {
  chain_end "$chain_s3270_pid"
  chain_s3270_pid=
  chain_end "$chain_hercules_pid"
  chain_hercules_pid=
}
