#!/usr/bin/env bash
# Load test of qel-server on loopback with wrk (2 threads, 64 connections, 10 s each):
# CMD_USER_DATA (read), CMD_ASYNC_STORE (write) and CheckUpdate on SQLite, next to nginx
# serving static files of the same answer sizes in the same run.
# Usage: bench/server/run.sh [BUILD_DIR] [full|normal]   (BUILD_DIR default build/default of
# this checkout; SQLite synchronous mode, default full)
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "$0")/../../build/default}")
cd "$(dirname "$0")/../.."
sync=${2:-full}
server="$build/bin/qel-server"
settings="$build/generated/qel_build_settings.h"
content="$PWD/tests/server/fixtures/content"
threads=${QEL_BENCH_SERVER_THREADS:-2}
duration=${QEL_BENCH_DURATION:-10s}

command -v wrk >/dev/null && command -v nginx >/dev/null || scripts/setup-deps bench
[[ -x "$server" ]] || { echo "build qel-server first ($server)" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

key() { sed -n "s/.*$1 = \"\(.*\)\";/\1/p" "$settings"; }
# Base64 of AES-128-ECB under MD5(key text), as the client encrypts fields.
enc() { printf '%s' "$1" | openssl enc -aes-128-ecb -K "$(printf '%s' "$2" | md5sum | cut -c1-32)" -base64 -A; }
query() { echo "cmd=$1&uid=${2:-}&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=1.0.0&vc=10&time=0&demo=0&deb=0"; }

"$server" --listen 127.0.0.1:0 --db "sqlite:$tmp/bench.sqlite" --content "$content" --threads "$threads" \
  --sqlite-sync "$sync" >"$tmp/server.out" 2>"$tmp/server.log" &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$tmp/server.out" 2>/dev/null && break; sleep 0.05; done
api=$(sed -n 's/^listening on //p' "$tmp/server.out")
[[ -n "$api" ]] || { cat "$tmp/server.log" >&2; exit 1; }

pwd_enc=$(enc "bench-password" "$(key LOGIN_KEY)")
curl -s -X POST "$api?$(query 1100)" --data-urlencode "username=bench_user" --data-urlencode "pwd=$pwd_enc" >/dev/null
login=$(curl -s -X POST "$api?$(query 1101)" --data-urlencode "username=bench_user" --data-urlencode "pwd=$pwd_enc")
uid=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["data"]["uid"])' "$login")
token=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["data"]["token"])' "$login")
auth="Authorization: Bearer $token"
curl -s -X POST "$api?$(query 2100 "$uid")" -H "$auth" >/dev/null
store=$(enc '{"title":"","novelid":1010,"chapterid":101,"conid":1004,"conindex":0,"index":0,"storeid":0,"bgid":0,"skyid":0,"bgmid":0,"cont":""}' "$(key DATA_KEY)")
store_body="storeinfo=$(python3 -c 'import urllib.parse,sys; print(urllib.parse.quote(sys.argv[1], safe=""))' "$store")"
update_body="resversion=0&datversion=0&hddversion=0"

# Static files of the same sizes as the answers, for nginx.
mkdir -p "$tmp/www"
curl -s -X POST "$api?$(query 2000 "$uid")" -H "$auth" >"$tmp/www/userdata.json"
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

cat >"$tmp/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = os.getenv("BODY") or ""
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
local auth = os.getenv("AUTH")
if auth and auth ~= "" then wrk.headers["Authorization"] = auth end
done = function(summary, latency, requests)
  local errors = summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status + summary.errors.timeout
  io.write(string.format("RESULT %.0f %.2f %.2f %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, errors))
end
LUA

run() {  # name url body auth
  local out
  out=$(BODY="$3" AUTH="$4" wrk -t2 -c64 -d"$duration" -s "$tmp/post.lua" "$2" | grep '^RESULT')
  read -r _ rps p50 p99 errs <<<"$out"
  printf '%-28s %10s req/s   p50 %6s ms   p99 %6s ms   errors %s\n' "$1" "$rps" "$p50" "$p99" "$errs"
  eval "RPS_$5=$rps"
}
get() {  # name url tag
  local out
  out=$(wrk -t2 -c64 -d"$duration" -s "$tmp/get.lua" "$2" | grep '^RESULT')
  read -r _ rps p50 p99 errs <<<"$out"
  printf '%-28s %10s req/s   p50 %6s ms   p99 %6s ms   errors %s\n' "$1" "$rps" "$p50" "$p99" "$errs"
  eval "RPS_$3=$rps"
}
sed -e 's/^wrk.method = "POST"/wrk.method = "GET"/' -e '/^wrk.body/d' -e '/Content-Type/d' "$tmp/post.lua" >"$tmp/get.lua"

echo "qel-server: $threads network threads, SQLite WAL synchronous=$(echo "$sync" | tr a-z A-Z); nginx: $threads workers"
echo "wrk: 2 threads, 64 connections, $duration each, loopback"
run "CMD_USER_DATA (read)" "$api?$(query 2000 "$uid")" "" "Bearer $token" read
run "CMD_ASYNC_STORE (write)" "$api?$(query 2130 "$uid")" "$store_body" "Bearer $token" write
run "CheckUpdate" "$api?$(query 1000)" "$update_body" "" update
get "nginx $(stat -c %s "$tmp/www/userdata.json") B (user data size)" "http://127.0.0.1:$nport/userdata.json" nginx_read
get "nginx $(stat -c %s "$tmp/www/update.json") B (update size)" "http://127.0.0.1:$nport/update.json" nginx_update
# Every answer counted above must be a success envelope, not a refusal.
for cmd in 2000 2130 1000; do
  printf 'cmd=%s envelopes: %s with code 1, %s others\n' "$cmd" "$(grep -c "cmd=$cmd uid=.* code=1 " "$tmp/server.log")" \
    "$(grep "cmd=$cmd uid=" "$tmp/server.log" | grep -vc " code=1 " || true)"
done
python3 - "$RPS_update" "$RPS_nginx_update" <<'PY'
import sys
u, n = float(sys.argv[1]), float(sys.argv[2])
print(f"update check / nginx: {100 * u / n:.0f} %")
PY
