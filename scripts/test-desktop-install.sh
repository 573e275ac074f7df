#!/usr/bin/env bash
# The desktop programs as a user gets them: build/ installed into a prefix
# that is then made read-only, the installed enginedemo run from / with a
# fresh HOME (its device folder made in the user's data folder, settings
# kept there from one run to the next, the prefix left as it was), the
# desktop entry validated, a man page for every installed program, and
# cpack -G DEB making a package that installs enginedemo under /usr.
#
# usage: scripts/test-desktop-install.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
work=$build/desktop-install
prefix=$work/prefix
fail() { echo "FAIL: $*"; exit 1; }

[ -d "$work" ] && chmod -R u+w "$work"
rm -rf "$work"
mkdir -p "$work"
echo "== cmake --install into $prefix, then made read-only"
cmake --install "$build" --prefix "$prefix" >/dev/null
chmod -R a-w "$prefix"
listing() { (cd "$prefix" && find . -printf '%p %s %m %T@\n' | sort | sha256sum); }
before=$(listing)

# A user's run: from /, nothing of this shell's environment but PATH.
home=$work/home
mkdir -p "$home"
user_run() {
  local program=$1
  shift
  (cd / && env -i HOME="$home" PATH=/usr/bin:/bin "$prefix/bin/$program" "$@")
}

echo "== the installed enginedemo from / with a fresh HOME"
user_run enginedemo --headless --frames 30 --shot "$work/s.png" --frame-hashes "$work/h.txt" ||
  fail "the installed enginedemo failed"
[ "$(grep -vc '^#' "$work/h.txt")" -eq 30 ] || fail "not 30 frames shown"
[[ $(file "$work/s.png") == *"PNG image data, 240 x 320"* ]] || fail "no shot written"
device=$home/.local/share/tessalo
[ -f "$device/Program Files/Tessalo/Data.pak" ] || fail "no device folder made in $device"
cmp -s "$device/Program Files/Tessalo/Data.pak" "$prefix/share/tessalo/device/Program Files/Tessalo/Data.pak" ||
  fail "the device folder's Data.pak is not the installed one"

echo "== settings kept from one run to the next"
# The key screen: row 0 (Left Move) given the key A (65), then Save & Exit.
cat >"$work/keys.input" <<'INPUT'
1 tap 172 245
5 tap 40 108
8 key 65
11 tap 120 284
INPUT
user_run enginedemo --headless --frames 20 --input "$work/keys.input" || fail "the key screen run failed"
settings="$device/Program Files/Tessalo/Tessalo.cfg"
[ "$(stat -c %s "$settings")" -eq 268 ] || fail "no settings saved in $settings"
echo "1 tap 172 245" >"$work/open-keys.input"
user_run enginedemo --headless --frames 10 --input "$work/open-keys.input" --shot "$work/kept.png" ||
  fail "the second run failed"
# The same screen for a user whose settings are the defaults.
saved_home=$home
home=$work/home2
mkdir -p "$home"
user_run enginedemo --headless --frames 10 --input "$work/open-keys.input" --shot "$work/default.png" ||
  fail "the run with default settings failed"
home=$saved_home
cmp -s "$work/kept.png" "$work/default.png" && fail "the second run did not see the key the first one saved"

echo "== XDG_DATA_HOME names the data folder; --root still another one"
(cd / && env -i HOME="$home" XDG_DATA_HOME="$work/xdg" PATH=/usr/bin:/bin \
   "$prefix/bin/enginedemo" --headless --frames 2) || fail "run with XDG_DATA_HOME failed"
[ -f "$work/xdg/tessalo/registry.txt" ] || fail "XDG_DATA_HOME was not used"
cp -r "$build/device" "$work/own-device"
rm -f "$work/own-device/instance.lock"
user_run enginedemo --headless --frames 2 --root "$work/own-device" || fail "--root failed"

echo "== the installed armlethost runs the installed raw image"
if [ -f "$prefix/share/tessalo/device/Program Files/Tessalo/Armlet.raw" ]; then
  user_run armlethost --headless --frames 10 --frame-hashes "$work/raw.txt" || fail "armlethost failed"
  [ "$(grep -vc '^#' "$work/raw.txt")" -eq 10 ] || fail "armlethost showed no frames"
fi

[ "$(listing)" = "$before" ] || fail "a run changed the read-only prefix"

echo "== desktop entry, icons, man pages"
desktop-file-validate "$prefix/share/applications/tessalo.desktop" || fail "desktop-file-validate"
for size in 16 24 32 48 64 128 256; do
  [[ $(file "$prefix/share/icons/hicolor/${size}x$size/apps/tessalo.png") == \
     *"PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "no $size x $size icon"
done
for program in "$prefix"/bin/*; do
  page=$prefix/share/man/man1/$(basename "$program").1
  [ -f "$page" ] || fail "no man page for $(basename "$program")"
  rendered=$(man -l "$page" 2>/dev/null)
  grep -q usage <<<"$rendered" || fail "$page does not render"
done
echo "$(ls "$prefix/bin" | wc -l) programs, each with its man page"

echo "== cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack"
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb")
grep -q ' \./usr/bin/enginedemo$' <<<"$contents" || fail "$deb has no usr/bin/enginedemo"
grep -q ' \./usr/share/applications/tessalo\.desktop$' <<<"$contents" || fail "$deb has no desktop entry"
grep -q ' \./usr/share/tessalo/device/registry\.txt$' <<<"$contents" || fail "$deb has no device data"
dpkg-deb -I "$deb" | grep -E '^ (Package|Version|Depends):'
chmod -R u+w "$work"
echo "installed like a program: all checks passed"
