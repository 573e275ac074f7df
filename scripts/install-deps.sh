#!/usr/bin/env bash
# Installs the packages of the groups named that are not installed yet, as
# listed in scripts/packages (one package a line under a [group] heading):
# apt-get update, then apt-get install of the missing ones (through sudo when
# not run as root). Does nothing when every package is present.
#
#   scripts/install-deps.sh GROUP...     e.g. scripts/install-deps.sh build test
set -euo pipefail
list=$(dirname "$0")/packages

(($# > 0)) || { echo "usage: $0 GROUP... (groups of $list)" >&2; exit 2; }
declare -A wanted=()
for g in "$@"; do
  grep -qx "\[$g\]" "$list" || { echo "$0: no group [$g] in $list" >&2; exit 2; }
  wanted[$g]=1
done

native=() foreign=() arches=()
group=
while read -r line; do
  line=${line%%#*}
  line=${line//[[:space:]]/}
  [ -n "$line" ] || continue
  if [[ $line == \[*\] ]]; then
    group=${line:1:-1}
    continue
  fi
  [ -n "${wanted[$group]:-}" ] || continue
  dpkg-query -W -f='${Status}' "$line" 2>/dev/null | grep -q "install ok installed" && continue
  if [[ $line == *:* ]]; then
    foreign+=("$line")
    arches+=("${line##*:}")
  else
    native+=("$line")
  fi
done <"$list"
((${#native[@]} + ${#foreign[@]} == 0)) && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
for a in $(printf '%s\n' "${arches[@]}" | sort -u); do
  dpkg --print-foreign-architectures | grep -qx "$a" || "${sudo[@]}" dpkg --add-architecture "$a"
done
echo "Installing: ${native[*]} ${foreign[*]}"
"${sudo[@]}" apt-get update
((${#native[@]} == 0)) || "${sudo[@]}" apt-get install -y "${native[@]}"
((${#foreign[@]} == 0)) || "${sudo[@]}" apt-get install -y --no-install-recommends "${foreign[@]}"
