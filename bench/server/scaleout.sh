#!/usr/bin/env bash
# Scale-out run on loopback: a throw-away PostgreSQL cluster (syncing its commits), three
# qel-server processes on it, haproxy in front of them, and wrk saving through haproxy (64
# players, every save a new position). Halfway through, one server is killed with SIGKILL.
# Beside wrk, witness clients (one player each, one save at a time, each a new position)
# record every save they saw answered with code 1; afterwards the database must hold, for
# each witness, its last answered save, or a save sent after it whose answer the kill cut
# off. Reports the total rate through haproxy, the errors the clients saw, the saves each
# server answered after the kill, and whether the two others still answer.
# Usage: bench/server/scaleout.sh [BUILD_DIR]   (default build/default of this checkout)
# QEL_BENCH_DURATION (default 10s), QEL_BENCH_PLAYERS (64), QEL_BENCH_WITNESSES (16).
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "$0")/../../build/default}")
cd "$(dirname "$0")/../.."
server="$build/bin/qel-server"
settings="$build/generated/qel_build_settings.h"
content="$PWD/tests/server/fixtures/content"
duration=${QEL_BENCH_DURATION:-10s}
seconds=${duration%s}
players=${QEL_BENCH_PLAYERS:-64}
witnesses=${QEL_BENCH_WITNESSES:-16}

command -v wrk >/dev/null && command -v haproxy >/dev/null || scripts/setup-deps bench
[[ -x "$server" ]] || { echo "build qel-server first ($server)" >&2; exit 1; }

tmp=$(mktemp -d)
chmod 755 "$tmp"  # the PostgreSQL cluster runs as its own user
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pg_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
source scripts/lib/postgres.sh
PG_FSYNC=on pg_start "$tmp/pg" || exit 1
db_url=$QEL_TEST_PG
source bench/server/players.sh

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
server_pids=() server_ports=()
for n in 1 2 3; do
  "$server" --listen 127.0.0.1:0 --db "$db_url" --content "$content" --threads 2 \
    --login-attempts-address 1000000 >"$tmp/server$n.out" 2>"$tmp/server$n.log" &
  pids+=($!)
  server_pids+=($!)
done
for n in 1 2 3; do
  for _ in $(seq 200); do grep -q listening "$tmp/server$n.out" 2>/dev/null && break; sleep 0.05; done
  api=$(sed -n 's/^listening on //p' "$tmp/server$n.out")
  [[ -n "$api" ]] || { cat "$tmp/server$n.log" >&2; exit 1; }
  port=${api#http://127.0.0.1:}
  server_ports+=("${port%%/*}")
done

hport=$(free_port)
cat >"$tmp/haproxy.cfg" <<CONF
global
  maxconn 4096
defaults
  mode http
  timeout connect 200ms       # a refused connection is retried after this (at most 1 s)
  timeout client 30s
  timeout server 30s
  retries 3
  option redispatch 1         # each retry goes to another server
  option http-keep-alive
frontend qel
  bind 127.0.0.1:$hport
  default_backend servers
backend servers
  # A player's requests go to one server (by uid), so two servers seldom wait on each
  # other's row locks; when a server fails, its players move to the others.
  balance url_param uid
  hash-type consistent
  option httpchk GET /healthz
  default-server check inter 300ms fall 2 rise 2
  server s1 127.0.0.1:${server_ports[0]}
  server s2 127.0.0.1:${server_ports[1]}
  server s3 127.0.0.1:${server_ports[2]}
CONF
haproxy -f "$tmp/haproxy.cfg" -db >"$tmp/haproxy.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$hport/healthz" >/dev/null && break; sleep 0.05; done
api="http://127.0.0.1:$hport/api/v1"

make_players "$api" "$settings" "$players" "$tmp/players.lua" "scale_$$"
make_players "$api" "$settings" "$witnesses" "$tmp/witnesses.lua" "witness_$$"
cat "$tmp/players.lua" bench/server/requests.lua >"$tmp/post.lua"

# Witnesses: one save at a time per player through haproxy, each a new item; a failed or
# refused save is reported and the next one goes on (haproxy sends it to a live server).
cat >"$tmp/witness.py" <<'PY'
import http.client, json, re, sys, threading, time
port, lua, seconds, out = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), sys.argv[4]
text = open(lua).read()
players = re.findall(r'uid = "(\d+)", token = "([0-9a-f]+)"', text)
saves = re.findall(r'"(storeinfo=[^"]+)"', text)
items = [1001, 1002, 1003, 1004, 1005, 1006]
result = {}
def run(n, uid, token):
    conn, acked, sent_after, errors, count, k = None, None, [], 0, 0, n
    deadline = time.time() + seconds
    while time.time() < deadline and count < 1000000:
        i = k % len(items); k += 1
        sent_after.append(items[i])
        try:
            if conn is None: conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            conn.request("POST", f"/api/v1?cmd=2130&uid={uid}&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=1.0.0&vc=10&time=0&demo=0&deb=0",
                         body=saves[i], headers={"Authorization": "Bearer " + token,
                                                 "Content-Type": "application/x-www-form-urlencoded"})
            r = conn.getresponse(); body = r.read()
            ok = r.status == 200 and json.loads(body)["code"] == 1
        except Exception:
            ok = False
            conn = None
        if ok:
            acked, sent_after, count = items[i], [], count + 1
        else:
            errors += 1
            time.sleep(0.01)
    result[uid] = {"acked": acked, "unanswered": sent_after, "errors": errors, "count": count}
threads = [threading.Thread(target=run, args=(n, u, t)) for n, (u, t) in enumerate(players)]
for t in threads: t.start()
for t in threads: t.join()
json.dump(result, open(out, "w"))
PY

start=$(date +%s.%N)
python3 "$tmp/witness.py" "$hport" "$tmp/witnesses.lua" "$seconds" "$tmp/witness.json" &
witness=$!
CMD=2130 wrk -t2 -c64 -d"$duration" --timeout 10s -s "$tmp/post.lua" "http://127.0.0.1:$hport" >"$tmp/wrk.out" &
wrk_pid=$!
sleep "$(python3 -c "print($seconds / 2)")"
kill -KILL "${server_pids[1]}"
killed_at=$(date +%s.%N)
wait "$wrk_pid"
wait "$witness"

read -r _ rps p50 p99 errs refused <<<"$(grep '^RESULT' "$tmp/wrk.out")"
echo "scale-out: PostgreSQL (fsync on), 3 qel-server processes (2 network threads each), haproxy (balance by uid)"
echo "wrk through haproxy: 2 threads, 64 connections, $duration, $players players, saves only; server 2 killed (SIGKILL) at $(python3 -c "print(round($killed_at - $start, 1))") s"
printf 'total through haproxy: %s saves/s   p50 %s ms   p99 %s ms   socket errors %s   answers not code 1: %s\n' \
  "$rps" "$p50" "$p99" "$errs" "$refused"
grep -E 'requests in|Socket errors|Non-2xx' "$tmp/wrk.out" | sed 's/^ */wrk: /'
for n in 1 2 3; do
  printf 'server %s: %s saves answered with code 1, others: %s\n' "$n" \
    "$(grep -c 'cmd=2130 uid=.* code=1 ' "$tmp/server$n.log" || true)" \
    "$(grep 'cmd=2130 uid=' "$tmp/server$n.log" | grep -v ' code=1 ' | sed 's/.* code=\([0-9]*\).*/code \1/' | sort | uniq -c | tr '\n' ' ')"
done
alive=0
for n in 1 3; do
  curl -sf "http://127.0.0.1:${server_ports[$((n - 1))]}/healthz" >/dev/null && alive=$((alive + 1))
done
echo "servers 1 and 3 answering after the run: $alive of 2"

# Every witness save answered with code 1 is in the database.
positions=$("$PG_BIN/psql" -At -F ' ' "$db_url" -c "SELECT uid, conid FROM positions")
python3 - "$tmp/witness.json" <<PY
import json, sys
stored = dict(line.split() for line in """$positions""".strip().splitlines())
w = json.load(open(sys.argv[1]))
lost, saves, errors = 0, 0, 0
for uid, r in w.items():
    saves += r["count"]; errors += r["errors"]
    have = int(stored.get(uid, 0))
    if r["acked"] is not None and have != r["acked"] and have not in r["unanswered"]:
        lost += 1
        print(f"LOST: player {uid} answered save {r['acked']}, database has {have}")
print(f"witnesses: {len(w)} players, {saves} saves answered with code 1, {errors} failed or refused; "
      f"acknowledged saves missing from the database: {lost}")
sys.exit(1 if lost else 0)
PY
[[ $alive -eq 2 ]]
