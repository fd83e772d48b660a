#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked GNOME keyring, so tests can use
# the real OS secret store, and an X display for the screen tests when none is set.
set -euo pipefail
if [[ -z "${KORVALEN_IN_TEST_SESSION:-}" ]]; then
  export KORVALEN_IN_TEST_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d -t korvalen-runtime.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
# A fixed, throwaway password: this keyring lives and dies with the test session.
eval "$(printf 'korvalen-test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null | sed 's/^/export /')" || true
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
fi
exec "$@"
