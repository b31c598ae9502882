# Starts and stops a throw-away PostgreSQL cluster for tests.
# pg_start DIR exports QEL_TEST_PG (a connection URL), or fails (status 1, with the reason
# on stderr) when no server came up. With QEL_TEST_PG_REQUIRED=1 (scripts/test sets it) the
# PostgreSQL cases fail when QEL_TEST_PG is unset; without it they skip.
# Runs the server as the unprivileged "postgres" user when started as root. PG_FSYNC=on
# (default off, for tests) makes the cluster sync its commits, for benchmarks.

pg_bin() {
  local d
  for d in /usr/lib/postgresql/*/bin; do
    [[ -x "$d/initdb" ]] && { echo "$d"; return 0; }
  done
  return 1
}

_pg_as() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pg_start() {
  PG_DIR=$(realpath -m "$1")
  local bin; bin=$(pg_bin) || { echo "postgres: no server installed (scripts/setup-deps installs it)" >&2; return 1; }
  rm -rf "$PG_DIR"; mkdir -p "$PG_DIR"
  [[ $(id -u) -eq 0 ]] && chown postgres "$PG_DIR"
  if ! _pg_as "$bin/initdb" -D "$PG_DIR/data" -U qel --auth=trust >"$PG_DIR/initdb.log" 2>&1; then
    echo "postgres: initdb failed (see $PG_DIR/initdb.log)" >&2; return 1
  fi
  # A random port may be taken: a few tries.
  local port try started=0
  for try in 1 2 3; do
    port=$(( 20000 + RANDOM % 20000 ))
    if _pg_as "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
         -o "-k $PG_DIR -p $port -c listen_addresses=127.0.0.1 -c fsync=${PG_FSYNC:-off} -c max_connections=300" start >/dev/null; then
      started=1; break
    fi
  done
  if [[ $started -ne 1 ]]; then
    echo "postgres: server did not start (see $PG_DIR/server.log)" >&2; return 1
  fi
  PG_BIN=$bin
  PG_PORT=$port
  if ! _pg_as "$bin/createdb" -h 127.0.0.1 -p "$port" -U qel qel_test; then
    echo "postgres: createdb failed" >&2; return 1
  fi
  export QEL_TEST_PG="postgresql://qel@127.0.0.1:$port/qel_test"
}

pg_stop() {
  if [[ -n "${PG_BIN:-}" && -n "${PG_DIR:-}" ]]; then
    _pg_as "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR"
  fi
}
