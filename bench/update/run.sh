#!/usr/bin/env bash
# The update stages next to the usual tools, on the same 200 MB archive in the same run:
# download (curl -o), MD5 (md5sum) and unpack (unzip) against qel-update-bench, which runs
# the game's own code on the real-time frame loop over loopback from a real qel-server.
# Fails when a stage reaches less than 80 % of its tool's throughput or a frame keeps the
# main thread for more than 4 ms. Usage: bench/update/run.sh [BUILD_DIR] [MB]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
mb=${2:-200}
work=$(mktemp -d)
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for tool in curl md5sum unzip; do
  command -v "$tool" >/dev/null || { echo "update bench: $tool missing" >&2; exit 1; }
done

mkdir -p "$work/content/files" "$work/game" "$work/unzip"
cp tests/server/fixtures/content/story.json "$work/content/"
archive="$work/content/files/update.zip"
"$build/bin/qel-update-bench" --make-archive "$archive" --mb "$mb"
size=$(stat -c %s "$archive")
"$build/bin/qel-server" --listen 127.0.0.1:0 --db "sqlite:$work/server.sqlite" --content "$work/content" \
  >"$work/out" 2>"$work/log" &
server=$!
until grep -q '^listening on ' "$work/out"; do sleep 0.05; done
api=$(sed -n 's/^listening on //p' "$work/out")
url="${api%/api/v1}/files/update.zip"

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc -l; }
t=$(now); curl -s -o "$work/curl.zip" "$url"; curl_s=$(since "$t")
t=$(now); md5sum "$archive" >/dev/null; md5_s=$(since "$t")
t=$(now); unzip -q -o "$work/curl.zip" -d "$work/unzip"; unzip_s=$(since "$t")

"$build/bin/qel-update-bench" --url "$url" --size "$size" --work "$work/game" | tee "$work/game.txt"
field() { sed -n "s/^$1 .*$2=\([0-9.]*\).*/\1/p" "$work/game.txt"; }

status=0
printf '\n%-9s %12s %12s %10s %16s\n' stage "qel MB/s" "tool MB/s" ratio "worst frame ms"
for row in "download curl $curl_s" "md5 md5sum $md5_s" "unpack unzip $unzip_s"; do
  read -r stage tool secs <<<"$row"
  ours=$(field "$stage" mbps)
  theirs=$(echo "$size / $secs / 1000000" | bc -l)
  ratio=$(echo "$ours / $theirs" | bc -l)
  worst=$(field "$stage" worst_frame_ms)
  printf '%-9s %12.1f %12.1f %10.2f %16s   (%s)\n' "$stage" "$ours" "$theirs" "$ratio" "$worst" "$tool"
  if (($(echo "$ratio < 0.8" | bc -l))); then echo "update bench: $stage below 80 % of $tool" >&2; status=1; fi
  if (($(echo "$worst > 4" | bc -l))); then echo "update bench: a $stage frame kept the main thread over 4 ms" >&2; status=1; fi
done
exit $status
