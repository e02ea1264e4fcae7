#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests: socket in a temporary
# directory, no TCP, trust authentication. Source it:
#   source scripts/pg-cluster.sh start   # exports RIZA_TEST_PG_HOST and RIZA_TEST_PG_USER
#   source scripts/pg-cluster.sh stop
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

riza_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "${1:-}" in
  start)
    [ -n "$pg_bin" ] || { echo "PostgreSQL introuvable" >&2; return 1 2>/dev/null || exit 1; }
    RIZA_PG_DIR=$(mktemp -d /tmp/riza-pg.XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$RIZA_PG_DIR"
    riza_pg_as_owner "$pg_bin/initdb" -D "$RIZA_PG_DIR/data" -A trust -U postgres -E UTF8 \
      --locale=C.UTF-8 >"$RIZA_PG_DIR/initdb.log" 2>&1 \
      || { cat "$RIZA_PG_DIR/initdb.log" >&2; return 1 2>/dev/null || exit 1; }
    riza_pg_as_owner "$pg_bin/pg_ctl" -D "$RIZA_PG_DIR/data" -l "$RIZA_PG_DIR/server.log" -w -s \
      -o "-k $RIZA_PG_DIR -c listen_addresses='' -c fsync=off -c full_page_writes=off -c max_connections=200" start \
      || { cat "$RIZA_PG_DIR/server.log" >&2; return 1 2>/dev/null || exit 1; }
    export RIZA_PG_DIR
    export RIZA_TEST_PG_HOST="$RIZA_PG_DIR"
    export RIZA_TEST_PG_USER=postgres
    ;;
  stop)
    if [ -n "${RIZA_PG_DIR:-}" ] && [ -d "$RIZA_PG_DIR/data" ]; then
      riza_pg_as_owner "$pg_bin/pg_ctl" -D "$RIZA_PG_DIR/data" -m immediate -w -s stop || true
      rm -rf "$RIZA_PG_DIR"
    fi
    ;;
  *)
    echo "usage: source scripts/pg-cluster.sh start|stop" >&2
    ;;
esac
