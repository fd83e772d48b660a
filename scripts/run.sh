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

# Make this build the handler of "korvalen:" addresses, where the browser sign-in returns.
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
sed "s|@KORVALEN_DESKTOP_EXEC@|$build/win/korvalen|" "$root/win/app/korvalen.desktop.in" > "$applications/korvalen.desktop"
if command -v xdg-mime >/dev/null; then
  xdg-mime default korvalen.desktop x-scheme-handler/korvalen || echo "xdg-mime could not register the korvalen: scheme" >&2
fi

exec "$build/win/korvalen"
