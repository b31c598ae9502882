# Helpers of the server load scripts (sourced): the client's field encryption, the common
# query string, and a set of registered, logged-in players written out for wrk.

# A value of the build settings header (the field keys).
key() { sed -n "s/.*$2 = \"\(.*\)\";/\1/p" "$1"; }
# Base64 of AES-128-ECB under MD5(key text), as the client encrypts fields.
enc() { printf '%s' "$1" | openssl enc -aes-128-ecb -K "$(printf '%s' "$2" | md5sum | cut -c1-32)" -base64 -A; }
query() { echo "cmd=$1&uid=${2:-}&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=1.0.0&vc=10&time=0&demo=0&deb=0"; }

# make_players API SETTINGS COUNT OUT_LUA PREFIX: registers and logs in COUNT players named
# PREFIX_N, starts their reading (chapter 101 opened) and saves once, and writes OUT_LUA with the players,
# the six save bodies of chapter 101's items, and a first line "-- first: UID TOKEN".
make_players() {
  local api=$1 settings=$2 count=$3 out=$4 prefix=$5
  local pwd saves=() conid
  pwd=$(enc "bench-password" "$(key "$settings" LOGIN_KEY)")
  for conid in 1001 1002 1003 1004 1005 1006; do
    saves+=("$(enc "{\"title\":\"\",\"novelid\":1010,\"chapterid\":101,\"conid\":$conid,\"conindex\":0,\"index\":0,\"storeid\":0,\"bgid\":0,\"skyid\":0,\"bgmid\":0,\"cont\":\"\"}" "$(key "$settings" DATA_KEY)")")
  done
  python3 - "$api" "$count" "$out" "$prefix" "$pwd" "${saves[@]}" <<'PY'
import json, sys, urllib.parse, urllib.request
from concurrent.futures import ThreadPoolExecutor
api, count, out, prefix, pwd = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
saves = sys.argv[6:]
def q(cmd, uid=""):
    return f"{api}?cmd={cmd}&uid={uid}&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=1.0.0&vc=10&time=0&demo=0&deb=0"
def post(url, fields, token=None):
    req = urllib.request.Request(url, data=urllib.parse.urlencode(fields).encode(), method="POST")
    if token: req.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(req, timeout=60) as r:
        return json.loads(r.read())
def one(n):
    name = f"{prefix}_{n}"
    post(q(1100), {"username": name, "pwd": pwd})
    login = post(q(1101), {"username": name, "pwd": pwd})
    if login["code"] != 1: raise SystemExit(f"login of {name} failed: {login}")
    uid, token = login["data"]["uid"], login["data"]["token"]
    if post(q(2100, uid), {}, token)["code"] != 1: raise SystemExit(f"start read of {name} failed")
    if post(q(2130, uid), {"storeinfo": saves[0]}, token)["code"] != 1: raise SystemExit(f"save of {name} failed")
    return uid, token
with ThreadPoolExecutor(8) as pool:
    players = list(pool.map(one, range(count)))
with open(out, "w") as f:
    f.write(f"-- first: {players[0][0]} {players[0][1]}\n")
    f.write("players = {\n" + "".join(f'  {{uid = "{u}", token = "{t}"}},\n' for u, t in players) + "}\n")
    f.write("saves = {\n" + "".join(f'  "storeinfo={urllib.parse.quote(s, safe="")}",\n' for s in saves) + "}\n")
PY
}
