#!/usr/bin/env bash
# Controls a local backend in the background.
#   backend.sh start    start it unless it already answers; wait until it does
#   backend.sh stop     stop the one started from this data folder
#   backend.sh status   exit 0 when it answers
#   backend.sh sql "…"  run one SQL statement on its database (tests use it to back-date rows)
# Settings come from the environment or server/.env (KORVALEN_DATA_DIR, KORVALEN_PORT, ...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
read -r data_dir port < <(cd "$root/server" && node -p "const s = require('./src/settings').loadSettings(); s.dataDir + ' ' + s.port")
pid_file="$data_dir/server.pid"
log_file="$data_dir/server.log"
health="http://127.0.0.1:$port/health"

answers() {
  node -e "fetch('$health').then(r => process.exit(r.ok ? 0 : 1)).catch(() => process.exit(1))"
}

case "${1:-}" in
  start)
    if answers; then
      echo "Backend already running on port $port"
      exit 0
    fi
    mkdir -p "$data_dir"
    echo "Starting the backend on port $port (log: $log_file)"
    setsid node "$root/server/src/index.js" >>"$log_file" 2>&1 < /dev/null &
    echo $! > "$pid_file"
    for _ in $(seq 1 600); do
      if answers; then
        echo "Backend ready"
        exit 0
      fi
      if ! kill -0 "$(cat "$pid_file")" 2>/dev/null; then
        echo "The backend stopped during start-up; the end of its log:" >&2
        tail -n 20 "$log_file" >&2
        exit 1
      fi
      sleep 0.2
    done
    echo "The backend did not answer within 120 s; see $log_file" >&2
    exit 1
    ;;
  stop)
    [[ -f "$pid_file" ]] || exit 0
    pid="$(cat "$pid_file")"
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid"
      for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
      kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    fi
    rm -f "$pid_file"
    ;;
  status)
    answers
    ;;
  sql)
    (cd "$root/server" && node src/tools/run-sql.js "${2:?usage: $0 sql \"<statement>\"}")
    ;;
  *)
    echo "usage: $0 start|stop|status|sql" >&2
    exit 2
    ;;
esac
