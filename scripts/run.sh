#!/usr/bin/env bash
# make run: install what is missing, build (Release), start the local backend unless it is
# running, and launch the app built against it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"

"$root/scripts/install-deps.sh"
"$root/scripts/backend.sh" start

mkdir -p "$build"
config="$build/client-config.json"
(cd "$root/server" && node src/print-client-config.js) > "$config.new"
# Rewrite only on change, so an unchanged backend does not trigger a reconfigure.
if cmp -s "$config.new" "$config"; then rm "$config.new"; else mv "$config.new" "$config"; fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVALEN_CLIENT_CONFIG="$config" >/dev/null
cmake --build "$build" -j"$(nproc)"

exec "$build/win/korvalen"
