#!/usr/bin/env bash
# make test: install what is missing, build (Debug, AddressSanitizer + UBSan), start a throwaway
# backend on free loopback ports with a fresh database, run every test, stop what it started.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/debug"

"$root/scripts/install-deps.sh" || exit 1

free_port() {
  node -e "const s = require('net').createServer().listen(0, '127.0.0.1', () => { console.log(s.address().port); s.close(); })"
}

scratch="$(mktemp -d -t korvalen-test.XXXXXX)"
chmod 755 "$scratch" # the embedded PostgreSQL runs as another user when we are root
export KORVALEN_ENV_FILE="$scratch/backend.env"
export KORVALEN_DATA_DIR="$scratch/backend"
export KORVALEN_PORT="$(free_port)"
export KORVALEN_PG_PORT="$(free_port)"
cleanup() {
  "$root/scripts/backend.sh" stop
  rm -rf "$scratch"
}
trap cleanup EXIT

# Anthropic is pointed at a loopback port on which the C++ tests stand in for the vendor. The
# settings file is read at every start of this backend, the tests' own restarts included; the
# server's own tests use files of their own.
export KORVALEN_TEST_VENDOR_PORT="$(free_port)"
printf 'ANTHROPIC_BASE_URL=http://127.0.0.1:%s\nANTHROPIC_API_KEY=test-vendor-key\n' "$KORVALEN_TEST_VENDOR_PORT" \
  > "$KORVALEN_ENV_FILE"
"$root/scripts/backend.sh" start || { echo "The test backend failed to start" >&2; exit 1; }
config="$scratch/client-config.json"
(cd "$root/server" && node src/print-client-config.js) > "$config"

# What the C++ tests need to reach, stop and start the throwaway backend.
export KORVALEN_TEST_CLIENT_CONFIG="$config"
export KORVALEN_TEST_BACKEND_CTL="$root/scripts/backend.sh"

failed=0
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVALEN_SANITIZE=ON \
  -DKORVALEN_WARNINGS_AS_ERRORS=ON -DKORVALEN_CLIENT_CONFIG="$config" >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" || exit 1

echo "== C++ tests"
"$root/scripts/with-test-session.sh" ctest --test-dir "$build" --output-on-failure -j2 || failed=1

echo "== Server tests"
(cd "$root/server" && KORVALEN_ENV_FILE="$scratch/none.env" npm test --silent) || failed=1

if ((failed)); then echo "Some tests failed" >&2; fi
exit "$failed"
