#!/usr/bin/env bash
# Installs what the project needs and is missing: the Debian packages listed beside this script
# (apt-get when root, else a message naming them) and the server's npm packages (npm ci).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$root/scripts/debian-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "These Debian packages are missing; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# parse-server 9 needs Node.js 20.19 or newer (Debian 12's own nodejs is older).
if ! command -v node >/dev/null || ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "Node.js 20.19 or newer (with npm) is required for the backend; found: $(node --version 2>/dev/null || echo none)" >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
lock="$root/server/package-lock.json"
stamp="$root/server/node_modules/.korvalen-lock.sha256"
want="$(sha256sum "$lock" | cut -d' ' -f1)"
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
  echo "Installing the server's npm packages (npm ci)"
  (cd "$root/server" && npm ci --no-audit --no-fund --loglevel=error)
  echo "$want" > "$stamp"
fi
