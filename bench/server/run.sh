#!/usr/bin/env bash
# Load test of qel-server on loopback with wrk (2 threads, 64 connections, 10 s each):
# CMD_USER_DATA (read), CMD_ASYNC_STORE (write) and CheckUpdate, next to nginx serving static
# files of the same answer sizes in the same run. The requests go round many players, and
# every save stores a position other than that player's last one, so each save really
# writes; the syncs of the save run are counted (perf stat, else strace -c -f) and reported
# per save beside the rate.
# Usage: bench/server/run.sh [BUILD_DIR] [full|normal] [DB]   (BUILD_DIR default
# build/default of this checkout; SQLite synchronous mode, default full; DB default a fresh
# SQLite file; "postgres" starts a throw-away PostgreSQL cluster that syncs its commits, and
# its syncs are counted with the server's)
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "$0")/../../build/default}")
cd "$(dirname "$0")/../.."
sync=${2:-full}
db_url=${3:-}
server="$build/bin/qel-server"
settings="$build/generated/qel_build_settings.h"
content="$PWD/tests/server/fixtures/content"
threads=${QEL_BENCH_SERVER_THREADS:-2}
duration=${QEL_BENCH_DURATION:-10s}
players=${QEL_BENCH_PLAYERS:-64}

command -v wrk >/dev/null && command -v nginx >/dev/null || scripts/setup-deps bench
[[ -x "$server" ]] || { echo "build qel-server first ($server)" >&2; exit 1; }

tmp=$(mktemp -d)
chmod 755 "$tmp"  # the PostgreSQL cluster runs as its own user
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ "$db_url" == postgresql://* ]] && pg_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
source scripts/lib/postgres.sh
if [[ "$db_url" == postgres ]]; then
  PG_FSYNC=on pg_start "$tmp/pg" || exit 1
  db_url=$QEL_TEST_PG
elif [[ -z "$db_url" ]]; then
  db_url="sqlite:$tmp/bench.sqlite"
fi

"$server" --listen 127.0.0.1:0 --db "$db_url" --content "$content" --threads "$threads" \
  --sqlite-sync "$sync" --login-attempts-address 1000000 >"$tmp/server.out" 2>"$tmp/server.log" &
server_pid=$!
pids+=($server_pid)
for _ in $(seq 100); do grep -q listening "$tmp/server.out" 2>/dev/null && break; sleep 0.05; done
api=$(sed -n 's/^listening on //p' "$tmp/server.out")
[[ -n "$api" ]] || { cat "$tmp/server.log" >&2; exit 1; }

# Players (registered and logged in), and the save bodies of the six items of chapter 101.
source bench/server/players.sh
make_players "$api" "$settings" "$players" "$tmp/players.lua" "bench_$$"
auth=$(sed -n 's/^-- first: //p' "$tmp/players.lua")
uid=${auth%% *}; token=${auth#* }
update_body="resversion=0&datversion=0&hddversion=0"

# Static files of the same sizes as the answers, for nginx.
mkdir -p "$tmp/www"
curl -s -X POST "$api?$(query 2000 "$uid")" -H "Authorization: Bearer $token" >"$tmp/www/userdata.json"
curl -s -X POST "$api?$(query 1000)" -d "$update_body" >"$tmp/www/update.json"
nport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$tmp/nginx.conf" <<CONF
worker_processes $threads;
daemon off;
pid $tmp/nginx.pid;
error_log $tmp/nginx.err;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $tmp; proxy_temp_path $tmp; fastcgi_temp_path $tmp; uwsgi_temp_path $tmp; scgi_temp_path $tmp;
  server { listen 127.0.0.1:$nport; root $tmp/www; location / { } }
}
CONF
nginx -c "$tmp/nginx.conf" -p "$tmp" &
pids+=($!)
sleep 0.3

# One script for every run: CMD (the command number) picks the request; commands of a
# player go round the players of the wrk thread, saves round the items.
cat "$tmp/players.lua" bench/server/requests.lua >"$tmp/post.lua"

count_syncs_start() {
  local traced=$server_pid
  # PostgreSQL syncs in its own processes: the cluster's postmaster and its children.
  if [[ "$db_url" == postgresql://* ]]; then
    local pm; pm=$(head -1 "$PG_DIR/data/postmaster.pid")
    traced="$traced,$pm,$(pgrep -d, -P "$pm")"
  fi
  if perf stat -e syscalls:sys_enter_fdatasync -- true >/dev/null 2>&1; then
    perf stat -x, -e syscalls:sys_enter_fdatasync,syscalls:sys_enter_fsync -p "$traced" -o "$tmp/syncs" &
  else
    strace -f -c -e trace=fdatasync,fsync -o "$tmp/syncs" $(tr , '\n' <<<"$traced" | sed 's/^/-p /') 2>/dev/null &
  fi
  counter=$!
  sleep 0.2
}
count_syncs_stop() {  # sets syncs: the number of fdatasync + fsync calls
  kill -INT "$counter" 2>/dev/null || true
  wait "$counter" 2>/dev/null || true
  syncs=$(python3 - "$tmp/syncs" <<'PY'
import sys
n = 0
for line in open(sys.argv[1]):
    parts = line.replace(",", " ").split()
    if "syscalls:sys_enter_fdatasync" in line or "syscalls:sys_enter_fsync" in line:
        n += int(parts[0])
    elif len(parts) >= 5 and parts[-1] in ("fdatasync", "fsync"):
        n += int(parts[3])
print(n)
PY
)
}

saves_logged() { grep -c "cmd=2130 uid=.* code=1 " "$tmp/server.log" || true; }

run() {  # name url-base cmd body tag
  local out
  out=$(CMD="$3" BODY="$4" wrk -t2 -c64 -d"$duration" -s "$tmp/post.lua" "$2" | grep '^RESULT')
  read -r _ rps p50 p99 errs refused <<<"$out"
  printf '%-28s %10s req/s   p50 %6s ms   p99 %6s ms   errors %s   not code 1: %s\n' "$1" "$rps" "$p50" "$p99" "$errs" "$refused"
  eval "RPS_$5=$rps"
}
get() {  # name url tag
  local out
  out=$(wrk -t2 -c64 -d"$duration" -s "$tmp/get.lua" "$2" | grep '^RESULT')
  read -r _ rps p50 p99 errs <<<"$out"
  printf '%-28s %10s req/s   p50 %6s ms   p99 %6s ms   errors %s\n' "$1" "$rps" "$p50" "$p99" "$errs"
  eval "RPS_$3=$rps"
}
cat >"$tmp/get.lua" <<'LUA'
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %.0f %.2f %.2f %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, e.connect + e.read + e.write + e.status + e.timeout))
end
LUA

base="${api%/api/v1}"
echo "qel-server: $threads network threads, $([[ $db_url == sqlite:* ]] && echo "SQLite WAL synchronous=${sync^^}" || echo "PostgreSQL (fsync on)"); nginx: $threads workers"
echo "wrk: 2 threads, 64 connections, $duration each, loopback; $players players"
run "CMD_USER_DATA (read)" "$base" 2000 "" read
before=$(saves_logged)
count_syncs_start
run "CMD_ASYNC_STORE (write)" "$base" 2130 "" write
count_syncs_stop
saves=$(( $(saves_logged) - before ))
run "CheckUpdate" "$base" 1000 "$update_body" update
get "nginx $(stat -c %s "$tmp/www/userdata.json") B (user data size)" "http://127.0.0.1:$nport/userdata.json" nginx_read
get "nginx $(stat -c %s "$tmp/www/update.json") B (update size)" "http://127.0.0.1:$nport/update.json" nginx_update
# Every answer counted above must be a success envelope, not a refusal.
for cmd in 2000 2130 1000; do
  printf 'cmd=%s envelopes: %s with code 1, %s others\n' "$cmd" "$(grep -c "cmd=$cmd uid=.* code=1 " "$tmp/server.log")" \
    "$(grep "cmd=$cmd uid=" "$tmp/server.log" | grep -vc " code=1 " || true)"
done
python3 - "$RPS_read" "$RPS_nginx_read" "$RPS_update" "$RPS_nginx_update" "$saves" "$syncs" <<'PY'
import sys
r, nr, u, nu = map(float, sys.argv[1:5])
saves, syncs = int(sys.argv[5]), int(sys.argv[6])
print(f"user data / nginx: {100 * r / nr:.0f} %   update check / nginx: {100 * u / nu:.0f} %")
if syncs:
    print(f"saves: {saves} stored with {syncs} fdatasync/fsync calls: {saves / syncs:.1f} saves per sync")
else:
    print(f"saves: {saves} stored, no sync counted")
PY
