#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root, checks its
# dependencies and manual pages, and starts the packaged program in tmux up
# to its title screen.
# Usage: package_test.sh BUILD_DIRECTORY VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
socket="tallowmire-package-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libncursesw6' <<<"$depends" || fail "no ncursesw dependency computed"
grep -q 'libsixel1' <<<"$depends" || fail "no libsixel dependency computed"
version=$(dpkg-deb -f "$deb" Version)
[ "$version" = "$2" ] || fail "package version $version is not the build's $2"

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/tallowmire usr/bin/tallowmire-preview usr/share/man/man1/tallowmire.1 \
         usr/share/man/man1/tallowmire-preview.1 usr/share/doc/tallowmire/examples/drive_c/max/trevolt/trevolt.cfg \
         usr/share/doc/tallowmire/LICENSE usr/share/doc/tallowmire/FONT.md; do
  [ -e "$work/root/$f" ] || fail "$f is not in the package"
done
grep -q "Tallowmire $version" "$work/root/usr/share/man/man1/tallowmire.1" || fail "man page does not carry $version"

for page in "$work"/root/usr/share/man/man1/*.1; do
  warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  MANWIDTH=80 man -l "$page" >/dev/null 2>"$work/man.err" || fail "man -l $page failed"
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
done

cp -r "$work/root/usr/share/doc/tallowmire/examples/drive_c" "$work/drive_c"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work/drive_c' && LANG=C.UTF-8 TALLOWMIRE_DRIVE_C='$work/drive_c' '$work/root/usr/bin/tallowmire'; sleep 60"
for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p | grep -q 'Press \[ANY\] to Continue' && break
  sleep 0.1
done
tmux -L "$socket" capture-pane -p | grep -q 'Tallowmire 1.01' || fail "the packaged program did not show its title screen"
echo "package test passed: $(basename "$deb")"
