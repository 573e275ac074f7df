#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet:
# apt-get update, then apt-get install of the missing ones (through sudo when
# not run as root). Does nothing when every package is present.
#
#   scripts/install-deps.sh PACKAGE...
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y "${missing[@]}"
