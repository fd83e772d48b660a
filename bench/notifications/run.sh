#!/usr/bin/env bash
# Starts a throwaway backend on free loopback ports, runs the notification latency benchmark
# against it, stops the backend. Arguments go to the benchmark: [samples] [clients].
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${KORVALEN_BENCH_BIN:-$root/build/release/bench/notifications/bench_notification_latency}"
[[ -x "$bench" ]] || { echo "Build it first: cmake --build build/release --target bench_notification_latency" >&2; exit 1; }

free_port() {
  node -e "const s = require('net').createServer().listen(0, '127.0.0.1', () => { console.log(s.address().port); s.close(); })"
}
scratch="$(mktemp -d -t korvalen-bench.XXXXXX)"
chmod 755 "$scratch"
export KORVALEN_ENV_FILE="$scratch/none.env" KORVALEN_DATA_DIR="$scratch/backend"
export KORVALEN_PORT="$(free_port)" KORVALEN_PG_PORT="$(free_port)"
trap '"$root/scripts/backend.sh" stop; rm -rf "$scratch"' EXIT
"$root/scripts/backend.sh" start >/dev/null || exit 1
(cd "$root/server" && node src/print-client-config.js) > "$scratch/client-config.json"
"$bench" "$scratch/client-config.json" "$@"
